/*
 * Produces FB2 and EPUB books whose cover is referenced in a chosen way, for testing cover lookup.
 * The caller's image is embedded unchanged beside a 1x1 decoy that comes first, so a reader that
 * takes the first image it meets gets the wrong one. The EPUB parts are packed with the shared
 * zipBytes and containerXml.
 */
#include "support/CoverBooks.h"

#include "support/BookWriters.h"

#include <QBuffer>
#include <QImage>

namespace CoverBooks
{

QByteArray pngImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return bytes;
}

QByteArray fb2WithCover(const QByteArray& image, const QString& id, const QString& prefix)
{
    QByteArray base64 = image.toBase64();
    // The step is 77 because each inserted newline shifts the rest by one. 200 characters get
    // breaks at 76 and 153, giving lines of 76, 76 and 48.
    for (qsizetype at = 76; at < base64.size(); at += 77)
        base64.insert(at, '\n');
    // prefix and id go in unescaped, so they must be valid in XML as passed. The prefix is used
    // for both the declaration and the href attributes.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
               "xmlns:%1=\"http://www.w3.org/1999/xlink\">"
               "<description><title-info><author><first-name>A</first-name></author>"
               "<book-title>T</book-title><coverpage><image %1:href=\"#%2\"/></coverpage>"
               "</title-info></description><body><p>Text</p><image %1:href=\"#other.png\"/>"
               "</body><binary id=\"other.png\" content-type=\"image/png\">%3</binary>\n"
               "<binary content-type=\"image/png\" id=\"%2\">\n%4\n</binary></FictionBook>\n")
        .arg(prefix, id, QString::fromLatin1(pngImage(1, 1).toBase64()),
             QString::fromLatin1(base64))
        .toUtf8();
}

QByteArray epubWithCover(EpubCover how, const QByteArray& image, const QString& imageHref)
{
    QString meta;
    QString manifest = QStringLiteral(
        "<item id=\"page\" href=\"text/page.xhtml\" media-type=\"application/xhtml+xml\"/>");
    QString page = QStringLiteral("<p>Text</p>");
    switch (how) {
    case EpubCover::MetaCover:
        meta = QStringLiteral("<meta name=\"cover\" content=\"pic\"/>");
        manifest += QStringLiteral("<item id=\"pic\" href=\"%1\" media-type=\"image/png\"/>");
        break;
    case EpubCover::CoverImageProperty:
        manifest += QStringLiteral(
            "<item id=\"pic\" href=\"%1\" media-type=\"image/png\" properties=\"cover-image\"/>");
        break;
    // Neither metadata nor manifest mentions the image; only the page does. Pages live in
    // OEBPS/text, hence the "../" before an href relative to OEBPS.
    case EpubCover::FirstPageImage:
        page = QStringLiteral("<div><img src=\"../%1\" alt=\"\"/></div>");
        break;
    // The cover meta names the page item rather than an image, so the picture is reached through
    // the SVG inside that page.
    case EpubCover::MetaCoverPage:
        meta = QStringLiteral("<meta name=\"cover\" content=\"page\"/>");
        page = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                              "xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                              "<image xlink:href=\"../%1\"/></svg>");
        break;
    case EpubCover::None:
        break;
    }
    // imageHref is filled in with replace() because some cases leave no placeholder in the
    // manifest.
    const QByteArray opf =
        QStringLiteral("<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
                       "version=\"3.0\"><metadata>%1</metadata><manifest>%2</manifest><spine>"
                       "<itemref idref=\"page\"/></spine></package>")
            .arg(meta, manifest.replace(QLatin1String("%1"), imageHref))
            .toUtf8();
    const QByteArray xhtml =
        QStringLiteral("<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
                       "<body>%1</body></html>")
            .arg(page.replace(QLatin1String("%1"), imageHref))
            .toUtf8();
    // The image is always stored as OEBPS/images/cover.png, whatever imageHref says, so only
    // "images/cover.png" or an equivalent path finds it. With EpubCover::None it is present but
    // unreferenced.
    return zipBytes({
        {QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), false},
        {QStringLiteral("META-INF/container.xml"),
         containerXml({QStringLiteral("OEBPS/content.opf")}), true},
        {QStringLiteral("OEBPS/content.opf"), opf, true},
        {QStringLiteral("OEBPS/text/page.xhtml"), xhtml, true},
        {QStringLiteral("OEBPS/images/other.png"), pngImage(1, 1), false},
        {QStringLiteral("OEBPS/images/cover.png"), image, false},
    });
}

} // namespace CoverBooks
