#include "bookinfo/BookParsers.h"

#include "bookinfo/BookInfoLog.h"

#include <QStringConverter>
#include <QStringDecoder>
#include <QXmlStreamReader>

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
                author = author + QLatin1Char(' ') + buffer.text();
        } else if (depth == 4 && stack.at(3) == u"book-title") {
            title = buffer.text();
        }
    }
    if (stack.size() == 3)
        m_inTitleInfo = false;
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

// A document that begins with a byte-order mark is decoded by that mark, whatever its
// declaration says (LRF writers put a UTF-16 mark in front of declarations naming UTF-8).
bool decodeByMark(const QByteArray& document, QString* text)
{
    const auto encoding = QStringConverter::encodingForData(document);
    if (!encoding)
        return false;
    QStringDecoder decoder(*encoding); // drops the mark
    *text = decoder(document);
    if (decoder.hasError())
        text->clear(); // left empty: the parse then fails like any broken document
    return true;
}

} // namespace

bool parseXml(const QByteArray& document, XmlContentHandler& handler, XmlErrorHandler& errorHandler)
{
    QXmlStreamReader reader;
    QString decoded;
    if (decodeByMark(document, &decoded))
        reader.addData(decoded);
    else
        reader.addData(document);
    // Prefixed names count as written; an undeclared prefix is no reason to give up a book.
    reader.setNamespaceProcessing(false);

    auto refuse = [&]() {
        const QString why = handler.errorString();
        reader.raiseError(why.isEmpty() ? kConsumerError : why);
    };

    handler.setDocumentLocator();
    if (!handler.startDocument())
        refuse();
    while (!reader.hasError() && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!handler.startElement(reader.namespaceUri(), reader.name(), reader.qualifiedName(),
                                      reader.attributes()))
                refuse();
            break;
        case QXmlStreamReader::EndElement:
            if (!handler.endElement(reader.namespaceUri(), reader.name(), reader.qualifiedName()))
                refuse();
            break;
        case QXmlStreamReader::Characters:
            if (!handler.characters(reader.text()))
                refuse();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (!handler.processingInstruction(reader.processingInstructionTarget(),
                                               reader.processingInstructionData()))
                refuse();
            break;
        case QXmlStreamReader::EntityReference:
            if (!handler.skippedEntity(reader.name()))
                refuse();
            break;
        case QXmlStreamReader::DTD: {
            const QXmlStreamEntityDeclarations entities = reader.entityDeclarations();
            for (const QXmlStreamEntityDeclaration& e : entities) {
                if (!harmlessEntity(e)) {
                    reader.raiseError(
                        QStringLiteral("Entity \"%1\" is not a short text; entities like it "
                                       "are not expanded")
                            .arg(e.name()));
                    break;
                }
            }
            break;
        }
        case QXmlStreamReader::EndDocument:
            if (!handler.endDocument())
                refuse();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        errorHandler.fatalError(
            XmlParseException{reader.errorString(), reader.lineNumber(), reader.columnNumber()});
        return false;
    }
    return true;
}
