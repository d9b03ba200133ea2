#pragma once

#include <QString>

#include <cerrno>

// A device that fails to take what the kernel buffered for it: while one of these lives,
// fsync, fdatasync and syncfs of anything on the volume holding path fail with error. (This
// file defines those three calls for the whole test program, passing everything else on to the
// kernel.)
class FailingFlush
{
public:
    explicit FailingFlush(const QString& path, int error = EIO);
    ~FailingFlush();
    FailingFlush(const FailingFlush&) = delete;
    FailingFlush& operator=(const FailingFlush&) = delete;
    // How many flushes were refused.
    static int refused();
};
