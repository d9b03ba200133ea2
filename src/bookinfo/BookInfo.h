#pragma once

#include "settings/Settings.h"

#include <QString>

#include <optional>

// Longest author or title a record keeps: a few thousand characters are plenty for any book,
// and the reader's database that keeps them for every book must stay loadable.
inline constexpr qsizetype kMaxBookValueChars = 4 * 1024;

// A file as it stood when its record was read from it. Two stamps differ when the file was
// written, replaced (a new inode, a new status change time) or removed since.
struct FileStamp {
    qint64 size = -1;    // -1: the file could not be looked at
    qint64 modified = 0; // modification time, nanoseconds since the epoch
    qint64 changed = 0;  // status change time, nanoseconds since the epoch
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const FileStamp&) const = default;
};

// What is known of one book file.
struct BookInfo {
    QString path; // relative to the device root; only in records from the database
    QString author;
    QString title;
    QString date; // modification time as text; empty for records from the database
    BookKind kind = KindNone;
    qint32 pages = 0;
    qint32 page = 0;
    qint32 size = 0; // low 32 bits of the file size
    bool fromFile = false;
    bool fromDatabase = false;
    // Set when the record was read from the file: the cache answers with it only while the file
    // still has this stamp. Records from the database have none.
    std::optional<FileStamp> stamp;

    BookInfo() = default;
    BookInfo(const QString& author, const QString& title) : author(author), title(title) {}
};
