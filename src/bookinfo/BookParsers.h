#pragma once

#include "bookinfo/BookInfo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <memory>

// Event handlers for the metadata readers. XmlFeed drives them from a QXmlStreamReader with
// the event order of a SAX parse, so each reader is written as a small state machine over
// element starts, element ends and text.

// Where and why a parse went wrong.
struct XmlParseException {
    QString message;
    qint64 line = 0;
    qint64 column = 0;
};

class XmlContentHandler
{
public:
    virtual ~XmlContentHandler();
    virtual void setDocumentLocator() {}
    virtual bool startDocument() { return true; }
    virtual bool endDocument() { return true; }
    virtual bool startPrefixMapping(QStringView /*prefix*/, QStringView /*uri*/) { return true; }
    virtual bool endPrefixMapping(QStringView /*prefix*/) { return true; }
    virtual bool startElement(QStringView namespaceUri, QStringView localName, QStringView qName,
                              const QXmlStreamAttributes& atts) = 0;
    virtual bool endElement(QStringView namespaceUri, QStringView localName, QStringView qName) = 0;
    virtual bool characters(QStringView text) = 0;
    virtual bool ignorableWhitespace(QStringView /*text*/) { return true; }
    virtual bool processingInstruction(QStringView /*target*/, QStringView /*data*/)
    {
        return true;
    }
    virtual bool skippedEntity(QStringView /*name*/) { return true; }
    virtual QString errorString() const = 0;
    // True once the handler has all it wants: the parse ends there, successfully.
    virtual bool isComplete() const { return false; }
    // The start of the tag after which the handler may be complete: the feed ends a slice at that
    // tag's end, so that what lies behind it is neither scanned nor decoded when it is.
    virtual QByteArrayView completionTag() const { return {}; }
};

// Writes every parse problem to the debug channel and lets the parse decide what follows.
class XmlErrorHandler
{
public:
    explicit XmlErrorHandler(const QString& fileName) : fileName(fileName) {}
    virtual ~XmlErrorHandler();
    virtual bool warning(const XmlParseException& e);
    virtual bool error(const XmlParseException& e);
    virtual bool fatalError(const XmlParseException& e);
    virtual QString errorString() const { return QString(); }

    QString fileName;

    // The debug line of one problem.
    QString message(const XmlParseException& e) const;
};

class LRFErrorHandler : public XmlErrorHandler
{
public:
    using XmlErrorHandler::XmlErrorHandler;
};

class FB2ErrorHandler : public XmlErrorHandler
{
public:
    using XmlErrorHandler::XmlErrorHandler;
};

class EPUBErrorHandler : public XmlErrorHandler
{
public:
    using XmlErrorHandler::XmlErrorHandler;
};

// Longest text a handler keeps for one value. Author and title are short; the rest of a book's
// text (paragraphs, base64 images) would only be copied around and thrown away.
inline constexpr qsizetype kMaxValueChars = kMaxBookValueChars;

// Text since the last element start, capped at kMaxValueChars.
class TextBuffer
{
public:
    void clear() { m_text.resize(0); }
    void append(QStringView text)
    {
        const qsizetype room = kMaxValueChars - m_text.size();
        if (room > 0)
            m_text.append(text.left(room));
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The open elements' qualified names, innermost on top. Slots are reused as elements open and
// close, so the tens of thousands of elements of a book cost no allocation each.
class ElementStack
{
public:
    void clear() { m_depth = 0; }
    void push(QStringView name)
    {
        if (m_depth == m_names.size())
            m_names.append(QString());
        QString& slot = m_names[m_depth++];
        if (slot != name) {
            slot.resize(0);
            slot.append(name);
        }
    }
    void pop() { --m_depth; }
    bool isEmpty() const { return m_depth == 0; }
    qsizetype size() const { return m_depth; }
    const QString& at(qsizetype i) const { return m_names.at(i); }
    const QString& top() const { return m_names.at(m_depth - 1); }

private:
    QList<QString> m_names;
    qsizetype m_depth = 0;
};

class LRFParser : public XmlContentHandler
{
public:
    bool startDocument() override;
    bool startElement(QStringView namespaceUri, QStringView localName, QStringView qName,
                      const QXmlStreamAttributes& atts) override;
    bool endElement(QStringView namespaceUri, QStringView localName, QStringView qName) override;
    bool characters(QStringView text) override;
    QString errorString() const override { return errorText; }

    QString errorText; // never set
    TextBuffer buffer;
    QString author;
    QString title;
};

class FB2Parser : public XmlContentHandler
{
public:
    bool startDocument() override;
    bool startElement(QStringView namespaceUri, QStringView localName, QStringView qName,
                      const QXmlStreamAttributes& atts) override;
    bool endElement(QStringView namespaceUri, QStringView localName, QStringView qName) override;
    bool characters(QStringView text) override;
    QString errorString() const override { return errorText; }
    bool isComplete() const override { return m_complete; }
    QByteArrayView completionTag() const override { return "</description"; }

    ElementStack stack;
    QString errorText;
    TextBuffer buffer;
    QString author;
    QString title;

private:
    // True while the open elements lie under FictionBook.description.title-info: text outside
    // it can never reach author or title, so it is not collected.
    bool m_inTitleInfo = false;
    // The book's description has ended: author and title are known, the body need not be read.
    bool m_complete = false;
};

class EPUBParser : public XmlContentHandler
{
public:
    bool startDocument() override;
    bool startElement(QStringView namespaceUri, QStringView localName, QStringView qName,
                      const QXmlStreamAttributes& atts) override;
    bool endElement(QStringView namespaceUri, QStringView localName, QStringView qName) override;
    bool characters(QStringView text) override;
    QString errorString() const override { return errorText; }

    QString errorText; // never set
    TextBuffer buffer;
    QString creator;
    QString title;
    QString rootFile;
};

// Bounds on what one tag may hold, counted before the parser sees it: the parser checks a
// start tag's attributes for repeats pair by pair, and keeps all of them at once.
inline constexpr qsizetype kMaxTagChars = 64 * 1024;
inline constexpr int kMaxAttributes = 256;
// Deeper nesting than any book has; each open element costs the parser and the handler memory.
inline constexpr int kMaxXmlDepth = 256;
// Parts (elements, texts, comments...) a metadata read goes through at most. A book's description
// or an EPUB's package document has a few thousand; millions of tiny elements in front of the
// end of a description would cost seconds on every hover.
inline constexpr qint64 kMaxMetadataParts = 200000;

// Follows tags through the raw text, so that a tag too large for the parser is stopped before
// the parser takes it in. Comments, CDATA sections and text are passed over, however long.
class TagBounds
{
public:
    // Where in the piece a tag first exceeds a bound, or -1; the reason goes to why().
    qsizetype scan(const char* text, qsizetype size);
    qsizetype scan(const QChar* text, qsizetype size);
    const QString& why() const { return m_why; }

private:
    template <typename Char> qsizetype scanUnits(const Char* text, qsizetype size);

    enum State {
        Text,
        Open,
        Bang,
        BangDash,
        Element,
        Quoted,
        Comment,
        CData,
        Instruction,
        Declaration,
        DeclarationQuoted
    };
    State m_state = Text;
    char16_t m_quote = 0;
    qsizetype m_length = 0; // characters of the current tag
    int m_attributes = 0;
    int m_run = 0; // closing characters seen in a row ("--", "]]", "?") or brackets open
    QString m_why;
};

// Parses a document handed over in pieces, reporting events to the handler and problems to
// the error handler. A byte-order mark decides the encoding even when the XML declaration
// names another one; without one, the declaration does. Prefixed names are passed as written,
// declared or not. The parse fails when the document is not well-formed, a handler refuses an
// event, a tag or the nesting exceeds its bound, or the document expands (through its own
// entities) into far more text than it holds, or holds more than maxParts parts (when positive).
// It ends early, successfully, once the handler says it has all it needs.
class XmlFeed
{
public:
    XmlFeed(XmlContentHandler& handler, XmlErrorHandler& errorHandler, qint64 maxParts = 0);
    ~XmlFeed();
    XmlFeed(const XmlFeed&) = delete;
    XmlFeed& operator=(const XmlFeed&) = delete;

    // Parses the next piece; false once the parse is over (failed, or the handler is done), so
    // the caller reads no further.
    bool add(QByteArrayView piece);
    // After the last piece: true when the document parsed, or the handler ended it early.
    bool finish();

private:
    class Private;
    std::unique_ptr<Private> d;
};

// A whole document at once.
bool parseXml(const QByteArray& document, XmlContentHandler& handler, XmlErrorHandler& errorHandler,
              qint64 maxParts = 0);
