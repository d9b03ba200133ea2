#include "readerdb/Media.h"

#include "common/FileAccess.h"
#include "readerdb/ReaderDbLog.h"

#include <QCoreApplication>
#include <QDomNodeList>
#include <QFile>
#include <QXmlStreamReader>

Q_LOGGING_CATEGORY(lcReaderDb, "quirebay.readerdb")

namespace
{

// Message sources. media.xml messages are translated in the Media context, cache.xml ones
// are shown as they stand; the missing-path message is never translated.
const char* const kOpenFailed = QT_TRANSLATE_NOOP("Media", "Can't open file %1: %2");
const char* const kParseFailed =
    QT_TRANSLATE_NOOP("Media", "File: %1<br>Line: %2, Column: %3 -- %4");
const char* const kFileTooLarge = QT_TRANSLATE_NOOP("Media", "File too large");
const char* const kEntitiesRefused =
    QT_TRANSLATE_NOOP("Media", "Entity declarations are not supported.");
const char* const kTooDeep = QT_TRANSLATE_NOOP("Media", "Elements are nested too deeply.");
const char* const kOneXdbLite = QT_TRANSLATE_NOOP("Media", "Should be one \"xdbLite\" tag!");
const char* const kNoNextId =
    QT_TRANSLATE_NOOP("Media", "Tag \"xdbLite\" should have \"nextID\" attribute.");
const char* const kOneRecords = QT_TRANSLATE_NOOP("Media", "Should be one \"records\" tag.");
const char* const kOneCache = "Should be one \"cache\" tag!";
const char* const kMissingPath = "File: %1<br>Line: %2 - missing path";

// The counter is 32-bit and read from the file; past the top it wraps instead of overflowing.
qint32 takeAndIncrease(qint32& counter)
{
    const qint32 value = counter;
    counter = static_cast<qint32>(static_cast<quint32>(counter) + 1u);
    return value;
}

// The cache key of a database path: root + "/" + path, without doubling the separator of a
// root that already ends with one (the file-system root), so it matches the panel's keys.
QString joinRoot(const QString& root, const QString& path)
{
    if (root.endsWith(QLatin1Char('/')))
        return root + path;
    return root + QLatin1Char('/') + path;
}

// True when node hangs, through its ancestors, from document (not from a removed subtree).
bool inDocument(QDomNode node, const QDomDocument& document)
{
    for (QDomNode parent = node.parentNode(); !parent.isNull(); parent = node.parentNode()) {
        if (parent.isDocument())
            return parent == document;
        node = parent;
    }
    return false;
}

} // namespace

Media::Media(BookCache& bookCache, QList<BookInfo>& dbBooks, QObject* parent)
    : QObject(parent), bookCache(bookCache), dbBooks(dbBooks)
{
}

Media::~Media() = default;

QString Media::bookTag() const
{
    return cacheMode ? QStringLiteral("text") : QStringLiteral("xs1:text");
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
    return load(false, data, root, booksDir, dbFile, error);
}

bool Media::readCacheXmlData(const QByteArray& data, const QString& root, const QString& booksDir,
                             const QString& dbFile, QString& error)
{
    return load(true, data, root, booksDir, dbFile, error);
}

bool Media::loadFile(bool cache, const QString& rootDir, const QString& books,
                     const QString& dbFile, QString& error)
{
    const auto message = [cache](const char* source) {
        return cache ? QString::fromUtf8(source) : tr(source);
    };
    loaded = false;
    QFile file(dbFile);
    QString why;
    if (!openRegularFile(file, dbFile, QString(), &why)) {
        error = message(kOpenFailed).arg(dbFile, why);
        return false;
    }
    if (file.size() > kMaxDatabaseBytes) {
        error = message(kOpenFailed).arg(dbFile, message(kFileTooLarge));
        return false;
    }
    // A device file or pipe reports no size: read no more than one byte past the cap.
    const QByteArray data = file.isSequential() ? file.read(kMaxDatabaseBytes + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = message(kOpenFailed).arg(dbFile, file.errorString());
        return false;
    }
    return load(cache, data, rootDir, books, dbFile, error);
}

bool Media::parse(bool cache, const QByteArray& data, const QString& dbFile, QDomDocument& parsed,
                  QString& error)
{
    const auto message = [cache](const char* source) {
        return cache ? QString::fromUtf8(source) : tr(source);
    };
    const auto parseError = [&](qint64 line, qint64 column, const QString& reason) {
        error = message(kParseFailed)
                    .arg(dbFile, QString::number(line), QString::number(column), reason);
        return false;
    };

    // A first pass with the same parser settings refuses what the DOM would build at a cost
    // out of proportion to the file: entity declarations (the parser expands references to
    // them, and a few declarations reach gigabytes) and deep nesting. Syntax errors are found
    // here too, before any DOM is built.
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty())
                return parseError(reader.lineNumber(), reader.columnNumber(),
                                  message(kEntitiesRefused));
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxElementDepth)
                return parseError(reader.lineNumber(), reader.columnNumber(), message(kTooDeep));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return parseError(reader.lineNumber(), reader.columnNumber(), reader.errorString());

    QString reason;
    int line = 0;
    int column = 0;
    if (!parsed.setContent(data, false, &reason, &line, &column))
        return parseError(line, column, reason);
    return true;
}

// The new document, its handles and its counters replace the current ones only when the whole
// load succeeds: after a failed reload the user may still write back, and that must write the
// document in memory, never an empty or half-read one.
bool Media::load(bool cache, const QByteArray& data, const QString& rootDir, const QString& books,
                 const QString& dbFile, QString& error)
{
    const auto message = [cache](const char* source) {
        return cache ? QString::fromUtf8(source) : tr(source);
    };
    loaded = false;
    invalidateTextIndex();

    if (data.size() > kMaxDatabaseBytes) {
        error = message(kOpenFailed).arg(dbFile, message(kFileTooLarge));
        return false;
    }
    QDomDocument parsed;
    if (!parse(cache, data, dbFile, parsed, error)) {
        qCDebug(lcReaderDb) << "Database" << dbFile << "not parsed:" << error;
        return false;
    }

    const QDomNodeList roots =
        parsed.elementsByTagName(cache ? QStringLiteral("cache") : QStringLiteral("xdbLite"));
    if (roots.count() != 1) {
        error = message(cache ? kOneCache : kOneXdbLite);
        return false;
    }
    const QDomElement rootElement = roots.item(0).toElement();
    const QString nextIdName = QStringLiteral("nextID");
    qint32 counter = 500;
    QList<qint32> idsFound;
    if (cache) {
        if (rootElement.hasAttribute(nextIdName))
            counter = rootElement.attribute(nextIdName).toInt();
        const QString idName = QStringLiteral("id");
        const QString none = QStringLiteral("None");
        // Depth-first over every element, without recursion.
        QDomNode node = parsed;
        while (!node.isNull()) {
            if (node.isElement()) {
                const QDomElement element = node.toElement();
                if (element.hasAttribute(idName)) {
                    const QString value = element.attribute(idName);
                    if (value != none)
                        idsFound.append(value.toInt());
                }
            }
            const QDomNode child = node.firstChild();
            if (!child.isNull()) {
                node = child;
                continue;
            }
            while (!node.isNull() && node.nextSibling().isNull())
                node = node.parentNode();
            if (!node.isNull())
                node = node.nextSibling();
        }
    } else {
        if (!rootElement.hasAttribute(nextIdName)) {
            error = message(kNoNextId);
            return false;
        }
        counter = rootElement.attribute(nextIdName).toInt();
    }

    const QString textName = cache ? QStringLiteral("text") : QStringLiteral("xs1:text");
    const QDomNodeList texts = parsed.elementsByTagName(textName);
    QDomElement first;
    QDomElement holder;
    if (!texts.isEmpty()) {
        first = texts.item(0).toElement();
        // The holder takes new playlists; a book that is itself the document element has no
        // holder that could.
        holder = first.parentNode().toElement();
        if (holder.isNull()) {
            error = message(cache ? kOneCache : kOneRecords);
            return false;
        }
    } else if (cache) {
        holder = rootElement;
    } else {
        const QDomNodeList holders = parsed.elementsByTagName(QStringLiteral("records"));
        if (holders.count() != 1) {
            error = message(kOneRecords);
            return false;
        }
        holder = holders.item(0).toElement();
    }

    bookCache.clear();
    // The card's list is filled as well: a list left from another volume would only mislead
    // the sort by database order.
    dbBooks.clear();

    const QString bookmarkName =
        cache ? QStringLiteral("bookmark") : QStringLiteral("xs1:bookmark");
    const QString pathName = QStringLiteral("path");
    const QString authorName = QStringLiteral("author");
    const QString titleName = QStringLiteral("title");
    const QString pageName = QStringLiteral("page");
    const QString pagesName = QStringLiteral("pages");
    const QString unknown = QStringLiteral("Unknown");
    const int count = texts.count();
    dbBooks.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QDomElement text = texts.item(i).toElement();
        if (!text.hasAttribute(pathName)) {
            error = QString::fromUtf8(kMissingPath).arg(dbFile, QString::number(text.lineNumber()));
            qCDebug(lcReaderDb) << "Database" << dbFile << "refused:" << error;
            return false;
        }
        BookInfo info(text.attribute(authorName, unknown), text.attribute(titleName, unknown));
        info.path = text.attribute(pathName);
        if (text.hasAttribute(pageName))
            info.page = text.attribute(pageName).toInt();
        const QDomNodeList bookmarks = text.elementsByTagName(bookmarkName);
        const int marks = bookmarks.count();
        for (int m = 0; m < marks; ++m) {
            const QDomElement bookmark = bookmarks.item(m).toElement();
            if (bookmark.hasAttribute(pagesName)) {
                const qint32 pages = bookmark.attribute(pagesName).toInt();
                if (pages != 0)
                    info.pages = pages;
                break;
            }
        }
        info.fromDatabase = true;
        bookCache.insert(joinRoot(rootDir, info.path), info);
        dbBooks.append(info);
    }

    doc = parsed;
    records = holder;
    firstText = first;
    nextId = counter;
    // Ids of earlier loads stay: an id once seen on the card is never handed out.
    for (qint32 id : std::as_const(idsFound))
        usedIds.append(id);
    root = rootDir;
    booksDir = books;
    if (booksDir.startsWith(root))
        booksDir.remove(0, root.size());
    if (booksDir.startsWith(QLatin1Char('/')))
        booksDir.remove(0, 1);
    dbPath = dbFile;
    loaded = true;
    freeIds.clear();
    cacheMode = cache;
    // A preview text belongs to the document it was made from.
    edited = false;
    editedText.clear();
    qCDebug(lcReaderDb) << "Database" << dbFile << "loaded:" << count << "books, next id" << nextId;
    return true;
}

qint32 Media::allocateId()
{
    if (cacheMode) {
        qint32 id = takeAndIncrease(nextId);
        while (usedIds.contains(id))
            id = takeAndIncrease(nextId);
        return id;
    }
    if (!freeIds.isEmpty())
        return freeIds.takeFirst();
    return takeAndIncrease(nextId);
}

QString Media::devicePath(const QString& path) const
{
    if (!path.startsWith(root))
        return path;
    qsizetype start = root.size();
    while (start < path.size() && path.at(start) == QLatin1Char('/'))
        ++start;
    return path.mid(start);
}

void Media::invalidateTextIndex()
{
    textIndex.clear();
    textIndexValid = false;
}

void Media::noteTextAdded(const QDomElement& text)
{
    if (!textIndexValid)
        return;
    const QString path = text.attribute(QStringLiteral("path"));
    // A second element for a known path may stand before the first one: start over.
    if (textIndex.contains(path))
        invalidateTextIndex();
    else
        textIndex.insert(path, text);
}

void Media::buildTextIndex()
{
    textIndex.clear();
    const QString pathName = QStringLiteral("path");
    const QDomNodeList texts = doc.elementsByTagName(bookTag());
    const int count = texts.count();
    textIndex.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QDomElement text = texts.item(i).toElement();
        // The first element of a path wins, as in a search in document order.
        const QString path = text.attribute(pathName);
        if (!textIndex.contains(path))
            textIndex.insert(path, text);
    }
    textIndexValid = true;
}

std::pair<qint32, bool> Media::findTextId(const QString& path)
{
    const QString pathName = QStringLiteral("path");
    const QString tag = bookTag();
    const auto lookUp = [&]() -> std::pair<qint32, bool> {
        const auto it = textIndex.constFind(path);
        if (it == textIndex.constEnd())
            return {0, false};
        const QDomElement& text = it.value();
        // Still in the document, and still naming this path.
        if (text.tagName() != tag || text.attribute(pathName) != path || !inDocument(text, doc))
            return {0, false};
        return {text.attribute(QStringLiteral("id")).toInt(), true};
    };
    if (textIndexValid) {
        const auto found = lookUp();
        if (found.second)
            return found;
    }
    // A miss may come from elements added or changed since the index was built.
    buildTextIndex();
    return lookUp();
}
