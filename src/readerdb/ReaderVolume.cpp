#include "readerdb/ReaderVolume.h"

#include "common/FileAccess.h"
#include "common/FileIdentity.h"
#include "common/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Indexed by card.
const QString kDatabaseNames[2] = {QStringLiteral("database/cache/media.xml"),
                                   QStringLiteral("Sony Reader/database/cache.xml")};
} // namespace

std::optional<ReaderDatabase> findReaderDatabase(const QString& root)
{
    for (int card = 0; card < 2; ++card) {
        const QString file = childPath(root, kDatabaseNames[card]);
        if (QFileInfo(file).isFile())
            return ReaderDatabase{file, kDatabaseNames[card], card != 0};
    }
    return std::nullopt;
}

DatabaseLock::DatabaseLock(DatabaseLock&& other) noexcept
    : fd(std::exchange(other.fd, -1)), path(std::move(other.path))
{
}

DatabaseLock& DatabaseLock::operator=(DatabaseLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd = std::exchange(other.fd, -1);
        path = std::move(other.path);
    }
    return *this;
}

DatabaseLock::~DatabaseLock()
{
    release();
}

bool DatabaseLock::acquire(const QString& dbFile, const QString& volume, QString& error)
{
    release();
    const QString lockPath = dbFile + QStringLiteral(".lock");
    const auto failed = [&](const QString& why) {
        error = tr("Can't lock %1 for the update: %2").arg(lockPath, why);
        return false;
    };
    if (const QString why = leadsOutOfVolume(lockPath, volume); !why.isEmpty())
        return failed(why);
    const QByteArray name = QFile::encodeName(lockPath);
    // The holder before may remove the file between this open and this lock; then the lock is
    // on a file nobody else will see, and the one that is there now is tried.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Never through a link: the file is the volume's own.
        int handle =
            ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
        if (handle < 0 && (errno == EROFS || errno == EACCES)) {
            handle = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
            if (handle < 0 && errno == ENOENT)
                return true;
        }
        if (handle < 0)
            return failed(qt_error_string(errno));
        struct stat held;
        if (::fstat(handle, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(handle);
            return failed(tr("not a regular file"));
        }
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(handle);
            if (why != EWOULDBLOCK)
                return failed(qt_error_string(why));
            error =
                tr("Another update of %1 is running. Try again when it has finished.").arg(dbFile);
            return false;
        }
        struct stat there;
        if (::lstat(name.constData(), &there) == 0 && fileIdentity(there) == fileIdentity(held)) {
            fd = handle;
            path = lockPath;
            return true;
        }
        ::close(handle);
    }
    return failed(tr("the lock file keeps changing"));
}

void DatabaseLock::release()
{
    if (fd < 0)
        return;
    // Removed while still held: an update that opened it meanwhile finds it gone and makes its
    // own. Only this run's file goes, not one that took its place.
    const QByteArray name = QFile::encodeName(path);
    struct stat held;
    struct stat there;
    if (::fstat(fd, &held) == 0 && ::lstat(name.constData(), &there) == 0 &&
        fileIdentity(held) == fileIdentity(there))
        ::unlink(name.constData());
    ::close(fd);
    fd = -1;
    path.clear();
}
