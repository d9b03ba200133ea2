/*
 * Assembles valid FB2, LRF, ZIP and EPUB books in memory from a few strings. XML is composed as
 * QString text with caller values escaped, then encoded, and for LRF and EPUB the encoded bytes
 * are wrapped in a binary header or an archive. epubBytes combines containerXml and opfBytes
 * through zipBytes, and their paths and ids have to agree. Input that an FB2 encoding or the LRF
 * size limits cannot hold gives an empty array, so callers should check for that.
 */
#include "support/BookWriters.h"

#include "bookinfo/BookReaders.h"
#include "support/LittleEndian.h"
#include "support/ZipBytes.h"

#include <QStringEncoder>
#include <QStringList>
#include <QtEndian>

namespace
{

// Escapes <, >, & and the double quote, which suits element text and double-quoted attributes.
// Apostrophes stay as they are, so do not use the result inside single quotes.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

QByteArray fb2Bytes(const QList<Fb2Author>& authors, const QString& title,
                    const QByteArray& encoding, qint64 minBytes, const QString& bodyText)
{
    // A plain "UTF-16" is accepted too and is written little-endian. The declaration leaves out
    // the byte order, which the byte-order mark supplies.
    const bool utf16 = encoding.startsWith("UTF-16");
    const QString declared = utf16 ? QStringLiteral("UTF-16") : QString::fromLatin1(encoding);
    QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n"
                                 "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\""
                                 " xmlns:l=\"http://www.w3.org/1999/xlink\">\n"
                                 "<description>\n<title-info>\n<genre>prose</genre>\n")
                      .arg(declared);
    for (const Fb2Author& a : authors) {
        doc += QStringLiteral("<author>");
        // Null and empty differ: a null part leaves its element out, while an empty but non-null
        // one writes an empty element. Tests can thus produce both shapes.
        if (!a.first.isNull())
            doc += QStringLiteral("<first-name>%1</first-name>").arg(esc(a.first));
        if (!a.middle.isNull())
            doc += QStringLiteral("<middle-name>%1</middle-name>").arg(esc(a.middle));
        if (!a.last.isNull())
            doc += QStringLiteral("<last-name>%1</last-name>").arg(esc(a.last));
        doc += QStringLiteral("</author>\n");
    }
    if (!title.isNull())
        doc += QStringLiteral("<book-title>%1</book-title>\n").arg(esc(title));
    // The section heading is written even for a null title, as an empty paragraph. Placeholders
    // are filled in each literal before it is appended, so a "%1" in an author's name is never
    // substituted.
    doc += QStringLiteral("<lang>ru</lang>\n</title-info>\n</description>\n<body>\n<section>\n"
                          "<title><p>%1</p></title>\n")
               .arg(esc(title));
    // Serves as padding only: when the document already reaches minBytes, no paragraph is added
    // and bodyText does not appear.
    const QString paragraph =
        QStringLiteral("<p>%1</p>\n")
            .arg(esc(bodyText.isEmpty() ? QStringLiteral("Text of the book.") : bodyText));
    const QString tail = QStringLiteral("</section>\n</body>\n</FictionBook>\n");

    QByteArray out;
    if (utf16) {
        QStringEncoder enc(encoding == "UTF-16BE" ? QStringEncoder::Utf16BE
                                                  : QStringEncoder::Utf16LE,
                           QStringEncoder::Flag::WriteBom);
        // Each paragraph costs twice its length in UTF-16.
        while ((doc.size() + tail.size()) * 2 < minBytes)
            doc += paragraph;
        // Encoded in one call so that the byte-order mark appears once, at the start. The loop did
        // not count its two bytes, so the result is slightly longer than computed.
        out = enc(doc + tail);
        return enc.hasError() ? QByteArray() : out;
    }
    QStringEncoder enc(encoding.constData());
    if (!enc.isValid())
        return QByteArray();
    // The pieces are encoded separately because the padding is counted in encoded bytes, and the
    // paragraph then needs converting only once. The error check below covers all three.
    out = enc(doc);
    const QByteArray para = enc(paragraph);
    const QByteArray end = enc(tail);
    if (enc.hasError())
        return QByteArray();
    // An empty paragraph would divide by zero below.
    if (!para.isEmpty()) {
        const qint64 missing = minBytes - out.size() - end.size();
        if (missing > 0) {
            // Rounds up so that minBytes is reached: 100 missing bytes with a 30-byte paragraph
            // give (100 + 29) / 30 = 4 copies, 120 bytes.
            const qint64 n = (missing + para.size() - 1) / para.size();
            out.reserve(out.size() + n * para.size() + end.size());
            for (qint64 i = 0; i < n; ++i)
                out += para;
        }
    }
    return out + end;
}

QByteArray lrfInfoXml(const QString& author, const QString& title)
{
    // Title comes before author here, the reverse of the parameters. The two-argument arg()
    // substitutes in a single pass, so a title containing "%2" stays intact.
    const QString doc =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                       "<Info version=\"1.1\">\n<BookInfo>\n"
                       "<Title reading=\"\">%1</Title>\n<Author reading=\"\">%2</Author>\n"
                       "<BookID>0000000000</BookID>\n<Publisher></Publisher>\n<Label></Label>\n"
                       "<Category></Category>\n<Classification></Classification>\n"
                       "<FreeText></FreeText>\n</BookInfo>\n<DocInfo>\n<Language>en</Language>\n"
                       "<Creator>Quirebay</Creator>\n<CreationDate>2008-01-01</CreationDate>\n"
                       "<Producer>Quirebay</Producer>\n<Page>1</Page>\n</DocInfo>\n</Info>\n")
            .arg(esc(title), esc(author));
    QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return enc(doc);
}

QByteArray lrfFileBytes(const QByteArray& infoBlock, quint16 version, const QByteArray& thumbnail)
{
    if (infoBlock.isEmpty() || infoBlock.size() > qsizetype(kMaxLrfInfoBytes))
        return QByteArray();
    // qCompress puts the uncompressed size in front of the zlib stream; the file does not.
    const QByteArray compressed = qCompress(infoBlock, 9).mid(4);
    // Has to come before the cast to quint16 below, which would silently cut a larger size.
    if (compressed.size() > qsizetype(kMaxLrfCompressedBytes))
        return QByteArray();
    QByteArray out("L\0R\0F\0\0\0", 8);
    put16(out, version);
    // Zeros fill the header up to 0x4C, where the compressed size belongs.
    out.append(0x4C - out.size(), '\0');
    put16(out, quint16(compressed.size()));
    if (version >= 800) {
        put16(out, 0x14); // thumbnail type
        put32(out, quint32(thumbnail.size()));
    }
    put32(out, quint32(infoBlock.size()));
    out += compressed;
    // Earlier versions have no header field for the thumbnail's length, so the image is dropped
    // for them.
    if (version >= 800)
        out += thumbnail;
    return out;
}

QByteArray zipBytes(const QList<ZipEntryData>& entries)
{
    QList<ZipBytes::Entry> zipEntries;
    // Entries keep the order of the list. Names go through Latin-1, so characters outside it are
    // lost.
    for (const ZipEntryData& e : entries)
        zipEntries.append(ZipBytes::Entry(e.name.toLatin1(), e.data, e.deflate ? 8 : 0));
    return ZipBytes::build(zipEntries);
}

QByteArray containerXml(const QStringList& rootFiles)
{
    QString doc = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
        "<rootfiles>\n");
    for (const QString& f : rootFiles) {
        doc += QStringLiteral(
                   "<rootfile full-path=\"%1\" media-type=\"application/oebps-package+xml\"/>\n")
                   .arg(esc(f));
    }
    doc += QStringLiteral("</rootfiles>\n</container>\n");
    return doc.toUtf8();
}

QByteArray opfBytes(const QString& creator, const QString& title)
{
    QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<package xmlns=\"http://www.idpf.org/2007/opf\" "
                                 "unique-identifier=\"id\" version=\"2.0\">\n"
                                 "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                                 "xmlns:opf=\"http://www.idpf.org/2007/opf\">\n");
    // Only a null string omits the element; an empty non-null one writes it empty. The same holds
    // for the creator.
    if (!title.isNull())
        doc += QStringLiteral("<dc:title>%1</dc:title>\n").arg(esc(title));
    if (!creator.isNull())
        doc += QStringLiteral("<dc:creator opf:role=\"aut\">%1</dc:creator>\n").arg(esc(creator));
    // The href is relative to the package document, so in epubBytes it resolves to
    // OEBPS/text.xhtml. The spine's idref must match the manifest id.
    doc += QStringLiteral("<dc:language>en</dc:language>\n"
                          "<dc:identifier id=\"id\">quirebay-sample</dc:identifier>\n</metadata>\n"
                          "<manifest>\n<item id=\"text\" href=\"text.xhtml\" "
                          "media-type=\"application/xhtml+xml\"/>\n</manifest>\n"
                          "<spine>\n<itemref idref=\"text\"/>\n</spine>\n</package>\n");
    return doc.toUtf8();
}

QByteArray epubBytes(const QString& creator, const QString& title)
{
    const QByteArray text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>%1</title>"
                       "</head><body><p>%1</p></body></html>\n")
            .arg(esc(title))
            .toUtf8();
    // EPUB wants mimetype first and uncompressed, so that the type can be recognised from the
    // leading bytes. The path given to containerXml must equal the name of the package entry.
    return zipBytes({
        {QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), false},
        {QStringLiteral("META-INF/container.xml"),
         containerXml({QStringLiteral("OEBPS/content.opf")}), true},
        {QStringLiteral("OEBPS/content.opf"), opfBytes(creator, title), true},
        {QStringLiteral("OEBPS/text.xhtml"), text, true},
    });
}
