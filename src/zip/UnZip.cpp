/*
 * Reads a ZIP archive from a seekable device and hands out the bytes of single entries. Opening
 * locates the end record, follows its offset to the central directory and turns the records there
 * into a list of entries, so listing and lookup need no further reading. Extraction finds an entry
 * by name, compares its local header with the directory record once, then decrypts, copies or
 * inflates the data piece by piece into a sink. The public calls differ mainly in the sink they
 * supply: a device, a callback or a byte array. All of them share one device position and two
 * buffers, so a sink must not start another extraction on the same object.
 */
#include "zip/UnZip.h"

#include "common/FileAccess.h"
#include "zip/ZipFormat.h"
#include "zip/ZipLog.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <array>

Q_LOGGING_CATEGORY(lcZip, "quirebay.zip")

using namespace zipformat;

namespace
{

// Traditional PKWARE encryption keys (APPNOTE 6.1).
struct Keys {
    // Starting state fixed by the scheme. The password has to be mixed in before the first byte is
    // decrypted.
    quint32 k[3] = {305419896u, 591751049u, 878082192u};

    // Mixes one plain byte into the state. The order matters: the new k[0] feeds k[1], and the new
    // k[1] feeds k[2]. The 32-bit wrap-around of the multiplication is part of the algorithm.
    void update(const z_crc_t* table, uchar c)
    {
        k[0] = quint32(table[(k[0] ^ c) & 0xff] ^ (k[0] >> 8));
        k[1] = k[1] + (k[0] & 0xff);
        k[1] = k[1] * 134775813u + 1;
        k[2] = quint32(table[(k[2] ^ (k[1] >> 24)) & 0xff] ^ (k[2] >> 8));
    }
    // Next key stream byte, computed without changing the state. With k[2] = 0x1234, t is 0x1236 =
    // 4662, the product 4662 * 4663 is 21738906, and shifting by 8 and masking gives 181. Masking
    // t to 16 bits keeps the product within 32 bits.
    uchar decryptByte() const
    {
        const quint32 t = (k[2] | 2) & 0xffff;
        return uchar(((t * (t ^ 1)) >> 8) & 0xff);
    }
    // Decrypts in place. The state carries over between calls, so an entry must be fed in order
    // and without gaps, but may be cut into pieces of any length.
    void decrypt(const z_crc_t* table, uchar* p, qint64 n)
    {
        for (qint64 i = 0; i < n; ++i) {
            p[i] = uchar(p[i] ^ decryptByte());
            // The state advances on the plain byte, so this has to follow the XOR.
            update(table, p[i]);
        }
    }
};

// Where extracted bytes go. Stop: the caller has what it needs; Fail: the bytes were not taken.
enum class SinkResult { Accept, Stop, Fail };
using Sink = std::function<SinkResult(const uchar*, qint64)>;

// Result of a read that the sink ended early; never leaves the class.
constexpr int Stopped = -1;

// Inflated bytes go to the sink at most this many at a time, so that a reader that stops
// early has not inflated much more than it read.
constexpr qint64 InflatePiece = 64 * 1024;

} // namespace

// State and parsing behind UnZip. Its int results are UnZip codes, except that the two data
// readers may also return Stopped, which extract() turns into Ok.
class UnZipPrivate
{
public:
    UnZipPrivate() : crcTable(get_crc_table()) {}
    virtual ~UnZipPrivate() { closeArchive(); }

    QString password;
    QList<ArchiveEntry> entries;
    // Owned; null means that no archive is open.
    QIODevice* device = nullptr;
    std::array<uchar, BufferSize> buffer1; // read buffer
    std::array<uchar, BufferSize> buffer2; // inflate buffer
    const z_crc_t* crcTable;
    quint32 cdOffset = 0;
    // Only tells an empty archive from others; the directory scan itself ends at the first foreign
    // signature.
    quint16 cdEntryCount = 0;
    QString comment;
    qint64 deviceSize = 0;

    // Deletes the device and returns to the unopened state. The password is kept.
    void closeArchive()
    {
        entries.clear();
        delete device;
        device = nullptr;
        cdOffset = 0;
        cdEntryCount = 0;
        deviceSize = 0;
        comment.clear();
    }

    // Offsets come from the archive: never seek outside the device.
    bool seekTo(qint64 pos)
    {
        // The position just past the last byte is allowed, so skipping a field that ends the
        // device succeeds.
        if (pos < 0 || pos > deviceSize)
            return false;
        return device->seek(pos);
    }
    bool seekForward(qint64 n) { return seekTo(device->pos() + n); }
    // A short read counts as failure, whether it comes from an error or from the end of the
    // device.
    bool readExactly(void* p, qint64 n) { return device->read(static_cast<char*>(p), n) == n; }

    int openArchive();
    int seekToCentralDirectory();
    int parseCentralDirectoryRecord();
    int parseLocalHeaderRecord(ArchiveEntry& entry);
    int extract(ArchiveEntry& entry, const Sink& out, qint64 maxBytes);
    // The first entry called name.
    int extractNamed(const QString& name, const Sink& out, qint64 maxBytes)
    {
        if (!device || entries.isEmpty())
            return UnZip::FileNotFound;
        // By reference, because extract() records the header check and the data offset in the
        // entry itself.
        for (ArchiveEntry& e : entries) {
            if (e.name == name)
                return extract(e, out, maxBytes);
        }
        return UnZip::FileNotFound;
    }
    int inflateData(ArchiveEntry& entry, const Sink& out, qint64 maxBytes, quint32 size, Keys* keys,
                    quint32* crc);
    int copyStored(const Sink& out, qint64 maxBytes, quint32 size, quint32 declared, Keys* keys,
                   quint32* crc);
};

// Finds the end record, takes the directory offset, entry count and archive comment from it, and
// leaves the device at the first directory record.
int UnZipPrivate::seekToCentralDirectory()
{
    if (deviceSize < EndRecordSize)
        return UnZip::InvalidArchive;

    uchar record[EndRecordSize];
    const qint64 last = deviceSize - EndRecordSize;
    if (!seekTo(last))
        return UnZip::SeekFailed;
    if (!readExactly(record, EndRecordSize))
        return UnZip::ReadFailed;

    static const uchar signature[4] = {0x50, 0x4b, 0x05, 0x06};
    // Without an archive comment the record is exactly the last 22 bytes, so this first read is
    // enough.
    if (memcmp(record, signature, 4) != 0) {
        // A comment follows the record: search backwards from the end, in blocks. The comment
        // is at most 65535 bytes long, so the record starts no earlier than that before the
        // last 22 bytes; looking further would read a large non-archive whole.
        const qint64 earliest = std::max<qint64>(0, last - MaxCommentSize);
        qint64 found = -1;
        qint64 hi = last - 1; // highest candidate position still to examine
        while (hi >= earliest && found < 0) {
            // A block covers the candidate positions lo to hi plus the three bytes after hi, so a
            // signature lying across two blocks is still seen whole. That is why only BufferSize -
            // 4 candidates fit in one block.
            const qint64 lo = std::max<qint64>(earliest, hi - (BufferSize - 4) + 1);
            // For a 1000-byte device, last is 978 and hi starts at 977; the block then ends at
            // 981, the end of a signature starting at 977.
            const qint64 len = std::min<qint64>(hi + 4, deviceSize) - lo;
            if (!seekTo(lo))
                return UnZip::SeekFailed;
            if (!readExactly(buffer1.data(), len))
                return UnZip::ReadFailed;
            // Going downwards picks the signature nearest the end of the device.
            for (qint64 p = hi; p >= lo; --p) {
                if (memcmp(buffer1.data() + (p - lo), signature, 4) == 0) {
                    found = p;
                    break;
                }
            }
            // The next block ends just below the lowest position examined, so no candidate is
            // skipped or tried twice.
            hi = lo - 1;
        }
        if (found < 0)
            return UnZip::InvalidArchive;
        // The search read only whole blocks; go back so that the full record is read and the
        // comment follows at the device position.
        if (!seekTo(found))
            return UnZip::SeekFailed;
        if (!readExactly(record, EndRecordSize))
            return UnZip::ReadFailed;
    }

    cdOffset = getULong(record + 16);
    cdEntryCount = getUShort(record + 10);
    const quint16 commentLength = getUShort(record + 20);
    if (commentLength != 0) {
        const QByteArray c = device->read(commentLength);
        if (c.size() != commentLength)
            return UnZip::ReadFailed;
        comment = QString::fromLatin1(c);
    }

    if (!seekTo(cdOffset))
        return UnZip::SeekFailed;
    return UnZip::Ok;
}

// Expects the device just behind a record's signature and, on success, leaves it at the next one.
// Skipped records also return Ok, so one unusable entry does not end the scan.
int UnZipPrivate::parseCentralDirectoryRecord()
{
    // The fixed part of the record is 46 bytes; the 4 signature bytes are already consumed, so
    // each offset here is 4 less than in the format description.
    uchar h[42];
    if (!readExactly(h, sizeof h))
        return UnZip::ReadFailed;

    const quint16 method = getUShort(h + 6);
    const quint16 nameLength = getUShort(h + 24);
    const quint16 extraLength = getUShort(h + 26);
    const quint16 commentLength = getUShort(h + 28);

    if (method != 0 && method != 8) {
        qCDebug(lcZip) << "Unsupported compression method. Skipping file.";
        return seekForward(qint64(nameLength) + extraLength + commentLength) ? UnZip::Ok
                                                                             : UnZip::SeekFailed;
    }
    if (nameLength == 0) {
        qCDebug(lcZip) << "Skipping file with no name.";
        return seekForward(qint64(extraLength) + commentLength) ? UnZip::Ok : UnZip::SeekFailed;
    }

    // Name, extra field and comment follow in this order; each must be read or skipped in full to
    // reach the next record.
    const QByteArray name = device->read(nameLength);
    if (name.size() != nameLength)
        return UnZip::ReadFailed;
    if (!seekForward(extraLength))
        return UnZip::SeekFailed;

    ArchiveEntry e;
    if (commentLength != 0) {
        const QByteArray c = device->read(commentLength);
        if (c.size() != commentLength)
            return UnZip::ReadFailed;
        e.comment = QString::fromLatin1(c);
    }
    e.gpFlag[0] = h[4];
    e.gpFlag[1] = h[5];
    e.compMethod = method;
    e.modTime[0] = h[8];
    e.modTime[1] = h[9];
    e.modDate[0] = h[10];
    e.modDate[1] = h[11];
    e.crc = getULong(h + 12);
    e.szComp = getULong(h + 16);
    e.szUncomp = getULong(h + 20);
    e.lhOffset = getULong(h + 38);
    // Latin-1 maps each byte to one character, so comparing names later amounts to comparing their
    // raw bytes.
    e.name = QString::fromLatin1(name);
    entries.append(e);
    return UnZip::Ok;
}

// Fills the entry list from the directory.
int UnZipPrivate::openArchive()
{
    int ec = seekToCentralDirectory();
    if (ec != UnZip::Ok)
        return ec;
    // An archive without entries is valid; it opens with an empty list.
    if (cdEntryCount == 0)
        return UnZip::Ok;

    static const uchar signature[4] = {0x50, 0x4b, 0x01, 0x02};
    for (;;) {
        uchar sig[4];
        if (!readExactly(sig, 4)) {
            if (!entries.isEmpty()) {
                qCDebug(lcZip) << "Corrupted zip archive. Some files might be extracted.";
                return UnZip::PartiallyCorrupted;
            }
            qCDebug(lcZip) << "Corrupted or invalid zip archive";
            return UnZip::Corrupted;
        }
        // Any other signature marks the end of the directory, normally that of the end record.
        if (memcmp(sig, signature, 4) != 0)
            return UnZip::Ok;
        ec = parseCentralDirectoryRecord();
        if (ec != UnZip::Ok)
            return ec;
    }
}

namespace
{

// Sizes from a Zip64 extended-information field. Info-ZIP, compressing a stream whose length it
// cannot know, puts one in the local header whatever the entry's size: the 32-bit sizes there
// are then 0xffffffff and a data descriptor carries 64-bit sizes.
struct Zip64Sizes {
    bool present = false;
    quint64 uncompressed = 0;
    quint64 compressed = 0;
};

// The low half comes first: 01 00 00 00 01 00 00 00 gives 1 + 2^32 = 4294967297.
quint64 getUInt64(const uchar* p)
{
    return quint64(getULong(p)) | (quint64(getULong(p + 4)) << 32);
}

// Walks the extra field as a chain of id, size and data. For a 20-byte field with id 1 and size
// 16, the data starts at 4, the uncompressed size is read there and the compressed size at 12.
Zip64Sizes zip64Sizes(const QByteArray& extra)
{
    Zip64Sizes z;
    const auto* p = reinterpret_cast<const uchar*>(extra.constData());
    for (qsizetype i = 0; i + 4 <= extra.size();) {
        const quint16 id = getUShort(p + i);
        const quint16 size = getUShort(p + i + 2);
        i += 4;
        // A part claiming more bytes than are left ends the walk, which keeps the reads inside the
        // array.
        if (i + size > extra.size())
            break;
        if (id == 0x0001 && size >= 16) {
            z.present = true;
            z.uncompressed = getUInt64(p + i);
            z.compressed = getUInt64(p + i + 8);
            break;
        }
        i += size;
    }
    return z;
}

// A 32-bit size of the local header, or the Zip64 one where it says so.
quint64 localSize(quint32 value, const Zip64Sizes& z, quint64 wide)
{
    return (value == 0xffffffffu && z.present) ? wide : value;
}

} // namespace

// Checks the local header, and the data descriptor if there is one, against the directory record,
// and sets dataOffset. The device is left wherever the check ended, so the caller must seek before
// reading data.
int UnZipPrivate::parseLocalHeaderRecord(ArchiveEntry& e)
{
    if (!seekTo(e.lhOffset))
        return UnZip::SeekFailed;
    uchar sig[4];
    if (!readExactly(sig, 4))
        return UnZip::ReadFailed;
    if (getULong(sig) != 0x04034b50u)
        return UnZip::InvalidArchive;

    uchar h[26];
    if (!readExactly(h, sizeof h))
        return UnZip::ReadFailed;

    // These fields are repeated in both headers and must agree. The offsets are counted from
    // behind the signature.
    if (getUShort(h + 4) != e.compMethod || h[2] != e.gpFlag[0] || h[3] != e.gpFlag[1] ||
        h[6] != e.modTime[0] || h[7] != e.modTime[1] || h[8] != e.modDate[0] ||
        h[9] != e.modDate[1])
        return UnZip::HeaderConsistencyError;

    const quint16 nameLength = getUShort(h + 22);
    const quint16 extraLength = getUShort(h + 24);
    if (nameLength == 0)
        return UnZip::HeaderConsistencyError;
    const QByteArray name = device->read(nameLength);
    if (name.size() != nameLength)
        return UnZip::ReadFailed;
    if (QString::fromLatin1(name) != e.name) {
        qCDebug(lcZip) << "Filename in local header mismatches.";
        return UnZip::HeaderConsistencyError;
    }
    const QByteArray extra = device->read(extraLength);
    if (extra.size() != extraLength)
        return UnZip::SeekFailed;
    const Zip64Sizes wide = zip64Sizes(extra);
    // With a data descriptor the checksum and sizes were not known when the local header was
    // written, so they are compared further down instead.
    if (!e.hasDataDescriptor() &&
        (getULong(h + 10) != e.crc ||
         localSize(getULong(h + 14), wide, wide.compressed) != e.szComp ||
         localSize(getULong(h + 18), wide, wide.uncompressed) != e.szUncomp))
        return UnZip::HeaderConsistencyError;
    // The data begins right after the extra field, whose length may differ from the one in the
    // directory; hence the position is taken here.
    const qint64 dataOffset = device->pos();
    if (dataOffset > qint64(0xffffffffu))
        return UnZip::SeekFailed;
    e.dataOffset = quint32(dataOffset);

    if (e.hasDataDescriptor()) {
        // The descriptor lies behind the compressed data, and the directory's size is the one that
        // leads to it.
        if (!seekForward(e.szComp))
            return UnZip::SeekFailed;
        // crc, then compressed and uncompressed size: 4 bytes each, 8 with Zip64.
        const int sizeBytes = wide.present ? 8 : 4;
        // Room for the largest form: signature 4, checksum 4 and two sizes of 8.
        uchar dd[24];
        if (!readExactly(dd, 4))
            return UnZip::ReadFailed;
        const uchar* values = dd;
        // The signature is optional. If the first 4 bytes are not it, they are already the
        // checksum and only the sizes remain to be read: with 4-byte sizes that makes 16 bytes in
        // all with a signature, 12 without.
        if (getULong(dd) == 0x08074b50u) {
            if (!readExactly(dd + 4, 4 + 2 * sizeBytes))
                return UnZip::ReadFailed;
            values = dd + 4;
        } else if (!readExactly(dd + 4, 2 * sizeBytes)) {
            return UnZip::ReadFailed;
        }
        const uchar* sizes = values + 4;
        const quint64 comp = wide.present ? getUInt64(sizes) : getULong(sizes);
        const quint64 uncomp = wide.present ? getUInt64(sizes + 8) : getULong(sizes + 4);
        if (getULong(values) != e.crc || comp != e.szComp || uncomp != e.szUncomp)
            return UnZip::HeaderConsistencyError;
    }
    return UnZip::Ok;
}

// Passes on size bytes from the current device position, decrypting them if keys is given, and
// updates crc over the plain bytes. The comparison with the expected checksum is left to
// extract().
int UnZipPrivate::copyStored(const Sink& out, qint64 maxBytes, quint32 size, quint32 declared,
                             Keys* keys, quint32* crc)
{
    qint64 remaining = size;
    while (remaining > 0) {
        const qint64 got = device->read(reinterpret_cast<char*>(buffer1.data()),
                                        std::min<qint64>(BufferSize, remaining));
        if (got < 0)
            return UnZip::ReadFailed;
        // The device ended early; the checksum comparison in extract() then judges what was read.
        if (got == 0)
            break;
        remaining -= got;
        if (keys)
            keys->decrypt(crcTable, buffer1.data(), got);
        // Counts the current piece too, so the limits are tested before it reaches the sink. With
        // 100 bytes declared and 120 stored, a single read of 120 is refused whole.
        const qint64 produced = qint64(size) - remaining;
        if (maxBytes >= 0 && produced > maxBytes)
            return UnZip::TooLarge;
        if (produced > declared)
            return UnZip::Corrupted;
        *crc = quint32(crc32(*crc, buffer1.data(), uInt(got)));
        const SinkResult taken = out(buffer1.data(), got);
        if (taken == SinkResult::Fail)
            return UnZip::WriteFailed;
        if (taken == SinkResult::Stop)
            return Stopped;
    }
    return UnZip::Ok;
}

// Inflates size compressed bytes into the sink, with the same contract for keys and crc as
// copyStored().
int UnZipPrivate::inflateData(ArchiveEntry& e, const Sink& out, qint64 maxBytes, quint32 size,
                              Keys* keys, quint32* crc)
{
    z_stream zs{};
    // Negative window bits select raw deflate data, as ZIP entries carry no zlib header or
    // trailer.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return UnZip::ZlibError;
    // Releases the zlib state on every return path below.
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&zs};

    // The declared size bounds the output too: a stream that inflates beyond what the directory
    // announced is damaged or hostile.
    const qint64 limit = maxBytes >= 0 ? std::min<qint64>(maxBytes, e.szUncomp) : e.szUncomp;
    qint64 produced = 0;
    qint64 remaining = size;
    int ret = Z_OK;
    while (remaining > 0 && ret != Z_STREAM_END) {
        const qint64 got = device->read(reinterpret_cast<char*>(buffer1.data()),
                                        std::min<qint64>(BufferSize, remaining));
        if (got < 0)
            return UnZip::ReadFailed;
        if (got == 0)
            break;
        remaining -= got;
        if (keys)
            keys->decrypt(crcTable, buffer1.data(), got);

        zs.next_in = buffer1.data();
        zs.avail_in = uInt(got);
        // One input block can inflate to many output pieces. A completely filled piece means more
        // may be pending, so the same input is continued until a piece stays partly empty.
        do {
            zs.next_out = buffer2.data();
            zs.avail_out = uInt(InflatePiece);
            ret = inflate(&zs, Z_NO_FLUSH);
            // Z_BUF_ERROR is left out on purpose of progress: it comes up when the previous piece
            // was filled exactly and nothing was pending, and the next input block continues the
            // stream.
            if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR ||
                ret == Z_STREAM_ERROR)
                return UnZip::WriteFailed;
            const qint64 n = InflatePiece - zs.avail_out;
            if (n > 0) {
                produced += n;
                // Tested before the piece is passed on. The caller's cap decides the code: beyond
                // it the result is TooLarge, otherwise the declared size was exceeded.
                if (produced > limit)
                    return (maxBytes >= 0 && produced > maxBytes) ? UnZip::TooLarge
                                                                  : UnZip::Corrupted;
                *crc = quint32(crc32(*crc, buffer2.data(), uInt(n)));
                const SinkResult taken = out(buffer2.data(), n);
                if (taken == SinkResult::Fail)
                    return UnZip::ZlibError;
                if (taken == SinkResult::Stop)
                    return Stopped;
            }
        } while (zs.avail_out == 0 && ret != Z_STREAM_END);
    }
    // All compressed bytes read and the stream still open: the data is cut short.
    if (ret != Z_STREAM_END)
        return UnZip::Corrupted;
    return UnZip::Ok;
}

// Common path of every extraction. A negative maxBytes means no cap; the declared size limits the
// output in either case.
int UnZipPrivate::extract(ArchiveEntry& e, const Sink& out, qint64 maxBytes)
{
    // The header comparison is done once per entry and remembered only on success, so a failed
    // check is repeated on the next call.
    if (!e.checked) {
        const int ec = parseLocalHeaderRecord(e);
        if (ec != UnZip::Ok)
            return ec;
        e.checked = true;
    }
    // Refuses by the declared size before any data reaches the sink.
    if (maxBytes >= 0 && e.szUncomp > maxBytes)
        return UnZip::TooLarge;
    if (!seekTo(e.dataOffset))
        return UnZip::SeekFailed;

    quint32 size = e.szComp;
    Keys keys;
    const bool encrypted = e.isEncrypted();
    if (encrypted) {
        uchar header[12];
        // The encryption header is counted in the compressed size, so an encrypted entry has at
        // least 12 bytes.
        if (size < 12 || !readExactly(header, 12)) {
            qCDebug(lcZip).noquote() << QStringLiteral("Unable to decrypt %1").arg(e.name);
            return UnZip::Corrupted;
        }
        const QByteArray pw = password.toLatin1();
        for (char c : pw)
            keys.update(crcTable, uchar(c));
        // Needed for more than the check: it also brings the keys to the state in which the data
        // itself starts.
        keys.decrypt(crcTable, header, 12);
        // The last header byte repeats a known value: the top byte of the checksum or, when a
        // descriptor defers the checksum, that of the modification time. One byte lets about 1
        // wrong password in 256 through; the final checksum comparison is there to catch those.
        const uchar expected = e.hasDataDescriptor() ? e.modTime[1] : uchar(e.crc >> 24);
        if (header[11] != expected) {
            qCDebug(lcZip).noquote() << QStringLiteral("Unable to decrypt %1").arg(e.name);
            return UnZip::WrongPassword;
        }
        // From here on size covers the data alone: 112 compressed bytes leave 100.
        size -= 12;
    }

    // The checksum of no bytes is 0. The sink is not called for such an entry.
    if (size == 0)
        return e.crc == 0 ? UnZip::Ok : UnZip::Corrupted;

    quint32 crc = quint32(crc32(0, nullptr, 0));
    const int ec =
        e.compMethod == 0
            ? copyStored(out, maxBytes, size, e.szUncomp, encrypted ? &keys : nullptr, &crc)
            : inflateData(e, out, maxBytes, size, encrypted ? &keys : nullptr, &crc);
    // The sink took only part of the data, so its checksum cannot be compared.
    if (ec == Stopped)
        return UnZip::Ok;
    if (ec != UnZip::Ok)
        return ec;
    // By now the sink has received everything, so a caller must discard the output when this
    // fails.
    return crc == e.crc ? UnZip::Ok : UnZip::Corrupted;
}

UnZip::UnZip() : d(std::make_unique<UnZipPrivate>()) {}

UnZip::~UnZip() = default;

int UnZip::openFile(const QString& path)
{
    if (!QFile::exists(path))
        return FileNotFound;
    auto* file = new QFile(path);
    if (!openRegularFile(*file, path)) {
        delete file;
        return OpenFailed;
    }
    // Ownership passes on here, including the deletion on failure.
    return openDevice(file);
}

// Takes ownership of device and closes the archive open before. Once past the null check, a
// failure deletes the device; a null argument leaves the current archive as it was.
int UnZip::openDevice(QIODevice* device)
{
    if (!device) {
        qCDebug(lcZip) << "Invalid device.";
        return InvalidDevice;
    }
    if (device == d->device)
        d->device = nullptr; // reopening our own device: keep it alive
    d->closeArchive();
    d->device = device;

    if (!device->isOpen() && !device->open(QIODevice::ReadOnly)) {
        qCDebug(lcZip) << "Unable to open device for reading";
        d->closeArchive();
        return OpenFailed;
    }
    // The directory is at the end and entries are read in any order, so a device that cannot seek
    // is refused.
    if (!device->isReadable() || device->isSequential()) {
        qCDebug(lcZip) << "Unable to open device for reading";
        d->closeArchive();
        return OpenFailed;
    }
    // Taken once, after opening; seekTo() checks against this value from then on.
    d->deviceSize = device->size();

    const int ec = d->openArchive();
    if (ec != Ok)
        d->closeArchive();
    return ec;
}

// The buffer shares or copies the data, so the caller's array need not outlive the call. It is
// opened by openDevice().
int UnZip::openData(const QByteArray& data)
{
    auto* buffer = new QBuffer;
    buffer->setData(data);
    return openDevice(buffer);
}

void UnZip::closeArchive()
{
    d->closeArchive();
}

bool UnZip::isOpen() const
{
    return d->device != nullptr;
}

// Names in directory order, duplicates included. Extraction by name reaches only the first of
// equal names.
QStringList UnZip::entryNames() const
{
    QStringList names;
    names.reserve(d->entries.size());
    for (const ArchiveEntry& e : d->entries)
        names.append(e.name);
    return names;
}

// A copy of the current state: dataOffset stays 0 for an entry whose local header has not been
// checked yet.
QList<ArchiveEntry> UnZip::entryList() const
{
    return d->entries;
}

bool UnZip::contains(const QString& name) const
{
    return std::any_of(d->entries.cbegin(), d->entries.cend(),
                       [&](const ArchiveEntry& e) { return e.name == name; });
}

// Writes the entry to device, which stays the caller's and must already be writable. A short write
// counts as failure, and what was written before an error remains there.
int UnZip::extractEntry(const QString& name, QIODevice* device, qint64 maxBytes)
{
    if (!device)
        return InvalidDevice;
    return d->extractNamed(
        name,
        [device](const uchar* p, qint64 n) {
            return device->write(reinterpret_cast<const char*>(p), n) == n ? SinkResult::Accept
                                                                           : SinkResult::Fail;
        },
        maxBytes);
}

// Passes the entry to consume in pieces. Returning false ends the read early with Ok and without a
// checksum comparison. Each view is valid only during its call, because the buffer behind it is
// reused.
int UnZip::readEntry(const QString& name, const std::function<bool(QByteArrayView)>& consume,
                     qint64 maxBytes)
{
    return d->extractNamed(
        name,
        [&consume](const uchar* p, qint64 n) {
            return consume(QByteArrayView(p, n)) ? SinkResult::Accept : SinkResult::Stop;
        },
        maxBytes);
}

int UnZip::extractToMemory(const QString& name, QByteArray* out, qint64 maxBytes)
{
    if (!out)
        return InvalidDevice;
    out->clear();
    if (!d->device || d->entries.isEmpty())
        return FileNotFound;
    // Picks the first match, as extractNamed() does, so the reservation is made for the entry that
    // is then extracted.
    auto it = std::find_if(d->entries.cbegin(), d->entries.cend(),
                           [&](const ArchiveEntry& e) { return e.name == name; });
    if (it == d->entries.cend())
        return FileNotFound;

    // Reserve what the entry announces, but never more than the cap or than its compressed
    // bytes could possibly inflate to (deflate expands at most about 1032:1).
    qint64 reserve = it->szUncomp;
    if (maxBytes >= 0)
        reserve = std::min(reserve, maxBytes);
    // For 100 compressed bytes the bound is 100 * 1032 + 1024 = 104224, even if the entry declares
    // 4 GB. The compressed size is itself limited by the device size.
    reserve = std::min(reserve, std::min<qint64>(it->szComp, d->deviceSize) * 1032 + 1024);
    out->reserve(qsizetype(reserve));

    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    const int ec = extractEntry(name, &buffer, maxBytes);
    buffer.close();
    // The caller gets the complete entry or an empty array; squeeze() also gives the reserved
    // memory back.
    if (ec != Ok) {
        out->clear();
        out->squeeze();
    }
    return ec;
}

QString UnZip::errorText(int code)
{
    switch (code) {
    case Ok:
        return tr("ZIP operation completed successfully.");
    case ZlibError:
        return tr("zlib library error.");
    case OpenFailed:
        return tr("Unable to open device.");
    case PartiallyCorrupted:
        return tr("Partially corrupted archive. Some files might be extracted.");
    case Corrupted:
        return tr("Corrupted archive.");
    case FileNotFound:
        return tr("File or directory does not exist.");
    case ReadFailed:
        return tr("File read error.");
    case WriteFailed:
        return tr("Unable to write or inflate the entry.");
    case SeekFailed:
        return tr("File seek error.");
    case InvalidDevice:
        return tr("Invalid device.");
    case InvalidArchive:
        return tr("Invalid or incompatible zip archive.");
    case HeaderConsistencyError:
        return tr("Inconsistent headers. Archive might be corrupted.");
    case WrongPassword:
        return tr("Wrong password.");
    case TooLarge:
        return tr("The entry is too large to extract.");
    default:
        return tr("Unknown error.");
    }
}
