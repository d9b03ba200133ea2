#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What stands in for drive letters on this platform: the roots of the mounted volumes.

// "/" first, then the mount points of the real file systems in the mount table (sorted), then
// the directories added with addExtraVolume, each root once. Read from the table alone, without
// a question to any volume, so that a slow or hung one cannot hold it up.
QStringList mountedRoots();

// Those of mountedRoots() that answer as volumes: a directory on a file system that is ready and
// has a size. Each mount is asked on a thread of its own; one that has not answered within
// timeoutMs (a hung network or FUSE volume) is left out.
QStringList volumeRoots(int timeoutMs = 2000);

// Whether root answers as a volume (see volumeRoots); it may wait as long as the volume does.
bool answersAsVolume(const QString& root);
// The roots for which answers(root) returned true within timeoutMs, in their order. Each is
// asked on a thread of its own, which may outlive the call when its volume hangs.
QStringList answeringRoots(const QStringList& roots, int timeoutMs,
                           const std::function<bool(const QString&)>& answers = answersAsVolume);

// Adds a directory that is treated like a mounted volume (the --volume option).
// Stored canonical; returns false for a path that is not an existing directory.
bool addExtraVolume(const QString& dir);
QStringList extraVolumes();
void clearExtraVolumes();

// The name of the volume that holds path: the extra-volume directory's name when path lies
// inside one, otherwise the file system's display name.
QString volumeDisplayName(const QString& path);

struct SpaceInfo {
    bool ok = false;
    QString name;
    quint64 available = 0; // bytes available to this user
    quint64 total = 0;
    qint64 blockSize = 0; // the unit a file's space is taken in
};
// Free and total space of the volume holding the directory path.
SpaceInfo spaceOf(const QString& path);

// Where a panel goes when its volume disappears.
QString systemHome();

// Volumes that left while the program ran (pulled, or unmounted by another program): a copy
// writes nothing below them, even where the folder they were mounted on is still there.
void setVolumeGone(const QString& root, bool gone);
bool onGoneVolume(const QString& path);
