#include "common/Report.h"
#include "readerdb/CollectionLog.h"
#include "readerdb/Media.h"
#include "readerdb/MediaXml.h"
#include "readerdb/Transliteration.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <cstring>
#include <vector>

namespace
{

// A cancel is looked for after every element; the window is given time only now and then, since
// a reader holds tens of thousands of elements and each pass of the event loop costs.
constexpr int kPumpEvery = 256;

QString attributeText(pugi::xml_node node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

void setAttributeText(pugi::xml_node node, const char* name, const QString& value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

bool hasSortPrefix(const QString& author)
{
    return author.size() >= 3 && author.at(1) == QLatin1Char(':') &&
           author.at(2) == QLatin1Char(' ');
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
        if (const pugi::xml_attribute id = node.attribute("id"))
            if (std::strcmp(id.value(), "None") != 0)
                ids.insert(toInt32(id.value()));
        return true;
    });
    return ids;
}

} // namespace

void Media::giveBooksIdsOfTheirOwn(Report& report)
{
    // Playlist items name books by id: an id that is no number would make an item of no book,
    // one that two books carry an item of either.
    QSet<qint32> seen;
    forEachElement(*doc, tag("xs1:text"), [&](pugi::xml_node text) {
        pugi::xml_attribute id = text.attribute("id");
        const qint32 value = toInt32(id.value());
        if (value > 0 && !seen.contains(value)) {
            seen.insert(value);
            return;
        }
        const QString old = QString::fromUtf8(id.value());
        if (id)
            freeId(value);
        else
            id = text.append_attribute("id");
        const qint32 fresh = allocateId();
        seen.insert(fresh);
        id.set_value(fresh);
        const QString path = attributeText(text, "path");
        const QString line = value > 0 ? tr("new id %1 for %2: another book has the id %3")
                                             .arg(QString::number(fresh), path, old)
                                       : tr("new id %1 for %2: \"%3\" is not an id")
                                             .arg(QString::number(fresh), path, old);
        writeUpdateLine(report, QStringLiteral("    ") + line + QLatin1Char('\n'));
    });
    invalidateTextIndex();
}

bool Media::updateCollections(Report& report, const Settings& settings)
{
    if (!loaded)
        return false;
    if (!doc->document_element()) {
        QString error;
        if (!readDocumentAgain(error)) {
            // The load's messages are HTML.
            QString plain = error;
            plain.replace(QLatin1String("<br>"), QLatin1String("\n"));
            report.writeAndPump(tr("Can't read the database again: %1").arg(plain),
                                tr("Can't read the database again: %1").arg(error));
            return false;
        }
    }
    struct RunScope {
        Media& media;
        Report* previousLog;
        ~RunScope()
        {
            media.logWindow = previousLog;
            media.runSettings = nullptr;
            media.visitedDirs.clear();
        }
    } scope{*this, logWindow};
    logWindow = &report;
    runSettings = &settings;
    // Whatever this run leaves in the document, a preview taken before it is stale.
    ++generation;

    const auto dump = [&](int stage) {
        if (settings.collect_debug)
            stageDumps[size_t(stage - 1)] = serializedText();
    };
    const char* collectionName = tag("xs1:playlist");

    writeUpdateHeading(report, tr("Scan for books"), true);
    collections.clear();
    idPaths.clear();

    // Old collections go first; their ids are the first to be handed out again.
    {
        const std::vector<pugi::xml_node> old = outermostElements(*doc, collectionName);
        const QSet<qint32> stillCarried =
            cacheMode && !old.empty() ? idsOutside(*doc, collectionName) : QSet<qint32>();
        for (const pugi::xml_node& collection : old) {
            const qint32 id = toInt32(collection.attribute("id").value());
            if (!cacheMode)
                freeId(id);
            else if (!stillCarried.contains(id))
                usedIds.removeAll(id);
            removeElement(collection);
        }
    }
    dump(1);
    giveBooksIdsOfTheirOwn(report);

    // Only the database's records stay, and each must be found on the volume again.
    for (auto it = bookCache.begin(); it != bookCache.end();) {
        if (!it->fromDatabase) {
            it = bookCache.erase(it);
        } else {
            it->fromFile = false;
            ++it;
        }
    }
    dump(2);

    canonicalRoot = QFileInfo(root).canonicalFilePath();
    visitedDirs.clear();
    scanDepth = 0;
    scanDirectory(QString(), QString(), 0, QString(), root);
    dump(3);
    // A cancelled scan leaves books unmarked that are there: removing them would lose them.
    if (report.cancelRequested())
        return false;

    // Elements whose files are gone. Each kind is collected in one walk and removed from the
    // list, never re-searched.
    int visited = 0;
    const auto pumpNow = [&] {
        if (++visited % kPumpEvery == 0)
            report.pump();
        return !report.cancelRequested();
    };
    writeUpdateHeading(report, tr("Remove nonexistent media files"), false);
    for (const char* kind : {"xs1:image", "xs1:audio"}) {
        for (const pugi::xml_node& element : outermostElements(*doc, tag(kind))) {
            const QString path = attributeText(element, "path");
            if (!QFileInfo::exists(cacheKey(path))) {
                writeUpdateLine(report, path + QLatin1Char('\n'));
                if (!cacheMode)
                    freeId(toInt32(element.attribute("id").value()));
                removeElement(element);
            }
            if (!pumpNow())
                return false;
        }
    }

    writeUpdateHeading(report, tr("Remove nonexistent books"), false);
    for (const pugi::xml_node& text : outermostElements(*doc, tag("xs1:text"))) {
        const QString path = attributeText(text, "path");
        const auto record = bookCache.constFind(cacheKey(path));
        // A book the scan did not take (a kind it does not know, a folder it did not enter) is
        // still there while its file is: its reading position and bookmarks stay.
        if ((record == bookCache.constEnd() || !record->fromFile) &&
            !QFileInfo(cacheKey(path)).isFile()) {
            writeUpdateLine(report, path + QLatin1Char('\n'));
            if (!cacheMode)
                freeId(toInt32(text.attribute("id").value()));
            removeElement(text);
        }
        if (!pumpNow())
            return false;
    }
    dump(4);

    std::vector<pugi::xml_node> books;
    forEachElement(*doc, tag("xs1:text"), [&books](pugi::xml_node text) { books.push_back(text); });
    if (books.empty()) {
        firstText = pugi::xml_node();
        report.writeAndPump(tr("Error: no books - nothing to do"),
                            tr("Error: no books - nothing to do").toHtmlEscaped());
        return false;
    }

    firstText = books.front();
    for (pugi::xml_node text : books) {
        idPaths.insert(toInt32(text.attribute("id").value()), attributeText(text, "path"));
        const QString author = attributeText(text, "author");
        if (settings.translit_clear) {
            if (hasSortPrefix(author))
                setAttributeText(text, "author", author.mid(3));
            text.remove_attribute("titleSorter");
            continue;
        }
        if (settings.translit_author && !author.isEmpty() && !hasSortPrefix(author)) {
            const QString latin = transliterateChar(author.at(0));
            if (!latin.isEmpty())
                setAttributeText(text, "author", latin + QStringLiteral(": ") + author);
        }
        if (settings.translit_title)
            setAttributeText(text, "titleSorter", transliterate(attributeText(text, "title")));
    }
    dump(5);

    if (settings.create_others) {
        QSet<qint32> inCollections;
        for (const QList<qint32>& list : std::as_const(collections)) {
            for (qint32 id : list)
                inCollections.insert(id);
        }
        QList<qint32> others;
        for (auto it = idPaths.constBegin(); it != idPaths.constEnd(); ++it) {
            if (!inCollections.contains(it.key()))
                others.append(it.key());
        }
        if (!others.isEmpty())
            collections.insert(cacheMode ? settings.others_sdname : settings.others_prsname,
                               others);
    }

    const char* itemName = tag("xs1:item");
    const QRegularExpression& rule = settings.collNamesRule.pattern;
    const bool renaming = !rule.pattern().isEmpty() && rule.isValid();
    for (auto it = collections.constBegin(); it != collections.constEnd(); ++it) {
        const QList<qint32>& ids = it.value();
        if (ids.isEmpty() && !settings.create_empty_collections)
            continue;
        QString title = it.key();
        if (renaming)
            title.replace(rule, settings.collNamesRule.replacement);
        pugi::xml_node collection = records.append_child(collectionName);
        collection.append_attribute("title").set_value(title.toUtf8().constData());
        collection.append_attribute("sourceid").set_value("0");
        collection.append_attribute("id").set_value(allocateId());
        for (qint32 id : ids) {
            // An item must name a book that is still there.
            if (idPaths.contains(id))
                collection.append_child(itemName).append_attribute("id").set_value(id);
        }
        if (ids.isEmpty() && settings.dummy_books_in_empty_collections)
            collection.append_child(itemName).append_attribute("id").set_value(
                firstText.attribute("id").value());
    }
    dump(6);

    if (!cacheMode)
        top.attribute("nextID").set_value(nextId);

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
    ++generation;
    return true;
}
