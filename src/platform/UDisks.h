#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QDBusArgument;

// The names and answers of the disk service (UDisks2) that the eject and the volume watch share.
namespace udisks
{
inline const QString service = QStringLiteral("org.freedesktop.UDisks2");
inline const QString managerPath = QStringLiteral("/org/freedesktop/UDisks2");
inline const QString objectManagerIface = QStringLiteral("org.freedesktop.DBus.ObjectManager");
inline const QString propertiesIface = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString blockIface = QStringLiteral("org.freedesktop.UDisks2.Block");
inline const QString filesystemIface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
inline const QString driveIface = QStringLiteral("org.freedesktop.UDisks2.Drive");

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QString, Interfaces>;

// GetManagedObjects' answer, a{oa{sa{sv}}}, read by hand so that no meta type needs registering.
ManagedObjects readManagedObjects(const QDBusArgument& arg);
// MountPoints (aay): each entry a NUL-terminated file-system path, cleaned.
QStringList mountPoints(const QVariant& value);
// Every mount point of every file system of objects.
QStringList allMountPoints(const ManagedObjects& objects);
// The object path in value, empty when it holds none.
QString objectPath(const QVariant& value);
} // namespace udisks
