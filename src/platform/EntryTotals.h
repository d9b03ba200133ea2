#pragma once

#include <QString>
#include <QtGlobal>

// What a copy, move or delete of path has to go through: the entries that are not directories
// (links included, never entered) and the bytes a copy reads, those of the regular files and of
// the files that links lead to.
struct EntryTotals {
    qint64 files = 0;
    qint64 bytes = 0;
    qint64 fileLinks = 0; // links that lead to a regular file
};
// Walks path when it is a directory; an unreadable directory counts as empty.
EntryTotals measureEntries(const QString& path, bool withBytes);
