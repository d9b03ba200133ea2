#include "bookinfo/BookReaders.h"

#include "bookinfo/BookInfoLog.h"
#include "bookinfo/BookParsers.h"
#include "common/FileAccess.h"
#include "zip/UnZip.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

namespace
{

QString tooLarge(qint64 cap)
{
    return QStringLiteral("The book is larger than %1 MiB").arg(cap >> 20);
}

// Reads a whole file, or nothing when it is larger than the cap; the reason to *error.
bool readCapped(const QString& path, qint64 cap, QByteArray* out, QString* error)
{
    // Only regular files are books: a FIFO or a device with a book's name would wait for a
    // writer or read forever.
    QFile file(path);
    if (!openRegularFile(file, path, QString(), error))
        return false;
    const qint64 size = file.size();
    if (size > cap) {
        qCDebug(lcBookInfo) << "Too large to read whole:" << path << size;
        *error = tooLarge(cap);
        return false;
    }
    *out = file.read(size);
    // A file that grows while it is read is followed, but only up to the cap.
    while (!file.atEnd() && out->size() <= cap) {
        const QByteArray more = file.read(qMin<qint64>(1024 * 1024, cap + 1 - out->size()));
        if (more.isEmpty())
            break;
        out->append(more);
    }
    if (out->size() > cap || out->size() < size) {
        *error = out->size() > cap ? tooLarge(cap) : file.errorString();
        out->clear();
        return false;
    }
    return true;
}

// The first entry of a zipped FB2, whatever its name, whole.
bool firstEntry(UnZip& zip, QByteArray* document, QString* error)
{
    const QStringList names = zip.entryNames();
    if (names.isEmpty()) {
        *error = QStringLiteral("The archive holds no book");
        return false;
    }
    const int rc = zip.extractToMemory(names.first(), document, kMaxInflatedBookBytes);
    if (rc != UnZip::Ok) {
        qCDebug(lcBookInfo) << "Zipped FB2 entry" << names.first() << "not extracted:" << rc;
        *error = rc == UnZip::TooLarge ? tooLarge(kMaxInflatedBookBytes) : UnZip::errorText(rc);
        return false;
    }
    return true;
}

// FB2 books are read this much at a time, until their description has been parsed.
constexpr qint64 kReadPiece = 16 * 1024;

// Parses an FB2 document handed over in pieces by `read`, which gives the feed each piece and
// returns false when it could not read one.
template <typename ReadPieces>
bool parseFb2(const QString& fileName, BookInfo& info, ReadPieces read)
{
    FB2Parser handler;
    FB2ErrorHandler errors(fileName);
    XmlFeed feed(handler, errors, kMaxMetadataParts);
    if (!read(feed) || !feed.finish())
        return false;
    info.author = handler.author;
    info.title = handler.title;
    return true;
}

bool startsWithLocalHeader(const QByteArray& data)
{
    return data.startsWith(QByteArrayLiteral("PK\x03\x04"));
}

// The first entry of a zipped FB2, whatever its name, inflated only as far as the parse needs.
bool fb2FromZip(UnZip& zip, const QString& fileName, BookInfo& info)
{
    const QStringList names = zip.entryNames();
    if (names.isEmpty())
        return false;
    return parseFb2(fileName, info, [&](XmlFeed& feed) {
        const int rc = zip.readEntry(
            names.first(), [&](QByteArrayView piece) { return feed.add(piece); },
            kMaxInflatedBookBytes);
        if (rc != UnZip::Ok)
            qCDebug(lcBookInfo) << "Zipped FB2 entry" << names.first() << "not read:" << rc;
        return rc == UnZip::Ok;
    });
}

// Inflates a zlib stream into at most `limit` bytes, the size the file announces; a stream
// that inflates to more, a damaged one and an empty result are failures. (qUncompress would
// take the announced size as a hint and grow its buffer past it.)
QByteArray inflateCapped(const QByteArray& compressed, quint32 limit)
{
    QByteArray out(qsizetype(limit), Qt::Uninitialized);
    uLongf outLen = limit;
    uLong inLen = uLong(compressed.size());
    const int rc = uncompress2(reinterpret_cast<Bytef*>(out.data()), &outLen,
                               reinterpret_cast<const Bytef*>(compressed.constData()), &inLen);
    if (rc != Z_OK)
        return QByteArray();
    out.truncate(qsizetype(outLen));
    return out;
}

// The LRF header fields in front of the information block.
bool lrfInfoBlock(QIODevice& in, QByteArray* block)
{
    const QByteArray head = in.read(78);
    if (head.size() < 78)
        return false;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const quint16 version = qFromLittleEndian<quint16>(h + 0x08);
    const quint16 compressedSize = qFromLittleEndian<quint16>(h + 0x4C);
    if (version >= 800) {
        if (in.read(2).size() < 2 || in.read(4).size() < 4)
            return false;
    }
    const QByteArray sizeField = in.read(4);
    if (sizeField.size() < 4)
        return false;
    const quint32 infoSize =
        qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(sizeField.constData()));
    if (infoSize == 0 || infoSize > kMaxLrfInfoBytes || compressedSize == 0 ||
        compressedSize > kMaxLrfCompressedBytes)
        return false;
    const QByteArray compressed = in.read(compressedSize);
    if (compressed.size() < compressedSize)
        return false;
    *block = inflateCapped(compressed, infoSize);
    return !block->isEmpty();
}

bool parseLrf(const QByteArray& block, const QString& fileName, BookInfo& info)
{
    LRFParser handler;
    LRFErrorHandler errors(fileName);
    if (!parseXml(block, handler, errors, kMaxMetadataParts))
        return false;
    info.author = handler.author;
    info.title = handler.title;
    return true;
}

bool epubFromZip(UnZip& zip, const QString& fileName, BookInfo& info)
{
    EPUBParser handler;
    EPUBErrorHandler errors(fileName);
    if (!parseZipEntry(zip, QStringLiteral("META-INF/container.xml"), handler, errors))
        return false;
    const QString rootFile = handler.rootFile;
    if (rootFile.isEmpty())
        return false;
    if (!parseZipEntry(zip, rootFile, handler, errors))
        return false;
    info.author = handler.creator;
    info.title = handler.title;
    return true;
}

} // namespace

bool parseZipEntry(UnZip& zip, const QString& name, XmlContentHandler& handler,
                   XmlErrorHandler& errors)
{
    errors.fileName = name;
    XmlFeed feed(handler, errors, kMaxMetadataParts);
    const int rc = zip.readEntry(
        name, [&](QByteArrayView piece) { return feed.add(piece); }, kMaxEpubXmlBytes);
    return rc == UnZip::Ok && feed.finish();
}

bool fb2DocumentOf(const QByteArray& data, QByteArray* document, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (!startsWithLocalHeader(data)) {
        *document = data;
        return true;
    }
    UnZip zip;
    if (const int rc = zip.openData(data); rc != UnZip::Ok) {
        *error = UnZip::errorText(rc);
        return false;
    }
    return firstEntry(zip, document, error);
}

bool loadFb2Document(const QString& path, QByteArray* document, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    QByteArray data;
    if (!readCapped(path, kMaxBookFileBytes, &data, error))
        return false;
    return fb2DocumentOf(data, document, error);
}

bool readFb2Data(const QByteArray& data, const QString& fileName, BookInfo& info)
{
    if (!startsWithLocalHeader(data)) {
        return parseFb2(fileName, info, [&](XmlFeed& feed) {
            feed.add(data);
            return true;
        });
    }
    UnZip zip;
    if (zip.openData(data) != UnZip::Ok)
        return false;
    return fb2FromZip(zip, fileName, info);
}

bool readFb2Info(const QString& path, BookInfo& info)
{
    // Only regular files are books: a FIFO or a device with a book's name would wait for a
    // writer or read forever.
    QFile file(path);
    if (!openRegularFile(file, path))
        return false;
    if (file.size() > kMaxBookFileBytes) {
        qCDebug(lcBookInfo) << "Too large for a book:" << path << file.size();
        return false;
    }
    if (startsWithLocalHeader(file.peek(4))) {
        file.close();
        UnZip zip;
        if (zip.openFile(path) != UnZip::Ok)
            return false;
        return fb2FromZip(zip, path, info);
    }
    return parseFb2(path, info, [&](XmlFeed& feed) {
        QByteArray piece(kReadPiece, Qt::Uninitialized);
        qint64 total = 0;
        for (;;) {
            const qint64 got = file.read(piece.data(), kReadPiece);
            if (got < 0)
                return false;
            total += got;
            // A file that grows while it is read is followed, but only up to the cap.
            if (got == 0 || total > kMaxBookFileBytes)
                return got == 0;
            if (!feed.add(QByteArrayView(piece.constData(), got)))
                return true;
        }
    });
}

bool readLrfData(const QByteArray& data, const QString& fileName, BookInfo& info)
{
    QBuffer in;
    in.setData(data);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray block;
    if (!lrfInfoBlock(in, &block))
        return false;
    return parseLrf(block, fileName, info);
}

bool readLrfInfo(const QString& path, BookInfo& info)
{
    // Only regular files are books: a FIFO or a device with a book's name would wait for a
    // writer or read forever.
    QFile file(path);
    if (!openRegularFile(file, path))
        return false;
    QByteArray block;
    if (!lrfInfoBlock(file, &block))
        return false;
    return parseLrf(block, path, info);
}

bool readEpubData(const QByteArray& data, const QString& fileName, BookInfo& info)
{
    UnZip zip;
    if (zip.openData(data) != UnZip::Ok)
        return false;
    return epubFromZip(zip, fileName, info);
}

bool readEpubInfo(const QString& path, BookInfo& info)
{
    UnZip zip;
    if (zip.openFile(path) != UnZip::Ok)
        return false;
    return epubFromZip(zip, path, info);
}

bool readPlainInfo(const QString& path, BookInfo& info)
{
    info.author = QStringLiteral("Unknown");
    const QString name = QFileInfo(path).fileName();
    info.title = name.left(name.indexOf(QLatin1Char('.')));
    return true;
}
