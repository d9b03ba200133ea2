#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <ctime>
#include <functional>

// Copying one file system entry so that the target name never shows a partial copy of a book:
// a copy that replaces the user's old file, and any copy of more than a small file, is written
// to a hidden temporary beside the target and renamed to the target's name once it is
// complete. A failed or cancelled copy removes what it made; one killed midway leaves only the
// temporary.

struct CopyResult {
    bool ok = false;
    bool cancelled = false;
    QString error; // the system's reason when neither ok nor cancelled
    qint64 bytes = 0;
};

// A file up to this size is copied in one step, with no progress and no way to stop in between.
constexpr qint64 copyChunkBytes = qint64(4) << 20;

// A new file up to this size is written at its own name: its copy is one short write, and a
// temporary with a rename would cost about as much again (a tree of small books would copy a
// good deal slower than with cp).
constexpr qint64 inPlaceBytes = qint64(1) << 20;

// Told the bytes copied since its previous call, between chunks (never after the last one);
// answering false stops the copy.
using CopyProgress = std::function<bool(qint64 bytes)>;

// A regular file or a symbolic link being copied. A link that leads to a regular file is
// copied as that file (a book, not a pointer that dangles in its new place); any other link
// (to a directory, to nothing) is copied as the link, never followed. The source is opened
// once, without waiting on a FIFO, and everything known about it comes from that one open
// file, so its kind, size and times describe the same file that is read.
class EntryCopy
{
public:
    explicit EntryCopy(const QString& source);
    ~EntryCopy(); // removes a temporary it made but did not finish
    EntryCopy(const EntryCopy&) = delete;
    EntryCopy& operator=(const EntryCopy&) = delete;

    // Copied as a link.
    bool isLink() const { return link; }
    // The source is a link copied as the regular file it leads to.
    bool readsThroughLink() const { return throughLink; }
    // Bytes of a regular file as opened; 0 for a link.
    qint64 size() const { return sourceSize; }

    enum class Start { Made, Exists, Failed };
    // Prepares a copy to a name that is free. Exists when anything has that name (a dangling
    // link too); Failed with error() when the source cannot be copied or the target (or its
    // temporary) cannot be made.
    Start startNew(const QString& target);
    // Prepares a copy that finish() renames over the existing target.
    Start startReplace(const QString& target);
    // The system's reason after Failed.
    const QString& error() const { return failure; }

    // Copies the bytes, the permission bits and the times and puts the copy in place; on a
    // failure or a cancel removes what start made.
    CopyResult finish(const CopyProgress& progress);

private:
    Start fail(int error);
    Start make(const QByteArray& path);
    Start makeTemporary(const QByteArray& path);
    void discard();

    int in = -1;
    bool link = false;
    bool throughLink = false;
    bool replacing = false; // finish() may rename over an existing target
    QByteArray linkText;
    qint64 sourceSize = 0;
    unsigned mode = 0;
    timespec times[2] = {}; // access and modification
    QString failure;

    int out = -1;
    QByteArray made;   // the name start made, removed unless finished
    QByteArray target; // set when made is a temporary to rename to it
};

// Copies source into target, which must not exist yet.
CopyResult copyToNewFile(const QString& source, const QString& target,
                         const CopyProgress& progress);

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
