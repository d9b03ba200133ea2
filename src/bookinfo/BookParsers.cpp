#include "bookinfo/BookParsers.h"

#include "bookinfo/BookInfoLog.h"

#include <QStringConverter>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

Q_LOGGING_CATEGORY(lcBookInfo, "quirebay.bookinfo")

XmlContentHandler::~XmlContentHandler() = default;
XmlErrorHandler::~XmlErrorHandler() = default;

QString XmlErrorHandler::message(const XmlParseException& e) const
{
    return QStringLiteral("\nParse error in file \"%1\"; Line:%2 Column:%3\n%4")
        .arg(QString::fromLocal8Bit(fileName.toLocal8Bit()))
        .arg(e.line)
        .arg(e.column)
        .arg(QString::fromLocal8Bit(e.message.toLocal8Bit()));
}

bool XmlErrorHandler::warning(const XmlParseException& e)
{
    qCDebug(lcBookInfo).noquote() << message(e);
    return true;
}

bool XmlErrorHandler::error(const XmlParseException& e)
{
    qCDebug(lcBookInfo).noquote() << message(e);
    return true;
}

bool XmlErrorHandler::fatalError(const XmlParseException& e)
{
    qCDebug(lcBookInfo).noquote() << message(e);
    return true;
}

// LRF information block: the last Title and the last Author anywhere in the document.

bool LRFParser::startDocument()
{
    author.clear();
    title.clear();
    return true;
}

bool LRFParser::startElement(QStringView, QStringView, QStringView qName,
                             const QXmlStreamAttributes&)
{
    buffer.clear();
    if (qName == u"Title")
        title.clear();
    else if (qName == u"Author")
        author.clear();
    return true;
}

bool LRFParser::endElement(QStringView, QStringView, QStringView qName)
{
    if (qName == u"Title")
        title = buffer.text();
    else if (qName == u"Author")
        author = buffer.text();
    return true;
}

bool LRFParser::characters(QStringView text)
{
    buffer.append(text);
    return true;
}

// FB2: author and title from FictionBook.description.title-info, by exact element path.

namespace
{

constexpr QStringView kTitleInfoPath[] = {u"FictionBook", u"description", u"title-info"};

bool underTitleInfo(const ElementStack& stack)
{
    if (stack.size() < 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (stack.at(i) != kTitleInfoPath[i])
            return false;
    }
    return true;
}

} // namespace

bool FB2Parser::startDocument()
{
    author.clear();
    title.clear();
    stack.clear();
    m_inTitleInfo = false;
    m_complete = false;
    return true;
}

bool FB2Parser::startElement(QStringView, QStringView, QStringView qName,
                             const QXmlStreamAttributes&)
{
    stack.push(qName);
    if (stack.size() == 3)
        m_inTitleInfo = underTitleInfo(stack);
    buffer.clear();
    return true;
}

bool FB2Parser::endElement(QStringView, QStringView, QStringView qName)
{
    if (stack.isEmpty() || stack.top() != qName) {
        errorText = QStringLiteral("\nTags overlap: element \"%1\" ends where \"%2\" was expected")
                        .arg(qName.toString(), stack.isEmpty() ? QString() : stack.top());
        return false;
    }
    // Matching by depth and names gives the same answer as joining the path with "." and
    // comparing texts, without building a string for every element of the book.
    if (m_inTitleInfo) {
        const qsizetype depth = stack.size();
        if (depth == 5 && stack.at(3) == u"author") {
            const QString& name = stack.at(4);
            if (name == u"first-name")
                author = buffer.text();
            else if (name == u"middle-name" || name == u"last-name")
                author = (author + QLatin1Char(' ') + buffer.text()).left(kMaxValueChars);
        } else if (depth == 4 && stack.at(3) == u"book-title") {
            title = buffer.text();
        }
    }
    if (stack.size() == 3)
        m_inTitleInfo = false;
    else if (stack.size() == 2 && stack.at(0) == u"FictionBook" && stack.at(1) == u"description")
        m_complete = true;
    stack.pop();
    return true;
}

bool FB2Parser::characters(QStringView text)
{
    if (m_inTitleInfo)
        buffer.append(text);
    return true;
}

// EPUB: the container's last rootfile, then the package's last *:creator and *:title.

bool EPUBParser::startDocument()
{
    creator.clear();
    title.clear();
    rootFile.clear();
    return true;
}

bool EPUBParser::startElement(QStringView, QStringView, QStringView qName,
                              const QXmlStreamAttributes& atts)
{
    if (qName == u"rootfile")
        rootFile = atts.value(QLatin1String("full-path")).toString();
    buffer.clear();
    return true;
}

bool EPUBParser::endElement(QStringView, QStringView, QStringView qName)
{
    if (qName.endsWith(u":creator"))
        creator = buffer.text();
    else if (qName.endsWith(u":title"))
        title = buffer.text();
    return true;
}

bool EPUBParser::characters(QStringView text)
{
    buffer.append(text);
    return true;
}

// The driver.

namespace
{

const QString kConsumerError = QStringLiteral("error triggered by consumer");

// Entities declared by the document are expanded by the reader, which gathers a whole run of
// references into one text block before it reports any of it: many references to one large
// entity would take gigabytes before a handler saw a character, and nested ones grow tenfold
// per level. Only short literal entities are accepted, the character aliases (&nbsp; and the
// like) that a book may declare: at most a few characters for a reference of three bytes or
// more, so text never grows much beyond the document's own size.
constexpr qsizetype kMaxEntityChars = 8;

// Pieces are parsed this much at a time.
constexpr qsizetype kSliceBytes = 16 * 1024;

bool harmlessEntity(const QXmlStreamEntityDeclaration& e)
{
    const QStringView value = e.value();
    if (value.size() > kMaxEntityChars)
        return false;
    for (qsizetype i = value.indexOf(u'&'); i >= 0; i = value.indexOf(u'&', i + 1)) {
        if (i + 1 >= value.size() || value.at(i + 1) != u'#')
            return false; // a reference to another entity
    }
    return true;
}

} // namespace

// Tag bounds.

template <typename Char> qsizetype TagBounds::scanUnits(const Char* text, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = char16_t(text[i]);
        switch (m_state) {
        case Text:
            if (c == u'<') {
                m_state = Open;
                m_length = 0;
                m_attributes = 0;
                m_run = 0;
            }
            continue; // text is not a tag: no bound
        case Open:
            m_state = c == u'!' ? Bang : c == u'?' ? Instruction : c == u'>' ? Text : Element;
            break;
        case Bang:
            m_state = c == u'-' ? BangDash : c == u'[' ? CData : Declaration;
            if (m_state == Declaration && c == u'>')
                m_state = Text;
            break;
        case BangDash:
            m_state = c == u'-' ? Comment : Declaration;
            break;
        case Comment:
        case CData:
            if (c == u'>' && m_run >= 2)
                m_state = Text;
            else
                m_run = (c == (m_state == Comment ? u'-' : u']')) ? m_run + 1 : 0;
            continue; // passed over, however long
        case Element:
            if (c == u'"' || c == u'\'') {
                m_quote = c;
                m_state = Quoted;
            } else if (c == u'=') {
                ++m_attributes;
            } else if (c == u'>') {
                m_state = Text;
            }
            break;
        case Quoted:
            if (c == m_quote)
                m_state = Element;
            break;
        case Instruction:
            if (c == u'>' && m_run > 0)
                m_state = Text;
            m_run = c == u'?' ? 1 : 0;
            break;
        case Declaration: // a document type, with its internal subset in brackets
            if (c == u'"' || c == u'\'') {
                m_quote = c;
                m_state = DeclarationQuoted;
            } else if (c == u'[') {
                ++m_run;
            } else if (c == u']') {
                --m_run;
            } else if (c == u'>' && m_run <= 0) {
                m_state = Text;
            }
            break;
        case DeclarationQuoted:
            if (c == m_quote)
                m_state = Declaration;
            break;
        }
        if (++m_length > kMaxTagChars) {
            m_why = QStringLiteral("A tag is longer than %1 characters").arg(kMaxTagChars);
            return i;
        }
        if (m_attributes > kMaxAttributes) {
            m_why = QStringLiteral("A tag has more than %1 attributes").arg(kMaxAttributes);
            return i;
        }
    }
    return -1;
}

qsizetype TagBounds::scan(const char* text, qsizetype size)
{
    return scanUnits(reinterpret_cast<const uchar*>(text), size);
}

qsizetype TagBounds::scan(const QChar* text, qsizetype size)
{
    return scanUnits(reinterpret_cast<const char16_t*>(text), size);
}

// The driver.

class XmlFeed::Private
{
public:
    Private(XmlContentHandler& handler, XmlErrorHandler& errorHandler, qint64 maxParts)
        : handler(handler), errorHandler(errorHandler), maxParts(maxParts)
    {
        // Prefixed names count as written; an undeclared prefix is no reason to give up a book.
        reader.setNamespaceProcessing(false);
    }

    enum State { Starting, Running, Done, Failed };

    XmlContentHandler& handler;
    XmlErrorHandler& errorHandler;
    QXmlStreamReader reader;
    TagBounds bounds;
    State state = Starting;
    int depth = 0;
    const qint64 maxParts;
    qint64 parts = 0;
    std::optional<QStringDecoder> byMark; // set when a byte-order mark chose the encoding
    QChar heldSurrogate;                  // a high surrogate whose partner is in the next piece

    void start(QByteArrayView firstPiece);
    qsizetype sliceEnd(QByteArrayView piece) const;
    void addBytes(QByteArrayView piece);
    void addText(QString text);
    void pull();
    void refuse();
    void fail(const QString& why);
    void reportFailure();
};

void XmlFeed::Private::start(QByteArrayView firstPiece)
{
    state = Running;
    // A document that begins with a byte-order mark is decoded by that mark, whatever its
    // declaration says (LRF writers put a UTF-16 mark in front of declarations naming UTF-8).
    if (const auto encoding = QStringConverter::encodingForData(firstPiece))
        byMark.emplace(*encoding); // drops the mark
    handler.setDocumentLocator();
    if (!handler.startDocument())
        refuse();
}

// The next slice of piece ends after the handler's completion tag where the slice holds one. The
// tag is looked for in the bytes: in an encoding where it is no ASCII it is not found, and the
// slice is whole, as it is where a tag lies across two slices.
qsizetype XmlFeed::Private::sliceEnd(QByteArrayView piece) const
{
    const QByteArrayView slice = piece.first(std::min<qsizetype>(piece.size(), kSliceBytes));
    const QByteArrayView tag = handler.completionTag();
    const qsizetype at = tag.isEmpty() ? -1 : slice.indexOf(tag);
    const qsizetype end = at < 0 ? -1 : slice.indexOf('>', at + tag.size());
    return end < 0 ? slice.size() : end + 1;
}

void XmlFeed::Private::refuse()
{
    const QString why = handler.errorString();
    fail(why.isEmpty() ? kConsumerError : why);
}

void XmlFeed::Private::fail(const QString& why)
{
    if (!reader.hasError() || reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        reader.raiseError(why);
    reportFailure();
}

void XmlFeed::Private::reportFailure()
{
    state = Failed;
    errorHandler.fatalError(
        XmlParseException{reader.errorString(), reader.lineNumber(), reader.columnNumber()});
}

void XmlFeed::Private::addBytes(QByteArrayView piece)
{
    if (byMark) {
        QString text = (*byMark)(piece);
        if (byMark->hasError())
            return fail(QStringLiteral("The text is not valid in the encoding of its mark"));
        return addText(std::move(text));
    }
    const qsizetype over = bounds.scan(piece.data(), piece.size());
    reader.addData(piece.first(over < 0 ? piece.size() : over).toByteArray());
    pull();
    if (over >= 0 && state == Running)
        fail(bounds.why());
}

void XmlFeed::Private::addText(QString text)
{
    if (!heldSurrogate.isNull()) {
        text.prepend(heldSurrogate);
        heldSurrogate = QChar();
    }
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        heldSurrogate = text.back();
        text.chop(1);
    }
    const qsizetype over = bounds.scan(text.constData(), text.size());
    if (over >= 0)
        text.truncate(over);
    reader.addData(text);
    pull();
    if (over >= 0 && state == Running)
        fail(bounds.why());
}

void XmlFeed::Private::pull()
{
    while (state == Running) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (reader.hasError()) {
            // Out of data: the next piece goes on from here.
            if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                reportFailure();
            return;
        }
        if (maxParts > 0 && ++parts > maxParts)
            return fail(QStringLiteral("More than %1 elements and texts").arg(maxParts));
        switch (token) {
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxXmlDepth)
                return fail(QStringLiteral("Elements nested more than %1 deep").arg(kMaxXmlDepth));
            if (!handler.startElement(reader.namespaceUri(), reader.name(), reader.qualifiedName(),
                                      reader.attributes()))
                return refuse();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (!handler.endElement(reader.namespaceUri(), reader.name(), reader.qualifiedName()))
                return refuse();
            if (handler.isComplete()) {
                state = Done;
                return;
            }
            break;
        case QXmlStreamReader::Characters:
            if (!handler.characters(reader.text()))
                return refuse();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (!handler.processingInstruction(reader.processingInstructionTarget(),
                                               reader.processingInstructionData()))
                return refuse();
            break;
        case QXmlStreamReader::EntityReference:
            if (!handler.skippedEntity(reader.name()))
                return refuse();
            break;
        case QXmlStreamReader::DTD: {
            // Declared defaults would be added to every element of that name and checked for
            // repeats there, pair by pair: a few thousand of them make each element cost
            // milliseconds. Books declare none.
            if (reader.text().contains(u"<!ATTLIST"))
                return fail(QStringLiteral("Attribute declarations are not applied"));
            const QXmlStreamEntityDeclarations entities = reader.entityDeclarations();
            for (const QXmlStreamEntityDeclaration& e : entities) {
                if (!harmlessEntity(e))
                    return fail(QStringLiteral("Entity \"%1\" is not a short text; entities "
                                               "like it are not expanded")
                                    .arg(e.name()));
            }
            break;
        }
        case QXmlStreamReader::EndDocument:
            if (!handler.endDocument())
                return refuse();
            state = Done;
            return;
        default:
            break;
        }
    }
}

XmlFeed::XmlFeed(XmlContentHandler& handler, XmlErrorHandler& errorHandler, qint64 maxParts)
    : d(std::make_unique<Private>(handler, errorHandler, maxParts))
{
}

XmlFeed::~XmlFeed() = default;

bool XmlFeed::add(QByteArrayView piece)
{
    if (d->state == Private::Starting)
        d->start(piece);
    // Pieces are parsed a slice at a time, so that a handler that has what it needs stops the
    // work early, also inside one large piece.
    while (d->state == Private::Running && !piece.isEmpty()) {
        const qsizetype n = d->sliceEnd(piece);
        d->addBytes(piece.first(n));
        piece = piece.sliced(n);
    }
    return d->state == Private::Running;
}

bool XmlFeed::finish()
{
    if (d->state == Private::Starting)
        d->start(QByteArrayView());
    if (d->state == Private::Running) {
        if (d->byMark && !d->heldSurrogate.isNull()) {
            d->reader.addData(QString(d->heldSurrogate));
            d->heldSurrogate = QChar();
        }
        d->pull();
    }
    // Still running: the document ended before its end.
    if (d->state == Private::Running)
        d->reportFailure();
    return d->state == Private::Done;
}

bool parseXml(const QByteArray& document, XmlContentHandler& handler, XmlErrorHandler& errorHandler,
              qint64 maxParts)
{
    XmlFeed feed(handler, errorHandler, maxParts);
    feed.add(document);
    return feed.finish();
}
