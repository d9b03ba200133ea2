#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Why a volume was not released.
enum class EjectFailure {
    None,
    NoBus,      // no system bus can be reached
    NoService,  // UDisks2 does not run on it
    NotMounted, // the root is no mount point that UDisks2 knows
    FixedDisk,  // the volume lies on a fixed disk, which is never ejected
    Busy,       // a program still uses the volume
    Refused,    // UDisks2 refused otherwise (not authorised, failed)
    TimedOut,   // the bus or UDisks2 did not answer in time
};

struct EjectResult {
    EjectFailure failure = EjectFailure::None;
    // The D-Bus error or what was looked for, for the debug channel.
    QString detail;
    bool ok() const { return failure == EjectFailure::None; }
};

// How long each step may wait, in milliseconds.
struct EjectLimits {
    int connectMs = 5000;
    int queryMs = 5000;
    // Unmounting writes the volume's caches out, which takes its time on a slow USB device.
    int unmountMs = 60000;
    int releaseMs = 15000;
};

// Releases the reader volume mounted at root so that it can be unplugged: the file system is
// unmounted through UDisks2 on the system bus, then its drive is ejected or powered off. A volume
// on a fixed disk is refused before anything is asked of it. The work runs on a thread of its
// own; meanwhile the calling thread's events are processed, user input held back, so the window
// keeps painting. Every failure also goes to the debug channel.
EjectResult ejectDrive(const QString& root, const EjectLimits& limits = {});
// The same over the bus at the given D-Bus address list (the system bus above).
EjectResult ejectDrive(const QString& busAddress, const QString& root, const EjectLimits& limits);

// One volume of a reader being ejected.
struct VolumeRelease {
    QString root;
    EjectResult result; // why it stayed mounted, when it did
    // For a busy volume: the programs that hold files or folders on it ("name (pid)"), as far
    // as this user may see them.
    QStringList holders;
};

struct ReaderEject {
    QList<VolumeRelease> volumes;
    // The drives powered off (or ejected where they cannot be powered off), as object paths.
    QStringList releasedDrives;
    // Every volume was unmounted.
    bool ok() const;
};

// Releases every volume of a reader (its internal memory and its SD card): each is flushed and
// unmounted, then each drive whose volumes are all unmounted is powered off where it allows it
// (ejected otherwise). Runs aside like ejectDrive.
ReaderEject ejectReader(const QStringList& roots, const EjectLimits& limits = {});
ReaderEject ejectReader(const QString& busAddress, const QStringList& roots,
                        const EjectLimits& limits);

// The processes that have a file or their working folder below root, as "name (pid)".
QStringList programsUsing(const QString& root);
