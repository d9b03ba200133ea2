/*
 * Makes FB2 documents for the tests and reads back the EPUBs converted from them, so that source
 * and result can be compared. One half turns XML fragments into an encoded document; the other
 * unpacks an archive into a list of entries, which the lookup helpers then search by entry name
 * and by element. The element lookups switch namespace processing off and match names as written,
 * prefix included, as in "dc:title". Reading helpers report failure by an empty result.
 */
#include "ConvertFixtures.h"

#include "zip/UnZip.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QStringEncoder>
#include <QXmlStreamReader>

namespace ConvertFixtures
{

QByteArray fb2(const Fb2Parts& parts, const QByteArray& encoding)
{
    // "UTF-16LE" is declared as plain "UTF-16" and gets a byte order mark, from which a reader
    // learns the byte order.
    const bool utf16 = encoding.startsWith("UTF-16");
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n"
                       "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
                       "xmlns:l=\"http://www.w3.org/1999/xlink\">\n"
                       "<description>%2</description>\n%3\n%4\n</FictionBook>\n")
            .arg(QString::fromLatin1(utf16 ? "UTF-16" : encoding), parts.description, parts.bodies,
                 parts.binaries);
    QStringEncoder enc(encoding.constData(),
                       utf16 ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    return enc(text);
}

QString body(const QString& xml)
{
    return QStringLiteral("<body>") + xml + QStringLiteral("</body>");
}

QString pictureBinary(const QString& id, const char* format)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    // Any format other than "PNG" is labelled as JPEG, so a third format would carry the wrong
    // type.
    const QString type =
        QByteArray(format) == "PNG" ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
    return QStringLiteral("<binary id=\"%1\" content-type=\"%2\">%3</binary>")
        .arg(id, type, QString::fromLatin1(bytes.toBase64()));
}

QList<EpubEntry> epubEntries(const QString& path)
{
    QList<EpubEntry> out;
    UnZip zip;
    if (zip.openFile(path) != UnZip::Ok)
        return out;
    const QList<ArchiveEntry> list = zip.entryList();
    for (const ArchiveEntry& e : list) {
        EpubEntry entry{e.name, e.compMethod, {}};
        // One entry that fails drops the entries already gathered, so a partial list cannot pass
        // for the whole archive.
        if (zip.extractToMemory(e.name, &entry.data, UnZip::DefaultMaxBytes) != UnZip::Ok)
            return {};
        out.append(entry);
    }
    return out;
}

// A missing entry and an empty one both give an empty array.
QByteArray entryData(const QList<EpubEntry>& entries, const QString& name)
{
    for (const EpubEntry& e : entries)
        if (e.name == name)
            return e.data;
    return QByteArray();
}

namespace
{

// Text of every element named in `names`, whole (nested text included), outermost only.
QStringList blockTexts(const QByteArray& xml, const QStringList& names, const QString& within)
{
    QStringList out;
    QXmlStreamReader r(xml);
    r.setNamespaceProcessing(false);
    // Without an enclosing name the count starts at 1, so the whole document counts as inside.
    int inside = within.isEmpty() ? 1 : 0;
    int depth = 0; // depth inside the current block
    QString text;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (r.qualifiedName() == within)
                ++inside;
            // Nested elements only raise the depth: "<p>a<strong>b</strong></p>" runs through 1,
            // 2, 1, 0 and yields "ab" once.
            if (depth > 0)
                ++depth;
            else if (inside && names.contains(r.qualifiedName().toString())) {
                depth = 1;
                text.clear();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth > 0 && --depth == 0 && !text.isEmpty())
                out.append(text);
            if (r.qualifiedName() == within)
                --inside;
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0)
                text += r.text();
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace

QStringList epubParagraphs(const QList<EpubEntry>& entries)
{
    const QByteArray opf = entryData(entries, QStringLiteral("OEBPS/content.opf"));
    QStringList out;
    // The spine gives the order: "id3" leads to ch3.xhtml, while an idref such as "cover" is
    // passed over.
    for (const QString& idref :
         allAttributes(opf, QStringLiteral("itemref"), QStringLiteral("idref")))
        if (idref.startsWith(QLatin1String("id")))
            out +=
                blockTexts(entryData(entries, QStringLiteral("OEBPS/ch%1.xhtml").arg(idref.mid(2))),
                           {QStringLiteral("p")}, QString());
    return out;
}

QStringList fb2Paragraphs(const QByteArray& document)
{
    return blockTexts(document,
                      {QStringLiteral("p"), QStringLiteral("v"), QStringLiteral("subtitle"),
                       QStringLiteral("text-author")},
                      QStringLiteral("body"));
}

QString firstText(const QByteArray& xml, const QString& name)
{
    QXmlStreamReader r(xml);
    r.setNamespaceProcessing(false);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == name)
            return r.readElementText(QXmlStreamReader::IncludeChildElements);
    return QString();
}

QStringList allAttributes(const QByteArray& xml, const QString& name, const QString& attribute)
{
    QStringList out;
    QXmlStreamReader r(xml);
    r.setNamespaceProcessing(false);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == name)
            out.append(r.attributes().value(attribute).toString());
    return out;
}

QString firstAttribute(const QByteArray& xml, const QString& name, const QString& attribute)
{
    // value(0) gives an empty string when nothing matched, where at(0) would be out of range.
    return allAttributes(xml, name, attribute).value(0);
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // The file is buffered, so a failed write may show only at the flush; both are part of the
    // result.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size() &&
           f.flush();
}

} // namespace ConvertFixtures
