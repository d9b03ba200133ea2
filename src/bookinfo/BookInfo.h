#pragma once

#include "settings/Settings.h"

#include <QMap>
#include <QString>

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

    BookInfo() = default;
    BookInfo(const QString& author, const QString& title) : author(author), title(title) {}
};

// A panel's book cache: full path (directory + "/" + name, compared exactly) to its record.
using BookCache = QMap<QString, BookInfo>;
