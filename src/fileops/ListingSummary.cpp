#include "fileops/ListingSummary.h"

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

ListingSummary summarizeListing(const FactsByName& listed, const QSet<QString>& selected)
{
    ListingSummary s;
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        ++s.entries;
        s.bytes += it->size;
    }
    for (const QString& name : selected) {
        const auto it = listed.constFind(name);
        if (it == listed.cend())
            continue;
        ++s.selectedEntries;
        s.selectedBytes += it->size;
    }
    return s;
}
