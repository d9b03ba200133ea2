#include "support/FullDisk.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

bool fillDisk(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Large blocks for speed, then ever smaller ones into what the last block left.
    const QByteArray block(1 << 16, 'x');
    for (qsizetype size = block.size(); size > 0; size /= 4) {
        while (::write(fd, block.constData(), size_t(size)) == size) {
        }
    }
    const bool full = ::write(fd, block.constData(), 1) < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}
