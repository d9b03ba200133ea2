#include "platform/FileCopy.h"

#include "platform/Volumes.h"

#include <QFile>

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
constexpr size_t chunkSize = size_t(copyChunkBytes);

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// A hidden name beside target that the listing's default hide patterns also cover.
QByteArray temporaryName(const QByteArray& target, int attempt)
{
    static std::atomic<int> counter{0};
    static const pid_t pid = ::getpid();
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + ".quirebay-" + QByteArray::number(pid) + '-' +
           QByteArray::number(counter.fetch_add(1)) + '-' + QByteArray::number(attempt) + ".tmp";
}

// Copies in to out from where both stand; false with errno set on failure or with cancelled on
// a stop. Ends once the size the file was opened with is copied, without a read that only finds
// the end; a file that tells no size (as the kernel's made-up files do) is read to its end.
bool copyBytes(int in, int out, qint64 size, const CopyProgress& progress, CopyResult& result)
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
        if (n == 0 && kernelCopy) {
            // Some file systems that tell no size answer the kernel's copy with an end at
            // once: reading decides.
            kernelCopy = false;
            continue;
        }
        if (n == 0)
            return true;
        result.bytes += n;
        if (result.bytes == size)
            return true;
        if (progress && !progress(n)) {
            result.cancelled = true;
            return false;
        }
    }
}

// Puts the finished temporary at target's name and removes it on failure, keeping errno of the
// failure. A new copy never takes the place of something that appeared there meanwhile.
bool commit(const QByteArray& temporary, const QByteArray& target, bool replace)
{
    int rc = -1;
    if (replace) {
        rc = ::rename(temporary.constData(), target.constData());
    } else {
        rc = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                         RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            // A file system that cannot refuse to replace: a look just before is what is left.
            struct stat st {
            };
            if (::lstat(target.constData(), &st) == 0)
                errno = EEXIST;
            else
                rc = ::rename(temporary.constData(), target.constData());
        }
    }
    if (rc == 0)
        return true;
    const int error = errno;
    ::unlink(temporary.constData());
    errno = error;
    return false;
}

CopyResult failed(int error, qint64 bytes = 0)
{
    CopyResult r;
    r.error = qt_error_string(error);
    r.bytes = bytes;
    return r;
}
} // namespace

EntryCopy::EntryCopy(const QString& source)
{
    const QByteArray path = nativePath(source);
    // Non-blocking so that opening a FIFO returns at once; regular files ignore the flag.
    in = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (in < 0 && errno == ELOOP) {
        // A link: only one that leads to a regular file is opened through, so that a link to
        // a device or a FIFO never opens it.
        struct stat st {
        };
        if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            std::vector<char> text(PATH_MAX + 1);
            const ssize_t n = ::readlink(path.constData(), text.data(), text.size() - 1);
            if (n < 0) {
                fail(errno);
                return;
            }
            link = true;
            linkText = QByteArray(text.data(), n);
            return;
        }
        throughLink = true;
        in = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (in < 0) {
        fail(errno);
        return;
    }
    struct stat st {
    };
    if (::fstat(in, &st) != 0) {
        fail(errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        failure = QStringLiteral("Not a regular file");
        return;
    }
    sourceSize = st.st_size;
    mode = st.st_mode & 0777;
    times[0] = st.st_atim;
    times[1] = st.st_mtim;
}

EntryCopy::~EntryCopy()
{
    discard();
    if (in >= 0)
        ::close(in);
}

EntryCopy::Start EntryCopy::fail(int error)
{
    failure = qt_error_string(error);
    return Start::Failed;
}

EntryCopy::Start EntryCopy::make(const QByteArray& path)
{
    if (onGoneVolume(QFile::decodeName(path)))
        return fail(ENODEV);
    if (link) {
        if (::symlink(linkText.constData(), path.constData()) != 0)
            return errno == EEXIST ? Start::Exists : fail(errno);
    } else {
        out = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
        if (out < 0)
            return errno == EEXIST ? Start::Exists : fail(errno);
    }
    made = path;
    return Start::Made;
}

EntryCopy::Start EntryCopy::startNew(const QString& targetPath)
{
    if (!failure.isEmpty())
        return Start::Failed;
    const QByteArray path = nativePath(targetPath);
    if (link || sourceSize <= inPlaceBytes)
        return make(path);
    struct stat st {
    };
    if (::lstat(path.constData(), &st) == 0)
        return Start::Exists;
    return makeTemporary(path);
}

EntryCopy::Start EntryCopy::startReplace(const QString& targetPath)
{
    if (!failure.isEmpty())
        return Start::Failed;
    replacing = true;
    return makeTemporary(nativePath(targetPath));
}

EntryCopy::Start EntryCopy::makeTemporary(const QByteArray& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Start s = make(temporaryName(path, attempt));
        if (s == Start::Made)
            target = path;
        if (s != Start::Exists)
            return s;
    }
    return fail(EEXIST);
}

void EntryCopy::discard()
{
    if (out >= 0)
        ::close(out);
    out = -1;
    if (!made.isEmpty())
        ::unlink(made.constData());
    made.clear();
}

CopyResult EntryCopy::finish(const CopyProgress& progress)
{
    CopyResult result;
    if (made.isEmpty()) {
        result.error = failure;
        return result;
    }
    if (!link) {
        if (sourceSize > qint64(chunkSize))
            ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
        bool ok = copyBytes(in, out, sourceSize, progress, result);
        // A file system without times (or without these precisions) still gets the bytes.
        if (ok)
            ::futimens(out, times);
        int error = errno;
        const int closing = out;
        out = -1;
        // A late write error shows on close.
        if (::close(closing) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            discard();
            return result.cancelled ? result : failed(error, result.bytes);
        }
    }
    if (!target.isEmpty() && !commit(made, target, replacing)) {
        made.clear();
        return failed(errno, result.bytes);
    }
    // FAT through FUSE gives a renamed file the time of the rename.
    if (!target.isEmpty() && !link)
        ::utimensat(AT_FDCWD, target.constData(), times, AT_SYMLINK_NOFOLLOW);
    made.clear();
    result.ok = true;
    return result;
}

CopyResult copyToNewFile(const QString& source, const QString& target, const CopyProgress& progress)
{
    EntryCopy copy(source);
    switch (copy.startNew(target)) {
    case EntryCopy::Start::Made:
        return copy.finish(progress);
    case EntryCopy::Start::Exists:
        return failed(EEXIST);
    case EntryCopy::Start::Failed:
        break;
    }
    CopyResult r;
    r.error = copy.error();
    return r;
}

bool renameNoReplace(const QString& source, const QString& target)
{
    if (onGoneVolume(target))
        return false;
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
    // The access time is given too: FAT through FUSE ignores a modification time alone.
    struct stat st {
    };
    if (::lstat(nativePath(path).constData(), &st) != 0)
        return false;
    struct timespec times[2];
    times[0] = st.st_atim;
    times[1].tv_sec = time_t(time.seconds);
    times[1].tv_nsec = long(time.nanoseconds);
    return ::utimensat(AT_FDCWD, nativePath(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
