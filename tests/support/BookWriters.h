#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// Builders of small but complete book files, in memory, for tests and benchmarks. Everything they
// write is read back by the metadata readers.

struct Fb2Author {
    QString first;
    QString middle;
    QString last;
};

// An FB2 document with the given authors and title in its title-info, a short body, and
// `bodyText` repeated as paragraphs until the document holds at least `minBytes` bytes.
// encoding: "UTF-8", "windows-1251", "KOI8-R" (declared as such) or "UTF-16LE"/"UTF-16BE"
// (written with a byte-order mark and declared "UTF-16"). Empty on an unknown encoding.
QByteArray fb2Bytes(const QList<Fb2Author>& authors, const QString& title,
                    const QByteArray& encoding = "UTF-8", qint64 minBytes = 0,
                    const QString& bodyText = QString());

// The information block of an LRF book: a UTF-16LE document with a byte-order mark, declared
// "UTF-16", holding Info/BookInfo/Title and Author as LRF writers produce them.
QByteArray lrfInfoXml(const QString& author, const QString& title);

// An LRF file: header with the given version, the information block (any bytes, typically
// lrfInfoXml) compressed with zlib, the thumbnail image right after it (version 800 on), and
// nothing of the book's pages. Empty when the compressed block does not fit the format's 10240
// bytes or the block is over 102400 bytes.
QByteArray lrfFileBytes(const QByteArray& infoBlock, quint16 version = 1000,
                        const QByteArray& thumbnail = QByteArray());

// One entry of an archive built in memory.
struct ZipEntryData {
    QString name;
    QByteArray data;
    bool deflate = false;
};

// A ZIP archive (stored or deflated entries, no encryption), in memory.
QByteArray zipBytes(const QList<ZipEntryData>& entries);

// An EPUB: mimetype, META-INF/container.xml pointing at OEBPS/content.opf, and a package
// document with dc:creator and dc:title (one each when given, none when empty).
QByteArray epubBytes(const QString& creator, const QString& title);
// The package document that epubBytes writes.
QByteArray opfBytes(const QString& creator, const QString& title);
// A container.xml naming the given root files, in order.
QByteArray containerXml(const QStringList& rootFiles);
