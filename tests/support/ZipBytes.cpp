/*
 * Assembles ZIP archives in memory, field by field. build() walks the entries once and fills two
 * buffers from the same values: local headers with payloads go to one, the matching central
 * records to the other. The central buffer and the end record are then appended, so both
 * descriptions of an entry agree. crc32() and the encryption keys share one lookup table. The get
 * and put helpers read or overwrite fields of a finished archive at a byte offset.
 */
#include "support/ZipBytes.h"

#include <QtEndian>
#include <array>

namespace ZipBytes
{

namespace
{

// The table is built on the first call and shared afterwards. Entry n is what eight shift steps
// make of byte n: 128 shifts down to 1 in seven steps, and the eighth yields 0xedb88320.
const std::array<quint32, 256>& crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

struct Keys {
    quint32 k0 = 305419896u, k1 = 591751049u, k2 = 878082192u;
    void update(uchar c)
    {
        const auto& t = crcTable();
        k0 = t[(k0 ^ c) & 0xff] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xff)) * 134775813u + 1;
        k2 = t[(k2 ^ (k1 >> 24)) & 0xff] ^ (k2 >> 8);
    }
    // Does not advance the keys, so update() must run once between two bytes. The mask keeps t at
    // 16 bits, so the product fits into 32 unsigned bits.
    uchar stream() const
    {
        const quint32 t = (k2 | 2) & 0xffff;
        return uchar(((t * (t ^ 1)) >> 8) & 0xff);
    }
    QByteArray encrypt(const QByteArray& plain)
    {
        QByteArray out(plain.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < plain.size(); ++i) {
            const uchar p = uchar(plain[i]);
            // The key byte is taken before update(), and update() gets the plain byte, not the
            // encrypted one; a reader can follow the same key sequence only after it has recovered
            // that byte.
            out[i] = char(p ^ stream());
            update(p);
        }
        return out;
    }
};

void appendUShort(QByteArray& a, quint16 v)
{
    a.append(char(v & 0xff));
    a.append(char(v >> 8));
}
void appendULong(QByteArray& a, quint32 v)
{
    appendUShort(a, quint16(v & 0xffff));
    appendUShort(a, quint16(v >> 16));
}

} // namespace

quint32 crc32(const QByteArray& data)
{
    const auto& t = crcTable();
    quint32 c = 0xffffffffu;
    for (char ch : data)
        c = t[(c ^ uchar(ch)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

QByteArray rawDeflate(const QByteArray& data)
{
    if (data.isEmpty())
        return QByteArray("\x03\x00", 2); // one final fixed block holding only end-of-block
    // qCompress: 4-byte size, 2-byte zlib header, raw deflate, 4-byte Adler-32.
    const QByteArray z = qCompress(data, 9);
    // 6 is the size field plus the zlib header, 10 adds the checksum at the end: of 30 bytes, the
    // 20 from offset 6 remain.
    return z.mid(6, z.size() - 10);
}

QByteArray build(const QList<Entry>& entries, const QByteArray& archiveComment)
{
    QByteArray out;
    QByteArray central;
    for (const Entry& e : entries) {
        const quint32 crc = crc32(e.data);
        QByteArray payload = e.method == 8 ? rawDeflate(e.data) : e.data;
        quint16 flags = 0;
        if (e.encrypted) {
            flags |= 1;
            // Password, 12-byte header and payload must run through the same keys in this order,
            // because each byte changes the keys for the next.
            Keys keys;
            for (char c : e.password)
                keys.update(uchar(c));
            QByteArray header("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\x00", 12);
            // The last header byte lets a reader check the password: the top byte of the CRC-32,
            // or of the time when a descriptor is used, 0x7a for the default 0x7a31.
            header[11] = char(e.descriptor ? (e.dosTime >> 8) : (crc >> 24));
            payload = keys.encrypt(header + payload);
        }
        if (e.descriptor)
            flags |= 8;
        // Taken before the local header is appended, so it points at that header's signature; the
        // first entry gets 0.
        const quint32 offset = quint32(out.size());

        out.append("PK\x03\x04", 4);
        appendUShort(out, 20);
        appendUShort(out, flags);
        appendUShort(out, quint16(e.method));
        appendUShort(out, e.dosTime);
        appendUShort(out, e.dosDate);
        appendULong(out, e.descriptor ? 0 : crc);
        // An encrypted payload includes its 12-byte header: 100 stored bytes give a compressed
        // size of 112 and an uncompressed size of 100.
        appendULong(out, e.descriptor ? 0 : quint32(payload.size()));
        appendULong(out, e.descriptor ? 0 : quint32(e.data.size()));
        appendUShort(out, quint16(e.name.size()));
        appendUShort(out, 0);
        out.append(e.name);
        out.append(payload);
        if (e.descriptor) {
            if (e.descriptorSignature)
                out.append("PK\x07\x08", 4);
            appendULong(out, crc);
            appendULong(out, quint32(payload.size()));
            appendULong(out, quint32(e.data.size()));
        }

        central.append("PK\x01\x02", 4);
        appendUShort(central, 20);
        appendUShort(central, 20);
        appendUShort(central, flags);
        appendUShort(central, quint16(e.method));
        appendUShort(central, e.dosTime);
        appendUShort(central, e.dosDate);
        appendULong(central, crc);
        appendULong(central, quint32(payload.size()));
        appendULong(central, quint32(e.data.size()));
        appendUShort(central, quint16(e.name.size()));
        appendUShort(central, 0);
        appendUShort(central, quint16(e.comment.size()));
        appendUShort(central, 0);
        appendUShort(central, 0);
        appendULong(central, 0);
        appendULong(central, offset);
        central.append(e.name);
        central.append(e.comment);
    }
    const quint32 cdOffset = quint32(out.size());
    out.append(central);
    out.append("PK\x05\x06", 4);
    appendUShort(out, 0);
    appendUShort(out, 0);
    appendUShort(out, quint16(entries.size()));
    appendUShort(out, quint16(entries.size()));
    appendULong(out, quint32(central.size()));
    appendULong(out, cdOffset);
    appendUShort(out, quint16(archiveComment.size()));
    out.append(archiveComment);
    return out;
}

QByteArray simple(const QList<QPair<QByteArray, QByteArray>>& files, int method)
{
    QList<Entry> entries;
    for (const auto& f : files) {
        Entry e;
        e.name = f.first;
        e.data = f.second;
        e.method = method;
        entries.append(e);
    }
    return build(entries);
}

quint16 getUShort(const QByteArray& a, qsizetype at)
{
    return qFromLittleEndian<quint16>(a.constData() + at);
}
quint32 getULong(const QByteArray& a, qsizetype at)
{
    return qFromLittleEndian<quint32>(a.constData() + at);
}
void putUShort(QByteArray& a, qsizetype at, quint16 v)
{
    // data() detaches first, so other copies sharing the bytes keep the old value. The caller must
    // keep the whole field inside the array.
    qToLittleEndian(v, a.data() + at);
}
void putULong(QByteArray& a, qsizetype at, quint32 v)
{
    qToLittleEndian(v, a.data() + at);
}

quint32 centralDirectoryOffset(const QByteArray& archive)
{
    // The end record has 22 bytes and holds this offset at its byte 16: in a 200-byte archive the
    // field is at 194.
    return getULong(archive, archive.size() - 22 + 16);
}

} // namespace ZipBytes
