#include "bookinfo/BookCover.h"

#include "bookinfo/BookInfoLog.h"
#include "bookinfo/BookParsers.h"
#include "bookinfo/BookReaders.h"
#include "common/FileAccess.h"
#include "zip/UnZip.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QUrl>
#include <QtEndian>

namespace
{

QStringView localName(QStringView qName)
{
    return qName.mid(qName.lastIndexOf(QLatin1Char(':')) + 1);
}

// The first attribute named `name`, with or without a prefix (FB2 writes l:href and xlink:href).
QString attribute(const QXmlStreamAttributes& atts, QStringView name)
{
    for (const QXmlStreamAttribute& a : atts) {
        if (localName(a.qualifiedName()) == name)
            return a.value().toString();
    }
    return QString();
}

bool looksLikeImage(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("\x89PNG") ||
           bytes.startsWith("GIF8") || bytes.startsWith("BM");
}

// --- FB2: the coverpage's image names a binary element, base64, near the end of the file.

// Reads the description only, for the id its coverpage names.
class Fb2CoverRef : public XmlContentHandler
{
public:
    bool startElement(QStringView, QStringView, QStringView qName,
                      const QXmlStreamAttributes& atts) override
    {
        const QStringView name = localName(qName);
        if (name == QLatin1String("coverpage"))
            ++m_inCoverpage;
        else if (m_inCoverpage > 0 && name == QLatin1String("image") && id.isEmpty())
            id = attribute(atts, u"href").mid(1); // "#cover.jpg"
        return true;
    }
    bool endElement(QStringView, QStringView, QStringView qName) override
    {
        const QStringView name = localName(qName);
        if (name == QLatin1String("coverpage"))
            --m_inCoverpage;
        else if (name == QLatin1String("description"))
            m_complete = true;
        return true;
    }
    bool characters(QStringView) override { return true; }
    QString errorString() const override { return QString(); }
    bool isComplete() const override { return m_complete; }

    QString id;

private:
    int m_inCoverpage = 0;
    bool m_complete = false;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The value of attribute `name` in a start tag's raw text, as written (no entities decoded).
QByteArrayView rawAttribute(QByteArrayView tag, QByteArrayView name)
{
    qsizetype at = 0;
    while (at < tag.size()) {
        while (at < tag.size() && !isSpace(tag[at]))
            ++at;
        while (at < tag.size() && isSpace(tag[at]))
            ++at;
        const qsizetype nameStart = at;
        while (at < tag.size() && tag[at] != '=' && !isSpace(tag[at]))
            ++at;
        const QByteArrayView found = tag.sliced(nameStart, at - nameStart);
        while (at < tag.size() && (isSpace(tag[at]) || tag[at] == '='))
            ++at;
        if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\''))
            return {};
        const char quote = tag[at++];
        const qsizetype valueStart = at;
        while (at < tag.size() && tag[at] != quote)
            ++at;
        if (found == name)
            return tag.sliced(valueStart, at - valueStart);
        ++at;
    }
    return {};
}

// The binary element of that id, decoded. Binaries hold nothing but base64, so they are found
// in the raw bytes rather than parsed: the body in front of them may be tens of MiB of text.
QByteArray fb2Binary(const QByteArray& document, const QByteArray& id)
{
    constexpr qint64 kMaxBase64Chars = kMaxCoverBytes / 3 * 4 + kMaxCoverBytes / 8; // line breaks
    qsizetype at = 0;
    while ((at = document.indexOf("<binary", at)) >= 0) {
        at += 7;
        const qsizetype end = document.indexOf('>', at);
        if (end < 0 || end - at > kMaxTagChars)
            return {};
        if (end > at && !isSpace(document[at]))
            continue; // <binaryX
        if (rawAttribute(QByteArrayView(document).sliced(at, end - at), "id") != id)
            continue;
        const qsizetype close = document.indexOf("</", end);
        if (close < 0 || close - end > kMaxBase64Chars)
            return {};
        const QByteArray image = QByteArray::fromBase64(document.sliced(end + 1, close - end - 1));
        return image.size() <= kMaxCoverBytes ? image : QByteArray();
    }
    return {};
}

QByteArray fb2CoverInDocument(const QByteArray& document)
{
    Fb2CoverRef ref;
    XmlErrorHandler errors(QStringLiteral("cover"));
    // A description that does not parse to its end still named the cover if it got that far.
    XmlFeed feed(ref, errors, kMaxMetadataParts);
    feed.add(document);
    feed.finish();
    if (ref.id.isEmpty())
        return {};
    return fb2Binary(document, ref.id.toUtf8());
}

// --- EPUB: the package document names the cover, or the first page shows it.

class OpfCoverRefs : public XmlContentHandler
{
public:
    struct Item {
        QString href;
        QString mediaType;
    };

    bool startElement(QStringView, QStringView, QStringView qName,
                      const QXmlStreamAttributes& atts) override
    {
        const QStringView name = localName(qName);
        if (name == QLatin1String("meta") && attribute(atts, u"name") == QLatin1String("cover")) {
            if (coverId.isEmpty())
                coverId = attribute(atts, u"content");
        } else if (name == QLatin1String("item")) {
            const Item item{attribute(atts, u"href"), attribute(atts, u"media-type")};
            if (coverImage.isEmpty() &&
                attribute(atts, u"properties").split(QLatin1Char(' ')).contains(u"cover-image"))
                coverImage = item.href;
            // A package document lists a few hundred items; more are not kept.
            if (items.size() < 100000)
                items.insert(attribute(atts, u"id"), item);
        } else if (name == QLatin1String("itemref") && firstPage.isEmpty()) {
            firstPage = attribute(atts, u"idref");
        }
        return true;
    }
    bool endElement(QStringView, QStringView, QStringView) override { return true; }
    bool characters(QStringView) override { return true; }
    QString errorString() const override { return QString(); }

    QString coverId;
    QString coverImage;
    QString firstPage;
    QHash<QString, Item> items;
};

// The first picture of a page: an HTML img or an SVG image.
class FirstImage : public XmlContentHandler
{
public:
    bool startElement(QStringView, QStringView, QStringView qName,
                      const QXmlStreamAttributes& atts) override
    {
        const QStringView name = localName(qName);
        if (name == QLatin1String("img"))
            href = attribute(atts, u"src");
        else if (name == QLatin1String("image"))
            href = attribute(atts, u"href");
        return true;
    }
    bool endElement(QStringView, QStringView, QStringView) override { return true; }
    bool characters(QStringView) override { return true; }
    QString errorString() const override { return QString(); }
    bool isComplete() const override { return !href.isEmpty(); }

    QString href;
};

// The archive entry an href names, relative to the entry it appears in; empty when it leads
// out of the archive.
QString entryOf(const QString& base, const QString& href)
{
    QString path = QUrl::fromPercentEncoding(href.section(QLatin1Char('#'), 0, 0).toUtf8());
    if (path.isEmpty())
        return {};
    const QString folder = base.left(base.lastIndexOf(QLatin1Char('/')) + 1);
    path = QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path.mid(1) : folder + path);
    if (path == QLatin1String("..") || path.startsWith(QLatin1String("../")))
        return {};
    return path;
}

QByteArray imageEntry(UnZip& zip, const QString& name)
{
    QByteArray image;
    if (name.isEmpty() || zip.extractToMemory(name, &image, kMaxCoverBytes) != UnZip::Ok)
        return {};
    return image;
}

QByteArray firstImageOfPage(UnZip& zip, const QString& page)
{
    if (page.isEmpty())
        return {};
    FirstImage finder;
    XmlErrorHandler errors(page);
    parseZipEntry(zip, page, finder, errors);
    return imageEntry(zip, entryOf(page, finder.href));
}

QByteArray epubCover(UnZip& zip)
{
    EPUBParser container;
    XmlErrorHandler errors(QString{});
    if (!parseZipEntry(zip, QStringLiteral("META-INF/container.xml"), container, errors) ||
        container.rootFile.isEmpty())
        return {};
    const QString opf = container.rootFile;
    OpfCoverRefs refs;
    if (!parseZipEntry(zip, opf, refs, errors))
        return {};
    if (refs.items.contains(refs.coverId)) {
        const OpfCoverRefs::Item item = refs.items.value(refs.coverId);
        const QString entry = entryOf(opf, item.href);
        // Some books name their cover page, not its picture.
        if (!item.mediaType.startsWith(QLatin1String("image/")))
            return firstImageOfPage(zip, entry);
        if (QByteArray image = imageEntry(zip, entry); !image.isEmpty())
            return image;
    }
    if (QByteArray image = imageEntry(zip, entryOf(opf, refs.coverImage)); !image.isEmpty())
        return image;
    return firstImageOfPage(zip, entryOf(opf, refs.items.value(refs.firstPage).href));
}

// --- LRF: a thumbnail of the size and type its header gives follows the information block.

QByteArray lrfThumbnail(QIODevice& in)
{
    const QByteArray head = in.read(0x58);
    if (head.size() < 0x58)
        return {};
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    if (qFromLittleEndian<quint16>(h + 0x08) < 800)
        return {};
    const quint16 compressedSize = qFromLittleEndian<quint16>(h + 0x4C);
    const quint32 size = qFromLittleEndian<quint32>(h + 0x50);
    if (size == 0 || size > kMaxCoverBytes || compressedSize > kMaxLrfCompressedBytes)
        return {};
    // Writers disagree on whether the block's size counts the four bytes of its own length.
    for (const qint64 offset : {0x54 + qint64(compressedSize), 0x58 + qint64(compressedSize)}) {
        if (!in.seek(offset))
            continue;
        const QByteArray image = in.read(size);
        if (image.size() == qsizetype(size) && looksLikeImage(image))
            return image;
    }
    return {};
}

} // namespace

QByteArray fb2CoverOf(const QByteArray& data)
{
    QByteArray document;
    if (!fb2DocumentOf(data, &document))
        return {};
    return fb2CoverInDocument(document);
}

QByteArray epubCoverOf(const QByteArray& data)
{
    UnZip zip;
    if (zip.openData(data) != UnZip::Ok)
        return {};
    return epubCover(zip);
}

QByteArray lrfCoverOf(const QByteArray& data)
{
    QBuffer in;
    in.setData(data);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return lrfThumbnail(in);
}

QByteArray readBookCover(const QString& path, BookKind kind)
{
    switch (kind) {
    case KindFb2: {
        QByteArray document;
        if (!loadFb2Document(path, &document))
            return {};
        return fb2CoverInDocument(document);
    }
    case KindEpub: {
        UnZip zip;
        if (zip.openFile(path) != UnZip::Ok)
            return {};
        return epubCover(zip);
    }
    case KindLrf: {
        QFile file(path);
        if (!openRegularFile(file, path))
            return {};
        return lrfThumbnail(file);
    }
    default:
        return {};
    }
}
