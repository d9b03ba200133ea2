#include "platform/FileCopy.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Small enough that Cancel and the progress bar answer within a moment even on a slow card.
constexpr size_t chunkSize = size_t(4) << 20;

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

CopyResult failure(int error)
{
    CopyResult r;
    r.error = qt_error_string(error);
    return r;
}

// Closes a descriptor once, keeping the first error.
class Fd
{
public:
    explicit Fd(int fd = -1) : fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    int get() const { return fd; }
    bool valid() const { return fd >= 0; }
    // False (errno set) when the kernel reports a late write error on close.
    bool close()
    {
        if (fd < 0)
            return true;
        const int r = ::close(fd);
        fd = -1;
        return r == 0;
    }

private:
    int fd;
};

// A hidden name beside target that the listing's default hide patterns also cover.
QByteArray temporaryName(const QString& target, int attempt)
{
    static std::atomic<int> counter{0};
    const QString dir = QFileInfo(target).absolutePath();
    const QString name = QStringLiteral(".quirebay-%1-%2-%3.tmp")
                             .arg(::getpid())
                             .arg(counter.fetch_add(1))
                             .arg(attempt);
    return nativePath(dir + QLatin1Char('/') + name);
}

// Copies the rest of in to out; false with errno set on failure or with cancelled on a stop.
bool copyBytes(int in, int out, const CopyProgress& progress, CopyResult& result)
{
    bool kernelCopy = true;
    thread_local std::vector<char> buffer;
    for (;;) {
        ssize_t n = -1;
        if (kernelCopy) {
            n = ::copy_file_range(in, nullptr, out, nullptr, chunkSize, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                          errno == EOPNOTSUPP || errno == EBADF)) {
                // Not across these file systems: plain reads and writes from where it stopped.
                kernelCopy = false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
        } else {
            if (buffer.size() < chunkSize)
                buffer.resize(chunkSize);
            n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            for (ssize_t written = 0; written < n;) {
                const ssize_t w = ::write(out, buffer.data() + written, size_t(n - written));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0)
                    return false;
                written += w;
            }
        }
        if (n == 0)
            return true;
        result.bytes += n;
        if (progress && !progress(n)) {
            result.cancelled = true;
            return false;
        }
    }
}

// Opens a fresh temporary file beside target; returns its name in name.
Fd createTemporary(const QString& target, mode_t mode, QByteArray& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(target, attempt);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return Fd(fd);
    }
    return Fd();
}

// Renames the finished temporary over target, or removes it; keeps errno of the failure.
bool commit(const QByteArray& temporary, const QString& target)
{
    if (::rename(temporary.constData(), nativePath(target).constData()) == 0)
        return true;
    const int error = errno;
    ::unlink(temporary.constData());
    errno = error;
    return false;
}
} // namespace

CopyResult copyRegularFile(const QString& source, const QString& target,
                           const CopyProgress& progress)
{
    // Non-blocking so that opening a FIFO returns at once; regular files ignore the flag.
    Fd in(::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.valid())
        return failure(errno);
    struct stat st {
    };
    if (::fstat(in.get(), &st) != 0)
        return failure(errno);
    if (!S_ISREG(st.st_mode)) {
        CopyResult r;
        r.error = QStringLiteral("Not a regular file");
        return r;
    }
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    QByteArray temporary;
    Fd out = createTemporary(target, st.st_mode & 0777, temporary);
    if (!out.valid())
        return failure(errno);

    CopyResult result;
    bool ok = copyBytes(in.get(), out.get(), progress, result);
    if (ok) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        // A file system without times (or without these precisions) still gets the bytes.
        ::futimens(out.get(), times);
    }
    const int copyError = errno;
    const bool closed = out.close();
    if (ok && !closed)
        ok = false;
    else
        errno = copyError;
    if (!ok) {
        const int error = errno;
        ::unlink(temporary.constData());
        if (result.cancelled)
            return result;
        const qint64 bytes = result.bytes;
        result = failure(error);
        result.bytes = bytes;
        return result;
    }
    if (!commit(temporary, target)) {
        const qint64 bytes = result.bytes;
        result = failure(errno);
        result.bytes = bytes;
        return result;
    }
    result.ok = true;
    return result;
}

CopyResult copySymlink(const QString& source, const QString& target)
{
    const QByteArray link = nativePath(source);
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t n = ::readlink(link.constData(), text.data(), text.size() - 1);
    if (n < 0)
        return failure(errno);
    text[size_t(n)] = '\0';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary = temporaryName(target, attempt);
        if (::symlink(text.data(), temporary.constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return failure(errno);
        }
        if (!commit(temporary, target))
            return failure(errno);
        CopyResult r;
        r.ok = true;
        return r;
    }
    return failure(EEXIST);
}

bool renameNoReplace(const QString& source, const QString& target)
{
    return ::renameat2(AT_FDCWD, nativePath(source).constData(), AT_FDCWD,
                       nativePath(target).constData(), RENAME_NOREPLACE) == 0;
}

FileTime modificationTime(const QString& path)
{
    struct stat st {
    };
    FileTime t;
    if (::lstat(nativePath(path).constData(), &st) != 0)
        return t;
    t.valid = true;
    t.seconds = st.st_mtim.tv_sec;
    t.nanoseconds = st.st_mtim.tv_nsec;
    return t;
}

bool setModificationTime(const QString& path, const FileTime& time)
{
    if (!time.valid)
        return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(time.seconds);
    times[1].tv_nsec = long(time.nanoseconds);
    return ::utimensat(AT_FDCWD, nativePath(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
