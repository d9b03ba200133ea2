#pragma once

#include <QString>
#include <QStringList>

// What stands in for drive letters on this platform: the roots of the mounted volumes.

// "/" first, then the roots of the mounted real file systems (sorted), then the directories
// added with addExtraVolume, each root once.
QStringList volumeRoots();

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
