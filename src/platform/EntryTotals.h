#pragma once

#include <QString>
#include <QtGlobal>

// What a copy, move or delete of path has to go through: the entries that are not directories
// (links included, never followed) and the bytes of the regular files among them.
struct EntryTotals {
    qint64 files = 0;
    qint64 bytes = 0;
};
// Walks path when it is a directory; an unreadable directory counts as empty.
EntryTotals measureEntries(const QString& path, bool withBytes);
