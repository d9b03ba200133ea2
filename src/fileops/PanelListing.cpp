#include "fileops/PanelListing.h"

#include "common/Paths.h"
#include "fileops/OrderFiles.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
bool isIgnoredOrderLine(const QString& line)
{
    // The parent entry stays where the listing puts it, like the index files.
    return line.isEmpty() || line == QLatin1String(orderFileName) ||
           line == QLatin1String(nameFileName) || line == QLatin1String(".") ||
           line == QLatin1String("..");
}
} // namespace

Listing readListing(const QString& dir, QString* error)
{
    // The same entries and order as QDir::entryInfoList(Dirs | Files | Drives | Hidden | System,
    // Name | DirsFirst), at a fraction of its cost on large directories: the kind of most
    // entries comes with the name, and only links and file systems that keep no kinds are
    // asked.
    Listing entries;
    DIR* handle = ::opendir(QFile::encodeName(dir).constData());
    if (!handle) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        entries.append({QStringLiteral(".."), true, false});
        return entries;
    }
    const int fd = ::dirfd(handle);
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(handle);
        if (!e) {
            if (errno != 0 && error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        ListingEntry entry{QFile::decodeName(e->d_name), e->d_type == DT_DIR, e->d_type == DT_LNK};
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.isSymLink = S_ISLNK(st.st_mode);
                entry.isDir = S_ISDIR(st.st_mode);
            }
        }
        if (entry.isSymLink) {
            struct stat st;
            entry.isDir = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        entries.append(std::move(entry));
    }
    ::closedir(handle);
    std::sort(entries.begin(), entries.end(), [](const ListingEntry& a, const ListingEntry& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return a.name < b.name;
    });
    return entries;
}

ListingBlocks arrangeListing(const Listing& entries, const QStringList& orderLines,
                             const WildcardSet& hidePatterns, bool atFileSystemRoot)
{
    ListingBlocks blocks;
    const qsizetype count = entries.size();
    std::vector<bool> taken(static_cast<size_t>(count), false);

    if (!orderLines.isEmpty()) {
        // The k-th line of a name takes the k-th entry of that name. The lines are hashed, not
        // the entries: an order file names at most what is there, often much less, and a
        // lookup costs less than an insertion.
        const qsizetype lineCount = orderLines.size();
        QHash<QStringView, qsizetype> nextFree; // name -> its first line not yet given an entry
        nextFree.reserve(lineCount);
        std::vector<qsizetype> nextSame(static_cast<size_t>(lineCount), -1);
        for (qsizetype l = lineCount - 1; l >= 0; --l) {
            const QString& line = orderLines.at(l);
            if (isIgnoredOrderLine(line))
                continue;
            auto it = nextFree.find(QStringView(line));
            if (it == nextFree.end()) {
                nextFree.insert(QStringView(line), l);
            } else {
                nextSame[static_cast<size_t>(l)] = it.value();
                it.value() = l;
            }
        }
        std::vector<qsizetype> entryOfLine(static_cast<size_t>(lineCount), -1);
        for (qsizetype i = 0; i < count; ++i) {
            auto it = nextFree.find(QStringView(entries.at(i).name));
            if (it == nextFree.end() || it.value() < 0)
                continue;
            const qsizetype l = it.value();
            entryOfLine[static_cast<size_t>(l)] = i;
            taken[static_cast<size_t>(i)] = true;
            it.value() = nextSame[static_cast<size_t>(l)];
        }
        for (qsizetype i : entryOfLine) {
            if (i >= 0)
                blocks.ordered.append(i);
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
            if (hidePatterns.matches(e.name))
                continue;
            blocks.files.append(i);
        }
    }
    return blocks;
}

bool entryExists(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}
