#include "platform/Eject.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcEject, "quirebay.platform")

namespace
{
const QString service = QStringLiteral("org.freedesktop.UDisks2");
const QString managerPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString blockIface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString filesystemIface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString driveIface = QStringLiteral("org.freedesktop.UDisks2.Drive");
// Unmounting flushes the volume's caches, which can take long on a slow USB device.
constexpr int callTimeoutMs = 120000;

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

// One call with empty options; on failure the D-Bus error goes to *error.
bool callWithOptions(const QDBusConnection& bus, const QString& path, const QString& iface,
                     const QString& method, QString* error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, iface, method);
    call << QVariantMap();
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    *error = reply.errorName() + QLatin1String(": ") + reply.errorMessage();
    return false;
}

bool fail(const QString& text, QString* reason)
{
    qCDebug(lcEject).noquote() << "eject:" << text;
    if (reason)
        *reason = text;
    return false;
}
} // namespace

bool ejectDrive(const QString& root, QString* reason)
{
    return ejectDrive(QDBusConnection::systemBus(), root, reason);
}

bool ejectDrive(const QDBusConnection& bus, const QString& root, QString* reason)
{
    if (!bus.isConnected())
        return fail(QStringLiteral("no system bus: %1").arg(bus.lastError().message()), reason);
    if (root.isEmpty())
        return fail(QStringLiteral("no volume given"), reason);

    // The mount point may be named through a link or with a trailing "/".
    QStringList wanted{QDir::cleanPath(root)};
    const QString canonical = QFileInfo(root).canonicalFilePath();
    if (!canonical.isEmpty() && !wanted.contains(canonical))
        wanted.append(canonical);

    const QDBusMessage request = QDBusMessage::createMethodCall(
        service, managerPath, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
        QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(request, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return fail(QStringLiteral("UDisks2 is not available: %1: %2")
                        .arg(reply.errorName(), reply.errorMessage()),
                    reason);
    if (reply.signature() != QLatin1String("a{oa{sa{sv}}}") || reply.arguments().isEmpty())
        return fail(QStringLiteral("unexpected answer from UDisks2 (%1)").arg(reply.signature()),
                    reason);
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
        return fail(
            QStringLiteral("%1 is not the mount point of a file system known to UDisks2").arg(root),
            reason);

    QString error;
    if (!callWithOptions(bus, blockPath, filesystemIface, QStringLiteral("Unmount"), &error))
        return fail(QStringLiteral("unmounting %1 (%2) failed: %3").arg(root, blockPath, error),
                    reason);
    qCDebug(lcEject).noquote() << "eject:" << blockPath << "unmounted from" << root;

    // The file system is gone, so the volume is safe to unplug whatever the drive does next;
    // a drive that cannot be released is only noted.
    if (drivePath.isEmpty() || drivePath == QLatin1String("/")) {
        qCDebug(lcEject).noquote() << "eject:" << blockPath << "has no drive to release";
        return true;
    }
    const QVariantMap drive = objects.value(drivePath).value(driveIface);
    const bool ejectable = drive.value(QStringLiteral("Ejectable"), true).toBool();
    const bool canPowerOff = drive.value(QStringLiteral("CanPowerOff")).toBool();
    if (ejectable) {
        if (callWithOptions(bus, drivePath, driveIface, QStringLiteral("Eject"), &error)) {
            qCDebug(lcEject).noquote() << "eject:" << drivePath << "ejected";
            return true;
        }
        qCDebug(lcEject).noquote() << "eject:" << drivePath << "eject failed:" << error;
    }
    if (canPowerOff) {
        if (callWithOptions(bus, drivePath, driveIface, QStringLiteral("PowerOff"), &error)) {
            qCDebug(lcEject).noquote() << "eject:" << drivePath << "powered off";
            return true;
        }
        qCDebug(lcEject).noquote() << "eject:" << drivePath << "power off failed:" << error;
    }
    qCDebug(lcEject).noquote() << "eject:" << drivePath
                               << "stays attached; its file system is unmounted";
    return true;
}
