/*
 * Carries out an UpdatePlan on the loaded database document. applyPlan drives it: collections that
 * go are removed, book ids are made unique, moved and new books are written, gone files are
 * removed, sort attributes are set, and the new collections are built last, from the ids that then
 * hold. The steps share the document, the pool of ids, firstText and bookCache, and each relies on
 * what the earlier ones left there, so their order matters. cacheMode chooses between two kinds of
 * database that differ in some attributes and in how an id is given back.
 */
#include "common/Report.h"
#include "readerdb/CollectionLog.h"
#include "readerdb/Media.h"
#include "readerdb/MediaXml.h"
#include "readerdb/Transliteration.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

void setAttributeText(pugi::xml_node node, const char* name, const QString& value)
{
    // A missing attribute gives an empty handle, on which set_value would do nothing, so it is
    // appended first.
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

bool hasSortPrefix(const QString& author)
{
    // The prefix is one character, a colon and a space: "T: Tolstoy" has it, "Dr: Who" has not,
    // since its second character is "r". The size check keeps at(1) and at(2) in range.
    return author.size() >= 3 && author.at(1) == QLatin1Char(':') &&
           author.at(2) == QLatin1Char(' ');
}

// Whether the author's UTF-8 may start with a sort prefix: without ": " it cannot, and most
// authors then need no conversion.
bool mayHaveSortPrefix(const char* author)
{
    // The position is not checked here, as the first character may take several bytes in UTF-8.
    // "Smith: Jones" therefore passes and is turned down by hasSortPrefix.
    return std::strstr(author, ": ") != nullptr;
}

QString mimeOf(BookKind kind)
{
    switch (kind) {
    case KindLrf:
        return QStringLiteral("application/x-sony-bbeb");
    case KindPdf:
        return QStringLiteral("application/pdf");
    case KindRtf:
        return QStringLiteral("application/rtf");
    case KindTxt:
        return QStringLiteral("text/plain");
    case KindEpub:
        return QStringLiteral("application/epub+zip");
    default:
        // Another kind gives a null string, which addBooks writes as an empty mime attribute.
        return QString();
    }
}

// The element's ids, in document order, of every element outside the collections, for the card
// whose ids count wherever they stand.
QSet<qint32> idsOutside(pugi::xml_node from, const char* collection)
{
    QSet<qint32> ids;
    walkNodes(from, [&](pugi::xml_node node) {
        if (node.type() != pugi::node_element)
            return true;
        if (std::strcmp(node.name(), collection) == 0)
            return false;
        // The text "None" stands for no id and must not enter the set as a number.
        if (const pugi::xml_attribute id = node.attribute("id"))
            if (std::strcmp(id.value(), "None") != 0)
                ids.insert(toInt32(id.value()));
        return true;
    });
    return ids;
}

} // namespace

// The first book in document order keeps a positive id; a later one with the same number gets a
// fresh one. With the ids 5, 5 and "x", the first book keeps 5 and the other two are given new
// ids, each told in the log.
void Media::giveBooksIdsOfTheirOwn(Report& report)
{
    // Playlist items name books by id: an id that is no number would make an item of no book,
    // one that two books carry an item of either.
    QSet<qint32> seen;
    seen.reserve(idOwners.size());
    forEachElement(*doc, tag("xs1:text"), [&](pugi::xml_node text) {
        pugi::xml_attribute id = text.attribute("id");
        const qint32 value = toInt32(id.value());
        if (value > 0) {
            // One look-up: the book keeps an id seen here first.
            const qsizetype before = seen.size();
            seen.insert(value);
            if (seen.size() != before)
                return;
        }
        // Copied before set_value overwrites the attribute, because the log line still quotes the
        // old text.
        const QString old = QString::fromUtf8(id.value());
        if (id)
            freeId(value);
        else
            id = text.append_attribute("id");
        const qint32 fresh = allocateId();
        // A fresh id counts as seen too, so that a later book carrying the same number is noticed.
        seen.insert(fresh);
        id.set_value(fresh);
        const QString path = attributeText(text, "path");
        // A positive value gets this far only as a duplicate; zero and negative values are treated
        // as no id.
        const QString line = value > 0 ? tr("new id %1 for %2: another book has the id %3")
                                             .arg(QString::number(fresh), path, old)
                                       : tr("new id %1 for %2: \"%3\" is not an id")
                                             .arg(QString::number(fresh), path, old);
        writeUpdateLine(report, QStringLiteral("    ") + line + QLatin1Char('\n'));
    });
    invalidateTextIndex();
}

// Collections are matched with plan.old by position alone, the first outermost one with the first
// entry and so on. This must therefore run before anything adds, removes or reorders collections
// in the document.
void Media::removeCollections(const UpdatePlan& plan)
{
    const char* collectionName = tag("xs1:playlist");
    const std::vector<pugi::xml_node> old = outermostElements(*doc, collectionName);
    std::vector<pugi::xml_node> going;
    QSet<qint32> keptIds;
    for (size_t i = 0; i < old.size(); ++i) {
        // The plan was made on this document; a collection it does not know goes as ever.
        if (qsizetype(i) < plan.old.size() && plan.old.at(qsizetype(i)).keep)
            keptIds.insert(toInt32(old[i].attribute("id").value()));
        else
            going.push_back(old[i]);
    }
    // In cacheMode an id is given back only if no element outside the collections and no kept
    // collection carries it. If a collection with id 7 goes while an image also has 7, then 7
    // stays in usedIds and is not handed out a second time.
    QSet<qint32> stillCarried;
    if (cacheMode && !going.empty())
        stillCarried = idsOutside(*doc, collectionName) + keptIds;
    for (const pugi::xml_node& collection : going) {
        // Read before removeElement, after which the handle must not be used.
        const qint32 id = toInt32(collection.attribute("id").value());
        if (!cacheMode)
            freeId(id);
        else if (!stillCarried.contains(id))
            usedIds.removeAll(id);
        removeElement(collection);
    }
}

void Media::addBooks(const UpdatePlan& plan)
{
    if (!plan.moved.isEmpty()) {
        QHash<QString, QString> movedTo;
        for (const UpdatePlan::Move& move : plan.moved)
            movedTo.insert(move.from, move.to);
        // Only the path changes: the id, the reading position, the bookmarks and every item
        // that names the book stay.
        forEachElement(*doc, tag("xs1:text"), [&](pugi::xml_node text) {
            const auto to = movedTo.constFind(attributeText(text, "path"));
            if (to != movedTo.constEnd())
                setAttributeText(text, "path", *to);
        });
        invalidateTextIndex();
        for (const UpdatePlan::Move& move : plan.moved) {
            const QString from = cacheKey(move.from);
            // The record under the old path is preferred and leaves the cache; without one, the
            // record already cached under the new path is used, or a default one if there is
            // neither.
            BookInfo record = bookCache.contains(from) ? bookCache.take(from)
                                                       : bookCache.value(cacheKey(move.to));
            record.path = move.to;
            record.fromFile = true;
            record.fromDatabase = true;
            bookCache.insert(cacheKey(move.to), record);
        }
    }

    const char* bookName = tag("xs1:text");
    for (const UpdatePlan::NewBook& book : plan.added) {
        const BookInfo& info = book.info;
        // New books go in front of the first book, or at the end of the records when there is none
        // yet.
        pugi::xml_node text = firstText
                                  ? firstText.parent().insert_child_before(bookName, firstText)
                                  : records.append_child(bookName);
        const auto set = [&text](const char* name, const QString& value) {
            // Appends without looking for an existing attribute, which is right only because the
            // element is new. The attributes stand in the order of the calls.
            text.append_attribute(name).set_value(value.toUtf8().constData());
        };
        set("author", info.author);
        set("date", info.date);
        text.append_attribute("id").set_value(allocateId());
        set("mime", mimeOf(info.kind));
        set("path", book.path);
        text.append_attribute("size").set_value(info.size);
        text.append_attribute("sourceid").set_value(cacheMode ? "500" : "1");
        if (!cacheMode)
            text.append_attribute("status").set_value("0");
        set("title", info.title);
        noteTextAdded(text);
        // The record is now the database's: a later update on this document keeps it.
        if (const auto record = bookCache.find(cacheKey(book.path)); record != bookCache.end())
            record->fromDatabase = true;
    }
}

void Media::removeGone(const UpdatePlan& plan, Report& report)
{
    // The elements are collected before any is removed, so that removal does not disturb the walk.
    // Items that name a removed book stay for now; applyPlan takes them out of the kept
    // collections later.
    const auto remove = [&](const char* kind, const QStringList& paths) {
        if (paths.isEmpty())
            return;
        const QSet<QString> gone(paths.cbegin(), paths.cend());
        for (const pugi::xml_node& element : outermostElements(*doc, tag(kind))) {
            const QString path = attributeText(element, "path");
            if (!gone.contains(path))
                continue;
            writeUpdateLine(report, path + QLatin1Char('\n'));
            // In cacheMode the id is not given back here, since no check is made, as in
            // removeCollections, whether another element still carries it.
            if (!cacheMode)
                freeId(toInt32(element.attribute("id").value()));
            removeElement(element);
        }
    };
    writeUpdateHeading(report, tr("Remove nonexistent media files"), false);
    // removedMedia does not tell images from audio, so the same paths are tried for both.
    remove("xs1:image", plan.removedMedia);
    remove("xs1:audio", plan.removedMedia);
    writeUpdateHeading(report, tr("Remove nonexistent books"), false);
    remove("xs1:text", plan.removed);
}

// Returns false when no book is left. The document has been changed by then: collections and gone
// files are already out, and nothing is rolled back.
bool Media::applyPlan(const UpdatePlan& plan, Report& report, const Settings& settings)
{
    const auto dump = [&](int stage) {
        // Stages count from 1 and the array from 0, so stage 3 goes to index 2. The document is
        // serialized only when debug data is wanted.
        if (settings.collect_debug)
            stageDumps[size_t(stage - 1)] = serializedText();
    };
    // Refilled below with the collections made by this plan only; kept ones are not entered.
    collections.clear();

    // The collections that go go first; their ids are the first to be handed out again.
    removeCollections(plan);
    dump(1);
    giveBooksIdsOfTheirOwn(report);
    dump(2);
    // Books are added before the gone ones give up their ids. Otherwise a new book could be given
    // the id of a gone one, say 12, and an item 12 in a kept collection would then name the wrong
    // book.
    addBooks(plan);
    dump(3);
    removeGone(plan, report);
    dump(4);

    std::vector<pugi::xml_node> books;
    forEachElement(*doc, tag("xs1:text"), [&books](pugi::xml_node text) { books.push_back(text); });
    if (books.empty()) {
        // The old handle may name an element that was just removed.
        firstText = pugi::xml_node();
        report.writeAndPump(tr("Error: no books - nothing to do"),
                            tr("Error: no books - nothing to do").toHtmlEscaped());
        return false;
    }

    // Adding and removing may have changed which book comes first; the dummy item below needs one
    // that exists.
    firstText = books.front();
    QSet<qint32> bookIds;
    bookIds.reserve(qsizetype(books.size()));
    for (pugi::xml_node text : books) {
        bookIds.insert(toInt32(text.attribute("id").value()));
        // Clearing wins over the other two settings: the prefix is cut, "T: Tolstoy" becoming
        // "Tolstoy", the titleSorter goes, and nothing is written anew for this book.
        if (settings.translit_clear) {
            if (mayHaveSortPrefix(text.attribute("author").value())) {
                const QString author = attributeText(text, "author");
                if (hasSortPrefix(author))
                    setAttributeText(text, "author", author.mid(3));
            }
            text.remove_attribute("titleSorter");
            continue;
        }
        const QString author = attributeText(text, "author");
        // An author that already has a prefix is left alone, so that a second update does not make
        // "T: T: Tolstoy". When the first character has no transliteration, the author stays as it
        // is.
        if (settings.translit_author && !author.isEmpty() && !hasSortPrefix(author)) {
            const QString latin = transliterateChar(author.at(0));
            if (!latin.isEmpty())
                setAttributeText(text, "author", latin + QStringLiteral(": ") + author);
        }
        // Written afresh from the title on each update, so it follows a changed title.
        if (settings.translit_title)
            setAttributeText(text, "titleSorter", transliterate(attributeText(text, "title")));
    }
    dump(5);

    const char* collectionName = tag("xs1:playlist");
    const char* itemName = tag("xs1:item");
    // The collections kept as made elsewhere lose the items of books that are gone.
    for (pugi::xml_node kept : outermostElements(*doc, collectionName)) {
        for (pugi::xml_node item = kept.child(itemName); item;) {
            // The next item is fetched first, because a removed node no longer leads to its
            // sibling.
            const pugi::xml_node next = item.next_sibling(itemName);
            if (!bookIds.contains(toInt32(item.attribute("id").value())))
                kept.remove_child(item);
            item = next;
        }
    }
    for (const UpdatePlan::Collection& made : plan.made) {
        QList<qint32> ids;
        for (const QString& path : made.items) {
            // Paths without a book are dropped silently, and a path listed twice gives two items.
            // A collection left without books is still written.
            const auto [id, found] = findTextId(path);
            // An item must name a book that is still there.
            if (found && bookIds.contains(id))
                ids.append(id);
        }
        // Without byId the items keep the order of the plan.
        if (made.byId)
            std::sort(ids.begin(), ids.end());
        pugi::xml_node collection = records.append_child(collectionName);
        collection.append_attribute("title").set_value(made.title.toUtf8().constData());
        collection.append_attribute("sourceid").set_value("0");
        collection.append_attribute("id").set_value(allocateId());
        for (qint32 id : std::as_const(ids))
            collection.append_child(itemName).append_attribute("id").set_value(id);
        // The dummy item names the first book and comes after the real ones. It is not part of
        // ids, so collections does not list it.
        if (made.dummyItem)
            collection.append_child(itemName).append_attribute("id").set_value(
                firstText.attribute("id").value());
        collections.insert(made.title, ids);
    }
    dump(6);

    // Written only after the last allocateId call, since each earlier value could be out of date.
    if (!cacheMode)
        top.attribute("nextID").set_value(nextId);

    // Only comments at the top level of the document are removed, so the creation notes of earlier
    // updates do not pile up; comments inside elements stay.
    for (pugi::xml_node node = doc->first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (node.type() == pugi::node_comment)
            doc->remove_child(node);
        node = next;
    }
    const QString created = QStringLiteral(" Created %1 by %2 version %3 ")
                                .arg(QDateTime::currentDateTime().toString(),
                                     QStringLiteral("quirebay"), QStringLiteral("1.12"));
    doc->insert_child_before(pugi::node_comment, top).set_value(created.toUtf8().constData());
    // Names, index.name files and book metadata may hold control characters, which no XML
    // reader takes back, not even as references.
    removeForbiddenCharacters(*doc, [&](const QString& cleaned) {
        writeUpdateLine(report, QStringLiteral("    ") +
                                    tr("control characters left out: %1").arg(cleaned) +
                                    QLatin1Char('\n'));
    });
    dump(7);
    // updateCollections has raised this before planning; raising it again makes anything taken in
    // between stale as well.
    ++generation;
    return true;
}
