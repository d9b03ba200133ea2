#include "readerdb/Media.h"

#include "common/FileAccess.h"
#include "common/Paths.h"
#include "readerdb/MediaXml.h"
#include "readerdb/ReaderDbLog.h"
#include "readerdb/XmlEncoding.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <vector>

Q_LOGGING_CATEGORY(lcReaderDb, "quirebay.readerdb")

namespace
{

// Message sources. media.xml messages are translated in the Media context, cache.xml ones
// are shown as they stand; the missing-path message is never translated.
const char* const kOpenFailed = QT_TRANSLATE_NOOP("Media", "Can't open file %1: %2");
const char* const kParseFailed =
    QT_TRANSLATE_NOOP("Media", "File: %1<br>Line: %2, Column: %3 -- %4");
const char* const kFileTooLarge = QT_TRANSLATE_NOOP("Media", "File too large");
const char* const kUnknownEncoding =
    QT_TRANSLATE_NOOP("Media", "the encoding \"%1\" it declares is not supported");
const char* const kTooManyElements = QT_TRANSLATE_NOOP("Media", "Too many elements.");
const char* const kEntitiesRefused =
    QT_TRANSLATE_NOOP("Media", "Entity declarations are not supported.");
const char* const kTooDeep = QT_TRANSLATE_NOOP("Media", "Elements are nested too deeply.");
const char* const kExtraContent = QT_TRANSLATE_NOOP("Media", "Extra content at end of document.");
const char* const kOneXdbLite = QT_TRANSLATE_NOOP("Media", "Should be one \"xdbLite\" tag!");
const char* const kNoNextId =
    QT_TRANSLATE_NOOP("Media", "Tag \"xdbLite\" should have \"nextID\" attribute.");
const char* const kOneRecords = QT_TRANSLATE_NOOP("Media", "Should be one \"records\" tag.");
const char* const kOneCache = "Should be one \"cache\" tag!";
const char* const kMissingPath = "File: %1<br>Line: %2 - missing path";

QString message(bool cache, const char* source)
{
    return cache ? QString::fromUtf8(source) : Media::tr(source);
}

// What the book cache takes of a book element; path is null when it has none.
struct BookFields {
    const char* path = nullptr;
    const char* author = nullptr;
    const char* title = nullptr;
    qint32 page = 0;
    qint32 pages = 0;
};

BookFields bookFields(pugi::xml_node text, const char* bookmarkName)
{
    // One pass over the attributes; the first of a name counts, as in a look-up by name.
    BookFields book;
    const char* page = nullptr;
    for (pugi::xml_attribute attribute = text.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        const char** field = nullptr;
        if (name[0] == 'p')
            field = std::strcmp(name, "path") == 0   ? &book.path
                    : std::strcmp(name, "page") == 0 ? &page
                                                     : nullptr;
        else if (name[0] == 'a' && std::strcmp(name, "author") == 0)
            field = &book.author;
        else if (name[0] == 't' && std::strcmp(name, "title") == 0)
            field = &book.title;
        if (field && !*field)
            *field = attribute.value();
    }
    if (page)
        book.page = toInt32(page);
    for (pugi::xml_node mark = text.child(bookmarkName); mark;
         mark = mark.next_sibling(bookmarkName)) {
        if (const pugi::xml_attribute count = mark.attribute("pages")) {
            book.pages = toInt32(count.value());
            break;
        }
    }
    return book;
}

// The database's books in the order of the file. Many books share an author: each author's
// text is made once and shared.
QList<BookInfo> databaseBooks(const std::vector<BookFields>& fields)
{
    QList<BookInfo> books;
    books.reserve(qsizetype(fields.size()));
    const QString unknown = QStringLiteral("Unknown");
    QHash<QByteArrayView, QString> authors;
    for (const BookFields& book : fields) {
        QString author = unknown;
        if (book.author) {
            auto it = authors.find(QByteArrayView(book.author));
            if (it == authors.end())
                it = authors.insert(QByteArrayView(book.author), QString::fromUtf8(book.author));
            author = *it;
        }
        BookInfo& info =
            books.emplaceBack(author, book.title ? QString::fromUtf8(book.title) : unknown);
        info.path = QString::fromUtf8(book.path);
        info.page = book.page;
        info.pages = book.pages;
        info.fromDatabase = true;
    }
    return books;
}

// The books' indexes ordered by path, so that the cache is filled from its end; books of one path
// stay in the order of the file. Where the order of the UTF-8 bytes differs from the cache's,
// inserting costs a search, no more.
std::vector<qsizetype> byPath(const std::vector<BookFields>& fields)
{
    std::vector<qsizetype> order(fields.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&fields](qsizetype a, qsizetype b) {
        return std::strcmp(fields[size_t(a)].path, fields[size_t(b)].path) < 0;
    });
    return order;
}

} // namespace

// What a parse produces; it replaces the Media's document only when the whole load succeeds.
struct Media::Parsed {
    QByteArray text;
    std::unique_ptr<pugi::xml_document> doc = std::make_unique<pugi::xml_document>();
    pugi::xml_node top;
    pugi::xml_node holder;
    std::vector<pugi::xml_node> books;
    qint32 counter = 500;
    QList<qint32> idsFound;
    QHash<qint32, int> owners;
};

Media::Media(BookCache& bookCache, QList<BookInfo>& dbBooks, QObject* parent)
    : QObject(parent), doc(std::make_unique<pugi::xml_document>()), bookCache(bookCache),
      dbBooks(dbBooks)
{
}

Media::~Media() = default;

QString Media::bookTag() const
{
    return QString::fromLatin1(tag("xs1:text"));
}

const char* Media::tag(const char* mediaName) const
{
    // The card's names are the internal memory's without the "xs1:" prefix.
    if (cacheMode && std::strncmp(mediaName, "xs1:", 4) == 0)
        return mediaName + 4;
    return mediaName;
}

bool Media::readMediaXml(const QString& root, const QString& booksDir, const QString& dbFile,
                         QString& error)
{
    return loadFile(false, root, booksDir, dbFile, error);
}

bool Media::readCacheXml(const QString& root, const QString& booksDir, const QString& dbFile,
                         QString& error)
{
    return loadFile(true, root, booksDir, dbFile, error);
}

bool Media::readMediaXmlData(const QByteArray& data, const QString& root, const QString& booksDir,
                             const QString& dbFile, QString& error)
{
    return load(
        false, data, [&data] { return data; }, root, booksDir, dbFile, error);
}

bool Media::readCacheXmlData(const QByteArray& data, const QString& root, const QString& booksDir,
                             const QString& dbFile, QString& error)
{
    return load(
        true, data, [&data] { return data; }, root, booksDir, dbFile, error);
}

bool Media::loadFile(bool cache, const QString& rootDir, const QString& books,
                     const QString& dbFile, QString& error)
{
    loaded = false;
    QFile file(dbFile);
    QString why;
    // A database on the volume that is a link out of it is not the volume's own: never read it.
    const QString volume = isWithinRoot(dbFile, rootDir) ? rootDir : QString();
    if (!openRegularFile(file, dbFile, volume, &why)) {
        error = message(cache, kOpenFailed).arg(dbFile, why);
        return false;
    }
    if (file.size() > kMaxDatabaseBytes) {
        error = message(cache, kOpenFailed).arg(dbFile, message(cache, kFileTooLarge));
        return false;
    }
    // A device file or pipe reports no size: read no more than one byte past the cap. A file is
    // read in one piece of its size, where readAll would grow its buffer past the end.
    QByteArray data = file.read(file.isSequential() ? kMaxDatabaseBytes + 1 : file.size());
    if (file.error() != QFileDevice::NoError) {
        error = message(cache, kOpenFailed).arg(dbFile, file.errorString());
        return false;
    }
    file.close();
    // Only a failure needs the text as read: the file is read again for its line and column.
    const auto original = [&dbFile, &volume] {
        QFile again(dbFile);
        return openRegularFile(again, dbFile, volume) ? again.read(kMaxDatabaseBytes + 1)
                                                      : QByteArray();
    };
    return load(cache, std::move(data), original, rootDir, books, dbFile, error);
}

bool Media::parse(bool cache, QByteArray data, const OriginalText& original, const QString& dbFile,
                  Parsed& parsed, QString& error)
{
    // Read as UTF-8, a file in another encoding would lose its books' names and their bookmarks
    // at the next update.
    if (const std::optional<QString> encoding = unsupportedXmlEncoding(data)) {
        error = message(cache, kOpenFailed)
                    .arg(dbFile, message(cache, kUnknownEncoding).arg(encoding->toHtmlEscaped()));
        return false;
    }
    parsed.text = xmlToUtf8(std::move(data));
    const auto parseError = [&](ptrdiff_t offset, const QString& reason) {
        const TextPosition at = textPosition(xmlToUtf8(original()), offset);
        error = message(cache, kParseFailed)
                    .arg(dbFile, QString::number(at.line), QString::number(at.column), reason);
        return false;
    };
    // Every element has its "<": a bound on the elements before any is built. Each takes four
    // bytes at least ("<a/>"), so only a text longer than four times the bound needs counting.
    if (parsed.text.size() > 4 * kMaxElements &&
        std::count(parsed.text.cbegin(), parsed.text.cend(), '<') > kMaxElements)
        return parseError(0, message(cache, kTooManyElements));

    pugi::xml_document& document = *parsed.doc;
    const pugi::xml_parse_result result = loadXmlInPlace(document, parsed.text);
    if (!result)
        return parseError(result.offset, parserMessage(result.status));

    // One walk in document order: the guards, the document element, the books and the ids.
    const char* topName = cache ? "cache" : "xdbLite";
    const char* bookName = cache ? "text" : "xs1:text";
    const char* itemName = cache ? "item" : "xs1:item";
    int tops = 0;
    int holders = 0;
    pugi::xml_node recordsFound;
    qint32 maxOwned = 0;
    bool anyOwned = false;
    int depth = 0;
    pugi::xml_node node = document.first_child();
    int topLevelElements = 0;
    while (node) {
        if (node.type() == pugi::node_doctype) {
            const char* value = node.value();
            if (const char* entity = std::strstr(value, "<!ENTITY"))
                return parseError(node.offset_debug() + (entity - value),
                                  message(cache, kEntitiesRefused));
        } else if (node.type() == pugi::node_element) {
            if (depth == 0 && ++topLevelElements > 1)
                return parseError(node.offset_debug(), message(cache, kExtraContent));
            if (depth >= kMaxElementDepth)
                return parseError(node.offset_debug(), message(cache, kTooDeep));
            const char* name = node.name();
            if (std::strcmp(name, topName) == 0) {
                ++tops;
                parsed.top = node;
            } else if (std::strcmp(name, bookName) == 0) {
                parsed.books.push_back(node);
            } else if (!cache && std::strcmp(name, "records") == 0) {
                ++holders;
                recordsFound = node;
            }
            if (const pugi::xml_attribute id = node.attribute("id")) {
                if (cache) {
                    if (std::strcmp(id.value(), "None") != 0)
                        parsed.idsFound.append(toInt32(id.value()));
                } else if (std::strcmp(name, itemName) != 0) {
                    const qint32 value = toInt32(id.value());
                    ++parsed.owners[value];
                    maxOwned = anyOwned ? std::max(maxOwned, value) : value;
                    anyOwned = true;
                }
            }
            if (pugi::xml_node child = node.first_child()) {
                node = child;
                ++depth;
                continue;
            }
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node)
            node = node.next_sibling();
    }

    if (tops != 1) {
        error = message(cache, cache ? kOneCache : kOneXdbLite);
        return false;
    }
    const pugi::xml_attribute next = parsed.top.attribute("nextID");
    if (cache) {
        if (next)
            parsed.counter = toInt32(next.value());
    } else {
        if (!next) {
            error = message(cache, kNoNextId);
            return false;
        }
        // Counting on from above every id in use keeps new ids clear of them; with an id at the
        // top of the range the counter starts where the file says and skips what is taken.
        parsed.counter = toInt32(next.value());
        if (anyOwned && maxOwned < std::numeric_limits<qint32>::max())
            parsed.counter = std::max(parsed.counter, maxOwned + 1);
    }
    // Ids are positive.
    parsed.counter = std::max(parsed.counter, 1);

    if (!parsed.books.empty()) {
        // The holder takes new playlists; a book that is itself the document element has no
        // holder that could.
        parsed.holder = parsed.books.front().parent();
        if (parsed.holder.type() != pugi::node_element) {
            error = message(cache, cache ? kOneCache : kOneRecords);
            return false;
        }
    } else if (cache) {
        parsed.holder = parsed.top;
    } else {
        if (holders != 1) {
            error = message(cache, kOneRecords);
            return false;
        }
        parsed.holder = recordsFound;
    }
    return true;
}

// The new document, its handles and its counters replace the current ones only when the whole
// load succeeds: after a failed reload the user may still write back, and that must write the
// document in memory, never an empty or half-read one.
bool Media::load(bool cache, QByteArray data, const OriginalText& original, const QString& rootDir,
                 const QString& books, const QString& dbFile, QString& error)
{
    loaded = false;
    if (data.size() > kMaxDatabaseBytes) {
        error = message(cache, kOpenFailed).arg(dbFile, message(cache, kFileTooLarge));
        return false;
    }
    Parsed parsed;
    if (!parse(cache, std::move(data), original, dbFile, parsed, error)) {
        qCDebug(lcReaderDb) << "Database" << dbFile << "refused:" << error;
        return false;
    }

    // What the book cache takes of each book, read before the document may go: the values
    // point into the text parsed in place, which outlives it.
    std::vector<BookFields> fields;
    fields.reserve(parsed.books.size());
    ptrdiff_t missingPathAt = -1;
    const char* bookmarkName = cache ? "bookmark" : "xs1:bookmark";
    for (const pugi::xml_node& text : parsed.books) {
        const BookFields book = bookFields(text, bookmarkName);
        if (!book.path) {
            missingPathAt = text.offset_debug();
            break;
        }
        fields.push_back(book);
    }
    const bool keepingDocument = keepDocument && missingPathAt < 0;
    if (!keepingDocument)
        parsed.doc.reset();

    // The card's list is filled as well: a list left from another volume would only mislead
    // the sort by database order.
    dbBooks = databaseBooks(fields);
    // Without the document its text is needed no more, and the cache is built without it.
    const std::vector<qsizetype> order = byPath(fields);
    fields = {};
    if (!keepingDocument)
        parsed.text = QByteArray();
    std::map<QString, BookInfo> byKey;
    const QString rootSlash = childPath(rootDir, QString());
    for (const qsizetype i : order) {
        const BookInfo& info = dbBooks.at(i);
        // The key as cacheKey makes it, in one piece where the path needs no slash taken off.
        QString key = info.path.startsWith(QLatin1Char('/')) ? childPath(rootDir, info.path)
                                                             : rootSlash + info.path;
        // The later of two books of one path wins, as it would by inserting them in turn.
        byKey.insert_or_assign(byKey.end(), std::move(key), info);
    }
    bookCache = BookCache(std::move(byKey));
    // The books before one without a path stay in the cache, as the reader would have listed
    // them.
    if (missingPathAt >= 0) {
        const TextPosition at = textPosition(xmlToUtf8(original()), missingPathAt);
        error = QString::fromUtf8(kMissingPath).arg(dbFile, QString::number(at.line));
        qCDebug(lcReaderDb) << "Database" << dbFile << "refused:" << error;
        return false;
    }

    if (keepingDocument) {
        doc = std::move(parsed.doc);
        docText = std::move(parsed.text);
        top = parsed.top;
        records = parsed.holder;
        firstText = parsed.books.empty() ? pugi::xml_node() : parsed.books.front();
    } else {
        doc = std::make_unique<pugi::xml_document>();
        docText.clear();
        top = records = firstText = pugi::xml_node();
    }
    nextId = parsed.counter;
    counterSpent = false;
    lowestUnchecked = 1;
    idOwners = std::move(parsed.owners);
    // Ids of earlier loads stay: an id once seen on the card is never handed out.
    for (qint32 id : std::as_const(parsed.idsFound))
        usedIds.append(id);
    root = rootDir;
    booksDirGiven = books;
    booksDir = books;
    if (booksDir.startsWith(root))
        booksDir.remove(0, root.size());
    if (booksDir.startsWith(QLatin1Char('/')))
        booksDir.remove(0, 1);
    dbPath = dbFile;
    loaded = true;
    freeIds.clear();
    cacheMode = cache;
    invalidateTextIndex();
    plan.reset();
    // A preview text belongs to the document it was made from.
    edited = false;
    editedText.clear();
    ++generation;
    qCDebug(lcReaderDb) << "Database" << dbFile << "loaded:" << parsed.books.size()
                        << "books, next id" << nextId;
    return true;
}

bool Media::readDocumentAgain(QString& error)
{
    const bool kept = std::exchange(keepDocument, true);
    const bool ok = loadFile(cacheMode, root, booksDirGiven, dbPath, error);
    keepDocument = kept;
    return ok;
}

bool Media::idTaken(qint32 id) const
{
    return idOwners.contains(id) || (cacheMode && usedIds.contains(id));
}

qint32 Media::allocateId()
{
    qint32 id = 0;
    while (!cacheMode && !freeIds.isEmpty() && id == 0) {
        id = freeIds.takeFirst();
        if (id <= 0 || idTaken(id))
            id = 0;
    }
    // The counter goes up to the top of the range and never past it: a wrapped counter would
    // write negative ids.
    while (id == 0 && !counterSpent) {
        const qint32 next = nextId;
        if (nextId == std::numeric_limits<qint32>::max())
            counterSpent = true;
        else
            ++nextId;
        if (!idTaken(next))
            id = next;
    }
    // Then the lowest id nobody carries. The element cap keeps far more ids free than a
    // document can use, so one is always found.
    if (id == 0) {
        while (idTaken(lowestUnchecked) && lowestUnchecked < std::numeric_limits<qint32>::max())
            ++lowestUnchecked;
        id = lowestUnchecked;
    }
    ++idOwners[id];
    return id;
}

void Media::freeId(qint32 id)
{
    if (cacheMode) {
        usedIds.removeOne(id);
        return;
    }
    // A file may carry one id on two elements; it is free only when the last of them goes.
    const auto it = idOwners.find(id);
    if (it != idOwners.end() && --it.value() > 0)
        return;
    if (it != idOwners.end())
        idOwners.erase(it);
    freeIds.append(id);
}

QString Media::devicePath(const QString& path) const
{
    return relativeToRoot(path, root);
}

QString Media::cacheKey(const QString& relativePath) const
{
    return childPath(root, relativePath);
}

void Media::invalidateTextIndex()
{
    textIndex.clear();
    textIndexValid = false;
}

void Media::noteTextAdded(pugi::xml_node text)
{
    if (!textIndexValid)
        return;
    const QByteArray path = textIndexKey(text.attribute("path").value());
    // A second element for a known path may stand before the first one: start over.
    if (textIndex.contains(path))
        invalidateTextIndex();
    else
        textIndex.insert(path, text);
}

void Media::removeElement(pugi::xml_node element)
{
    if (!element)
        return;
    const char* book = tag("xs1:text");
    if (std::strcmp(element.name(), book) == 0) {
        // Another element of the same path, later in the document, may be the first now.
        if (textIndexValid) {
            const auto it = textIndex.constFind(textIndexKey(element.attribute("path").value()));
            if (it != textIndex.constEnd() && it.value() == element)
                invalidateTextIndex();
        }
    } else if (element.find_node(
                   [book](pugi::xml_node n) { return std::strcmp(n.name(), book) == 0; })) {
        invalidateTextIndex();
    }
    // The handles must not outlive what they point into, even where a hostile file nests the
    // books inside what is removed.
    const auto holds = [&element](pugi::xml_node inner) {
        for (; inner; inner = inner.parent()) {
            if (inner == element)
                return true;
        }
        return false;
    };
    if (holds(firstText))
        firstText = pugi::xml_node();
    if (holds(records))
        records = top;
    element.parent().remove_child(element);
}

QByteArray Media::textIndexKey(const char* path)
{
    const QByteArrayView bytes(path);
    return bytes.isValidUtf8() ? bytes.toByteArray() : QString::fromUtf8(bytes).toUtf8();
}

void Media::buildTextIndex()
{
    textIndex.clear();
    // Nearly every element that owns an id is a book.
    textIndex.reserve(idOwners.size());
    const char* book = tag("xs1:text");
    forEachElement(*doc, book, [this](pugi::xml_node text) {
        // The first element of a path wins, as in a search in document order.
        pugi::xml_node& first = textIndex[textIndexKey(text.attribute("path").value())];
        if (!first)
            first = text;
    });
    textIndexValid = true;
}

std::pair<qint32, bool> Media::findTextId(const QString& path)
{
    const char* book = tag("xs1:text");
    // The index is kept by this class's changes; a book re-pathed directly shows up as a stale
    // entry, and one rebuild puts it right.
    const QByteArray key = path.toUtf8();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!textIndexValid)
            buildTextIndex();
        const auto it = textIndex.constFind(key);
        if (it == textIndex.constEnd())
            return {0, false};
        const pugi::xml_node text = it.value();
        const char* held = text.attribute("path").value();
        if (std::strcmp(text.name(), book) == 0 &&
            (QByteArrayView(held) == key || textIndexKey(held) == key))
            return {toInt32(text.attribute("id").value()), true};
        invalidateTextIndex();
    }
    return {0, false};
}

QByteArray Media::serialized() const
{
    return serializeXml(*doc);
}

QString Media::serializedText() const
{
    return serializeXmlText(*doc);
}
