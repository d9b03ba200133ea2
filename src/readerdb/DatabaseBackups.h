#pragma once

#include <QByteArray>
#include <QString>

// Copies of the databases that write-backs replace, kept on the computer: the volume's own
// ".bak" holds only the file before the last write-back, so two updates in a row would leave no
// way back to the original. One folder per volume below the user's data folder, the last
// kKeptDatabaseCopies copies in each.

inline constexpr int kKeptDatabaseCopies = 10;

// <AppDataLocation>/database-backups: the folders of all volumes.
QString databaseCopiesFolder();

// The name of volume's folder there: "uuid-" and the file system's UUID, or "label-" and its
// label, when volume is the mount point of a device that diskDir (/dev/disk) lists by UUID or by
// label in the mount table mounts; otherwise "path-" and a name made from volume's path.
QString volumeFolderName(const QString& volume,
                         const QString& mounts = QStringLiteral("/proc/self/mounts"),
                         const QString& diskDir = QStringLiteral("/dev/disk"));

// Keeps content, the database dbFile of volume that a write-back is about to replace, as a new
// copy in the volume's folder below folder (named by the time in UTC and the database's name),
// then removes the oldest copies beyond kKeptDatabaseCopies. False with the reason in error.
bool keepDatabaseCopy(const QByteArray& content, const QString& dbFile, const QString& volume,
                      QString& error, const QString& folder = databaseCopiesFolder());
