#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private message bus configured like the system bus, run by dbus-daemon for one test
// program. start() points DBUS_SYSTEM_BUS_ADDRESS at it, so it must run before anything in the
// process touches QDBusConnection::systemBus().
class PrivateBus
{
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False with the reason in error() when the daemon cannot be started.
    bool start();
    QString address() const { return busAddress; }
    QString error() const { return lastError; }

private:
    QTemporaryDir dir;
    QProcess daemon;
    QString busAddress;
    QString lastError;
};
