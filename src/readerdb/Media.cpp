#include "readerdb/Media.h"

#include "common/FileAccess.h"
#include "common/Paths.h"
#include "readerdb/MediaXml.h"
#include "readerdb/ReaderDbLog.h"
#include "readerdb/TextBlock.h"
#include "readerdb/XmlEncoding.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/mman.h>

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

// Asks for the buffer's whole 2 MiB pages to be huge ones: a database of several MiB is then
// read into a few pages rather than thousands, each of which would cost a fault of its own. The
// part before the first and after the last whole page stays as it is, so nothing more is held.
void preferHugePages(char* data, qsizetype size)
{
#ifdef MADV_HUGEPAGE
    constexpr quintptr kHuge = 2 * 1024 * 1024;
    const quintptr begin = (quintptr(data) + kHuge - 1) & ~(kHuge - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(kHuge - 1);
    if (begin < end)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

QString message(bool cache, const char* source)
{
    return cache ? QString::fromUtf8(source) : Media::tr(source);
}

// What the book cache takes of a book element, its values as offsets into the text parsed in
// place, which the size cap keeps within 32 bits; kNone where the book has none.
struct BookFields {
    static constexpr quint32 kNone = ~quint32(0);
    quint32 path = kNone;
    quint32 author = kNone;
    quint32 title = kNone;
    qint32 page = 0;
    qint32 pages = 0;
};

// The offset of a value into text. Only an empty value can lie outside it, and the text's
// terminating null stands for that.
quint32 offsetIn(const QByteArray& text, const char* value)
{
    const quintptr at = quintptr(value) - quintptr(text.constData());
    return at < quintptr(text.size()) ? quint32(at) : quint32(text.size());
}

// The fields of a book element, and its id attribute.
BookFields bookFields(pugi::xml_node element, const QByteArray& text, const char* bookmarkName,
                      pugi::xml_attribute& id)
{
    // One pass over the attributes; the first of a name counts, as in a look-up by name.
    BookFields book;
    const char* page = nullptr;
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        quint32* field = nullptr;
        if (name[0] == 'p' && std::strcmp(name, "path") == 0)
            field = &book.path;
        else if (name[0] == 'p' && !page && std::strcmp(name, "page") == 0)
            page = attribute.value();
        else if (name[0] == 'a' && std::strcmp(name, "author") == 0)
            field = &book.author;
        else if (name[0] == 't' && std::strcmp(name, "title") == 0)
            field = &book.title;
        else if (!id && name[0] == 'i' && std::strcmp(name, "id") == 0)
            id = attribute;
        if (field && *field == BookFields::kNone)
            *field = offsetIn(text, attribute.value());
    }
    if (page)
        book.page = toInt32(page);
    for (pugi::xml_node mark = element.child(bookmarkName); mark;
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
QList<BookInfo> databaseBooks(const std::vector<BookFields>& fields, const QByteArray& text)
{
    const char* base = text.constData();
    constexpr quint32 kNone = BookFields::kNone;
    qsizetype room = 0;
    for (const BookFields& book : fields)
        room += TextBlock::room(base + book.path) +
                (book.title != kNone ? TextBlock::room(base + book.title) : 0);
    TextBlock texts(room);
    QList<BookInfo> books;
    books.reserve(qsizetype(fields.size()));
    const QString unknown = QStringLiteral("Unknown");
    QHash<QByteArrayView, QString> authors;
    for (const BookFields& book : fields) {
        BookInfo& info = books.emplaceBack();
        info.author = unknown;
        if (book.author != kNone) {
            const QByteArrayView author(base + book.author);
            auto it = authors.find(author);
            if (it == authors.end())
                it = authors.insert(author, QString::fromUtf8(author));
            info.author = *it;
        }
        info.title = book.title != kNone ? texts.take(base + book.title) : unknown;
        info.path = texts.take(base + book.path);
        info.page = book.page;
        info.pages = book.pages;
        info.fromDatabase = true;
    }
    return books;
}

} // namespace

// What a parse produces; it replaces the Media's document only when the whole load succeeds.
struct Media::Parsed {
    QByteArray text;
    std::unique_ptr<pugi::xml_document> doc = std::make_unique<pugi::xml_document>();
    pugi::xml_node top;
    pugi::xml_node holder;
    pugi::xml_node firstBook;
    qsizetype bookCount = 0;
    // What the cache takes of each book, up to the first without a path; missingPathAt is that
    // book's offset.
    std::vector<BookFields> fields;
    ptrdiff_t missingPathAt = -1;
    qint32 counter = 500;
    QList<qint32> idsFound;
    // The ids of the elements that own one, in document order.
    std::vector<qint32> owned;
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
    // read into a buffer of its size, where reading through QIODevice grows one past the end.
    QByteArray data;
    if (file.isSequential()) {
        data = file.read(kMaxDatabaseBytes + 1);
    } else {
        data = QByteArray(file.size(), Qt::Uninitialized);
        preferHugePages(data.data(), data.size());
        data.truncate(qMax<qint64>(file.read(data.data(), data.size()), 0));
    }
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
    const char* bookmarkName = cache ? "bookmark" : "xs1:bookmark";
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
            pugi::xml_attribute id;
            if (std::strcmp(name, bookName) == 0) {
                if (parsed.bookCount++ == 0)
                    parsed.firstBook = node;
                const BookFields book = bookFields(node, parsed.text, bookmarkName, id);
                if (parsed.missingPathAt < 0 && book.path != BookFields::kNone)
                    parsed.fields.push_back(book);
                else if (parsed.missingPathAt < 0)
                    parsed.missingPathAt = node.offset_debug();
            } else {
                if (std::strcmp(name, topName) == 0) {
                    ++tops;
                    parsed.top = node;
                } else if (!cache && std::strcmp(name, "records") == 0) {
                    ++holders;
                    recordsFound = node;
                }
                id = node.attribute("id");
            }
            if (id) {
                if (cache) {
                    if (std::strcmp(id.value(), "None") != 0)
                        parsed.idsFound.append(toInt32(id.value()));
                } else if (std::strcmp(name, itemName) != 0) {
                    const qint32 value = toInt32(id.value());
                    parsed.owned.push_back(value);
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

    if (parsed.firstBook) {
        // The holder takes new playlists; a book that is itself the document element has no
        // holder that could.
        parsed.holder = parsed.firstBook.parent();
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

    const ptrdiff_t missingPathAt = parsed.missingPathAt;
    const bool keepingDocument = keepDocument && missingPathAt < 0;
    // What the cache takes was read in the walk, and its values point into the text: the
    // document may go first.
    if (!keepingDocument)
        parsed.doc.reset();

    // The card's list is filled as well: a list left from another volume would only mislead
    // the sort by database order.
    dbBooks = keepRecords ? databaseBooks(parsed.fields, parsed.text) : QList<BookInfo>();
    loadedBooks = parsed.bookCount;
    parsed.fields = {};
    if (!keepingDocument)
        parsed.text = QByteArray();
    // The cache holds the same records, each under the key cacheKey makes of its path.
    bookCache.assignDatabase(dbBooks, childPath(rootDir, QString()));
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
        firstText = parsed.firstBook;
    } else {
        doc = std::make_unique<pugi::xml_document>();
        docText.clear();
        top = records = firstText = pugi::xml_node();
    }
    nextId = parsed.counter;
    counterSpent = false;
    lowestUnchecked = 1;
    // Counted once the walk knows how many there are.
    idOwners.clear();
    idOwners.reserve(qsizetype(parsed.owned.size()));
    for (const qint32 id : parsed.owned)
        ++idOwners[id];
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
    qCDebug(lcReaderDb) << "Database" << dbFile << "loaded:" << parsed.bookCount << "books, next id"
                        << nextId;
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
    // A second element for a known path may stand before the first one: start over.
    if (!textIndex.add(text))
        invalidateTextIndex();
}

void Media::removeElement(pugi::xml_node element)
{
    if (!element)
        return;
    const char* book = tag("xs1:text");
    if (std::strcmp(element.name(), book) == 0) {
        // Another element of the same path, later in the document, may be the first now.
        if (textIndexValid && textIndex.holds(element))
            invalidateTextIndex();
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

void Media::buildTextIndex()
{
    std::vector<pugi::xml_node> texts;
    // Nearly every element that owns an id is a book.
    texts.reserve(size_t(idOwners.size()));
    forEachElement(*doc, tag("xs1:text"), [&texts](pugi::xml_node text) { texts.push_back(text); });
    textIndex.build(texts);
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
        const TextIndex::Found found = textIndex.find(key);
        if (found.text && std::strcmp(found.text.name(), book) == 0)
            return {toInt32(found.text.attribute("id").value()), true};
        if (!found.text && !found.stale)
            return {0, false};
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
