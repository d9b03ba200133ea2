#pragma once

#include <QByteArray>
#include <QList>

// Builds ZIP archive bytes by hand, independently of the project's own writer, so that tests can
// make valid, unusual and broken archives (data descriptors, encryption, odd methods, comments).
namespace ZipBytes
{

struct Entry {
    Entry() = default;
    Entry(const QByteArray& n, const QByteArray& d, int m = 8, bool dd = false)
        : name(n), data(d), method(m), descriptor(dd)
    {
    }

    QByteArray name;
    QByteArray data;         // uncompressed content
    int method = 8;          // 0 stored, 8 deflated; any other value is written with data as is
    bool descriptor = false; // flags bit 3: CRC-32 and sizes follow the data
    bool descriptorSignature = true;
    bool encrypted = false; // traditional PKWARE encryption with `password`
    QByteArray password;
    quint16 dosTime = 0x7a31; // 15:17:34
    quint16 dosDate = 0x5b8f; // 2025-12-15
    QByteArray comment;
};

// One whole archive: local headers and data in order, the central directory, the end record.
QByteArray build(const QList<Entry>& entries, const QByteArray& archiveComment = QByteArray());

// Convenience: an archive of stored or deflated entries given as name/content pairs.
QByteArray simple(const QList<QPair<QByteArray, QByteArray>>& files, int method = 8);

quint32 crc32(const QByteArray& data);
QByteArray rawDeflate(const QByteArray& data); // raw deflate stream (no zlib header)

// Byte offsets inside an archive made by build() without an archive comment.
quint32 centralDirectoryOffset(const QByteArray& archive);
void putUShort(QByteArray& a, qsizetype at, quint16 v);
void putULong(QByteArray& a, qsizetype at, quint32 v);
quint16 getUShort(const QByteArray& a, qsizetype at);
quint32 getULong(const QByteArray& a, qsizetype at);

} // namespace ZipBytes
