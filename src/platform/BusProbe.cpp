/*
 * Finds out whether a message bus answers by speaking the opening of the D-Bus protocol over a
 * unix socket. The addresses are tried in turn, and each has one deadline shared by connecting,
 * authenticating and the first call. The socket is non-blocking, so waiting happens only in poll,
 * where that deadline applies. The helpers report a Step, which becomes the outcome of the
 * address; only an unreachable one leads on to the next.
 */
#include "platform/BusProbe.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QStringList>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// One unix-socket address: a path, or a name in the abstract namespace.
struct SocketAddress {
    QByteArray name;
    bool abstract = false;
};

// Values in an address are percent-escaped.
QByteArray unescape(const QString& value)
{
    return QByteArray::fromPercentEncoding(value.toUtf8());
}

// False for an address of another transport, which the probe leaves to the library.
bool parseUnixAddress(const QString& entry, SocketAddress& out)
{
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    if (colon < 0 || entry.left(colon) != QLatin1String("unix"))
        return false;
    // The first path or abstract key decides and other keys are skipped:
    // "unix:guid=1f,path=/run/bus" gives the name /run/bus. An empty name, or neither key, returns
    // false as another transport does.
    for (const QString& pair : entry.mid(colon + 1).split(QLatin1Char(','))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = pair.left(eq);
        if (key == QLatin1String("path") || key == QLatin1String("abstract")) {
            out.name = unescape(pair.mid(eq + 1));
            out.abstract = key == QLatin1String("abstract");
            return !out.name.isEmpty();
        }
    }
    return false;
}

// The first call every client makes, Hello on the bus itself, little-endian, serial 1.
QByteArray helloMessage()
{
    // The length is given because the bytes include a zero, at which a plain string would end.
    QByteArray m("l\x01\x00\x01", 4);
    // Pads with zeros to a multiple of n counted from the start of the message: at size 46,
    // align(8) appends two bytes.
    auto align = [&m](int n) {
        while (m.size() % n)
            m.append('\0');
    };
    auto u32 = [&](quint32 v) {
        align(4);
        for (int i = 0; i < 4; ++i)
            m.append(char((v >> (8 * i)) & 0xff));
    };
    // A header field is a structure on an 8-byte boundary: its code, a one-letter signature with
    // length and terminator, then the string. The string's length leaves out the zero that follows
    // it.
    auto field = [&](char code, char type, const char* value) {
        align(8);
        m.append(code);
        m.append('\x01');
        m.append(type);
        m.append('\0');
        u32(quint32(std::strlen(value)));
        m.append(value);
        m.append('\0');
    };
    u32(0); // body length
    u32(1); // serial
    const qsizetype lengthAt = m.size();
    u32(0); // header field array length, set below
    align(8);
    const qsizetype fieldsStart = m.size();
    field(1, 'o', "/org/freedesktop/DBus");
    field(6, 's', "org.freedesktop.DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    // Counts from the first field to the end of the last, without the final padding. The fields
    // start at 16 and end at 126, so the length is 110, and the padding below brings the message
    // to 128 bytes.
    const quint32 length = quint32(m.size() - fieldsStart);
    for (int i = 0; i < 4; ++i)
        m[lengthAt + i] = char((length >> (8 * i)) & 0xff);
    align(8);
    return m;
}

// Owns the descriptor and closes it on every return path of the probe. Copying is ruled out
// because two owners would close it twice. A failed creation leaves fd negative, which the user of
// the class has to check.
class Socket
{
public:
    Socket() : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd;
};

enum class Step { Done, Closed, TimedOut, Failed };

// The remaining time is worked out anew in each round, so interrupting signals do not extend the
// wait. Done means only that poll reported something, possibly an error or hang-up; the next call
// on the socket tells which.
Step waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (r > 0)
            return Step::Done;
        if (r == 0)
            return Step::TimedOut;
        if (errno != EINTR)
            return Step::Failed;
    }
}

Step sendAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // A send may take only part of the bytes, and the next round goes on from there.
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a signal that would end the
        // process.
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Step s = waitFor(fd, POLLOUT, deadline);
            if (s != Step::Done)
                return s;
            continue;
        }
        return errno == EPIPE || errno == ECONNRESET ? Step::Closed : Step::Failed;
    }
    return Step::Done;
}

// Reads whatever arrives next into buffer; Closed at the end of the stream.
Step receiveSome(int fd, QByteArray& buffer, const QDeadlineTimer& deadline)
{
    for (;;) {
        const Step s = waitFor(fd, POLLIN, deadline);
        if (s != Step::Done)
            return s;
        char chunk[256];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer.append(chunk, n);
            return Step::Done;
        }
        if (n == 0)
            return Step::Closed;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return errno == ECONNRESET ? Step::Closed : Step::Failed;
    }
}

BusProbe::Outcome outcomeOf(Step s)
{
    return s == Step::TimedOut ? BusProbe::Silent : BusProbe::Unreachable;
}

BusProbe probeOne(const QString& entry, const SocketAddress& address, int timeoutMs)
{
    BusProbe result;
    result.address = entry;
    const QDeadlineTimer deadline(timeoutMs);
    auto fail = [&](Step s, const char* what) {
        // Copied first, since building the strings may change errno.
        const int error = errno;
        result.outcome = outcomeOf(s);
        result.detail = QStringLiteral("%1: %2").arg(
            entry, s == Step::TimedOut ? QStringLiteral("no answer while %1").arg(what)
                                       : QStringLiteral("%1 failed: %2")
                                             .arg(what, QString::fromLocal8Bit(strerror(error))));
        return result;
    };

    Socket socket;
    if (socket.fd < 0)
        return fail(Step::Failed, "creating a socket");
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    // A path needs room for its terminator, an abstract name for the zero byte before it. Where
    // sun_path has 108 bytes, as on Linux, the limits are 107 for a path and 106 for an abstract
    // name.
    const size_t room = sizeof sa.sun_path - (address.abstract ? 1 : 0) - 1;
    if (size_t(address.name.size()) > room) {
        errno = ENAMETOOLONG;
        return fail(Step::Failed, "connecting");
    }
    char* dest = sa.sun_path + (address.abstract ? 1 : 0);
    std::memcpy(dest, address.name.constData(), size_t(address.name.size()));
    // An abstract name is exactly as long as this length says, so no terminator is counted: a
    // trailing zero would belong to the name. With sun_path at offset 2, abstract "bus" gives
    // 2+1+3 = 6 and path "/bus" gives 2+4+1 = 7.
    const socklen_t length =
        socklen_t(offsetof(sockaddr_un, sun_path) + (address.abstract ? 1 : 0) +
                  size_t(address.name.size()) + (address.abstract ? 0 : 1));
    if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&sa), length) != 0) {
        // A full backlog: a blocking client would wait for good.
        if (errno == EAGAIN)
            return fail(Step::TimedOut, "connecting");
        if (errno != EINPROGRESS)
            return fail(Step::Failed, "connecting");
        // Becoming writable says only that the attempt is over; SO_ERROR then tells whether it
        // succeeded.
        const Step s = waitFor(socket.fd, POLLOUT, deadline);
        if (s != Step::Done)
            return fail(s, "connecting");
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) {
            errno = error;
            return fail(Step::Failed, "connecting");
        }
    }

    // Authentication as the effective user, which is what the library offers first.
    const QByteArray uid = QByteArray::number(qulonglong(::geteuid())).toHex();
    Step s = sendAll(socket.fd, QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n", deadline);
    if (s != Step::Done)
        return fail(s, "authenticating");
    QByteArray answer;
    // The answer may arrive in pieces, so reading goes on until a line is complete.
    while (!answer.contains("\r\n")) {
        s = receiveSome(socket.fd, answer, deadline);
        if (s != Step::Done)
            return fail(s, "authenticating");
    }
    result.outcome = BusProbe::Answers;
    // Another answer (a rejection, say) is the library's to handle; the bus is not silent.
    if (!answer.startsWith("OK "))
        return result;

    s = sendAll(socket.fd, "BEGIN\r\n" + helloMessage(), deadline);
    if (s != Step::Done)
        return fail(s, "saying hello");
    // Any bytes will do, as the reply is not parsed. If none come in time, fail() replaces the
    // outcome set above.
    QByteArray reply;
    s = receiveSome(socket.fd, reply, deadline);
    if (s != Step::Done)
        return fail(s, "saying hello");
    return result;
}
} // namespace

BusProbe probeBus(const QString& addresses, int timeoutMs)
{
    BusProbe result;
    result.detail = QStringLiteral("no bus address");
    for (const QString& entry : addresses.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        SocketAddress address;
        if (!parseUnixAddress(entry, address)) {
            result.outcome = BusProbe::Answers;
            result.address = entry;
            result.detail.clear();
            return result;
        }
        // Silent ends the search as Answers does, even with addresses left. When all are
        // unreachable, the detail kept is that of the last one tried.
        result = probeOne(entry, address, timeoutMs);
        if (result.outcome != BusProbe::Unreachable)
            return result;
    }
    result.address.clear();
    return result;
}

QString systemBusAddress()
{
    const QString set = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return set.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : set;
}
