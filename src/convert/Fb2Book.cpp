#include "convert/Fb2Book.h"

#include "bookinfo/BookParsers.h"

#include <QSet>

namespace
{

// Text runs longer than this go on in a new run of the same paragraph, so that one paragraph of
// a hostile book cannot grow without bound.
constexpr qsizetype kMaxRunChars = 64 * 1024;
// The sink is asked whether to go on after this many elements and texts.
constexpr quint32 kEventsBetweenAsks = 4096;
// Table of contents entries are cut here.
constexpr qsizetype kMaxTitleChars = 200;

// What an open element means to the walk.
enum class Role : quint8 {
    Ignored,     // nothing inside is used (text may still go to a capture above it)
    Root,        // FictionBook
    Description, // the first description of the root
    TitleInfo,   // its first title-info
    Author,      // the first author of title-info
    Coverpage,   // the first coverpage of title-info
    Capture,     // a description field: all text inside is its value
    Binary,      // an embedded picture
    Section,     // a body or a section: starts a chapter
    Title,       // a heading inside a section
    Container,   // epigraph, cite, poem and the like: their paragraphs count
    Paragraph,   // p and the other elements that hold running text
    Inline,      // a link, sub, sup, style...: its text runs on in the paragraph
    Run          // strong or emphasis: one item with all its text
};

struct Frame {
    Role role = Role::Ignored;
    quint8 seen = 0; // which first-of-a-name children were met already
};

// Bits of Frame::seen, one per child that only counts the first time.
enum Seen : quint8 {
    SeenDescription = 1,
    SeenTitleInfo = 1,
    SeenBookTitle = 1,
    SeenAuthor = 2,
    SeenLang = 4,
    SeenCoverpage = 8,
    SeenFirstName = 1,
    SeenLastName = 2,
    SeenImage = 1
};

bool isParagraph(QStringView name)
{
    return name == u"p" || name == u"v" || name == u"subtitle" || name == u"text-author" ||
           name == u"td" || name == u"th";
}

bool isContainer(QStringView name)
{
    return name == u"epigraph" || name == u"cite" || name == u"poem" || name == u"stanza" ||
           name == u"annotation" || name == u"table" || name == u"tr";
}

// The id an image points at ("#id" in any attribute called href, whatever its prefix).
QString imageId(const QXmlStreamAttributes& atts)
{
    for (const QXmlStreamAttribute& a : atts) {
        const QStringView name = a.qualifiedName();
        if ((name == u"href" || name.endsWith(u":href")) && a.value().startsWith(u'#'))
            return a.value().mid(1).toString();
    }
    return QString();
}

// The heading's text, else the start of the first paragraph; empty when the chapter has neither.
QString chapterTitle(const Chapter& chapter)
{
    QString heading;
    QString firstText;
    bool inTitle = false;
    for (const BodyItem& item : chapter) {
        if (item.kind == BodyItem::TitleStart) {
            inTitle = true;
        } else if (item.kind == BodyItem::TitleEnd) {
            if (!heading.simplified().isEmpty())
                break;
            inTitle = false;
        } else if (item.kind == BodyItem::Text || item.kind == BodyItem::Strong ||
                   item.kind == BodyItem::Emphasis) {
            if (inTitle && heading.size() < kMaxTitleChars * 4)
                heading += (item.continues || heading.isEmpty() ? QString() : QStringLiteral(" ")) +
                           item.text.left(kMaxTitleChars * 4);
            else if (!inTitle && firstText.size() < 80)
                firstText +=
                    (item.continues ? QString() : QStringLiteral(" ")) + item.text.left(80);
        }
        if (!inTitle && !heading.isEmpty() && firstText.size() >= 80)
            break;
    }
    heading = heading.simplified();
    if (heading.size() > kMaxTitleChars)
        heading = heading.left(kMaxTitleChars) + QChar(0x2026);
    if (!heading.isEmpty())
        return heading;
    firstText = firstText.simplified();
    if (firstText.size() > 60)
        firstText = firstText.left(60) + QChar(0x2026);
    return firstText;
}

class Fb2BookReader : public XmlContentHandler
{
public:
    Fb2BookReader(Fb2Book& book, Fb2ChapterSink* sink) : m_book(book), m_sink(sink) {}

    bool startElement(QStringView, QStringView, QStringView name,
                      const QXmlStreamAttributes& atts) override;
    bool endElement(QStringView, QStringView, QStringView) override;
    bool characters(QStringView text) override;
    bool endDocument() override;
    QString errorString() const override { return m_error; }

private:
    Role metadataRole(Frame& parent, QStringView name, const QXmlStreamAttributes& atts);
    Role blockRole(QStringView name, const QXmlStreamAttributes& atts);
    Role inlineRole(QStringView name, const QXmlStreamAttributes& atts);
    void startChapter();
    void finishChapter(bool split);
    bool asked();
    void append(int kind, const QString& text = QString(), bool continues = false);
    void appendRun(int kind, const QString& text, qsizetype parent = -1);
    bool firstTime(Frame& parent, quint8 bit);
    void startCapture(QString* target, qsizetype cap);

    Fb2Book& m_book;
    Fb2ChapterSink* m_sink;
    QList<Frame> m_stack;
    Chapter m_chapter;
    qsizetype m_chapterChars = 0;
    bool m_chapterContinues = false; // the current chapter goes on from a split
    int m_sectionChapters = 0;       // chapters finished that began at a body or section
    int m_titleDepth = 0;
    quint32 m_events = 0;
    bool m_stopped = false;
    QSet<QString> m_pictures;
    QString m_error;
    QString m_authorFirst;
    QString m_authorLast;
    // The value that all text goes to while an element of role Capture, Binary or Run is open.
    QString* m_capture = nullptr;
    qsizetype m_captureDepth = 0;
    qsizetype m_captureCap = 0;
    QString m_run;
    int m_runKind = BodyItem::Strong;
    QString m_binary;
    QString m_binaryId;
    bool m_paragraphHasItems = false;
    bool m_textOpen = false; // the last item is text that the next characters continue
};

bool Fb2BookReader::firstTime(Frame& parent, quint8 bit)
{
    if (parent.seen & bit)
        return false;
    parent.seen |= bit;
    return true;
}

void Fb2BookReader::startCapture(QString* target, qsizetype cap)
{
    m_capture = target;
    m_capture->clear();
    m_captureDepth = m_stack.size() + 1;
    m_captureCap = cap;
}

void Fb2BookReader::startChapter()
{
    if (!m_chapter.isEmpty() && m_sectionChapters + 1 < kMaxChapters)
        finishChapter(false);
}

// Hands the current chapter over; split: the next one goes on with the same section.
void Fb2BookReader::finishChapter(bool split)
{
    const ChapterHead head{chapterTitle(m_chapter), m_chapterContinues};
    if (!head.continues)
        ++m_sectionChapters;
    m_book.heads.append(head);
    if (!m_sink)
        m_book.chapters.append(m_chapter);
    else if (!m_sink->take(m_chapter))
        m_stopped = true;
    m_chapter.clear();
    m_chapterChars = 0;
    m_chapterContinues = split;
}

// Lets the sink look up from the read now and then; false once the read is to stop.
bool Fb2BookReader::asked()
{
    if (m_sink && ++m_events % kEventsBetweenAsks == 0 && !m_sink->keepGoing())
        m_stopped = true;
    if (m_stopped)
        m_error = QStringLiteral("The read was stopped");
    return !m_stopped;
}

void Fb2BookReader::append(int kind, const QString& text, bool continues)
{
    // A long chapter is cut where a paragraph or heading starts, or anywhere once far too long.
    if (m_chapter.size() >= kMaxChapterItems || m_chapterChars >= kMaxChapterChars) {
        const bool blockStart = !continues && kind != BodyItem::TitleEnd && m_titleDepth == 0;
        if (blockStart || m_chapter.size() >= 2 * kMaxChapterItems ||
            m_chapterChars >= 2 * kMaxChapterChars)
            finishChapter(true);
    }
    m_chapter.append(BodyItem{kind, text, continues});
    m_chapterChars += text.size();
}

// A run of a paragraph, or a paragraph of its own when it stands outside one. parent: the index
// in the stack of the element the run stands in, the innermost when negative.
void Fb2BookReader::appendRun(int kind, const QString& text, qsizetype parent)
{
    if (parent < 0)
        parent = m_stack.size() - 1;
    const bool inParagraph =
        parent >= 0 && parent < m_stack.size() &&
        (m_stack.at(parent).role == Role::Paragraph || m_stack.at(parent).role == Role::Inline);
    append(kind, text, inParagraph && m_paragraphHasItems);
    if (inParagraph)
        m_paragraphHasItems = true;
}

Role Fb2BookReader::metadataRole(Frame& parent, QStringView name, const QXmlStreamAttributes& atts)
{
    switch (parent.role) {
    case Role::Root:
        if (name == u"description" && firstTime(parent, SeenDescription))
            return Role::Description;
        if (name == u"body") {
            m_book.hasBody = true;
            return Role::Section;
        }
        if (name == u"binary") {
            m_binaryId = atts.value(QLatin1String("id")).toString();
            startCapture(&m_binary, -1);
            return Role::Binary;
        }
        return Role::Ignored;
    case Role::Description:
        return name == u"title-info" && firstTime(parent, SeenTitleInfo) ? Role::TitleInfo
                                                                         : Role::Ignored;
    case Role::TitleInfo:
        if (name == u"book-title" && firstTime(parent, SeenBookTitle)) {
            startCapture(&m_book.title, kMaxValueChars);
            return Role::Capture;
        }
        if (name == u"author" && firstTime(parent, SeenAuthor))
            return Role::Author;
        if (name == u"lang" && firstTime(parent, SeenLang)) {
            startCapture(&m_book.language, kMaxValueChars);
            return Role::Capture;
        }
        if (name == u"genre" && m_book.genres.size() < kMaxGenres) {
            m_book.genres.append(QString());
            startCapture(&m_book.genres.last(), kMaxValueChars);
            return Role::Capture;
        }
        if (name == u"coverpage" && firstTime(parent, SeenCoverpage))
            return Role::Coverpage;
        return Role::Ignored;
    case Role::Author:
        if (name == u"first-name" && firstTime(parent, SeenFirstName)) {
            startCapture(&m_authorFirst, kMaxValueChars);
            return Role::Capture;
        }
        if (name == u"last-name" && firstTime(parent, SeenLastName)) {
            startCapture(&m_authorLast, kMaxValueChars);
            return Role::Capture;
        }
        return Role::Ignored;
    case Role::Coverpage:
        if (name == u"image" && firstTime(parent, SeenImage))
            m_book.coverId = imageId(atts);
        return Role::Ignored;
    default:
        return Role::Ignored;
    }
}

// An element among the blocks of a section, a title or a container.
Role Fb2BookReader::blockRole(QStringView name, const QXmlStreamAttributes& atts)
{
    if (name == u"title") {
        append(BodyItem::TitleStart);
        ++m_titleDepth;
        return Role::Title;
    }
    if (name == u"empty-line") {
        append(BodyItem::EmptyLine);
        return Role::Ignored;
    }
    if (isParagraph(name)) {
        m_paragraphHasItems = false;
        return Role::Paragraph;
    }
    if (isContainer(name))
        return Role::Container;
    // strong, emphasis and image among blocks stand as paragraphs of their own.
    const Role role = inlineRole(name, atts);
    return role == Role::Inline ? Role::Ignored : role;
}

// An element inside running text; also strong, emphasis and image standing among blocks.
Role Fb2BookReader::inlineRole(QStringView name, const QXmlStreamAttributes& atts)
{
    if (name == u"strong" || name == u"emphasis") {
        m_runKind = name == u"strong" ? BodyItem::Strong : BodyItem::Emphasis;
        startCapture(&m_run, -1);
        return Role::Run;
    }
    if (name == u"image") {
        const QString id = imageId(atts);
        if (id.isEmpty())
            return Role::Ignored;
        if (!m_pictures.contains(id)) {
            if (m_pictures.size() >= kMaxPictures)
                return Role::Ignored;
            m_pictures.insert(id);
            m_book.pictureIds.append(id);
        }
        appendRun(BodyItem::Image, id);
        return Role::Ignored;
    }
    return Role::Inline;
}

bool Fb2BookReader::startElement(QStringView, QStringView, QStringView name,
                                 const QXmlStreamAttributes& atts)
{
    m_textOpen = false;
    if (m_stack.size() >= kMaxFb2Depth) {
        m_error = QStringLiteral("Elements nested more than %1 deep").arg(kMaxFb2Depth);
        return false;
    }
    Role role = Role::Ignored;
    if (m_stack.isEmpty()) {
        role = name == u"FictionBook" ? Role::Root : Role::Ignored;
    } else {
        Frame& parent = m_stack.last();
        switch (parent.role) {
        case Role::Section:
            if (name == u"section") {
                startChapter();
                role = Role::Section;
            } else {
                role = blockRole(name, atts);
            }
            break;
        case Role::Title:
        case Role::Container:
            role = blockRole(name, atts);
            break;
        case Role::Paragraph:
        case Role::Inline:
            role = inlineRole(name, atts);
            break;
        case Role::Run:
        case Role::Capture:
        case Role::Binary:
        case Role::Ignored:
            role = Role::Ignored;
            break;
        default:
            role = metadataRole(parent, name, atts);
            break;
        }
        if (role == Role::Section && parent.role == Role::Root)
            startChapter();
    }
    m_stack.append(Frame{role, 0});
    return asked();
}

bool Fb2BookReader::endElement(QStringView, QStringView, QStringView)
{
    m_textOpen = false;
    if (m_stack.isEmpty())
        return true;
    const Frame frame = m_stack.takeLast();
    if (m_capture && m_stack.size() + 1 == m_captureDepth) {
        m_capture = nullptr;
        if (frame.role == Role::Run) {
            appendRun(m_runKind, m_run);
        } else if (frame.role == Role::Binary) {
            if (!m_binaryId.isEmpty() && !m_book.binaries.contains(m_binaryId))
                m_book.binaries.insert(m_binaryId, m_binary.toLatin1());
            m_binary.clear();
        }
    }
    if (frame.role == Role::Title) {
        --m_titleDepth;
        append(BodyItem::TitleEnd);
    }
    return !m_stopped;
}

bool Fb2BookReader::characters(QStringView text)
{
    if (m_capture == &m_run) {
        // A long strong or emphasis goes on in runs of its own.
        for (;;) {
            const qsizetype room = kMaxRunChars - m_run.size();
            m_run.append(text.left(room));
            if (text.size() < room)
                break;
            text = text.sliced(room);
            appendRun(m_runKind, m_run, m_captureDepth - 2);
            m_run.clear();
        }
        return asked();
    }
    if (m_capture) {
        if (m_captureCap < 0)
            m_capture->append(text);
        else if (const qsizetype room = m_captureCap - m_capture->size(); room > 0)
            m_capture->append(text.left(room));
        return asked();
    }
    if (m_stack.isEmpty())
        return true;
    const Role role = m_stack.last().role;
    if (role != Role::Paragraph && role != Role::Inline)
        return asked();
    // Text continues the paragraph's last run up to a length, then goes on in new runs.
    while (!text.isEmpty()) {
        if (m_textOpen && !m_chapter.isEmpty() && m_chapter.last().kind == BodyItem::Text &&
            m_chapter.last().text.size() < kMaxRunChars) {
            const QStringView piece = text.left(kMaxRunChars - m_chapter.last().text.size());
            m_chapter.last().text.append(piece);
            m_chapterChars += piece.size();
            text = text.sliced(piece.size());
        } else {
            const QStringView piece = text.left(kMaxRunChars);
            appendRun(BodyItem::Text, piece.toString());
            m_textOpen = true;
            text = text.sliced(piece.size());
        }
    }
    return asked();
}

bool Fb2BookReader::endDocument()
{
    if (!m_chapter.isEmpty())
        finishChapter(false);
    m_book.author = m_authorFirst + QLatin1Char(' ') + m_authorLast;
    return !m_stopped;
}

// Keeps the parser's complaint for the caller instead of only the debug channel.
class CapturingErrors : public XmlErrorHandler
{
public:
    CapturingErrors() : XmlErrorHandler(QStringLiteral("FB2")) {}
    bool fatalError(const XmlParseException& e) override
    {
        error = Fb2ParseError{e.message, e.line, e.column};
        return false;
    }
    Fb2ParseError error;
};

} // namespace

bool readFb2Book(const QByteArray& document, Fb2Book& book, Fb2ParseError* error,
                 Fb2ChapterSink* sink)
{
    book = Fb2Book();
    Fb2BookReader reader(book, sink);
    CapturingErrors errors;
    if (!parseXml(document, reader, errors)) {
        if (error)
            *error = errors.error;
        book = Fb2Book();
        return false;
    }
    return true;
}
