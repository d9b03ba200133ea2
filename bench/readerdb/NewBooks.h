#pragma once

#include "support/BookWriters.h"

#include <QByteArray>
#include <QString>

// The books an update finds new: LRF, EPUB, FB2 and plain text in turn, each with its own author
// and title, so that the update reads every kind's metadata.
inline QByteArray newBookBytes(int n)
{
    const QString author = QStringLiteral("Автор %1").arg(n);
    const QString title = QStringLiteral("Книга %1").arg(n);
    switch (n % 4) {
    case 0:
        return lrfFileBytes(lrfInfoXml(author, title));
    case 1:
        return epubBytes(author, title);
    case 2:
        return fb2Bytes({{QStringLiteral("Имя"), QString(), author}}, title);
    default:
        return QByteArrayLiteral("plain text");
    }
}

inline QString newBookName(int n)
{
    static const char* const suffixes[] = {"lrf", "epub", "fb2", "txt"};
    return QStringLiteral("new%1.%2").arg(n).arg(QLatin1String(suffixes[n % 4]));
}
