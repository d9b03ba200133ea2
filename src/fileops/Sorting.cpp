/*
 * Puts the entries of directories in order and writes their names to each directory's order file.
 * sortDirectory handles the panel's current directory, either in the order of the database's book
 * list or by book information; sortAll does the latter for a whole tree, starting from the path
 * that confirmSortAll returned. Sorting by book information runs from readListing through
 * makeSortEntry and sortEntries to writeOrder, with the book cache of the PanelState shared by all
 * directories of a run.
 */
#include "fileops/Sorting.h"

#include "bookinfo/ReadBookInfo.h"
#include "common/Paths.h"
#include "common/Questions.h"
#include "common/Report.h"
#include "fileops/OrderFiles.h"
#include "fileops/PanelListing.h"
#include "fileops/PanelState.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

namespace
{
bool isDotEntry(const QString& name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

// An entry with the keys of the three levels computed once, not in every comparison.
struct Keyed {
    // Points into the list being sorted, so that list must neither grow nor be replaced while a
    // Keyed is in use.
    const SortEntry* entry = nullptr;
    std::array<QString, 3> raw;
    std::array<QString, 3> replaced;
    qint64 time = 0;
};

// The order of two books: level by level, a level decides where the keys differ after its rule.
// Where they differ only before it, the criteria call the books equal and leave their order
// open; the raw keys decide then, so that the order stays consistent for the sort.
int compareBooks(const Keyed& a, const Keyed& b, const std::array<int, 3>& criteria)
{
    for (int level = 0; level < 3; ++level) {
        switch (criteria[level]) {
        case 1:
        case 2:
            if (int c = a.replaced[level].compare(b.replaced[level]); c != 0)
                return c;
            // With a rule that strips "The ", the titles "The Fox" and "Fox" both become "Fox";
            // the raw titles then put "Fox" first, and the next level is not consulted.
            if (int c = a.raw[level].compare(b.raw[level]); c != 0)
                return c;
            break;
        case 3:
            // Compared rather than subtracted: a 64-bit difference cut down to int could change
            // its sign.
            if (a.time != b.time)
                return a.time < b.time ? -1 : 1;
            break;
        default:
            break;
        }
    }
    return 0;
}

// The sort's log is plain text whatever the report's setting: the HTML variant shows the same.
void writePlain(Report& report, const QString& text)
{
    // Escaping comes first; done last, it would turn the inserted &nbsp; and <br> into visible
    // text.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    report.writeAndPump(text, html);
}

QStringList namesOf(const QList<SortEntry>& entries)
{
    QStringList names;
    names.reserve(entries.size());
    for (const SortEntry& e : entries)
        names.append(e.fileInfo.fileName());
    return names;
}

// The dot entries are dropped before sorting, so they never reach an order file written from this
// list.
QList<SortEntry> sortedEntries(const QString& dir, const Listing& listing, PanelState& state,
                               const Settings& settings)
{
    QList<SortEntry> entries;
    for (const ListingEntry& e : listing) {
        if (!isDotEntry(e.name))
            entries.append(
                makeSortEntry(QFileInfo(childPath(dir, e.name)), state, settings.fb2_pattern));
    }
    sortEntries(entries, settings);
    return entries;
}

void writeOrder(const QString& dir, const QStringList& names, const PanelState& state,
                Questions& questions, QWidget* parent)
{
    QString error;
    // A failed write is reported here and not passed on, so a tree sort goes on with the next
    // directory.
    if (!writeOrderFile(dir, names, state.volume(), error))
        warnFileOpen(questions, parent, childPath(dir, QLatin1String(orderFileName)), error);
}

void sortTree(const QString& path, PanelState& state, const Settings& settings,
              Questions& questions, Report& report, QWidget* parent, QSet<QString>& visited)
{
    const QFileInfo dir(path);
    if (!dir.isDir())
        return;
    // A link back up the tree would otherwise lead round for ever, and one out of the volume
    // into directories that are none of the reader's.
    const QString canonical = dir.canonicalFilePath();
    // Both sides of the containment test are canonical, since a link inside the volume may have a
    // path that looks local and a target elsewhere. In file-system mode volume() is empty and the
    // test is skipped.
    const QString volume = QFileInfo(state.volume()).canonicalFilePath();
    if (visited.contains(canonical) ||
        (!state.volume().isEmpty() && !isWithinRoot(canonical, volume)))
        return;
    // Entered before the descent, so that a link to this directory from anywhere below it is
    // already recognised.
    visited.insert(canonical);

    writePlain(report, QStringLiteral("    %1\n").arg(path));
    const Listing listing = readListing(path);
    writeOrder(path, namesOf(sortedEntries(path, listing, state, settings)), state, questions,
               parent);
    if (report.cancelRequested())
        return;
    for (const ListingEntry& e : listing) {
        if (e.isDir && !isDotEntry(e.name))
            sortTree(path + QLatin1Char('/') + e.name, state, settings, questions, report, parent,
                     visited);
    }
}
} // namespace

SortEntry makeSortEntry(const QFileInfo& entry, PanelState& state, const QString& fb2Pattern)
{
    SortEntry e;
    e.fileInfo = entry;
    const QString path = entry.absoluteFilePath();
    BookInfo info;
    // When no information can be read, hasInfo stays unset and author and title stay empty;
    // sortEntries uses the flag to keep such entries apart from the books.
    if (readBookInfo(info, state.bookCache, path, bookKindOf(path, fb2Pattern))) {
        e.hasInfo = true;
        e.author = info.author;
        e.title = info.title;
    }
    e.modifiedTime = entry.lastModified();
    return e;
}

void sortEntries(QList<SortEntry>& entries, const Settings& settings)
{
    // Entries without information: directories first, then by name, whatever the direction.
    const auto books = std::stable_partition(entries.begin(), entries.end(),
                                             [](const SortEntry& e) { return !e.hasInfo; });
    // From begin up to books lie the entries without information, from books to the end those with
    // it. Only the second range is subject to the criteria and the direction.
    std::sort(entries.begin(), books, [](const SortEntry& a, const SortEntry& b) {
        const bool aDir = a.fileInfo.isDir();
        if (aDir != b.fileInfo.isDir())
            return aDir;
        return a.fileInfo.fileName() < b.fileInfo.fileName();
    });

    const std::array<int, 3> criteria{settings.sortCriterion(1), settings.sortCriterion(2),
                                      settings.sortCriterion(3)};
    QList<Keyed> keyed;
    keyed.reserve(books - entries.begin());
    for (auto it = books; it != entries.end(); ++it) {
        Keyed k;
        k.entry = &*it;
        k.time = it->modifiedTime.toMSecsSinceEpoch();
        for (int level = 0; level < 3; ++level) {
            // A level that sorts by neither author nor title needs no text keys; compareBooks does
            // not look at them there.
            if (criteria[level] != 1 && criteria[level] != 2)
                continue;
            k.raw[level] = criteria[level] == 1 ? it->author : it->title;
            k.replaced[level] = k.raw[level];
            const CompiledRule& rule = settings.sortRule[level];
            // An empty pattern matches at every position and would insert the replacement
            // throughout the key. Without a usable rule the replaced key equals the raw one.
            if (!rule.pattern.pattern().isEmpty() && rule.pattern.isValid())
                k.replaced[level].replace(rule.pattern, rule.replacement);
        }
        keyed.append(std::move(k));
    }
    const bool ascending = settings.sort_order_asc;
    // The direction is applied to the sign of the result. Equal books give 0 and therefore false
    // both ways, as std::sort requires; negating the ascending answer would break that.
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const int c = compareBooks(a, b, criteria);
        return ascending ? c < 0 : c > 0;
    });

    QList<SortEntry> ordered;
    ordered.reserve(entries.size());
    for (auto it = entries.begin(); it != books; ++it)
        ordered.append(std::move(*it));
    // Copied, as the pointers are to const entries. They refer to the second range only, so moving
    // out the first range above does not disturb them, and entries may be replaced only after this
    // loop.
    for (const Keyed& k : std::as_const(keyed))
        ordered.append(*k.entry);
    entries = std::move(ordered);
}

bool sortDirectory(PanelState& state, bool byDatabase, const Settings& settings,
                   Questions& questions, QWidget* parent)
{
    const QString dir = state.currentPath;
    if (dir.isEmpty())
        return false;
    // The question appears only when an order file exists, and any answer but Yes leaves that file
    // untouched.
    if (entryExists(childPath(dir, QLatin1String(orderFileName))) &&
        questions.question(parent, QCoreApplication::translate("FPanel", "Confirmation"),
                           QCoreApplication::translate("FPanel", "Order already set. Overwrite ?"),
                           Questions::Yes | Questions::No, Questions::NoButton) != Questions::Yes)
        return false;

    const Listing listing = readListing(dir);
    QStringList names;
    if (byDatabase) {
        QHash<QString, qsizetype> byPath;
        byPath.reserve(listing.size());
        for (qsizetype i = 0; i < listing.size(); ++i) {
            // The keys are paths relative to the panel's root because they are looked up by the
            // path of a database book.
            if (!isDotEntry(listing.at(i).name))
                byPath.insert(relativeToRoot(childPath(dir, listing.at(i).name), state.rootPath),
                              i);
        }
        QList<bool> taken(listing.size(), false);
        for (const BookInfo& book : std::as_const(state.dbBooks)) {
            const auto it = byPath.constFind(book.path);
            // Books outside this directory are not found, and a book listed twice counts once.
            // With entries a, b, c and books c, c, a the names become c, a, and the loop below
            // adds b.
            if (it == byPath.constEnd() || taken.at(it.value()))
                continue;
            taken[it.value()] = true;
            names.append(listing.at(it.value()).name);
        }
        // Entries the database does not name follow in listing order, directories before files.
        for (qsizetype i = 0; i < listing.size(); ++i) {
            if (!taken.at(i) && !isDotEntry(listing.at(i).name))
                names.append(listing.at(i).name);
        }
    } else {
        names = namesOf(sortedEntries(dir, listing, state, settings));
    }
    writeOrder(dir, names, state, questions, parent);
    return true;
}

std::optional<QString> confirmSortAll(const PanelState& state, const Settings& settings,
                                      Questions& questions, QWidget* parent)
{
    if (state.mode == PanelState::Filesystem) {
        questions.information(
            parent, QCoreApplication::translate("FPanel", "Disabled"),
            QCoreApplication::translate("FPanel", "Sort all disabled in FileSystem mode"));
        return std::nullopt;
    }
    const QString start = state.rootPath + QLatin1Char('/') +
                          (state.mode == PanelState::SD ? settings.root_sd : settings.root_prs);
    // With an empty root, start would be a path from the file-system root; this return keeps it
    // from reaching the sort.
    if (state.rootPath.isEmpty()) {
        questions.information(
            parent, QCoreApplication::translate("FPanel", "Nothing to sort"),
            QCoreApplication::translate("FPanel", "No eBook/SD found - nothing to sort"));
        return std::nullopt;
    }
    // Only the text for the box gets the non-breaking spaces; start stays a usable path for
    // sortAll.
    QString shown = start;
    shown.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    const QString text =
        QCoreApplication::translate(
            "FPanel",
            "All subdirecotries under the <b><font color=#0000ff>%1</font></b> directory will be "
            "sorted now. All previous order will be lost.<br><center><b><font "
            "color=#ff0000>Are you sure ?</font></b></center>")
            .arg(shown);
    if (questions.question(parent, QCoreApplication::translate("FPanel", "Sort confirmation"), text,
                           Questions::Yes | Questions::No, Questions::NoButton) != Questions::Yes)
        return std::nullopt;
    return start;
}

void sortAll(const QString& start, PanelState& state, const Settings& settings,
             Questions& questions, Report& report, QWidget* parent)
{
    writePlain(report, QCoreApplication::translate("FPanel", "Sorting directories:\n"));
    // The set lives for one run: within it a directory reached by several links is sorted once,
    // and the next run starts afresh.
    QSet<QString> visited;
    sortTree(start, state, settings, questions, report, parent, visited);
}
