#pragma once

#include <QByteArray>
#include <QString>

// Books that carry a cover, in memory, each in one of the ways writers put it there.
namespace CoverBooks
{

// A small valid PNG of the given size, filled with one colour.
QByteArray pngImage(int width = 4, int height = 6);

// An FB2 whose coverpage names the binary `id` (prefix "l" or "xlink"); the binary holds image
// (base64, broken into lines) and stands after the body, beside another picture.
QByteArray fb2WithCover(const QByteArray& image, const QString& id = QStringLiteral("cover.png"),
                        const QString& prefix = QStringLiteral("l"));

// How an EPUB names its cover.
enum class EpubCover { MetaCover, CoverImageProperty, FirstPageImage, MetaCoverPage, None };
// An EPUB with its package document in OEBPS/ and its pictures in OEBPS/images/.
QByteArray epubWithCover(EpubCover how, const QByteArray& image,
                         const QString& imageHref = QStringLiteral("images/cover.png"));

} // namespace CoverBooks
