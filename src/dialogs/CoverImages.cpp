#include "dialogs/CoverImages.h"

#include "bookinfo/BookCover.h"
#include "bookinfo/ReadBookInfo.h"

#include <QBuffer>
#include <QImageReader>

namespace
{

// Decoding needs width x height x 4 bytes before scaling: 24 megapixels stay under Qt's own
// allocation limit, and real covers have a few.
constexpr qint64 kMaxCoverPixels = 24'000'000;
// Decoded covers kept, counted in pixels: a few hundred covers of the frame's size.
constexpr int kCachedPixels = 4'000'000;

} // namespace

CoverImages::CoverImages(QSize box) : m_box(box), m_entries(kCachedPixels) {}

QImage CoverImages::decode(const QByteArray& bytes, QSize box)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxCoverPixels)
        return {};
    if (size.width() > box.width() || size.height() > box.height())
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    return reader.read();
}

QImage CoverImages::coverOf(const QString& path, BookKind kind)
{
    const FileStamp stamp = fileStampOf(path);
    if (const Entry* known = m_entries.object(path); known && known->stamp == stamp)
        return known->image;
    auto* entry = new Entry{stamp, decode(readBookCover(path, kind), m_box)};
    const QImage image = entry->image;
    m_entries.insert(path, entry, qMax<qsizetype>(1, image.width() * image.height()));
    return image;
}
