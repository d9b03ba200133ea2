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
#include "readerdb/UpdateRun.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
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
    QString path; // of a book, relative to the volume
};

} // namespace

bool UpdateRun::scan()
{
    // Only the database's records stay, and each must be found on the volume again.
    for (auto it = media.bookCache.begin(); it != media.bookCache.end();) {
        if (!it->fromDatabase) {
            it = media.bookCache.erase(it);
        } else {
            it->fromFile = false;
            ++it;
        }
    }
    // The books the document knows; those inside a collection go with it.
    walkNodes(*media.doc, [&](pugi::xml_node node) {
        if (node.type() != pugi::node_element ||
            std::strcmp(node.name(), media.tag("xs1:playlist")) == 0)
            return false;
        if (std::strcmp(node.name(), media.tag("xs1:text")) == 0)
            knownPaths.insert(QString::fromUtf8(node.attribute("path").value()));
        return true;
    });
    knownByFoldedPath.clear();
    if (volumeKindOf(media.root).keepsFatRules()) {
        for (const QString& path : std::as_const(knownPaths))
            knownByFoldedPath.insert(path.toCaseFolded(), path);
    }
    canonicalRoot = QFileInfo(media.root).canonicalFilePath();
    visitedDirs.clear();
    depth = 0;
    scanDirectory(QString(), QString(), 0, QString(), media.root);
    // A cancelled scan leaves books unmarked that are there: removing them would lose them.
    return !report.cancelRequested();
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
                              const QString& numberFormat, const QString& directory)
{
    if (report.cancelRequested())
        return;
    // A link may lead back up the tree or off the volume: every folder is read once, and only
    // on the volume.
    const QString canonical = QFileInfo(directory).canonicalFilePath();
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

    const QFileInfoList listing = QDir(directory).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::DirsFirst);
    // The listing passes over names it cannot spell, and so would the database.
    for (const UnspelledName& name : namesNotUtf8(directory)) {
        if (name.directory || bookKindOf(name.shown, settings.fb2_pattern) != KindNone)
            leaveOut(Media::tr("left out, the name is not UTF-8: %1"),
                     childPath(directory, name.shown));
    }

    // Unlisted folders, then what index.order names in its order, then the unlisted files.
    std::vector<qsizetype> ordered;
    ordered.reserve(size_t(listing.size()));
    {
        std::vector<bool> taken(size_t(listing.size()), false);
        std::vector<qsizetype> listed;
        const QStringList lines = readOrderLines(directory, media.root);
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
                leaveOut(Media::tr("left out, the name holds control characters: %1"), fullPath);
                continue;
            }
            kept.push_back({i, true, QString()});
            ++keptDirectories;
            continue;
        }
        // The loader keys its records by the device-relative path; the scan meets them there,
        // in the spelling the document has when the volume ignores case.
        QString relativePath = media.devicePath(fullPath);
        if (!knownByFoldedPath.isEmpty() && !knownPaths.contains(relativePath))
            relativePath = knownByFoldedPath.value(relativePath.toCaseFolded(), relativePath);
        const QString key = media.cacheKey(relativePath);
        const BookKind kind = bookKindOf(fullPath, settings.fb2_pattern);
        // The document decides what is known, not the kind or the record: a book that has an
        // element keeps it and never gets a second one.
        const bool known = knownPaths.contains(relativePath);
        if ((kind == KindNone || isForeignCompanion(entry.fileName())) && !known)
            continue;
        if (!spellable) {
            leaveOut(Media::tr("left out, the name holds control characters: %1"), fullPath);
            continue;
        }
        if (!entry.isFile()) {
            leaveOut(Media::tr("left out, not a regular file: %1"), fullPath);
            continue;
        }
        if (known) {
            if (const auto record = media.bookCache.find(key); record != media.bookCache.end())
                record->fromFile = true;
            kept.push_back({i, false, relativePath});
            continue;
        }
        // A known record is taken from the cache; reading an unknown book puts it there.
        BookInfo read;
        if (!readBookInfo(read, media.bookCache, key, kind)) {
            if (entry.size() > kMaxBookFileBytes)
                leaveOut(Media::tr("left out, larger than %1 MB: %2").arg(kMaxBookFileBytes >> 20),
                         fullPath);
            continue;
        }
        const auto record = media.bookCache.find(key);
        if (record == media.bookCache.end())
            continue;
        record->fromFile = true;
        knownPaths.insert(relativePath);
        plan.added.append({relativePath, *record});
        // A file that may be a book moved here is told of once the whole volume is seen.
        if (!noteMoveCandidate(plan.added.size() - 1))
            writeUpdateLine(report, Media::tr("    new book       - %1\n").arg(fullPath));
        kept.push_back({i, false, relativePath});
    }

    // The collection of this folder, if it is one.
    QString name;
    bool named = false;
    QString childFormat;
    const QString relativeDirectory = media.devicePath(directory);
    QString booksRoot = media.cacheMode ? settings.root_sd : settings.root_prs;
    while (booksRoot.startsWith(QLatin1Char('/')))
        booksRoot.remove(0, 1);
    if (booksRoot.isEmpty() || relativeDirectory.startsWith(booksRoot)) {
        childFormat = childNumberFormat(keptDirectories);
        const QStringList parts = relativeDirectory.mid(media.booksDir.size())
                                      .split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty()) {
            name = parts.last();
            if (const std::optional<QString> stored = readCollectionName(directory, media.root))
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
    qint32 counter = 0;
    for (const Kept& k : kept) {
        if (k.directory) {
            ++counter;
            scanDirectory(ownNumber, nameForChildren, counter, childFormat,
                          childPath(directory, listing.at(k.entry).fileName()));
        } else if (named && !name.isEmpty()) {
            scanned[name].append(k.path);
        }
    }
}
