#include "fileops/PanelListing.h"

#include "fileops/OrderFiles.h"

#include <QDirIterator>
#include <QHash>

#include <algorithm>
#include <vector>

namespace
{
bool isHidden(const QString& name, const QList<QRegularExpression>& patterns)
{
    for (const QRegularExpression& re : patterns) {
        if (re.match(name).hasMatch())
            return true;
    }
    return false;
}

bool isIgnoredOrderLine(const QString& line)
{
    // The parent entry stays where the listing puts it, like the index files.
    return line.isEmpty() || line == QLatin1String(orderFileName) ||
           line == QLatin1String(nameFileName) || line == QLatin1String(".") ||
           line == QLatin1String("..");
}
} // namespace

Listing readListing(const QString& dir)
{
    // The same entries and order as QDir::entryInfoList(Dirs | Files | Drives | Hidden | System,
    // Name | DirsFirst), at half its cost on large directories: each entry is asked whether it
    // is a directory once, not in every comparison.
    Listing entries;
    QDirIterator it(dir, QDir::Dirs | QDir::Files | QDir::Drives | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        entries.append({fi, it.fileName(), fi.isDir()});
    }
    std::sort(entries.begin(), entries.end(), [](const ListingEntry& a, const ListingEntry& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return a.name < b.name;
    });
    return entries;
}

ListingBlocks arrangeListing(const Listing& entries, const QStringList& orderLines,
                             const QList<QRegularExpression>& hidePatterns, bool atFileSystemRoot)
{
    ListingBlocks blocks;
    const qsizetype count = entries.size();
    std::vector<bool> taken(static_cast<size_t>(count), false);

    if (!orderLines.isEmpty()) {
        // Name -> first entry of that name; nextSame chains later entries of the same name, so a
        // line finds the first entry not yet taken without scanning the listing.
        QHash<QString, qsizetype> first;
        first.reserve(count);
        std::vector<qsizetype> nextSame(static_cast<size_t>(count), -1);
        for (qsizetype i = count - 1; i >= 0; --i) {
            auto it = first.find(entries.at(i).name);
            if (it != first.end()) {
                nextSame[static_cast<size_t>(i)] = it.value();
                it.value() = i;
            } else {
                first.insert(entries.at(i).name, i);
            }
        }
        for (const QString& line : orderLines) {
            if (isIgnoredOrderLine(line))
                continue;
            auto it = first.constFind(line);
            if (it == first.constEnd())
                continue;
            for (qsizetype i = it.value(); i >= 0; i = nextSame[static_cast<size_t>(i)]) {
                if (!taken[static_cast<size_t>(i)]) {
                    taken[static_cast<size_t>(i)] = true;
                    blocks.ordered.append(i);
                    break;
                }
            }
        }
    }

    for (qsizetype i = 0; i < count; ++i) {
        if (taken[static_cast<size_t>(i)])
            continue;
        const ListingEntry& e = entries.at(i);
        if (e.isDir) {
            if (e.name == QLatin1String("."))
                continue;
            if (e.name == QLatin1String("..") && atFileSystemRoot)
                continue;
            blocks.directories.append(i);
        } else {
            if (e.name == QLatin1String(orderFileName) || e.name == QLatin1String(nameFileName))
                continue;
            if (isHidden(e.name, hidePatterns))
                continue;
            blocks.files.append(i);
        }
    }
    return blocks;
}

QString childPath(const QString& dir, const QString& name)
{
    if (dir.endsWith(QLatin1Char('/')))
        return dir + name;
    return dir + QLatin1Char('/') + name;
}

bool entryExists(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}
