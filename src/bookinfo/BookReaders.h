#pragma once

#include "bookinfo/BookInfo.h"

#include <QByteArray>
#include <QString>

class UnZip;
class XmlContentHandler;
class XmlErrorHandler;

// Limits on what a metadata read may take into memory. Every size comes from a stranger's
// file, so each read is bounded before it starts.

// An FB2 book is read in pieces until its description has been parsed. Illustrated books, with
// their images in base64, reach a few tens of MiB; a larger file that merely has a book's name
// (a disk image renamed, a log) is refused instead of being parsed to its end.
inline constexpr qint64 kMaxBookFileBytes = qint64(128) * 1024 * 1024;
// The first entry of a zipped FB2 is inflated as it is parsed: same bound as a plain book, so
// that an entry that inflates a few KiB into gigabytes without a description fails.
inline constexpr qint64 kMaxInflatedBookBytes = kMaxBookFileBytes;
// container.xml and the package document of an EPUB hold a few KiB of XML, parsed as inflated.
inline constexpr qint64 kMaxEpubXmlBytes = qint64(16) * 1024 * 1024;
// The LRF information block, as the format bounds it.
inline constexpr quint32 kMaxLrfCompressedBytes = 10240;
inline constexpr quint32 kMaxLrfInfoBytes = 102400;

// The XML of an FB2 book: the file's own bytes, or the first entry of a zipped book whatever its
// name. False when the file cannot be read, is over the caps above, or the archive yields nothing;
// the reason then goes to *error when asked for.
bool loadFb2Document(const QString& path, QByteArray* document, QString* error = nullptr);
bool fb2DocumentOf(const QByteArray& data, QByteArray* document, QString* error = nullptr);

// One XML entry of an archive (an EPUB's container or package document), parsed as it is
// inflated, at most kMaxEpubXmlBytes; errors name the entry.
bool parseZipEntry(UnZip& zip, const QString& name, XmlContentHandler& handler,
                   XmlErrorHandler& errors);

// Each reader sets info.author and info.title on success and leaves info alone on failure.
bool readFb2Info(const QString& path, BookInfo& info);
bool readLrfInfo(const QString& path, BookInfo& info);
bool readEpubInfo(const QString& path, BookInfo& info);
bool readPlainInfo(const QString& path, BookInfo& info);

// The same readers over bytes already in memory; fileName only names them in debug lines.
bool readFb2Data(const QByteArray& data, const QString& fileName, BookInfo& info);
bool readLrfData(const QByteArray& data, const QString& fileName, BookInfo& info);
bool readEpubData(const QByteArray& data, const QString& fileName, BookInfo& info);
