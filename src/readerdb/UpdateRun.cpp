#include "readerdb/UpdateRun.h"

#include "common/Report.h"
#include "readerdb/CollectionLog.h"
#include "readerdb/Media.h"
#include "readerdb/MediaXml.h"
#include "settings/Settings.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// A cancel is looked for after every element; the window is given time only now and then, since
// a reader holds tens of thousands of elements and each pass of the event loop costs.
constexpr int kPumpEvery = 256;
// FAT keeps modification times in steps of two seconds.
constexpr qint64 kSameTimeSeconds = 2;

// Seconds since the epoch of a book date, "Tue, 5 Mar 2024 09:07:03 UTC" (the zone's name is
// not read: the reader writes UTC or GMT); -1 when the text is no such date.
qint64 bookDateSeconds(const QString& text)
{
    static const QStringList months = {
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 5)
        return -1;
    const QStringList time = parts.at(4).split(QLatin1Char(':'));
    const int month = int(months.indexOf(parts.at(2))) + 1;
    if (month == 0 || time.size() != 3)
        return -1;
    const QDate date(parts.at(3).toInt(), month, parts.at(1).toInt());
    const QTime clock(time.at(0).toInt(), time.at(1).toInt(), time.at(2).toInt());
    if (!date.isValid() || !clock.isValid())
        return -1;
    return QDateTime(date, clock, Qt::UTC).toSecsSinceEpoch();
}

// The elements named name that stand outside every collection, in document order; with
// outermost, not those inside another of them either.
std::vector<pugi::xml_node> elementsOutside(pugi::xml_node from, const char* name,
                                            const char* collection, bool outermost)
{
    std::vector<pugi::xml_node> found;
    walkNodes(from, [&](pugi::xml_node node) {
        if (node.type() != pugi::node_element || std::strcmp(node.name(), collection) == 0)
            return false;
        if (std::strcmp(node.name(), name) != 0)
            return true;
        found.push_back(node);
        return !outermost;
    });
    return found;
}

// The collections made anew, found again by their sets of books. A set is looked up by a digest
// of its paths' hashes and compared in full only where the digests agree, rather than sorting
// and joining every collection's paths.
class BookSets
{
public:
    void add(const QStringList& paths, const QString& title)
    {
        byDigest.insert(digest(paths), qsizetype(entries.size()));
        entries.push_back({paths, title});
    }
    // The title of the collection last added with the same set of books; empty when none.
    QString titleOf(const QStringList& paths) const
    {
        const size_t key = digest(paths);
        QStringList set;
        for (auto it = byDigest.constFind(key); it != byDigest.constEnd() && it.key() == key;
             ++it) {
            if (set.isEmpty())
                set = sorted(paths);
            const Entry& entry = entries[size_t(it.value())];
            if (sorted(entry.paths) == set)
                return entry.title;
        }
        return QString();
    }

private:
    static QStringList sorted(QStringList paths)
    {
        paths.sort();
        paths.removeDuplicates();
        return paths;
    }
    static size_t digest(const QStringList& paths)
    {
        std::vector<size_t> hashes;
        hashes.reserve(size_t(paths.size()));
        for (const QString& path : paths)
            hashes.push_back(qHash(path));
        std::sort(hashes.begin(), hashes.end());
        hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
        return qHashRange(hashes.cbegin(), hashes.cend());
    }
    struct Entry {
        QStringList paths;
        QString title;
    };
    std::vector<Entry> entries;
    // Newest first among equal digests, so the last collection added with a set wins.
    QMultiHash<size_t, qsizetype> byDigest;
};

} // namespace

UpdateRun::UpdateRun(Media& media, Report& report, const Settings& settings)
    : media(media), report(report), settings(settings)
{
}

bool UpdateRun::makePlan()
{
    if (!scan())
        return false;
    matchMoves();
    if (!findGone())
        return false;
    planCollections();
    return true;
}

void UpdateRun::indexKnownBySize()
{
    knownIndexed = true;
    known.reserve(documentBooks.size());
    knownBySize.reserve(documentBooks.size());
    for (const DocumentBook& book : documentBooks) {
        const pugi::xml_attribute size = book.element.attribute("size");
        // A path two elements share names no one book that could have moved.
        if (!size || (!sharedPaths.isEmpty() && sharedPaths.contains(book.path)))
            continue;
        knownBySize.emplace_back(toInt32(size.value()), qint32(known.size()));
        known.push_back({&book});
    }
    std::sort(knownBySize.begin(), knownBySize.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second > b.second);
    });
}

bool UpdateRun::noteMoveCandidate(qsizetype added)
{
    if (!knownIndexed)
        indexKnownBySize();
    const BookInfo& info = plan.added.at(added).info;
    Candidate candidate{added, {}};
    qint64 seconds = -2;
    for (auto it =
             std::lower_bound(knownBySize.cbegin(), knownBySize.cend(), info.size,
                              [](const auto&entry, qint32 size) { return entry.first < size; });
         it != knownBySize.cend() && it->first == info.size; ++it) {
        Known& k = known[size_t(it->second)];
        if (bookKindOf(k.book->path, settings.fb2_pattern) != info.kind)
            continue;
        if (k.gone < 0) {
            k.gone = QFileInfo(media.cacheKey(k.book->path)).isFile() ? 0 : 1;
            k.seconds = bookDateSeconds(attributeText(k.book->element, "date"));
        }
        if (seconds == -2)
            seconds = bookDateSeconds(info.date);
        if (k.gone == 1 && k.seconds >= 0 && seconds >= 0 &&
            std::abs(k.seconds - seconds) <= kSameTimeSeconds)
            candidate.known.append(it->second);
    }
    if (candidate.known.isEmpty())
        return false;
    candidates.push_back(candidate);
    return true;
}

void UpdateRun::matchMoves()
{
    if (candidates.empty())
        return;
    QHash<qsizetype, int> claims;
    for (const Candidate& c : candidates) {
        for (qsizetype k : c.known)
            ++claims[k];
    }
    QSet<qsizetype> movedAway;
    for (const Candidate& c : candidates) {
        const QString to = plan.added.at(c.added).path;
        const QString full = media.cacheKey(to);
        if (c.known.size() == 1 && claims.value(c.known.front()) == 1) {
            const QString from = known[size_t(c.known.front())].book->path;
            plan.moved.append({from, to});
            movedAway.insert(c.added);
            writeUpdateLine(
                report,
                Media::tr("    moved book     - %1 → %2\n").arg(media.cacheKey(from), full));
            continue;
        }
        writeUpdateLine(report, Media::tr("    new book       - %1\n").arg(full));
        QStringList others;
        for (qsizetype k : c.known)
            others.append(known[size_t(k)].book->path);
        writeUpdateLine(report,
                        Media::tr("    not taken for a move, more than one book fits: %1 - %2\n")
                            .arg(full, others.join(QStringLiteral(", "))));
    }
    if (movedAway.isEmpty())
        return;
    QList<UpdatePlan::NewBook> added;
    added.reserve(plan.added.size() - movedAway.size());
    for (qsizetype i = 0; i < plan.added.size(); ++i) {
        if (!movedAway.contains(i))
            added.append(plan.added.at(i));
    }
    plan.added = std::move(added);
}

bool UpdateRun::findGone()
{
    int visited = 0;
    const auto goOn = [&] {
        if (++visited % kPumpEvery == 0)
            report.pump();
        return !report.cancelRequested();
    };
    const char* collection = media.tag("xs1:playlist");
    for (const char* kind : {"xs1:image", "xs1:audio"}) {
        for (const pugi::xml_node& element :
             elementsOutside(*media.doc, media.tag(kind), collection, true)) {
            const QString path = attributeText(element, "path");
            if (!QFileInfo::exists(media.cacheKey(path)))
                plan.removedMedia.append(path);
            if (!goOn())
                return false;
        }
    }
    QSet<QString> movedFrom;
    for (const UpdatePlan::Move& move : std::as_const(plan.moved))
        movedFrom.insert(move.from);
    for (const DocumentBook& book : documentBooks) {
        if (!book.outermost)
            continue;
        const QString& path = book.path;
        // A book the scan did not take (a kind it does not know, a folder it did not enter) is
        // still there while its file is: its reading position and bookmarks stay.
        if (!foundByScan(path) && !movedFrom.contains(path) &&
            !QFileInfo(media.cacheKey(path)).isFile())
            plan.removed.append(path);
        if (!goOn())
            return false;
    }
    return true;
}

void UpdateRun::planCollections()
{
    const char* collection = media.tag("xs1:playlist");
    const QSet<QString> removed(plan.removed.cbegin(), plan.removed.cend());
    QHash<QString, QString> movedTo;
    for (const UpdatePlan::Move& move : std::as_const(plan.moved))
        movedTo.insert(move.from, move.to);
    // The books after the update, each with its path then, in document order.
    const auto pathAfter = [&](const DocumentBook& book) {
        return movedTo.isEmpty() ? book.path : movedTo.value(book.path, book.path);
    };
    const auto forEachBookLeft = [&](const auto& visit) {
        for (const DocumentBook& book : documentBooks) {
            if (!removed.contains(book.path))
                visit(book, pathAfter(book));
        }
    };

    const QString othersName = media.cacheMode ? settings.others_sdname : settings.others_prsname;
    bool othersMade = false;
    if (settings.create_others) {
        QStringList books = plan.addedPaths();
        books.reserve(books.size() + qsizetype(documentBooks.size()));
        forEachBookLeft([&](const DocumentBook&, const QString& path) { books.append(path); });
        QSet<QString> inCollections;
        for (const QStringList& items : std::as_const(scanned)) {
            for (const QString& path : items)
                inCollections.insert(path);
        }
        QStringList others;
        for (const QString& path : std::as_const(books)) {
            if (!inCollections.contains(path))
                others.append(path);
        }
        othersMade = !others.isEmpty();
        if (othersMade)
            scanned.insert(othersName, others);
    }
    const QRegularExpression& rule = settings.collNamesRule.pattern;
    const bool renaming = !rule.pattern().isEmpty() && rule.isValid();
    for (auto it = scanned.constBegin(); it != scanned.constEnd(); ++it) {
        if (it.value().isEmpty() && !settings.create_empty_collections)
            continue;
        QString title = it.key();
        if (renaming)
            title.replace(rule, settings.collNamesRule.replacement);
        plan.made.append({title, it.value(), othersMade && it.key() == othersName,
                          it.value().isEmpty() && settings.dummy_books_in_empty_collections});
    }

    // What becomes of the collections there are: one whose title is made again stays in name;
    // one made under another title (a renamed folder, a number that moved on) is renamed;
    // the rest go, or stay as made elsewhere when the settings keep them.
    QHash<QString, qsizetype> madeByTitle;
    for (qsizetype i = 0; i < plan.made.size(); ++i)
        madeByTitle.insert(plan.made.at(i).title, i);
    QSet<QString> oldTitles;
    const auto oldElements = outermostElements(*media.doc, collection);
    for (const pugi::xml_node& element : oldElements)
        oldTitles.insert(attributeText(element, "title"));
    // Titles without their numbers, and sets of books, of the collections made anew.
    static const QRegularExpression number(QStringLiteral("^[0-9.]+\\s+"));
    const auto unnumbered = [](QString title) { return title.remove(number); };
    QHash<QString, QString> freshByNumberless;
    for (const UpdatePlan::Collection& made : std::as_const(plan.made)) {
        if (settings.enumerate_collections && !oldTitles.contains(made.title))
            freshByNumberless.insert(unnumbered(made.title), made.title);
    }
    // Made only for a collection whose title is not made again: the sets of books of the
    // collections made anew, and the books by the id the document has for them now.
    BookSets freshBySet;
    QHash<qint32, qint32> bookOfId; // into documentBooks
    bool setsMade = false;
    const auto makeSets = [&] {
        setsMade = true;
        for (const UpdatePlan::Collection& made : std::as_const(plan.made)) {
            if (!oldTitles.contains(made.title) && !made.items.isEmpty())
                freshBySet.add(made.items, made.title);
        }
        for (size_t i = 0; i < documentBooks.size(); ++i) {
            const DocumentBook& book = documentBooks[i];
            if (!removed.contains(book.path))
                bookOfId.insert(toInt32(book.element.attribute("id").value()), qint32(i));
        }
    };
    QSet<QString> renamedTo;
    for (const pugi::xml_node& element : oldElements) {
        UpdatePlan::OldCollection old{attributeText(element, "title"), false, QString()};
        if (madeByTitle.contains(old.title)) {
            plan.collectionsKept.append(old.title);
            plan.old.append(old);
            continue;
        }
        QString to;
        if (settings.enumerate_collections)
            to = freshByNumberless.value(unnumbered(old.title));
        if (to.isEmpty() || renamedTo.contains(to)) {
            if (!setsMade)
                makeSets();
            QStringList items;
            for (pugi::xml_node item = element.child(media.tag("xs1:item")); item;
                 item = item.next_sibling(media.tag("xs1:item"))) {
                const auto book = bookOfId.constFind(toInt32(item.attribute("id").value()));
                if (book != bookOfId.constEnd())
                    items.append(pathAfter(documentBooks[size_t(*book)]));
            }
            to = items.isEmpty() ? QString() : freshBySet.titleOf(items);
        }
        if (!to.isEmpty() && !renamedTo.contains(to)) {
            renamedTo.insert(to);
            old.renamedTo = to;
            plan.collectionsRenamed.append({old.title, to});
        } else if (settings.keep_other_collections) {
            old.keep = true;
            plan.collectionsKeptAsMade.append(old.title);
        } else {
            plan.collectionsRemoved.append(old.title);
        }
        plan.old.append(old);
    }
    for (const UpdatePlan::Collection& made : std::as_const(plan.made)) {
        if (!oldTitles.contains(made.title) && !renamedTo.contains(made.title))
            plan.collectionsAdded.append(made.title);
    }
}
