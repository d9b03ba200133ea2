#pragma once

#include "bookinfo/BookInfo.h"

#include <QCache>
#include <QImage>
#include <QSize>
#include <QString>

// Book covers decoded for the information frame, by file: a cursor that moves back and forth
// over a folder reads and decodes each book once, for as long as the file keeps its stamp.
class CoverImages
{
public:
    // Covers are decoded at most this large, keeping their proportions.
    explicit CoverImages(QSize box);

    // The cover of the book at path, or a null image when it has none.
    QImage coverOf(const QString& path, BookKind kind);

    // Encoded bytes to an image no larger than box; null for anything that is not a picture of
    // a sane size, so that a hostile image costs neither time nor memory.
    static QImage decode(const QByteArray& bytes, QSize box);

private:
    struct Entry {
        FileStamp stamp;
        QImage image;
    };
    QSize m_box;
    QCache<QString, Entry> m_entries;
};
