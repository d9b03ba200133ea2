#pragma once

#include "common/FileAccess.h"
#include "settings/Settings.h"

#include <QList>
#include <QString>
#include <QStringList>

// Widget-free rules of a panel listing, kept apart so they can be tested and timed directly.

// One entry of a directory as the panel reads it.
struct ListingEntry {
    QString name;
    bool isDir = false;     // a directory, or a link to one
    bool isSymLink = false; // the entry itself is a symbolic link
};
using Listing = QList<ListingEntry>;

// Every entry of dir, "." and ".." included: directories, files, hidden and system entries;
// directories first, each group by name in case-sensitive character order. A directory that
// cannot be read gives its parent entry alone, so that there is a way back, and the system's
// reason in *error; a listing that breaks off keeps what was read.
Listing readListing(const QString& dir, QString* error = nullptr);

// The three blocks of a listing, as indices into it, each in display order.
struct ListingBlocks {
    QList<qsizetype> directories; // unordered directories (with ".." unless at the root)
    QList<qsizetype> ordered;     // entries named by index.order, in file order
    QList<qsizetype> files;       // unordered files that no hide pattern covers

    qsizetype rows() const { return directories.size() + ordered.size() + files.size(); }
};

// Arranges a listing by the trimmed lines of its directory's index.order and the hide patterns.
// A line takes the first entry of that name not yet taken; a name given twice is used once. The
// parent entry never moves into the ordered block, and it is left out altogether at the
// file-system root.
ListingBlocks arrangeListing(const Listing& entries, const QStringList& orderLines,
                             const WildcardSet& hidePatterns, bool atFileSystemRoot);

// True when something of that name is there, a dangling symbolic link included.
bool entryExists(const QString& path);
