#pragma once

#include <QByteArray>
#include <QString>

// Damaged and hostile book bytes for the metadata readers' tests and fuzz seeds. Well-formed
// books come from the product's own writers (src/bookinfo/BookWriters.h).
namespace BookFixtures
{

// A zlib stream (header, deflate data, Adler-32), as an LRF information block is stored.
QByteArray zlibStream(const QByteArray& data);

// An LRF file with every header field given, true or not: the version, the compressed size at
// 0x4C, the uncompressed size (at 0x4E before version 800, at 0x54 from it) and the bytes that
// follow the header.
QByteArray lrfRaw(quint16 version, quint16 compressedSizeField, quint32 infoSizeField,
                  const QByteArray& block);

// The classic nested entity bomb: `levels` entities each ten times the previous one, the last
// referenced from the root element named `root`. Ten levels would expand to 10^10 characters.
QByteArray billionLaughs(const QByteArray& root = "FictionBook", int levels = 10);

// A flat bomb: one entity of a few thousand characters (under any per-entity limit) referenced
// `references` times, each reference three bytes of the document.
QByteArray flatEntityBomb(const QByteArray& root, int references);

// A zip archive whose single deflated entry `name` inflates to `uncompressed` bytes of zeros
// (up to 4 GiB - 1) while the archive stays around uncompressed / 1000 bytes. A non-zero
// `declaredSize` is written as the entry's uncompressed size instead of the true one (in both
// headers), so that only inflating shows what the entry holds.
QByteArray zeroBombZip(const QString& name, quint32 uncompressed, quint32 declaredSize = 0);

// Writes bytes to a file, creating or replacing it. False on any failure.
bool writeFile(const QString& path, const QByteArray& data);

} // namespace BookFixtures
