#include "support/FatVolume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString findTool(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(name,
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// The mount is in place once the directory lies on another device than its parent.
bool isMountPoint(const QString& path)
{
    struct stat here {
    }, parent{};
    return ::stat(QFile::encodeName(path).constData(), &here) == 0 &&
           ::stat(QFile::encodeName(path + QStringLiteral("/..")).constData(), &parent) == 0 &&
           here.st_dev != parent.st_dev;
}
} // namespace

FatVolume::FatVolume(qint64 bytes, Format format)
{
    if (!dir.isValid()) {
        why = QStringLiteral("no temporary directory for a FAT image");
        return;
    }
    if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
        why = QStringLiteral("no /dev/fuse: FAT volumes cannot be mounted here");
        return;
    }
    const QString image = dir.filePath(QStringLiteral("volume.img"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
        why = QStringLiteral("cannot make the FAT image %1").arg(image);
        return;
    }
    file.close();
    QDir(dir.path()).mkdir(QStringLiteral("mnt"));
    mounted = format == Format::Fat ? mountFat(image) : mountExFat(image);
    if (mounted && !isMountPoint(path())) {
        mounted = false;
        why = QStringLiteral("the FAT volume did not appear at %1").arg(path());
    }
}

bool FatVolume::run(const QString& program, const QStringList& arguments, QString* output)
{
    const QString tool = findTool(program);
    if (tool.isEmpty()) {
        why = QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(program);
        return false;
    }
    QProcess p;
    // A FUSE daemon keeps its output open after its parent returns: do not wait on it.
    if (!output)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.start(tool, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = QStringLiteral("%1 failed: %2")
                  .arg(program, QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return true;
}

bool FatVolume::mountFat(const QString& image)
{
    // FAT16 with no label: fusefat tells no free space on FAT32 and shows a label as a file.
    // A small volume (a full card) is FAT16 in clusters of two sectors from 8 MiB on, FAT12
    // below; with one-sector clusters fusefat tells no free space either.
    const qint64 size = QFileInfo(image).size();
    QStringList options{QStringLiteral("-F"),
                        size < (qint64(8) << 20) ? QStringLiteral("12") : QStringLiteral("16")};
    if (size >= (qint64(8) << 20) && size <= (qint64(32) << 20))
        options << QStringLiteral("-s") << QStringLiteral("2");
    return run(QStringLiteral("mkfs.vfat"), options << image) &&
           run(QStringLiteral("fusefat"),
               {QStringLiteral("-o"), QStringLiteral("rw+"), image, path()});
}

bool FatVolume::mountExFat(const QString& image)
{
    if (::geteuid() != 0) {
        why = QStringLiteral("an exFAT volume needs root for its loop device");
        return false;
    }
    if (!run(QStringLiteral("mkfs.exfat"), {image}) ||
        !run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image},
             &loopDevice))
        return false;
    return run(QStringLiteral("mount.exfat-fuse"), {loopDevice, path()});
}

FatVolume::~FatVolume()
{
    if (mounted) {
        // A file a failed test left open keeps the volume busy: let go of it lazily then.
        if (!run(QStringLiteral("fusermount"), {QStringLiteral("-u"), path()}))
            ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
    }
    if (!loopDevice.isEmpty())
        run(QStringLiteral("losetup"), {QStringLiteral("-d"), loopDevice});
}

QString FatVolume::path() const
{
    return dir.filePath(QStringLiteral("mnt"));
}

QString FatVolume::path(const QString& relative) const
{
    return path() + QLatin1Char('/') + relative;
}
