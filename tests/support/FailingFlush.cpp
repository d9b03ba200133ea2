/*
 * Each flush call asks refuse() first and goes to the kernel by raw syscall otherwise, since
 * calling the library function by name would recurse. The shared state is atomic, so flushes from
 * other threads can read it.
 */
#include "support/FailingFlush.h"

#include <QFile>

#include <atomic>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
std::atomic<dev_t> failingDevice{0};
std::atomic<int> failingError{0};
std::atomic<int> refusals{0};

bool refuse(int fd)
{
    const int error = failingError.load();
    struct stat st {
    };
    // A descriptor that fstat rejects goes on to the kernel, which reports its own error.
    if (error == 0 || ::fstat(fd, &st) != 0 || st.st_dev != failingDevice.load())
        return false;
    ++refusals;
    errno = error;
    return true;
}
} // namespace

extern "C" {
int fsync(int fd)
{
    return refuse(fd) ? -1 : int(::syscall(SYS_fsync, fd));
}
int fdatasync(int fd)
{
    return refuse(fd) ? -1 : int(::syscall(SYS_fdatasync, fd));
}
int syncfs(int fd)
{
    return refuse(fd) ? -1 : int(::syscall(SYS_syncfs, fd));
}
}

FailingFlush::FailingFlush(const QString& path, int error)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    // Set before the error, which refuse() reads first.
    failingDevice = st.st_dev;
    failingError = error;
}

FailingFlush::~FailingFlush()
{
    failingError = 0;
}

int FailingFlush::refused()
{
    return refusals.load();
}
