#pragma once

#include <QList>
#include <QString>

#include <vector>

// One folder's entries as the collection update's scan takes them: read from the directory
// itself, a file system call only for a link or an entry of unknown type.
struct ScanEntry {
    enum Kind : quint8 { Directory, File, Other }; // what a link leads to; Other when nothing
    QString name;
    Kind kind = Other;
    bool link = false;
};

struct ScanListing {
    // Folders first, then the rest, each by name in character codes; "." and ".." left out.
    std::vector<ScanEntry> entries;
    // The names that are not UTF-8, shown as well as they can be, by that spelling; left out of
    // entries, since no path in the database can name them. Directory is told without
    // following a link.
    QList<ScanEntry> notUtf8;
};

ScanListing listForScan(const QString& directory);
