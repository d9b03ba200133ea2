#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the panel shows of an entry beside its name, from the file system alone.
struct EntryFacts {
    bool isDir = false;
    qint64 size = 0;     // bytes of a file (of the file a link leads to); 0 for a directory
    qint64 modified = 0; // milliseconds since the epoch
};
using FactsByName = QHash<QString, EntryFacts>;

// The facts of each named entry of dir, links followed; a dangling link gives its own. ".." and
// names that are no longer there are left out. No file is opened.
FactsByName readFacts(const QString& dir, const QStringList& names);

// The line under a panel: what is selected and what the folder lists.
struct ListingSummary {
    qsizetype selectedEntries = 0;
    qint64 selectedBytes = 0;
    qsizetype entries = 0;
    qint64 bytes = 0;

    friend bool operator==(const ListingSummary&, const ListingSummary&) = default;
};

// Over the entries listed: those of facts (".." is the way back, not an entry), or only those a
// filter's text keeps. Their number and the bytes of their files, and the same of the selected
// ones among them. A directory counts as an entry without bytes; what it holds is not walked.
ListingSummary summarizeListing(const FactsByName& facts, const QSet<QString>& selected,
                                const QString& filterText = QString());
// The two halves, for a panel that counts the listing once and the selection at each change.
ListingSummary listedTotals(const FactsByName& facts, const QString& filterText = QString());
void countSelected(ListingSummary& summary, const FactsByName& facts, const QSet<QString>& selected,
                   const QString& filterText = QString());
