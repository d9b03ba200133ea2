/*
 * Reads the kind, size and time of named entries, then adds them up without asking the file system
 * again. readFacts fills the hash; listedTotals counts what the filter keeps, and countSelected
 * fills the selection half of the same summary, so a changed selection needs only that second
 * step.
 */
#include "fileops/ListingSummary.h"

#include "fileops/ListingFilter.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
EntryFacts factsOf(const struct stat& st)
{
    EntryFacts f;
    f.isDir = S_ISDIR(st.st_mode);
    // What stat gives as a directory's size is not the size of its contents, so it stays out of
    // the byte totals.
    f.size = f.isDir ? 0 : qint64(st.st_size);
    f.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return f;
}
} // namespace

FactsByName readFacts(const QString& dir, const QStringList& names)
{
    FactsByName facts;
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return facts;
    facts.reserve(names.size());
    for (const QString& name : names) {
        if (name == QLatin1String(".."))
            continue;
        const QByteArray local = QFile::encodeName(name);
        struct stat st;
        if (::fstatat(fd, local.constData(), &st, 0) == 0 ||
            ::fstatat(fd, local.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            facts.insert(name, factsOf(st));
    }
    ::close(fd);
    return facts;
}

ListingSummary listedTotals(const FactsByName& facts, const QString& filterText)
{
    ListingSummary s;
    for (auto it = facts.cbegin(); it != facts.cend(); ++it) {
        if (!filterText.isEmpty() && !keptByFilter(it.key(), filterText))
            continue;
        ++s.entries;
        s.bytes += it->size;
    }
    return s;
}

void countSelected(ListingSummary& summary, const FactsByName& facts, const QSet<QString>& selected,
                   const QString& filterText)
{
    // Starting from zero lets the same summary be counted again at each change; entries and bytes
    // are not touched.
    summary.selectedEntries = 0;
    summary.selectedBytes = 0;
    for (const QString& name : selected) {
        const auto it = facts.constFind(name);
        // A selected name that is not in facts or is filtered out doesn't count, which keeps the
        // selected numbers within the listed ones when both halves get the same facts and filter.
        if (it == facts.cend() || (!filterText.isEmpty() && !keptByFilter(name, filterText)))
            continue;
        ++summary.selectedEntries;
        summary.selectedBytes += it->size;
    }
}

ListingSummary summarizeListing(const FactsByName& facts, const QSet<QString>& selected,
                                const QString& filterText)
{
    ListingSummary s = listedTotals(facts, filterText);
    countSelected(s, facts, selected, filterText);
    return s;
}
