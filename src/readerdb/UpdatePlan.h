#pragma once

#include "bookinfo/BookInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// What one collection update changes, worked out from the scan and the loaded document before
// anything in the document changes. Books are named by their paths relative to the volume, so
// the plan reads the same in the summary, the tests and the step that applies it.
struct UpdatePlan {
    struct NewBook {
        QString path;
        BookInfo info; // as read from the file
    };
    // A book whose file went elsewhere on the volume: its element stays, with a new path.
    struct Move {
        QString from;
        QString to;
        bool operator==(const Move&) const = default;
    };
    // A collection the update makes, in the order it is made.
    struct Collection {
        QString title;
        QStringList items;      // book paths, in order
        bool byId = false;      // the items go in the order of their books' ids (the others)
        bool dummyItem = false; // empty: one item of the document's first book
        bool operator==(const Collection&) const = default;
    };
    // A collection the document holds now, in document order, and what becomes of it.
    struct OldCollection {
        QString title;
        bool keep = false; // made elsewhere and kept, less the items of books that go
        QString renamedTo; // the collection made in its place under another title
        bool operator==(const OldCollection&) const = default;
    };
    struct Rename {
        QString from;
        QString to;
        bool operator==(const Rename&) const = default;
    };

    QList<NewBook> added;     // in scan order
    QList<Move> moved;        // in scan order of their new files
    QStringList removed;      // books whose files are gone, in document order
    QStringList removedMedia; // images, then audio files, that are gone
    QList<OldCollection> old;
    QList<Collection> made;

    // The collections as the summary tells them: made with the title of one there now (kept),
    // made anew, made in place of one under another title, gone; and those made elsewhere that
    // stay as they are.
    QStringList collectionsAdded;
    QStringList collectionsKept;
    QList<Rename> collectionsRenamed;
    QStringList collectionsRemoved;
    QStringList collectionsKeptAsMade;

    QStringList addedPaths() const
    {
        QStringList paths;
        for (const NewBook& book : added)
            paths.append(book.path);
        return paths;
    }
};
