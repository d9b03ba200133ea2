/*
 * Runs dbus-daemon as a child process on a socket in a temporary directory. start() writes the
 * configuration there, launches the daemon, waits for the address line on its standard output and
 * publishes that address in the environment. Each failing step stores its reason and returns
 * false. The destructor stops the daemon before the directory goes away.
 */
#include "support/dbus/PrivateBus.h"

#include <QFile>
#include <QStandardPaths>

namespace
{
// Like the system bus: only the service may own its name, everybody may call it.
const char config[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <allow own="org.freedesktop.UDisks2"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
} // namespace

PrivateBus::~PrivateBus()
{
    // Asks politely first and kills only after five seconds; the second wait collects the killed
    // process before the QProcess member is destroyed.
    if (daemon.state() != QProcess::NotRunning) {
        daemon.terminate();
        if (!daemon.waitForFinished(5000)) {
            daemon.kill();
            daemon.waitForFinished(5000);
        }
    }
}

bool PrivateBus::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        lastError = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    if (!dir.isValid()) {
        lastError = QStringLiteral("no temporary directory");
        return false;
    }
    const QString configPath = dir.filePath(QStringLiteral("system.conf"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly)) {
        lastError = file.errorString();
        return false;
    }
    file.write(QString::fromLatin1(config).arg(dir.filePath(QStringLiteral("bus"))).toUtf8());
    // Closing flushes the configuration to disk before the daemon reads it.
    file.close();

    daemon.setProgram(program);
    // Without forking, the daemon stays the direct child that state() and terminate() act on.
    // Descriptor 1 is the standard output read below.
    daemon.setArguments({QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    daemon.setStandardErrorFile(dir.filePath(QStringLiteral("daemon.log")));
    daemon.start();
    if (!daemon.waitForStarted(30000)) {
        lastError = daemon.errorString();
        return false;
    }
    // The daemon prints its address once it listens.
    while (!daemon.canReadLine()) {
        // A wakeup may bring only part of a line, hence the loop; an exit or 30 seconds of silence
        // ends it.
        if (daemon.state() == QProcess::NotRunning || !daemon.waitForReadyRead(30000)) {
            QFile log(dir.filePath(QStringLiteral("daemon.log")));
            lastError = QStringLiteral("dbus-daemon printed no address");
            if (log.open(QIODevice::ReadOnly))
                lastError += QLatin1String(": ") + QString::fromLocal8Bit(log.readAll());
            return false;
        }
    }
    busAddress = QString::fromUtf8(daemon.readLine()).trimmed();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress.toUtf8());
    return true;
}
