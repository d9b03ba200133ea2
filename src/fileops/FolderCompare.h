#pragma once

#include <QSet>
#include <QString>

class WildcardSet;

struct CompareOptions {
    // Folders on both sides are compared by what they hold, at any depth; otherwise a folder
    // on both sides counts as the same.
    bool subfolders = false;
    // A reader's FAT volume keeps one name whatever its case.
    Qt::CaseSensitivity names = Qt::CaseSensitive;
    // Files that neither panel lists (the hide patterns); null: none.
    const WildcardSet* hidden = nullptr;
};

// The entries of each folder to mark: those the other folder lacks, and those it holds with a
// different size, a modification time more than FAT's 2 seconds apart, or as the other kind
// (file against folder). A folder is marked on the side whose contents have such an entry.
// Names in each side's own spelling; the panels' order and name files are not compared. Only
// the file system's records are read, never a file, and links to folders are not entered.
struct FolderDifference {
    QSet<QString> left;
    QSet<QString> right;
    // Every entry found different, by its path relative to its folder, counting both sides.
    qsizetype differences = 0;
};
FolderDifference compareFolders(const QString& left, const QString& right,
                                const CompareOptions& options);
