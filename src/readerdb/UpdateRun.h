#pragma once

#include "common/ItemIndex.h"
#include "readerdb/UpdatePlan.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <utility>
#include <vector>

class Media;
class Report;
class Settings;

// One collection update, in stages that each read on from the last: the scan of the volume
// finds new books and names the folders' collections, moved books are matched to their new
// files, what is gone is looked for, and the collections are planned. Until then the document
// is only read; Media::applyPlan then makes the plan's changes. A run lives for one update.
class UpdateRun
{
public:
    UpdateRun(Media& media, Report& report, const Settings& settings);

    // Every stage in turn; false when cancelled. The plan is then complete.
    bool makePlan();

    // Walks the volume from its root: new books, and each folder's collection of paths.
    bool scan();
    // Pairs books whose files are gone with the one new file each that is theirs.
    void matchMoves();
    // Books and media files whose files are gone.
    bool findGone();
    // What becomes of the collections there are, and those to make.
    void planCollections();

    UpdatePlan plan;

private:
    // A book element outside the collections, with its path, read once.
    struct DocumentBook {
        pugi::xml_node element;
        QString path;
        bool outermost; // not inside another book element
        bool found;     // on the first element of a path: the scan found its file
    };
    // A book element the scan may find moved: its kind, size and date, read once.
    struct Known {
        const DocumentBook* book;
        qint64 seconds = -1; // its date; -1: none that reads as one
        int gone = -1;       // whether its file is gone; -1: not looked at yet
    };
    // A new file that some known books could have moved to.
    struct Candidate {
        qsizetype added; // index into plan.added
        QList<qsizetype> known;
    };

    void scanDirectory(const QString& numberPrefix, const QString& parentName, qint32 index,
                       const QString& numberFormat, const QString& directory,
                       const QString& canonical);
    void indexDocumentPaths();
    // The first of documentBooks with path; -1 when none has it.
    qsizetype documentBookOf(QStringView path) const;
    // Whether the scan found the book of this document path on the volume.
    bool foundByScan(const QString& relativePath) const;
    void leaveOut(const QString& why, const QString& path);
    // The known books the new book could be, when any; false when it is surely new.
    bool noteMoveCandidate(qsizetype added);
    void indexKnownBySize();

    Media& media;
    Report& report;
    const Settings& settings;

    // The document's books, in document order; the document does not change until the plan is
    // made.
    std::vector<DocumentBook> documentBooks;
    // The first of documentBooks with each path. The paths that more than one book element has,
    // and those of the books the scan adds.
    ItemIndex pathIndex;
    QSet<QString> sharedPaths;
    QSet<QString> addedPaths;
    // On a volume that ignores letter case, the document's paths by their case-folded text: one
    // file the document names in another spelling than the volume shows.
    QHash<QString, QString> knownByFoldedPath;
    // The scan's collections by name, each with its books' paths.
    QMap<QString, QStringList> scanned;
    QSet<QString> visitedDirs;
    QString canonicalRoot;
    int depth = 0;

    // Book elements by their "size", built when the first new file is met.
    bool knownIndexed = false;
    std::vector<Known> known;
    // (size, index into known) by size; among equal sizes the later book first.
    std::vector<std::pair<qint32, qint32>> knownBySize;
    // New files held back from "new book" until the moves are known.
    std::vector<Candidate> candidates;
};
