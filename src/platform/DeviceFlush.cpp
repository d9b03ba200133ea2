/*
 * Forces written data out of the kernel's buffers onto removable devices and checks a copy against
 * its source. WrittenVolumes collects volumes by device number as wrote is called, then flush
 * syncs each removable one and empties the table. The free functions work on single files:
 * flushFile syncs the file before its folder, and sameContentReadBack compares two files chunk by
 * chunk. Failures travel as system error text taken from errno.
 */
#include "platform/DeviceFlush.h"

#include "platform/VolumeKind.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// Owns one descriptor and closes it on scope exit. Copying is deleted because two owners would
// close the same number twice. Error texts in return statements are built before the destructor's
// close can change errno.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    const int fd;
};

QString folderOf(const QString& path)
{
    return QFileInfo(path).path();
}

// The system's reason for an fsync of path (a file or a folder) that failed; empty on success.
QString syncPath(const QString& path, bool folder)
{
    const Descriptor d(::open(nativePath(path).constData(),
                              O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (folder ? O_DIRECTORY : 0)));
    if (d.fd < 0)
        return qt_error_string(errno);
    if (::fsync(d.fd) != 0 && errno != EINVAL) // EINVAL: a file that cannot be flushed
        return qt_error_string(errno);
    return {};
}

// Reads up to size bytes; false with errno on failure.
bool readFull(int fd, char* data, size_t size, size_t& got)
{
    got = 0;
    // A single read may return fewer bytes than asked, so the loop goes on until the buffer is
    // full or the file ends. On success, got below size therefore means end of file.
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return true;
}
} // namespace

bool WrittenVolumes::wrote(const QString& path)
{
    const QString folder = folderOf(path);
    struct stat st {
    };
    if (::stat(nativePath(folder).constData(), &st) != 0)
        return false;
    // Fixed volumes are stored too, so volumeKindOf runs once per device number until flush clears
    // the table.
    auto known = seen.constFind(st.st_dev);
    if (known == seen.constEnd()) {
        const VolumeKind kind = volumeKindOf(folder);
        known = seen.insert(st.st_dev, Volume{kind.removable, kind.mountPoint, folder});
    }
    return known->removable;
}

QList<FlushFailure> WrittenVolumes::flush()
{
    QList<FlushFailure> failures;
    for (const Volume& v : std::as_const(seen)) {
        if (!v.removable)
            continue;
        const Descriptor d(
            ::open(nativePath(v.folder).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
        // syncfs reports the write errors of the whole volume since it was last asked.
        if (d.fd < 0 || ::syncfs(d.fd) != 0)
            failures.append({v.mountPoint, qt_error_string(errno)});
    }
    seen.clear();
    return failures;
}

QStringList WrittenVolumes::volumes() const
{
    QStringList list;
    for (const Volume& v : seen) {
        if (v.removable)
            list.append(v.mountPoint);
    }
    // Hash order is arbitrary; sorting gives callers a stable list.
    list.sort();
    return list;
}

QString flushFile(const QString& path)
{
    QString error = syncPath(path, false);
    if (error.isEmpty())
        error = syncPath(folderOf(path), true);
    return error;
}

bool sameContentReadBack(const QString& source, const QString& copy, QString& error)
{
    error.clear();
    const Descriptor in(::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC));
    const Descriptor back(::open(nativePath(copy).constData(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0 || back.fd < 0) {
        error = qt_error_string(errno);
        return false;
    }
    // Flushed pages may be dropped: what is read then comes from the device.
    ::fdatasync(back.fd);
    ::posix_fadvise(back.fd, 0, 0, POSIX_FADV_DONTNEED);
    constexpr size_t chunk = size_t(1) << 20;
    std::vector<char> a(chunk), b(chunk);
    for (;;) {
        size_t gotA = 0, gotB = 0;
        if (!readFull(in.fd, a.data(), chunk, gotA) || !readFull(back.fd, b.data(), chunk, gotB)) {
            error = qt_error_string(errno);
            return false;
        }
        if (gotA != gotB || std::memcmp(a.data(), b.data(), gotA) != 0)
            return false;
        // Both counts are equal here, so a short chunk means both files ended together. With 1 MiB
        // chunks, a 2.5 MiB file passes two full rounds and ends on a half one; a file of exactly
        // 1 MiB needs a second round that reads 0 bytes.
        if (gotA < chunk)
            return true;
    }
}
