#include "platform/VolumeKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

namespace
{
// The mount table writes space, tab, newline and backslash in names as three octal digits.
QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        bool ok = false;
        const int c = field[i] == '\\' ? field.mid(i + 1, 3).toInt(&ok, 8) : 0;
        if (ok && i + 3 < field.size()) {
            out.append(char(c));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return QFile::decodeName(out);
}

bool isInside(const QString& path, const QString& dir)
{
    if (dir == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == dir || path.startsWith(dir + QLatin1Char('/'));
}

// path with the links of its deepest existing folder resolved, as the mount table names it.
QString resolvedPath(const QString& path)
{
    QString rest;
    QString at = QDir::cleanPath(QDir(path).absolutePath());
    for (;;) {
        const QString canonical = QFileInfo(at).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical
                                  : QDir::cleanPath(canonical + QLatin1Char('/') + rest);
        const qsizetype slash = at.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(QDir(path).absolutePath());
        rest = rest.isEmpty() ? at.mid(slash + 1) : at.mid(slash + 1) + QLatin1Char('/') + rest;
        at = at.left(slash);
    }
}

// What a block device holds, from its boot sector, for the FUSE mounts that only say "fuseblk".
// A device this user cannot read is taken for exFAT: its rules are the safe side.
VolumeFamily probeDevice(const QString& device)
{
    QFile f(device);
    if (!f.open(QIODevice::ReadOnly))
        return VolumeFamily::ExFat;
    const QByteArray sector = f.read(512);
    if (sector.mid(3, 8) == "EXFAT   ")
        return VolumeFamily::ExFat;
    if (sector.mid(0x36, 3) == "FAT" || sector.mid(0x52, 3) == "FAT")
        return VolumeFamily::Fat;
    return sector.size() == 512 ? VolumeFamily::Other : VolumeFamily::ExFat;
}

VolumeFamily familyOf(const QByteArray& type, const QString& device)
{
    if (type == "vfat" || type == "msdos" || type == "umsdos" || type == "fat" ||
        type == "fuse.fusefat" || type == "fuse.vfat")
        return VolumeFamily::Fat;
    if (type == "exfat" || type == "fuse.exfat" || type == "fuse.exfat-fuse" ||
        type == "fuseblk.exfat")
        return VolumeFamily::ExFat;
    if (type == "fuseblk" && device.startsWith(QLatin1String("/dev/")))
        return probeDevice(device);
    return VolumeFamily::Other;
}

QByteArray readSmallFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(64).trimmed() : QByteArray();
}

// The kernel's flag for a block device, asked of the whole disk for a partition.
bool removableDevice(const QString& device, const QString& sysRoot)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    QString name = QFileInfo(device).canonicalFilePath();
    name = QFileInfo(name.isEmpty() ? device : name).fileName();
    const QString block = sysRoot + QStringLiteral("/class/block/") + name;
    QString disk = block;
    if (QFileInfo::exists(block + QStringLiteral("/partition"))) {
        const QString canonical = QFileInfo(block).canonicalFilePath();
        disk = canonical.isEmpty() ? QString() : QFileInfo(canonical).path();
    }
    return !disk.isEmpty() && readSmallFile(disk + QStringLiteral("/removable")) == "1";
}

bool underMediaFolder(const QString& mountPoint)
{
    return isInside(mountPoint, QStringLiteral("/media")) ||
           isInside(mountPoint, QStringLiteral("/run/media"));
}
} // namespace

VolumeKind volumeKindOf(const QString& path, const QByteArray& mounts, const QString& sysRoot)
{
    const QString target = resolvedPath(path);
    VolumeKind kind;
    for (const QByteArray& line : mounts.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        const QString at = unescapeMountField(fields[1]);
        // The later of two mounts at one place covers the earlier.
        if (!isInside(target, at) || at.size() < kind.mountPoint.size())
            continue;
        kind.mountPoint = at;
        kind.device = unescapeMountField(fields[0]);
        kind.type = fields[2];
    }
    if (kind.mountPoint.isEmpty())
        return kind;
    kind.family = familyOf(kind.type, kind.device);
    kind.removable = kind.keepsFatRules() || underMediaFolder(kind.mountPoint) ||
                     removableDevice(kind.device, sysRoot);
    return kind;
}

VolumeKind volumeKindOf(const QString& path)
{
    QFile f(QStringLiteral("/proc/self/mounts"));
    // The kernel's made-up file tells no size: read to its end.
    const QByteArray mounts = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return volumeKindOf(path, mounts);
}
