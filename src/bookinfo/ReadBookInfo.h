#pragma once

#include "bookinfo/BookCache.h"

#include <QDateTime>

// Fills info for the file at path (directory + "/" + name) of the given kind, through cache: a
// cached record is used while its file keeps the stamp it was read with (a record from the
// database always), else the file is read again. True when info now describes the file.
bool readBookInfo(BookInfo& info, BookCache& cache, const QString& path, BookKind kind);

// The stamp of the file at path as it is now (what a link leads to).
FileStamp fileStampOf(const QString& path);

// The panels' shared read: directory + "/" + name with the kind of the name.
bool readPanelBookInfo(const QString& name, BookCache& cache, const QString& directory,
                       const QString& fb2Pattern, BookInfo& info);

// A book's date as records carry it: "Tue, 5 Mar 2024 09:07:03 UTC".
QString formatBookDate(const QDateTime& time);

// A file size in the record's signed 32-bit field: exact below 2 GiB, 2147483647 from there on
// (the low 32 bits alone would turn a 3 GiB book into a negative size).
qint32 bookSizeField(qint64 size);
