#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <optional>

class PanelState;
class Questions;
class Report;
class Settings;
class QWidget;

// One directory entry as the sort sees it.
struct SortEntry {
    QFileInfo fileInfo;
    bool hasInfo = false;
    QString author;
    QString title;
    QDateTime modifiedTime;
};

// The entry with its book information, read through the panel's cache; fb2Pattern tells FB2 books.
SortEntry makeSortEntry(const QFileInfo& entry, PanelState& state, const QString& fb2Pattern);

// Entries without book information first (directories, then the rest, each by name), then the
// books by the three criteria of settings.
void sortEntries(QList<SortEntry>& entries, const Settings& settings);

// Writes the current directory's index.order by the criteria (byDatabase false) or in the order
// of the reader's database. An existing order is replaced only when the user agrees. True when
// the command ran to its end, whether or not the file could be written.
bool sortDirectory(PanelState& state, bool byDatabase, const Settings& settings,
                   Questions& questions, QWidget* parent);

// The checks and the question before sorting every collection of the volume; the directory to
// start from when the sort may go ahead.
std::optional<QString> confirmSortAll(const PanelState& state, const Settings& settings,
                                      Questions& questions, QWidget* parent);

// Sorts start and every directory below it, each into its own index.order, listing each in the
// report (always in plain text). Cancel stops the descent after the directory being written.
void sortAll(const QString& start, PanelState& state, const Settings& settings,
             Questions& questions, Report& report, QWidget* parent);
