#include "platform/EntryTotals.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Names are looked up relative to their open directory: one step of path walk each, however
// deep the tree.
void walk(int dirFd, EntryTotals& totals, bool withBytes)
{
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        bool isDir = e->d_type == DT_DIR;
        bool isRegular = e->d_type == DT_REG;
        struct stat st {
        };
        if (e->d_type == DT_UNKNOWN || (withBytes && isRegular)) {
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            isDir = S_ISDIR(st.st_mode);
            isRegular = S_ISREG(st.st_mode);
        }
        if (isDir) {
            const int sub =
                ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                walk(sub, totals, withBytes);
            continue;
        }
        ++totals.files;
        if (withBytes && isRegular)
            totals.bytes += st.st_size;
    }
    ::closedir(dir);
}
} // namespace

EntryTotals measureEntries(const QString& path, bool withBytes)
{
    EntryTotals totals;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {
    };
    // Whatever is not a directory is one entry to go through, even one that is not there.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        totals.files = 1;
        totals.bytes = withBytes && S_ISREG(st.st_mode) ? st.st_size : 0;
        return totals;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        walk(fd, totals, withBytes);
    return totals;
}
