#include "platform/Eject.h"

#include "platform/BusProbe.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QVariantMap>

#include <functional>
#include <memory>

Q_LOGGING_CATEGORY(lcEject, "quirebay.platform")

namespace
{
const QString service = QStringLiteral("org.freedesktop.UDisks2");
const QString managerPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString blockIface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString filesystemIface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString driveIface = QStringLiteral("org.freedesktop.UDisks2.Drive");

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QString, Interfaces>;

// Reads a{oa{sa{sv}}} by hand, so that no D-Bus meta type needs registering.
ManagedObjects readManagedObjects(const QDBusArgument& arg)
{
    ManagedObjects objects;
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        arg.beginMapEntry();
        arg >> path;
        arg.beginMap();
        while (!arg.atEnd()) {
            QString name;
            QVariantMap properties;
            arg.beginMapEntry();
            arg >> name >> properties;
            arg.endMapEntry();
            interfaces.insert(name, properties);
        }
        arg.endMap();
        arg.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    arg.endMap();
    return objects;
}

// MountPoints is aay: each entry a NUL-terminated file-system path.
QStringList mountPoints(const QVariant& value)
{
    QStringList points;
    if (!value.canConvert<QDBusArgument>())
        return points;
    const QDBusArgument arg = value.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("aay"))
        return points;
    arg.beginArray();
    while (!arg.atEnd()) {
        QByteArray bytes;
        arg >> bytes;
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        points.append(QDir::cleanPath(QFile::decodeName(bytes)));
    }
    arg.endArray();
    return points;
}

QString objectPath(const QVariant& value)
{
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return QString();
}

EjectResult fail(EjectFailure failure, const QString& text)
{
    qCDebug(lcEject).noquote() << "eject:" << text;
    return {failure, text};
}

EjectFailure failureOf(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    auto is = [&name](const char* error) { return name == QLatin1String(error); };
    if (is("org.freedesktop.DBus.Error.NoReply") || is("org.freedesktop.DBus.Error.Timeout") ||
        is("org.freedesktop.DBus.Error.TimedOut"))
        return EjectFailure::TimedOut;
    if (is("org.freedesktop.DBus.Error.ServiceUnknown") ||
        is("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return EjectFailure::NoService;
    if (is("org.freedesktop.DBus.Error.Disconnected") || is("org.freedesktop.DBus.Error.NoServer"))
        return EjectFailure::NoBus;
    if (is("org.freedesktop.UDisks2.Error.DeviceBusy"))
        return EjectFailure::Busy;
    return EjectFailure::Refused;
}

QString errorText(const QDBusMessage& reply)
{
    return reply.errorName() + QLatin1String(": ") + reply.errorMessage();
}

// One call with empty options.
QDBusMessage callWithOptions(const QDBusConnection& bus, const QString& path, const QString& iface,
                             const QString& method, int timeoutMs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, iface, method);
    call << QVariantMap();
    return bus.call(call, QDBus::Block, timeoutMs);
}

bool answered(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Fixed disks are never ejected: the block must not be a system device, and its drive, when it
// has one, must be removable in some way.
bool onFixedDisk(const QVariantMap& block, const QString& drivePath, const ManagedObjects& objects)
{
    if (block.value(QStringLiteral("HintSystem")).toBool())
        return true;
    if (drivePath.isEmpty() || drivePath == QLatin1String("/"))
        return false;
    const QVariantMap drive = objects.value(drivePath).value(driveIface);
    return !drive.value(QStringLiteral("Removable")).toBool() &&
           !drive.value(QStringLiteral("MediaRemovable")).toBool() &&
           !drive.value(QStringLiteral("Ejectable")).toBool();
}

EjectResult release(const QDBusConnection& bus, const QString& root, const EjectLimits& limits)
{
    // The mount point may be named through a link or with a trailing "/".
    QStringList wanted{QDir::cleanPath(root)};
    const QString canonical = QFileInfo(root).canonicalFilePath();
    if (!canonical.isEmpty() && !wanted.contains(canonical))
        wanted.append(canonical);

    const QDBusMessage request = QDBusMessage::createMethodCall(
        service, managerPath, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
        QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(request, QDBus::Block, limits.queryMs);
    if (!answered(reply))
        return fail(failureOf(reply),
                    QStringLiteral("UDisks2 is not available: %1").arg(errorText(reply)));
    if (reply.signature() != QLatin1String("a{oa{sa{sv}}}") || reply.arguments().isEmpty())
        return fail(EjectFailure::Refused,
                    QStringLiteral("unexpected answer from UDisks2 (%1)").arg(reply.signature()));
    const ManagedObjects objects =
        readManagedObjects(reply.arguments().constFirst().value<QDBusArgument>());

    QString blockPath;
    QString drivePath;
    for (auto it = objects.cbegin(); it != objects.cend() && blockPath.isEmpty(); ++it) {
        const auto fs = it.value().constFind(filesystemIface);
        if (fs == it.value().cend())
            continue;
        for (const QString& point : mountPoints(fs.value().value(QStringLiteral("MountPoints")))) {
            if (wanted.contains(point)) {
                blockPath = it.key();
                drivePath = objectPath(it.value().value(blockIface).value(QStringLiteral("Drive")));
                break;
            }
        }
    }
    if (blockPath.isEmpty())
        return fail(EjectFailure::NotMounted,
                    QStringLiteral("%1 is not the mount point of a file system known to UDisks2")
                        .arg(root));
    if (onFixedDisk(objects.value(blockPath).value(blockIface), drivePath, objects))
        return fail(EjectFailure::FixedDisk,
                    QStringLiteral("%1 (%2) lies on a fixed disk").arg(root, blockPath));

    const QDBusMessage unmounted = callWithOptions(bus, blockPath, filesystemIface,
                                                   QStringLiteral("Unmount"), limits.unmountMs);
    if (!answered(unmounted))
        return fail(failureOf(unmounted), QStringLiteral("unmounting %1 (%2) failed: %3")
                                              .arg(root, blockPath, errorText(unmounted)));
    qCDebug(lcEject).noquote() << "eject:" << blockPath << "unmounted from" << root;

    // The file system is gone, so the volume is safe to unplug whatever the drive does next;
    // a drive that cannot be released is only noted.
    if (drivePath.isEmpty() || drivePath == QLatin1String("/")) {
        qCDebug(lcEject).noquote() << "eject:" << blockPath << "has no drive to release";
        return {};
    }
    const QVariantMap drive = objects.value(drivePath).value(driveIface);
    const bool ejectable = drive.value(QStringLiteral("Ejectable"), true).toBool();
    const bool canPowerOff = drive.value(QStringLiteral("CanPowerOff")).toBool();
    if (ejectable) {
        const QDBusMessage r =
            callWithOptions(bus, drivePath, driveIface, QStringLiteral("Eject"), limits.releaseMs);
        if (answered(r)) {
            qCDebug(lcEject).noquote() << "eject:" << drivePath << "ejected";
            return {};
        }
        qCDebug(lcEject).noquote() << "eject:" << drivePath << "eject failed:" << errorText(r);
    }
    if (canPowerOff) {
        const QDBusMessage r = callWithOptions(bus, drivePath, driveIface,
                                               QStringLiteral("PowerOff"), limits.releaseMs);
        if (answered(r)) {
            qCDebug(lcEject).noquote() << "eject:" << drivePath << "powered off";
            return {};
        }
        qCDebug(lcEject).noquote() << "eject:" << drivePath << "power off failed:" << errorText(r);
    }
    qCDebug(lcEject).noquote() << "eject:" << drivePath
                               << "stays attached; its file system is unmounted";
    return {};
}

EjectResult ejectOnBus(const QString& busAddress, const QString& root, const EjectLimits& limits)
{
    if (root.isEmpty())
        return fail(EjectFailure::NotMounted, QStringLiteral("no volume given"));
    // The D-Bus library would wait for a silent bus without end, holding its connection thread.
    const BusProbe probe = probeBus(busAddress, limits.connectMs);
    if (probe.outcome == BusProbe::Unreachable)
        return fail(EjectFailure::NoBus, QStringLiteral("no system bus: %1").arg(probe.detail));
    if (probe.outcome == BusProbe::Silent)
        return fail(EjectFailure::TimedOut,
                    QStringLiteral("the system bus does not answer: %1").arg(probe.detail));

    static QAtomicInteger<int> connections;
    const QString name = QStringLiteral("quirebay-eject-%1").arg(connections.fetchAndAddRelaxed(1));
    EjectResult result;
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(probe.address, name);
        result = bus.isConnected()
                     ? release(bus, root, limits)
                     : fail(EjectFailure::NoBus,
                            QStringLiteral("no system bus: %1").arg(bus.lastError().message()));
    }
    QDBusConnection::disconnectFromBus(name);
    return result;
}

// Runs work on a thread of its own while this thread goes on with its events, user input held
// back until the work is done.
EjectResult runAside(const std::function<EjectResult()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return work();
    EjectResult result;
    const std::unique_ptr<QThread> worker(QThread::create([&result, &work] { result = work(); }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    return result;
}
} // namespace

EjectResult ejectDrive(const QString& root, const EjectLimits& limits)
{
    return ejectDrive(systemBusAddress(), root, limits);
}

EjectResult ejectDrive(const QString& busAddress, const QString& root, const EjectLimits& limits)
{
    return runAside([&] { return ejectOnBus(busAddress, root, limits); });
}
