/*
 * Builds damaged or hugely expanding book data as byte arrays, which writeFile can put on disk.
 * LRF header fields are written exactly as passed, even when they contradict the block. The entity
 * bombs are plain XML text, while the zip bomb is laid out by hand from repeated compressed chunks
 * and checksums combined to match. No state survives a call, so the functions can be used in any
 * order.
 */
#include "support/BookFixtures.h"

#include "support/LittleEndian.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

namespace BookFixtures
{

namespace
{

// Raw deflate of `chunk` ending on a full flush: the compressor's state is reset there, so the
// same bytes may be repeated to stand for the chunk repeated.
QByteArray flushedChunk(const QByteArray& chunk)
{
    z_stream s{};
    // Negative window bits give raw deflate without a zlib header, the form a zip entry holds.
    deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // One deflate call has to take the whole chunk, so the buffer is sized for the worst case plus
    // room for the flush marker.
    QByteArray out(qsizetype(deflateBound(&s, uLong(chunk.size())) + 64), Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
    s.avail_in = uInt(chunk.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FULL_FLUSH);
    out.truncate(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

} // namespace

QByteArray zlibStream(const QByteArray& data)
{
    // Drops the four-byte length that qCompress puts before the zlib header.
    return qCompress(data, 9).mid(4);
}

QByteArray lrfRaw(quint16 version, quint16 compressedSizeField, quint32 infoSizeField,
                  const QByteArray& block)
{
    // The explicit length keeps the embedded NULs; without it the array would end after "L".
    QByteArray out("L\0R\0F\0\0\0", 8);
    put16(out, version);
    // Ten bytes are written so far, so 66 zeros follow and the next field lands at 0x4C.
    out.append(0x4C - out.size(), '\0');
    put16(out, compressedSizeField);
    if (version >= 800) {
        put16(out, 0x14);
        put32(out, 0);
    }
    put32(out, infoSizeField);
    return out + block;
}

QByteArray billionLaughs(const QByteArray& root, int levels)
{
    QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [\n<!ENTITY lol0 \"lol\">\n";
    // Each level names the one below ten times: with levels = 3, lol2 expands to 100 times "lol",
    // 300 characters. levels must be at least 1, or the root refers to an undeclared entity.
    for (int i = 1; i < levels; ++i) {
        doc += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            doc += "&lol" + QByteArray::number(i - 1) + ";";
        doc += "\">\n";
    }
    doc += "]>\n<" + root + ">&lol" + QByteArray::number(levels - 1) + ";</" + root + ">\n";
    return doc;
}

QByteArray flatEntityBomb(const QByteArray& root, int references)
{
    // 1000 references add 3000 bytes to the document but expand to 4,000,000 characters.
    QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [\n<!ENTITY a \"" +
                     QByteArray(4000, 'a') + "\">\n]>\n<" + root + ">";
    doc.reserve(doc.size() + references * 3 + 64);
    for (int i = 0; i < references; ++i)
        doc += "&a;";
    doc += "</" + root + ">\n";
    return doc;
}

QByteArray zeroBombZip(const QString& name, quint32 uncompressed, quint32 declaredSize)
{
    constexpr quint32 chunkSize = 1024 * 1024;
    const QByteArray zeros(chunkSize, '\0');
    const QByteArray chunk = flushedChunk(zeros);
    const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), chunkSize);

    QByteArray data;
    uLong crc = 0;
    quint32 left = uncompressed;
    data.reserve(qsizetype(uncompressed / chunkSize + 1) * chunk.size() + 64);
    while (left >= chunkSize) {
        data += chunk;
        // Derives the checksum of the joined data from both checksums and the second length, so
        // the full run of zeros is never built or hashed.
        crc = crc32_combine(crc, chunkCrc, chunkSize);
        left -= chunkSize;
    }
    // The rest, and the final block, from a fresh stream.
    {
        // Needed even when left is 0: the flushed chunks are not marked final, and only Z_FINISH
        // ends the stream. For 2.5 MiB, two chunks precede a rest of 512 KiB.
        const QByteArray rest(qsizetype(left), '\0');
        z_stream s{};
        deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(qsizetype(deflateBound(&s, left) + 64), Qt::Uninitialized);
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.constData()));
        s.avail_in = uInt(rest.size());
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = uInt(out.size());
        deflate(&s, Z_FINISH);
        out.truncate(qsizetype(s.total_out));
        deflateEnd(&s);
        data += out;
        crc = crc32_combine(
            crc, crc32(0, reinterpret_cast<const Bytef*>(rest.constData()), uInt(rest.size())),
            left);
    }

    const quint32 declared = declaredSize ? declaredSize : uncompressed;
    const QByteArray n = name.toLatin1();
    QByteArray zip;
    put32(zip, 0x04034b50);
    put16(zip, 20);
    put16(zip, 0);
    put16(zip, 8);
    put16(zip, 0x6000);
    put16(zip, 0x3821);
    // Checksum and sizes come before the data here, so data must be complete by now. The directory
    // entry below has to repeat the same values.
    put32(zip, quint32(crc));
    put32(zip, quint32(data.size()));
    put32(zip, declared);
    put16(zip, quint16(n.size()));
    put16(zip, 0);
    zip += n;
    zip += data;
    const quint32 dirOffset = quint32(zip.size());
    put32(zip, 0x02014b50);
    put16(zip, 20);
    put16(zip, 20);
    put16(zip, 0);
    put16(zip, 8);
    put16(zip, 0x6000);
    put16(zip, 0x3821);
    put32(zip, quint32(crc));
    put32(zip, quint32(data.size()));
    put32(zip, declared);
    put16(zip, quint16(n.size()));
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put32(zip, 0);
    // The local header starts the archive, hence offset 0.
    put32(zip, 0);
    zip += n;
    const quint32 dirSize = quint32(zip.size()) - dirOffset;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, dirSize);
    put32(zip, dirOffset);
    put16(zip, 0);
    return zip;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // QFile buffers writes, so an error such as a full disk may only show at the flush.
    return f.write(data) == data.size() && f.flush();
}

} // namespace BookFixtures
