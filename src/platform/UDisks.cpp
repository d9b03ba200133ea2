/*
 * Turns the disk service's D-Bus answers into plain Qt containers. The whole object tree is
 * unpacked by hand into nested maps, from which allMountPoints picks the file system interfaces
 * and has mountPoints unpack the byte arrays still packed inside their properties. A value of the
 * wrong type gives an empty result, not an error.
 */
#include "platform/UDisks.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>

namespace udisks
{
ManagedObjects readManagedObjects(const QDBusArgument& arg)
{
    ManagedObjects objects;
    arg.beginMap();
    // atEnd() speaks of the innermost container opened, so every begin needs its matching end
    // before the enclosing loop tests again.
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
        // The bytes of "/media/a" and its NUL are nine: indexOf gives 8 and the cut leaves the
        // eight of the name.
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        points.append(QDir::cleanPath(QFile::decodeName(bytes)));
    }
    arg.endArray();
    return points;
}

QStringList allMountPoints(const ManagedObjects& objects)
{
    QStringList points;
    for (const Interfaces& interfaces : objects) {
        const auto fs = interfaces.constFind(filesystemIface);
        // A file system without the property yields an invalid variant, which mountPoints answers
        // with an empty list.
        if (fs != interfaces.cend())
            points += mountPoints(fs.value().value(QStringLiteral("MountPoints")));
    }
    return points;
}

QString objectPath(const QVariant& value)
{
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return QString();
}
} // namespace udisks
