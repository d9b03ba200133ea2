#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The kind of volume a path lies on, so that a copy keeps the rules of the volume it writes to.

enum class VolumeFamily {
    Other,
    Fat,   // FAT12/16/32, by the kernel or through FUSE
    ExFat, // exFAT, by the kernel or through FUSE
};

struct VolumeKind {
    QString mountPoint; // empty when no mount holds the path
    QString device;     // what the mount table names as the mount's source
    QByteArray type;    // the file system type as the mount table names it
    VolumeFamily family = VolumeFamily::Other;
    bool removable = false;

    // Names compare without regard to case, `\ : * ? " < > |` and control characters cannot
    // be stored, trailing dots and spaces vanish, no links or permissions.
    bool keepsFatRules() const { return family != VolumeFamily::Other; }
    // The largest file the volume can hold; -1 when it sets no limit worth checking.
    qint64 largestFile() const
    {
        return family == VolumeFamily::Fat ? (qint64(4) << 30) - 1 : qint64(-1);
    }
    // Modification times are stored in steps of this many milliseconds; 0 for no coarser step
    // than a second's fraction matters.
    int timeStepMs() const
    {
        return family == VolumeFamily::Fat ? 2000 : family == VolumeFamily::ExFat ? 10 : 0;
    }
};

// The volume of path, which need not exist yet (the deepest existing folder above it decides),
// as the system's mount table and block devices tell.
VolumeKind volumeKindOf(const QString& path);
// The same from a mount table in /proc/self/mounts's format and a sysfs root.
VolumeKind volumeKindOf(const QString& path, const QByteArray& mounts,
                        const QString& sysRoot = QStringLiteral("/sys"));
