#include "bookinfo/BookReaders.h"
#include "bookinfo/ReadBookInfo.h"
#include "common/Paths.h"
#include "common/Report.h"
#include "readerdb/CollectionLog.h"
#include "readerdb/Media.h"
#include "readerdb/MediaXml.h"
#include "readerdb/OrderFileReading.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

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
        return QString();
    }
}

void setAttribute(pugi::xml_node node, const char* name, const QString& value)
{
    node.append_attribute(name).set_value(value.toUtf8().constData());
}

// The folders and files of directory whose names are not valid UTF-8, each as well as it can be
// shown.
struct UnspelledName {
    QString shown;
    bool directory;
};
QList<UnspelledName> namesNotUtf8(const QString& directory)
{
    QList<UnspelledName> names;
    const QByteArray native = QFile::encodeName(directory);
    DIR* listing = ::opendir(native.constData());
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (QFile::encodeName(QFile::decodeName(name)) == name)
            continue;
        struct stat status = {};
        const bool directory =
            entry->d_type == DT_DIR ||
            (entry->d_type == DT_UNKNOWN &&
             ::stat((native + '/' + name).constData(), &status) == 0 && S_ISDIR(status.st_mode));
        names.append({QFile::decodeName(name), directory});
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end(),
              [](const UnspelledName& a, const UnspelledName& b) { return a.shown < b.shown; });
    return names;
}

struct Kept {
    qsizetype entry;
    bool directory;
    qint32 id; // of a book's element
};

} // namespace

void Media::leaveOut(const QString& why, const QString& path)
{
    if (!logWindow)
        return;
    QString shown = path;
    for (QChar& c : shown) {
        if (holdsForbiddenCharacter(QStringView(&c, 1)))
            c = QChar::ReplacementCharacter;
    }
    writeUpdateLine(*logWindow,
                    QStringLiteral("    ") + QString(why).arg(shown) + QLatin1Char('\n'));
}

void Media::scanDirectory(const QString& numberPrefix, const QString& parentName, qint32 index,
                          const QString& numberFormat, const QString& directory)
{
    if (!logWindow || !runSettings)
        return;
    Report& report = *logWindow;
    const Settings& settings = *runSettings;
    if (report.cancelRequested())
        return;
    // A link may lead back up the tree or off the volume: every folder is read once, and only
    // on the volume.
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    if (canonical.isEmpty() || canonicalRoot.isEmpty() || !isWithinRoot(canonical, canonicalRoot) ||
        visitedDirs.contains(canonical))
        return;
    if (scanDepth >= kMaxScanDepth) {
        leaveOut(tr("left out, more than %1 folders deep: %2").arg(kMaxScanDepth), directory);
        return;
    }
    visitedDirs.insert(canonical);
    ++scanDepth;
    struct DepthGuard {
        int& depth;
        ~DepthGuard() { --depth; }
    } depthGuard{scanDepth};

    writeUpdateLine(report, directory + QLatin1Char('\n'));

    const QFileInfoList listing = QDir(directory).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::DirsFirst);
    // The listing passes over names it cannot spell, and so would the database.
    for (const UnspelledName& name : namesNotUtf8(directory)) {
        if (name.directory || bookKindOf(name.shown, settings.fb2_pattern) != KindNone)
            leaveOut(tr("left out, the name is not UTF-8: %1"), childPath(directory, name.shown));
    }

    // Unlisted folders, then what index.order names in its order, then the unlisted files.
    std::vector<qsizetype> ordered;
    ordered.reserve(size_t(listing.size()));
    {
        std::vector<bool> taken(size_t(listing.size()), false);
        std::vector<qsizetype> listed;
        const QStringList lines = readOrderLines(directory, root);
        if (!lines.isEmpty()) {
            QHash<QString, qsizetype> byName;
            byName.reserve(listing.size());
            for (qsizetype i = listing.size() - 1; i >= 0; --i)
                byName.insert(listing.at(i).fileName(), i);
            for (const QString& line : lines) {
                const auto it = byName.constFind(line);
                if (line.isEmpty() || it == byName.constEnd() || taken[size_t(it.value())])
                    continue;
                taken[size_t(it.value())] = true;
                listed.push_back(it.value());
            }
        }
        for (qsizetype i = 0; i < listing.size(); ++i) {
            if (!taken[size_t(i)] && listing.at(i).isDir())
                ordered.push_back(i);
        }
        ordered.insert(ordered.end(), listed.begin(), listed.end());
        for (qsizetype i = 0; i < listing.size(); ++i) {
            if (!taken[size_t(i)] && !listing.at(i).isDir())
                ordered.push_back(i);
        }
    }

    const char* bookName = tag("xs1:text");
    std::vector<Kept> kept;
    kept.reserve(ordered.size());
    qsizetype keptDirectories = 0;
    for (const qsizetype i : ordered) {
        if (report.cancelRequested())
            return;
        const QFileInfo& entry = listing.at(i);
        if (entry.isSymLink()) {
            const QString target = entry.canonicalFilePath();
            if (target.isEmpty() || !isWithinRoot(target, canonicalRoot) ||
                (entry.isDir() && visitedDirs.contains(target)))
                continue;
        }
        const QString fullPath = childPath(directory, entry.fileName());
        // What goes into the database is XML, which cannot carry every character of a name.
        const bool spellable = !holdsForbiddenCharacter(entry.fileName());
        if (entry.isDir()) {
            if (!spellable) {
                leaveOut(tr("left out, the name holds control characters: %1"), fullPath);
                continue;
            }
            kept.push_back({i, true, 0});
            ++keptDirectories;
            continue;
        }
        // The loader keys its records by the device-relative path; the scan meets them there.
        const QString relativePath = devicePath(fullPath);
        const QString key = cacheKey(relativePath);
        const BookKind kind = bookKindOf(fullPath, settings.fb2_pattern);
        // The document decides what is known, not the kind or the record: a book that has an
        // element keeps it and never gets a second one.
        const auto [knownId, known] = findTextId(relativePath);
        if (kind == KindNone && !known)
            continue;
        if (!spellable) {
            leaveOut(tr("left out, the name holds control characters: %1"), fullPath);
            continue;
        }
        if (!entry.isFile()) {
            leaveOut(tr("left out, not a regular file: %1"), fullPath);
            continue;
        }
        if (known) {
            if (const auto record = bookCache.find(key); record != bookCache.end())
                record->fromFile = true;
            kept.push_back({i, false, knownId});
            continue;
        }
        // A known record is taken from the cache; reading an unknown book puts it there.
        BookInfo read;
        if (!readBookInfo(read, bookCache, key, kind)) {
            if (entry.size() > kMaxBookFileBytes)
                leaveOut(tr("left out, larger than %1 MB: %2").arg(kMaxBookFileBytes >> 20),
                         fullPath);
            continue;
        }
        const auto record = bookCache.find(key);
        if (record == bookCache.end())
            continue;
        record->fromFile = true;
        const BookInfo& info = *record;
        writeUpdateLine(report, tr("    new book       - %1\n").arg(fullPath));
        pugi::xml_node text = firstText
                                  ? firstText.parent().insert_child_before(bookName, firstText)
                                  : records.append_child(bookName);
        setAttribute(text, "author", info.author);
        setAttribute(text, "date", info.date);
        const qint32 id = allocateId();
        text.append_attribute("id").set_value(id);
        setAttribute(text, "mime", mimeOf(info.kind));
        setAttribute(text, "path", relativePath);
        text.append_attribute("size").set_value(info.size);
        text.append_attribute("sourceid").set_value(cacheMode ? "500" : "1");
        if (!cacheMode)
            text.append_attribute("status").set_value("0");
        setAttribute(text, "title", info.title);
        noteTextAdded(text);
        // The record is now the database's: a later update on this document keeps it.
        record->fromDatabase = true;
        kept.push_back({i, false, id});
    }

    // The collection of this folder, if it is one.
    QString name;
    bool named = false;
    QString childFormat;
    const QString relativeDirectory = devicePath(directory);
    QString booksRoot = cacheMode ? settings.root_sd : settings.root_prs;
    while (booksRoot.startsWith(QLatin1Char('/')))
        booksRoot.remove(0, 1);
    if (booksRoot.isEmpty() || relativeDirectory.startsWith(booksRoot)) {
        childFormat = childNumberFormat(keptDirectories);
        const QStringList parts =
            relativeDirectory.mid(booksDir.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty()) {
            name = parts.last();
            if (const std::optional<QString> stored = readCollectionName(directory, root))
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
            writeUpdateLine(report, tr("    new collection - %1\n").arg(name));
            collections.insert(name, QList<qint32>());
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
    qint32 counter = 0;
    for (const Kept& k : kept) {
        if (k.directory) {
            ++counter;
            scanDirectory(ownNumber, nameForChildren, counter, childFormat,
                          childPath(directory, listing.at(k.entry).fileName()));
        } else if (named && !name.isEmpty()) {
            collections[name].append(k.id);
        }
    }
}
