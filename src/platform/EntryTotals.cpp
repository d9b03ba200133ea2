#include "platform/EntryTotals.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A link to a regular file is copied as the file; the bytes are that file's.
void countLink(int dirFd, const char* name, EntryTotals& totals, bool withBytes)
{
    struct stat st {
    };
    if (::fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
        return;
    ++totals.fileLinks;
    if (withBytes)
        totals.bytes += st.st_size;
}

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
        bool isLink = e->d_type == DT_LNK;
        struct stat st {
        };
        if (e->d_type == DT_UNKNOWN || (withBytes && isRegular)) {
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            isDir = S_ISDIR(st.st_mode);
            isRegular = S_ISREG(st.st_mode);
            isLink = S_ISLNK(st.st_mode);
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
        if (isLink)
            countLink(::dirfd(dir), name, totals, withBytes);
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
        if (S_ISLNK(st.st_mode))
            countLink(AT_FDCWD, native.constData(), totals, withBytes);
        return totals;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        walk(fd, totals, withBytes);
    return totals;
}
