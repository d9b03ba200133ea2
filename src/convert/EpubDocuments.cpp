/*
 * Writes the loose files of an EPUB 2 book from a parsed FB2 book. The Writer's constructor
 * settles the chapter heads, the title and the usable pictures, and the later steps only read
 * them, which keeps manifest, spine, contents and chapter files in agreement. writeFrame() stores
 * the folder and writes everything but the chapters; writeChapter() writes one chapter to a full
 * path given by the caller. Each file is built in memory and goes through writeFile(), which
 * reports a failure and returns false. No folder is created here, so META-INF and OEBPS must exist
 * beforehand.
 */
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

// Parsers compare namespace names character by character, so even a trailing slash added or
// dropped makes the elements unknown to a reading system.
const QString kOpfNs = QStringLiteral("http://www.idpf.org/2007/opf");
const QString kDcNs = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString kXhtmlNs = QStringLiteral("http://www.w3.org/1999/xhtml");
const QString kNcxNs = QStringLiteral("http://www.daisy.org/z3986/2005/ncx/");
const QString kCoverPage = QStringLiteral("cover.xhtml");

// A picture that passed the type check, already decoded. Its id and file come from its position in
// m_pictures: a PNG at index 3 is "img3" and "img3.png".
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
    // On a false result neither output is touched.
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

} // namespace

class EpubDocuments::Writer
{
public:
    // The heads are copied because an empty list gets a default one here, while the book itself
    // stays unchanged.
    Writer(const Fb2Book& book, const EpubOptions& options, Report& report)
        : m_heads(book.heads), m_book(book), m_options(options), m_report(report)
    {
        // A reading system needs at least one document in the spine.
        if (m_heads.isEmpty())
            m_heads.append(ChapterHead());
        collectPictures();
        // A title made only of whitespace counts as missing. Any other title is kept as it stands;
        // simplified() serves only for the test.
        m_title = book.title.simplified().isEmpty() ? options.fallbackTitle : book.title;
    }

    bool writeFrame()
    {
        // The chain stops at the first file that fails; those written before it stay in the
        // folder.
        return writeContainer() && writePictures() && writePackage() && writeToc() &&
               writeCover() && writeStyleSheet();
    }
    bool writeChapter(const QString& path, qsizetype index, const Chapter& chapter);

    // Empty until EpubDocuments::writeFrame() sets it; no slash at the end is needed, as one is
    // added when paths are built.
    QString m_folder;
    // Holds at least one entry once the constructor is done. A position in this list is the
    // chapter index used in file names, manifest ids and titles.
    QList<ChapterHead> m_heads;

private:
    void collectPictures();
    const Picture* picture(const QString& binaryId) const;
    QString chapterTitle(qsizetype index) const;
    bool writeFile(const QString& path, const QByteArray& bytes);
    // A string literal picks this overload and lands below m_folder; a QString picks the other one
    // and is used as a complete path.
    bool writeFile(const char* relative, const QByteArray& bytes)
    {
        return writeFile(m_folder + QLatin1Char('/') + QLatin1String(relative), bytes);
    }
    bool writeContainer();
    bool writePictures();
    bool writePackage();
    bool writeToc();
    bool writeCover();
    bool writeStyleSheet();
    void startXhtml(QXmlStreamWriter& xml, const QString& title) const;

    // The book, the options and the report are held by reference, so they must outlive this
    // object.
    const Fb2Book& m_book;
    const EpubOptions& m_options;
    Report& m_report;
    QString m_title;
    // When m_hasCover is set, the cover is the first entry.
    QList<Picture> m_pictures;
    QHash<QString, qsizetype> m_pictureOf; // binary id -> index in m_pictures
    bool m_hasCover = false;
};

void EpubDocuments::Writer::collectPictures()
{
    // Passes over an empty id, one already added, one without data in the book and one whose bytes
    // are no JPEG, PNG or GIF. Such an id gets no entry in m_pictureOf unless it had one, so
    // picture() returns null for an unusable picture and the chapter leaves it out.
    auto add = [this](const QString& id) {
        if (id.isEmpty() || m_pictureOf.contains(id))
            return;
        const auto it = m_book.binaries.constFind(id);
        if (it == m_book.binaries.cend())
            return;
        Picture p;
        // The default decoding skips characters outside the Base64 alphabet, so line breaks within
        // the data do no harm.
        p.bytes = QByteArray::fromBase64(it.value());
        QString suffix;
        if (!sniffPicture(p.bytes, &suffix, &p.mediaType))
            return;
        p.id = QStringLiteral("img%1").arg(m_pictures.size());
        p.file = p.id + QLatin1Char('.') + suffix;
        // The size before the append is the new picture's index: with two pictures kept, the third
        // is stored under 2 and named "img2".
        m_pictureOf.insert(id, m_pictures.size());
        m_pictures.append(p);
    };
    // The cover has to be added before the others, because the package and the cover page take it
    // as m_pictures.first(). If it is also among pictureIds, the second call does nothing.
    add(m_book.coverId);
    // False as well when the book names a cover whose data is missing or of an unsupported type;
    // no cover page is made then.
    m_hasCover = m_pictureOf.contains(m_book.coverId);
    for (const QString& id : m_book.pictureIds)
        add(id);
}

// The pointer leads into m_pictures, which does not change after construction. Null means that the
// picture was not kept.
const Picture* EpubDocuments::Writer::picture(const QString& binaryId) const
{
    const auto it = m_pictureOf.constFind(binaryId);
    return it == m_pictureOf.cend() ? nullptr : &m_pictures.at(it.value());
}

// An untitled chapter shows its position counted from 1, and parts that continue a chapter count
// too: an untitled head at index 2 is "3" even when index 1 is only a continuation.
QString EpubDocuments::Writer::chapterTitle(qsizetype index) const
{
    const QString& title = m_heads.at(index).title;
    return title.isEmpty() ? QString::number(index + 1) : title;
}

bool EpubDocuments::Writer::writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The flush belongs to the test: write() may only fill QFile's buffer, and an error such as a
    // full disk would otherwise first appear when the destructor closes the file, too late to be
    // reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        // The two-argument arg() fills both places in one pass, so a "%2" within the path is not
        // replaced by the reason.
        m_report.write(Text::tr("\nCan't open file %1: %2\n").arg(path, file.errorString()),
                       Text::tr("<br>Can't open file %1: <b><font color=#ff0000>%2</font><b><br>")
                           .arg(path.toHtmlEscaped(), file.errorString().toHtmlEscaped()));
        return false;
    }
    return true;
}

bool EpubDocuments::Writer::writeContainer()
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
    // This path is how a reading system finds the package, so it must match the name that
    // writePackage() writes. It is counted from the root of the book, not from META-INF.
    xml.writeAttribute(QStringLiteral("full-path"), QStringLiteral("OEBPS/content.opf"));
    xml.writeAttribute(QStringLiteral("media-type"),
                       QStringLiteral("application/oebps-package+xml"));
    // Closes the elements still open, here rootfiles and container; the other documents rely on
    // this as well.
    xml.writeEndDocument();
    return writeFile("META-INF/container.xml", bytes);
}

bool EpubDocuments::Writer::writePictures()
{
    for (const Picture& p : std::as_const(m_pictures))
        if (!writeFile(m_folder + QStringLiteral("/OEBPS/") + p.file, p.bytes))
            return false;
    return true;
}

namespace
{
// The attributes still go into the element, since an empty element takes them until something else
// is written. href is relative to content.opf, so the bare file names mean files in OEBPS.
void item(QXmlStreamWriter& xml, const QString& href, const QString& id, const QString& mediaType)
{
    xml.writeEmptyElement(QStringLiteral("item"));
    xml.writeAttribute(QStringLiteral("href"), href);
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("media-type"), mediaType);
}
} // namespace

bool EpubDocuments::Writer::writePackage()
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("package"));
    // The declarations must come before the first child, while the start tag is still open. The
    // OPF namespace is bound twice: as the default for elements, and to "opf" for attributes such
    // as opf:role, because an attribute without a prefix belongs to no namespace.
    xml.writeDefaultNamespace(kOpfNs);
    xml.writeNamespace(kDcNs, QStringLiteral("dc"));
    xml.writeNamespace(kOpfNs, QStringLiteral("opf"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    // Refers to the id of the dc:identifier element below; the two must stay the same.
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
        // Names the picture's manifest id, not its file or the cover page. As the cover is added
        // first, this is "img0".
        xml.writeAttribute(QStringLiteral("content"), m_pictures.first().id);
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("manifest"));
    // The spine's toc attribute refers to this item by the id "ncx".
    item(xml, QStringLiteral("toc.ncx"), QStringLiteral("ncx"),
         QStringLiteral("application/x-dtbncx+xml"));
    if (m_hasCover)
        item(xml, kCoverPage, QStringLiteral("cover"), QStringLiteral("application/xhtml+xml"));
    // Chapter 0 is listed as ch0.xhtml with the id "id0". The spine builds the same ids from the
    // same list, so the two loops must change together.
    for (qsizetype i = 0; i < m_heads.size(); ++i)
        item(xml, chapterName(i), QStringLiteral("id%1").arg(i),
             QStringLiteral("application/xhtml+xml"));
    for (const Picture& p : std::as_const(m_pictures))
        item(xml, p.file, p.id, p.mediaType);
    // The underscore keeps this id apart from the numbered chapter ids.
    item(xml, QStringLiteral("style.css"), QStringLiteral("id_css"), QStringLiteral("text/css"));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("spine"));
    xml.writeAttribute(QStringLiteral("toc"), QStringLiteral("ncx"));
    if (m_hasCover) {
        xml.writeEmptyElement(QStringLiteral("itemref"));
        xml.writeAttribute(QStringLiteral("idref"), QStringLiteral("cover"));
    }
    // Spine order is reading order. Parts that continue a chapter are listed too, though the table
    // of contents leaves them out; without them the text would break off after the first part.
    for (qsizetype i = 0; i < m_heads.size(); ++i) {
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
    return writeFile("OEBPS/content.opf", bytes);
}

bool EpubDocuments::Writer::writeToc()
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
    // The same identifier as in the package, since a reading system may use it to match the
    // contents to the book.
    meta(QStringLiteral("dtb:uid"), m_options.identifier);
    // The navPoints are written side by side, never nested, so the depth is 1.
    meta(QStringLiteral("dtb:depth"), QStringLiteral("1"));
    meta(QStringLiteral("dtb:totalPageCount"), QStringLiteral("0"));
    meta(QStringLiteral("dtb:maxPageNumber"), QStringLiteral("0"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("docTitle"));
    xml.writeTextElement(QStringLiteral("text"), m_title);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("navMap"));
    // The parts of a chapter cut for length are reached through its first part.
    int order = 0;
    // The id follows the head's index, while playOrder counts only the entries written. With heads
    // 0, 1 and 2, where 1 continues 0, the result is nav0 with order 1 and nav2 with order 2.
    for (qsizetype i = 0; i < m_heads.size(); ++i) {
        if (m_heads.at(i).continues)
            continue;
        xml.writeStartElement(QStringLiteral("navPoint"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("nav%1").arg(i));
        xml.writeAttribute(QStringLiteral("playOrder"), QString::number(++order));
        xml.writeStartElement(QStringLiteral("navLabel"));
        xml.writeTextElement(QStringLiteral("text"), chapterTitle(i));
        xml.writeEndElement();
        xml.writeEmptyElement(QStringLiteral("content"));
        xml.writeAttribute(QStringLiteral("src"), chapterName(i));
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return writeFile("OEBPS/toc.ncx", bytes);
}

// Returns with html and body still open; the caller adds the content and ends with
// writeEndDocument(). Line breaks are written by hand because automatic formatting stays off here.
// The style sheet is linked by its bare name, so the page must lie in OEBPS beside it.
void EpubDocuments::Writer::startXhtml(QXmlStreamWriter& xml, const QString& title) const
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

bool EpubDocuments::Writer::writeCover()
{
    // Without a cover there is nothing to write, and the true below lets writeFrame() go on.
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
        return writeFile(m_folder + QStringLiteral("/OEBPS/") + kCoverPage, bytes.append('\n'));
    }
    return true;
}

// Paragraph runs are written without indentation between them: whitespace added inside a
// paragraph would show as spaces between words.
bool EpubDocuments::Writer::writeChapter(const QString& path, qsizetype index,
                                         const Chapter& chapter)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    startXhtml(xml, chapterTitle(index));
    bool inTitle = false;
    bool open = false; // a paragraph is open
    bool wroteBlock = false;
    // Does nothing when no paragraph is open, so callers need not check first.
    const auto close = [&]() {
        if (open) {
            xml.writeEndElement();
            xml.writeCharacters(QStringLiteral("\n"));
            open = false;
        }
    };
    for (const BodyItem& it : chapter) {
        switch (it.kind) {
        case BodyItem::TitleStart:
        case BodyItem::TitleEnd:
            close();
            // Title marks write nothing themselves; they end the current paragraph and switch the
            // class that later ones get.
            inTitle = it.kind == BodyItem::TitleStart;
            // This continue goes on to the next item of the loop, while the break under default
            // only leaves the switch and reaches the code for runs below.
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
        // For an image, text holds the id of the picture's data in the book.
        const Picture* pic = it.kind == BodyItem::Image ? picture(it.text) : nullptr;
        if (it.kind == BodyItem::Image && !pic)
            continue;
        // A run joins the open paragraph only when it is marked as continuing. Text "a", a
        // continuing Strong "b" and a new Text "c" give one paragraph with "a" and a bold "b",
        // then another with "c". A continuing run with nothing open, as right after a title mark
        // or an empty line, still gets a paragraph of its own.
        if (!open || !it.continues) {
            close();
            xml.writeStartElement(QStringLiteral("p"));
            // The class "image" is for a picture that begins its paragraph. One marked as
            // continuing gets the class of ordinary text or title, even when it has to open the
            // paragraph. The class is set once, so a picture joining later does not change it.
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
            // XHTML requires the alt attribute, so it is written even though there is no text for
            // it.
            xml.writeAttribute(QStringLiteral("alt"), QString());
        } else if (it.kind == BodyItem::Strong || it.kind == BodyItem::Emphasis) {
            xml.writeTextElement(it.kind == BodyItem::Strong ? QStringLiteral("strong")
                                                             : QStringLiteral("em"),
                                 it.text);
        } else {
            // Escapes markup characters, so "<" or "&" in the book's text cannot break the
            // document.
            xml.writeCharacters(it.text);
        }
    }
    close();
    // The body of an XHTML document needs one block at least.
    if (!wroteBlock)
        xml.writeEmptyElement(QStringLiteral("div"));
    xml.writeEndDocument();
    return writeFile(path, bytes.append('\n'));
}

bool EpubDocuments::Writer::writeStyleSheet()
{
    // Written as UTF-8, so characters outside ASCII in the configured style survive.
    return writeFile("OEBPS/style.css", (m_options.styleSheet + QLatin1Char('\n')).toUtf8());
}

EpubDocuments::EpubDocuments(const Fb2Book& book, const EpubOptions& options, Report& report)
    : d(std::make_unique<Writer>(book, options, report))
{
}

// Defined here because deleting the Writer through its unique_ptr needs the complete class, which
// only this source has.
EpubDocuments::~EpubDocuments() = default;

bool EpubDocuments::writeFrame(const QString& folder)
{
    // Must be set first, as every file of the frame is placed below it.
    d->m_folder = folder;
    return d->writeFrame();
}

bool EpubDocuments::writeChapter(const QString& path, qsizetype index, const Chapter& chapter)
{
    // Uses only the given path and what the constructor prepared, so it does not depend on
    // writeFrame() having run. The index must be below chapterCount().
    return d->writeChapter(path, index, chapter);
}

qsizetype EpubDocuments::chapterCount() const
{
    // At least 1, even for a book without heads, so the caller has a chapter file to write for
    // each manifest entry.
    return d->m_heads.size();
}

QString EpubDocuments::chapterName(qsizetype index)
{
    // The manifest and the table of contents link to this name, so a chapter has to be saved under
    // it in OEBPS. Numbering starts at 0: the first file is "ch0.xhtml".
    return QStringLiteral("ch%1.xhtml").arg(index);
}
