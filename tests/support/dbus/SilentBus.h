#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A socket that takes every connection and never says a word: the kernel completes the
// connections in its backlog, nobody accepts them or answers.
class SilentBus
{
public:
    SilentBus()
    {
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("silent")));
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        if (fd < 0 || size_t(path.size()) >= sizeof sa.sun_path)
            return;
        std::memcpy(sa.sun_path, path.constData(), size_t(path.size()));
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 &&
            ::listen(fd, 16) == 0)
            busAddress = QStringLiteral("unix:path=") + QFile::decodeName(path);
    }
    ~SilentBus()
    {
        if (fd >= 0)
            ::close(fd);
    }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

    // Empty when the socket could not be set up.
    QString address() const { return busAddress; }

private:
    QTemporaryDir dir;
    int fd = -1;
    QString busAddress;
};
