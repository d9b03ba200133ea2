#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// Copying one file system entry. The target name never shows a partial copy: the bytes go to a
// hidden temporary file beside it, which is renamed over the target only when complete, so an
// existing target stays whole until then and a failure or a cancel leaves nothing behind.

struct CopyResult {
    bool ok = false;
    bool cancelled = false;
    QString error; // the system's reason when neither ok nor cancelled
    qint64 bytes = 0;
};

// Told the bytes copied since its previous call, between chunks; answering false stops the copy.
using CopyProgress = std::function<bool(qint64 bytes)>;

// Copies the regular file source (anything else is refused without being opened for long: a
// FIFO must not hang the copy) to target, keeping its modification time and permission bits.
CopyResult copyRegularFile(const QString& source, const QString& target,
                           const CopyProgress& progress);

// Recreates the symbolic link source, with the same link text, at target.
CopyResult copySymlink(const QString& source, const QString& target);

// Renames source to target when target does not exist and both lie on one file system.
// False when that is not possible; the caller then copies.
bool renameNoReplace(const QString& source, const QString& target);

// A modification time to the file system's precision.
struct FileTime {
    bool valid = false;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
};
// Of the entry itself, not of what a link points to.
FileTime modificationTime(const QString& path);
bool setModificationTime(const QString& path, const FileTime& time);
