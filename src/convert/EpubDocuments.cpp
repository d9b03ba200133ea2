#include "convert/EpubDocuments.h"

#include "common/Report.h"
#include "convert/Fb2Book.h"

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamWriter>

namespace
{

// The context under which the catalogue keeps these texts; a class, so that its tools find
// them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Fb2ToEpub)
};

const QString kOpfNs = QStringLiteral("http://www.idpf.org/2007/opf");
const QString kDcNs = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString kXhtmlNs = QStringLiteral("http://www.w3.org/1999/xhtml");
const QString kNcxNs = QStringLiteral("http://www.daisy.org/z3986/2005/ncx/");
const QString kCoverPage = QStringLiteral("cover.xhtml");

struct Picture {
    QString id; // manifest id
    QString file;
    QString mediaType;
    QByteArray bytes;
};

// Reading systems accept only these picture types without a fallback; the type is taken from
// the bytes, since a book's content-type attribute is often wrong or missing.
bool sniffPicture(const QByteArray& bytes, QString* suffix, QString* mediaType)
{
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        *suffix = QStringLiteral("jpg");
        *mediaType = QStringLiteral("image/jpeg");
    } else if (bytes.startsWith("\x89PNG\r\n\x1A\n")) {
        *suffix = QStringLiteral("png");
        *mediaType = QStringLiteral("image/png");
    } else if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
        *suffix = QStringLiteral("gif");
        *mediaType = QStringLiteral("image/gif");
    } else {
        return false;
    }
    return true;
}

class EpubWriter
{
public:
    EpubWriter(const QString& folder, const Fb2Book& book, const EpubOptions& options,
               Report& report)
        : m_folder(folder), m_book(book), m_options(options), m_report(report)
    {
        m_chapters = book.chapters;
        // A reading system needs at least one document in the spine.
        if (m_chapters.isEmpty())
            m_chapters.append(Chapter());
        collectPictures();
        m_title = book.title.simplified().isEmpty() ? options.fallbackTitle : book.title;
    }

    bool writeAll()
    {
        return writeContainer() && writePictures() && writePackage() && writeToc() &&
               writeChapters() && writeStyleSheet();
    }

private:
    void collectPictures();
    const Picture* picture(const QString& binaryId) const;
    QString chapterTitle(int index) const;
    bool writeFile(const QString& relative, const QByteArray& bytes);
    bool writeContainer();
    bool writePictures();
    bool writePackage();
    bool writeToc();
    bool writeChapters();
    bool writeStyleSheet();
    void startXhtml(QXmlStreamWriter& xml, const QString& title) const;

    QString m_folder;
    const Fb2Book& m_book;
    const EpubOptions& m_options;
    Report& m_report;
    QList<Chapter> m_chapters;
    QString m_title;
    QList<Picture> m_pictures;
    QHash<QString, qsizetype> m_pictureOf; // binary id -> index in m_pictures
    bool m_hasCover = false;
};

void EpubWriter::collectPictures()
{
    auto add = [this](const QString& id) {
        if (id.isEmpty() || m_pictureOf.contains(id))
            return;
        const auto it = m_book.binaries.constFind(id);
        if (it == m_book.binaries.cend())
            return;
        Picture p;
        p.bytes = QByteArray::fromBase64(it.value());
        QString suffix;
        if (!sniffPicture(p.bytes, &suffix, &p.mediaType))
            return;
        p.id = QStringLiteral("img%1").arg(m_pictures.size());
        p.file = p.id + QLatin1Char('.') + suffix;
        m_pictureOf.insert(id, m_pictures.size());
        m_pictures.append(p);
    };
    add(m_book.coverId);
    m_hasCover = m_pictureOf.contains(m_book.coverId);
    for (const Chapter& chapter : std::as_const(m_chapters))
        for (const BodyItem& item : chapter)
            if (item.kind == BodyItem::Image)
                add(item.text);
}

const Picture* EpubWriter::picture(const QString& binaryId) const
{
    const auto it = m_pictureOf.constFind(binaryId);
    return it == m_pictureOf.cend() ? nullptr : &m_pictures.at(it.value());
}

// The heading's text, else the start of the first paragraph, else the chapter's number.
QString EpubWriter::chapterTitle(int index) const
{
    QString heading;
    QString firstText;
    bool inTitle = false;
    for (const BodyItem& item : m_chapters.at(index)) {
        if (item.kind == BodyItem::TitleStart) {
            inTitle = true;
        } else if (item.kind == BodyItem::TitleEnd) {
            if (!heading.simplified().isEmpty())
                break;
            inTitle = false;
        } else if (item.kind == BodyItem::Text || item.kind == BodyItem::Strong ||
                   item.kind == BodyItem::Emphasis) {
            if (inTitle)
                heading += (item.continues || heading.isEmpty() ? QString() : QStringLiteral(" ")) +
                           item.text;
            else if (firstText.size() < 80)
                firstText += (item.continues ? QString() : QStringLiteral(" ")) + item.text;
        }
        if (!inTitle && !heading.isEmpty() && firstText.size() >= 80)
            break;
    }
    heading = heading.simplified();
    if (!heading.isEmpty())
        return heading;
    firstText = firstText.simplified();
    if (firstText.size() > 60)
        firstText = firstText.left(60) + QChar(0x2026);
    return firstText.isEmpty() ? QString::number(index + 1) : firstText;
}

bool EpubWriter::writeFile(const QString& relative, const QByteArray& bytes)
{
    const QString path = m_folder + QLatin1Char('/') + relative;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        m_report.write(Text::tr("\nCan't open file %1: %2\n").arg(path, file.errorString()),
                       Text::tr("<br>Can't open file %1: <b><font color=#ff0000>%2</font><b><br>")
                           .arg(path.toHtmlEscaped(), file.errorString().toHtmlEscaped()));
        return false;
    }
    return true;
}

bool EpubWriter::writeContainer()
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("container"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeDefaultNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:container"));
    xml.writeStartElement(QStringLiteral("rootfiles"));
    xml.writeEmptyElement(QStringLiteral("rootfile"));
    xml.writeAttribute(QStringLiteral("full-path"), QStringLiteral("OEBPS/content.opf"));
    xml.writeAttribute(QStringLiteral("media-type"),
                       QStringLiteral("application/oebps-package+xml"));
    xml.writeEndDocument();
    return writeFile(QStringLiteral("META-INF/container.xml"), bytes);
}

bool EpubWriter::writePictures()
{
    for (const Picture& p : std::as_const(m_pictures))
        if (!writeFile(QStringLiteral("OEBPS/") + p.file, p.bytes))
            return false;
    return true;
}

void item(QXmlStreamWriter& xml, const QString& href, const QString& id, const QString& mediaType)
{
    xml.writeEmptyElement(QStringLiteral("item"));
    xml.writeAttribute(QStringLiteral("href"), href);
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("media-type"), mediaType);
}

bool EpubWriter::writePackage()
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("package"));
    xml.writeDefaultNamespace(kOpfNs);
    xml.writeNamespace(kDcNs, QStringLiteral("dc"));
    xml.writeNamespace(kOpfNs, QStringLiteral("opf"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeAttribute(QStringLiteral("unique-identifier"), QStringLiteral("bookid"));

    xml.writeStartElement(QStringLiteral("metadata"));
    xml.writeTextElement(QStringLiteral("dc:title"), m_title);
    xml.writeStartElement(QStringLiteral("dc:creator"));
    xml.writeAttribute(QStringLiteral("opf:role"), QStringLiteral("aut"));
    xml.writeCharacters(m_book.author);
    xml.writeEndElement();
    // The language is required; "und" says that it is not known.
    const QString language = m_book.language.trimmed();
    xml.writeTextElement(QStringLiteral("dc:language"),
                         language.isEmpty() ? QStringLiteral("und") : language);
    if (!m_book.genres.isEmpty())
        xml.writeTextElement(QStringLiteral("dc:type"), m_book.genres.join(QStringLiteral(", ")));
    xml.writeStartElement(QStringLiteral("dc:identifier"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("bookid"));
    xml.writeAttribute(QStringLiteral("opf:scheme"), QStringLiteral("UUID"));
    xml.writeCharacters(m_options.identifier);
    xml.writeEndElement();
    if (m_hasCover) {
        xml.writeEmptyElement(QStringLiteral("meta"));
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("cover"));
        xml.writeAttribute(QStringLiteral("content"), m_pictures.first().id);
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("manifest"));
    item(xml, QStringLiteral("toc.ncx"), QStringLiteral("ncx"),
         QStringLiteral("application/x-dtbncx+xml"));
    if (m_hasCover)
        item(xml, kCoverPage, QStringLiteral("cover"), QStringLiteral("application/xhtml+xml"));
    for (int i = 0; i < m_chapters.size(); ++i)
        item(xml, QStringLiteral("ch%1.xhtml").arg(i), QStringLiteral("id%1").arg(i),
             QStringLiteral("application/xhtml+xml"));
    for (const Picture& p : std::as_const(m_pictures))
        item(xml, p.file, p.id, p.mediaType);
    item(xml, QStringLiteral("style.css"), QStringLiteral("id_css"), QStringLiteral("text/css"));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("spine"));
    xml.writeAttribute(QStringLiteral("toc"), QStringLiteral("ncx"));
    if (m_hasCover) {
        xml.writeEmptyElement(QStringLiteral("itemref"));
        xml.writeAttribute(QStringLiteral("idref"), QStringLiteral("cover"));
    }
    for (int i = 0; i < m_chapters.size(); ++i) {
        xml.writeEmptyElement(QStringLiteral("itemref"));
        xml.writeAttribute(QStringLiteral("idref"), QStringLiteral("id%1").arg(i));
    }
    xml.writeEndElement();

    if (m_hasCover) {
        xml.writeStartElement(QStringLiteral("guide"));
        xml.writeEmptyElement(QStringLiteral("reference"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("cover"));
        xml.writeAttribute(QStringLiteral("title"), QStringLiteral("Cover"));
        xml.writeAttribute(QStringLiteral("href"), kCoverPage);
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return writeFile(QStringLiteral("OEBPS/content.opf"), bytes);
}

bool EpubWriter::writeToc()
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("ncx"));
    xml.writeDefaultNamespace(kNcxNs);
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2005-1"));
    xml.writeStartElement(QStringLiteral("head"));
    const auto meta = [&xml](const QString& name, const QString& content) {
        xml.writeEmptyElement(QStringLiteral("meta"));
        xml.writeAttribute(QStringLiteral("name"), name);
        xml.writeAttribute(QStringLiteral("content"), content);
    };
    meta(QStringLiteral("dtb:uid"), m_options.identifier);
    meta(QStringLiteral("dtb:depth"), QStringLiteral("1"));
    meta(QStringLiteral("dtb:totalPageCount"), QStringLiteral("0"));
    meta(QStringLiteral("dtb:maxPageNumber"), QStringLiteral("0"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("docTitle"));
    xml.writeTextElement(QStringLiteral("text"), m_title);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("navMap"));
    for (int i = 0; i < m_chapters.size(); ++i) {
        xml.writeStartElement(QStringLiteral("navPoint"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("nav%1").arg(i));
        xml.writeAttribute(QStringLiteral("playOrder"), QString::number(i + 1));
        xml.writeStartElement(QStringLiteral("navLabel"));
        xml.writeTextElement(QStringLiteral("text"), chapterTitle(i));
        xml.writeEndElement();
        xml.writeEmptyElement(QStringLiteral("content"));
        xml.writeAttribute(QStringLiteral("src"), QStringLiteral("ch%1.xhtml").arg(i));
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return writeFile(QStringLiteral("OEBPS/toc.ncx"), bytes);
}

void EpubWriter::startXhtml(QXmlStreamWriter& xml, const QString& title) const
{
    xml.writeStartDocument();
    xml.writeCharacters(QStringLiteral("\n"));
    xml.writeStartElement(QStringLiteral("html"));
    xml.writeDefaultNamespace(kXhtmlNs);
    xml.writeCharacters(QStringLiteral("\n"));
    xml.writeStartElement(QStringLiteral("head"));
    xml.writeTextElement(QStringLiteral("title"), title);
    xml.writeEmptyElement(QStringLiteral("link"));
    xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("stylesheet"));
    xml.writeAttribute(QStringLiteral("href"), QStringLiteral("style.css"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/css"));
    xml.writeEndElement();
    xml.writeCharacters(QStringLiteral("\n"));
    xml.writeStartElement(QStringLiteral("body"));
    xml.writeCharacters(QStringLiteral("\n"));
}

// Paragraph runs are written without indentation between them: whitespace added inside a
// paragraph would show as spaces between words.
bool EpubWriter::writeChapters()
{
    if (m_hasCover) {
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        startXhtml(xml, m_title);
        xml.writeStartElement(QStringLiteral("div"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("cover"));
        xml.writeEmptyElement(QStringLiteral("img"));
        xml.writeAttribute(QStringLiteral("src"), m_pictures.first().file);
        xml.writeAttribute(QStringLiteral("alt"), m_title);
        xml.writeEndElement();
        xml.writeEndDocument();
        if (!writeFile(QStringLiteral("OEBPS/") + kCoverPage, bytes.append('\n')))
            return false;
    }
    for (int i = 0; i < m_chapters.size(); ++i) {
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        startXhtml(xml, chapterTitle(i));
        bool inTitle = false;
        bool open = false; // a paragraph is open
        bool wroteBlock = false;
        const auto close = [&]() {
            if (open) {
                xml.writeEndElement();
                xml.writeCharacters(QStringLiteral("\n"));
                open = false;
            }
        };
        for (const BodyItem& it : std::as_const(m_chapters.at(i))) {
            switch (it.kind) {
            case BodyItem::TitleStart:
            case BodyItem::TitleEnd:
                close();
                inTitle = it.kind == BodyItem::TitleStart;
                continue;
            case BodyItem::EmptyLine:
                close();
                xml.writeEmptyElement(QStringLiteral("p"));
                xml.writeAttribute(QStringLiteral("class"), QStringLiteral("p"));
                xml.writeCharacters(QStringLiteral("\n"));
                wroteBlock = true;
                continue;
            default:
                break;
            }
            const Picture* pic = it.kind == BodyItem::Image ? picture(it.text) : nullptr;
            if (it.kind == BodyItem::Image && !pic)
                continue;
            if (!open || !it.continues) {
                close();
                xml.writeStartElement(QStringLiteral("p"));
                xml.writeAttribute(QStringLiteral("class"), pic && !it.continues
                                                                ? QStringLiteral("image")
                                                            : inTitle ? QStringLiteral("title-p")
                                                                      : QStringLiteral("p"));
                open = true;
                wroteBlock = true;
            }
            if (pic) {
                xml.writeEmptyElement(QStringLiteral("img"));
                xml.writeAttribute(QStringLiteral("src"), pic->file);
                xml.writeAttribute(QStringLiteral("alt"), QString());
            } else if (it.kind == BodyItem::Strong || it.kind == BodyItem::Emphasis) {
                xml.writeTextElement(it.kind == BodyItem::Strong ? QStringLiteral("strong")
                                                                 : QStringLiteral("em"),
                                     it.text);
            } else {
                xml.writeCharacters(it.text);
            }
        }
        close();
        // The body of an XHTML document needs one block at least.
        if (!wroteBlock)
            xml.writeEmptyElement(QStringLiteral("div"));
        xml.writeEndDocument();
        if (!writeFile(QStringLiteral("OEBPS/ch%1.xhtml").arg(i), bytes.append('\n')))
            return false;
    }
    return true;
}

bool EpubWriter::writeStyleSheet()
{
    return writeFile(QStringLiteral("OEBPS/style.css"),
                     (m_options.styleSheet + QLatin1Char('\n')).toUtf8());
}

} // namespace

bool writeEpubDocuments(const QString& folder, const Fb2Book& book, const EpubOptions& options,
                        Report& report)
{
    return EpubWriter(folder, book, options, report).writeAll();
}
