#include "bookinfo/BookReaders.h"
#include "bookinfo/ReadBookInfo.h"
#include "common/Companions.h"
#include "common/FileAccess.h"
#include "common/Paths.h"
#include "common/Report.h"
#include "platform/VolumeKind.h"
#include "readerdb/CollectionLog.h"
#include "readerdb/Media.h"
#include "readerdb/MediaXml.h"
#include "readerdb/OrderFileReading.h"
#include "readerdb/ScanListing.h"
#include "readerdb/TextBlock.h"
#include "readerdb/UpdateRun.h"
#include "settings/Settings.h"

#include <QAnyStringView>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUtf8StringView>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// A reader nests its folders a few levels deep; a deeper tree is a loop the paths cannot show
// (a bind mount of a parent) or not a reader's.
constexpr int kMaxScanDepth = 64;

// The children's number format pads to the digits of one more than their count, so nine
// folders number 01 to 09 and eight 1 to 8.
QString childNumberFormat(qsizetype directories)
{
    return QStringLiteral("%0") + QString::number(QString::number(directories + 1).size()) +
           QLatin1Char('d');
}

// Prints index with a format made by childNumberFormat.
QString formatNumber(const QString& format, qint32 index)
{
    const int width = format.mid(2, format.size() - 3).toInt();
    return QString::number(index).rightJustified(width, QLatin1Char('0'));
}

struct Kept {
    qsizetype entry;
    bool directory;
    QString path; // of a book, relative to the volume; of a folder, canonical
};

// The part of a book's cache key below the volume's root: its path with no leading separator.
QString belowRoot(const QString& relativePath)
{
    qsizetype start = 0;
    while (start < relativePath.size() && relativePath.at(start) == QLatin1Char('/'))
        ++start;
    return start == 0 ? relativePath : relativePath.mid(start);
}

// Whether the folder may hold the file name, as the listing shows it: a file it cannot hold is
// not opened. A volume that ignores case opens the name in other spellings too, so a name of the
// same length counts unless it differs in a letter of ASCII.
bool mayHold(const ScanListing& listing, QLatin1StringView name)
{
    const auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; };
    const auto alike = [&](const ScanEntry& entry) {
        if (entry.name.size() != name.size())
            return false;
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char16_t c = entry.name.at(i).unicode();
            if (c >= 0x80)
                return true;
            if (lower(c) != lower(char16_t(name.at(i).unicode())))
                return false;
        }
        return true;
    };
    return std::any_of(listing.entries.cbegin(), listing.entries.cend(), alike) ||
           std::any_of(listing.notUtf8.cbegin(), listing.notUtf8.cend(), alike);
}

// The paths of the book elements as the load decoded them into the database's records, which
// follow the elements in document order: an element's path is shared with its record rather
// than decoded a second time. A record that no longer matches (the document changed since the
// load), or none at all, is passed over, and the path decoded into blocks of its own.
class LoadedPaths
{
public:
    explicit LoadedPaths(const QList<BookInfo>& records) : m_records(records) {}

    QString next(const char* utf8)
    {
        const QUtf8StringView path(utf8);
        if (m_next < m_records.size() && QAnyStringView::equal(m_records.at(m_next).path, path))
            return m_records.at(m_next++).path;
        return m_decoded.take(QByteArrayView(utf8, path.size()));
    }

private:
    // Units per block: a few hundred paths.
    static constexpr qsizetype kBlockRoom = 16 * 1024;

    const QList<BookInfo>& m_records;
    qsizetype m_next = 0;
    TextBlock m_decoded{kBlockRoom};
};

} // namespace

bool UpdateRun::scan()
{
    // Only the database's records stay.
    media.bookCache.removeIf([](const BookInfo& record) { return !record.fromDatabase; });
    // The books the document knows; those inside a collection go with it.
    const char* collection = media.tag("xs1:playlist");
    const char* book = media.tag("xs1:text");
    documentBooks.clear();
    documentBooks.reserve(size_t(media.loadedBooks));
    LoadedPaths loadedPaths(media.dbBooks);
    walkNodes(*media.doc, [&](pugi::xml_node node) {
        if (node.type() != pugi::node_element || std::strcmp(node.name(), collection) == 0)
            return false;
        if (std::strcmp(node.name(), book) == 0) {
            bool outermost = true;
            for (pugi::xml_node up = node.parent(); up && outermost; up = up.parent())
                outermost = std::strcmp(up.name(), book) != 0;
            documentBooks.push_back(
                {node, loadedPaths.next(node.attribute("path").value()), outermost, false});
        }
        return true;
    });
    indexDocumentPaths();
    knownByFoldedPath.clear();
    if (volumeKindOf(media.root).keepsFatRules()) {
        for (const DocumentBook& known : documentBooks) {
            const QString folded = known.path.toCaseFolded();
            if (!knownByFoldedPath.contains(folded))
                knownByFoldedPath.insert(folded, known.path);
        }
    }
    canonicalRoot = QFileInfo(media.root).canonicalFilePath();
    visitedDirs.clear();
    depth = 0;
    scanDirectory(QString(), QString(), 0, QString(), media.root, canonicalRoot);
    // A cancelled scan leaves books unmarked that are there: removing them would lose them.
    return !report.cancelRequested();
}

void UpdateRun::indexDocumentPaths()
{
    sharedPaths.clear();
    addedPaths.clear();
    pathIndex.reset(documentBooks.size());
    for (size_t i = 0; i < documentBooks.size(); ++i) {
        const QString& path = documentBooks[i].path;
        qint32& slot = pathIndex.slotOf(qHash(path, QHashSeed::globalSeed()), [&](qsizetype j) {
            return documentBooks[size_t(j)].path == path;
        });
        if (slot != 0)
            sharedPaths.insert(path);
        else
            slot = qint32(i + 1);
    }
}

qsizetype UpdateRun::documentBookOf(QStringView path) const
{
    return pathIndex.find(qHash(path, QHashSeed::globalSeed()),
                          [&](qsizetype i) { return documentBooks[size_t(i)].path == path; });
}

bool UpdateRun::foundByScan(const QString& relativePath) const
{
    const QString below = belowRoot(relativePath);
    const qsizetype book = documentBookOf(below);
    return book >= 0 ? documentBooks[size_t(book)].found : addedPaths.contains(below);
}

void UpdateRun::leaveOut(const QString& why, const QString& path)
{
    QString shown = path;
    for (QChar& c : shown) {
        if (holdsForbiddenCharacter(QStringView(&c, 1)))
            c = QChar::ReplacementCharacter;
    }
    writeUpdateLine(report, QStringLiteral("    ") + QString(why).arg(shown) + QLatin1Char('\n'));
}

void UpdateRun::scanDirectory(const QString& numberPrefix, const QString& parentName, qint32 index,
                              const QString& numberFormat, const QString& directory,
                              const QString& canonical)
{
    if (report.cancelRequested())
        return;
    // A link may lead back up the tree or off the volume: every folder is read once, and only
    // on the volume.
    if (canonical.isEmpty() || canonicalRoot.isEmpty() || !isWithinRoot(canonical, canonicalRoot) ||
        visitedDirs.contains(canonical))
        return;
    if (depth >= kMaxScanDepth) {
        leaveOut(Media::tr("left out, more than %1 folders deep: %2").arg(kMaxScanDepth),
                 directory);
        return;
    }
    visitedDirs.insert(canonical);
    ++depth;
    struct DepthGuard {
        int& depth;
        ~DepthGuard() { --depth; }
    } depthGuard{depth};

    writeUpdateLine(report, directory + QLatin1Char('\n'));

    const ScanListing scanListing = listForScan(directory);
    const std::vector<ScanEntry>& listing = scanListing.entries;
    // The database cannot name what the listing cannot spell.
    for (const ScanEntry& entry : scanListing.notUtf8) {
        if (entry.kind == ScanEntry::Directory ||
            bookKindOf(entry.name, settings.fb2_pattern) != KindNone)
            leaveOut(Media::tr("left out, the name is not UTF-8: %1"),
                     childPath(directory, entry.name));
    }

    // Unlisted folders, then what index.order names in its order, then the unlisted files.
    const auto isDir = [&](qsizetype i) { return listing[size_t(i)].kind == ScanEntry::Directory; };
    const qsizetype count = qsizetype(listing.size());
    std::vector<qsizetype> ordered;
    ordered.reserve(listing.size());
    {
        std::vector<bool> taken(listing.size(), false);
        std::vector<qsizetype> listed;
        const QStringList lines = mayHold(scanListing, QLatin1StringView(orderFileName))
                                      ? readOrderLines(directory, media.root, canonicalRoot)
                                      : QStringList();
        if (!lines.isEmpty()) {
            QHash<QString, qsizetype> byName;
            byName.reserve(count);
            for (qsizetype i = count - 1; i >= 0; --i)
                byName.insert(listing[size_t(i)].name, i);
            for (const QString& line : lines) {
                const auto it = byName.constFind(line);
                if (line.isEmpty() || it == byName.constEnd() || taken[size_t(it.value())])
                    continue;
                taken[size_t(it.value())] = true;
                listed.push_back(it.value());
            }
        }
        for (qsizetype i = 0; i < count; ++i) {
            if (!taken[size_t(i)] && isDir(i))
                ordered.push_back(i);
        }
        ordered.insert(ordered.end(), listed.begin(), listed.end());
        for (qsizetype i = 0; i < count; ++i) {
            if (!taken[size_t(i)] && !isDir(i))
                ordered.push_back(i);
        }
    }

    // Paths below the volume's root are made from the folder's, as devicePath would make them.
    const QString relativeDirectory = media.devicePath(directory);
    const QString relativePrefix =
        relativeDirectory.isEmpty() ? QString() : relativeDirectory + QLatin1Char('/');
    std::vector<Kept> kept;
    kept.reserve(ordered.size());
    qsizetype keptDirectories = 0;
    for (const qsizetype i : ordered) {
        if (report.cancelRequested())
            return;
        const ScanEntry& entry = listing[size_t(i)];
        QString fullPath;
        const auto full = [&]() -> const QString& {
            if (fullPath.isEmpty())
                fullPath = childPath(directory, entry.name);
            return fullPath;
        };
        QString target;
        if (entry.link) {
            target = QFileInfo(full()).canonicalFilePath();
            if (target.isEmpty() || !isWithinRoot(target, canonicalRoot) ||
                (entry.kind == ScanEntry::Directory && visitedDirs.contains(target)))
                continue;
        }
        // What goes into the database is XML, which cannot carry every character of a name.
        const bool spellable = !holdsForbiddenCharacter(entry.name);
        if (entry.kind == ScanEntry::Directory) {
            if (!spellable) {
                leaveOut(Media::tr("left out, the name holds control characters: %1"), full());
                continue;
            }
            kept.push_back({i, true, entry.link ? target : childPath(canonical, entry.name)});
            ++keptDirectories;
            continue;
        }
        // The loader keys its records by the device-relative path; the scan meets them there,
        // in the spelling the document has when the volume ignores case.
        QString relativePath = relativePrefix + entry.name;
        qsizetype knownBook = documentBookOf(relativePath);
        if (!knownByFoldedPath.isEmpty() && knownBook < 0) {
            relativePath = knownByFoldedPath.value(relativePath.toCaseFolded(), relativePath);
            knownBook = documentBookOf(relativePath);
        }
        // The document decides what is known, not the kind or the record: a book that has an
        // element keeps it and never gets a second one.
        const bool known = knownBook >= 0 || addedPaths.contains(relativePath);
        BookKind kind = KindNone;
        if (!known) {
            kind = bookKindOf(full(), settings.fb2_pattern);
            if (kind == KindNone || isForeignCompanion(entry.name))
                continue;
        }
        if (!spellable) {
            leaveOut(Media::tr("left out, the name holds control characters: %1"), full());
            continue;
        }
        if (entry.kind != ScanEntry::File) {
            leaveOut(Media::tr("left out, not a regular file: %1"), full());
            continue;
        }
        if (known) {
            if (knownBook >= 0) {
                // Found, in the spelling that also ends its cache key; the document's own text
                // rather than a second copy of it.
                DocumentBook& found = documentBooks[size_t(knownBook)];
                found.found = true;
                kept.push_back({i, false, found.path});
            } else {
                kept.push_back({i, false, relativePath});
            }
            continue;
        }
        // A known record is taken from the cache; reading an unknown book puts it there.
        const QString key = media.cacheKey(relativePath);
        BookInfo read;
        if (!readBookInfo(read, media.bookCache, key, kind)) {
            if (QFileInfo(full()).size() > kMaxBookFileBytes)
                leaveOut(Media::tr("left out, larger than %1 MB: %2").arg(kMaxBookFileBytes >> 20),
                         full());
            continue;
        }
        const auto record = media.bookCache.find(key);
        if (record == media.bookCache.end())
            continue;
        record->fromFile = true;
        addedPaths.insert(relativePath);
        plan.added.append({relativePath, *record});
        // A file that may be a book moved here is told of once the whole volume is seen.
        if (!noteMoveCandidate(plan.added.size() - 1))
            writeUpdateLine(report, Media::tr("    new book       - %1\n").arg(full()));
        kept.push_back({i, false, relativePath});
    }

    // The collection of this folder, if it is one.
    QString name;
    bool named = false;
    QString childFormat;
    QString booksRoot = media.cacheMode ? settings.root_sd : settings.root_prs;
    while (booksRoot.startsWith(QLatin1Char('/')))
        booksRoot.remove(0, 1);
    if (booksRoot.isEmpty() || relativeDirectory.startsWith(booksRoot)) {
        childFormat = childNumberFormat(keptDirectories);
        const QStringList parts = relativeDirectory.mid(media.booksDir.size())
                                      .split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty()) {
            name = parts.last();
            if (mayHold(scanListing, QLatin1StringView(nameFileName)))
                if (const std::optional<QString> stored =
                        readCollectionName(directory, media.root, canonicalRoot))
                    name = *stored;
            if (settings.concatenate && !parentName.isEmpty())
                name = parentName + settings.concatenate_separator + name;
            const QRegularExpression& rule = settings.collNamesRule.pattern;
            if (!rule.pattern().isEmpty() && rule.isValid())
                name.replace(rule, settings.collNamesRule.replacement);
            if (settings.enumerate_collections && !numberFormat.isEmpty()) {
                const QString number =
                    (numberPrefix.isEmpty() ? QString() : numberPrefix + QLatin1Char('.')) +
                    formatNumber(numberFormat, index);
                name = number + QLatin1Char(' ') + name;
            }
            writeUpdateLine(report, Media::tr("    new collection - %1\n").arg(name));
            scanned.insert(name, QStringList());
            named = true;
        }
    }

    const QString ownNumber =
        numberFormat.isEmpty()
            ? QString()
            : (numberPrefix.isEmpty() ? QString() : numberPrefix + QLatin1Char('.')) +
                  formatNumber(numberFormat, index);
    QString nameForChildren = name;
    if (settings.enumerate_collections) {
        static const QRegularExpression leadingNumber(QStringLiteral("^[0-9.]+\\s+(.*)$"));
        nameForChildren.replace(leadingNumber, QStringLiteral("\\1"));
    }
    // A folder below that makes a collection of the same name replaces the list, which stays
    // where it is.
    QStringList* items = named && !name.isEmpty() ? &scanned[name] : nullptr;
    if (items)
        items->reserve(items->size() + qsizetype(kept.size()) - keptDirectories);
    qint32 counter = 0;
    for (const Kept& k : kept) {
        if (k.directory) {
            ++counter;
            scanDirectory(ownNumber, nameForChildren, counter, childFormat,
                          childPath(directory, listing[size_t(k.entry)].name), k.path);
        } else if (items) {
            items->append(k.path);
        }
    }
}
