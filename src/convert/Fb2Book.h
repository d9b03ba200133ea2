#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One piece of a chapter, in reading order.
struct BodyItem {
    enum Kind {
        Text = 1,       // text of a paragraph
        TitleStart = 2, // the paragraphs up to TitleEnd form a heading
        TitleEnd = 3,
        EmptyLine = 4,
        Strong = 6,   // text of a strong element
        Emphasis = 7, // text of an emphasis element
        Image = 8     // text: the id of the binary shown here
    };

    int kind = Text;
    QString text;
    // Runs of one paragraph are separate items; every one after the first continues it.
    bool continues = false;

    bool operator==(const BodyItem&) const = default;
};

using Chapter = QList<BodyItem>;

// What the table of contents needs of a chapter once its items have gone to disk.
struct ChapterHead {
    QString title;          // its heading, else the start of its text; empty when it has neither
    bool continues = false; // the rest of a chapter too long for one document: not listed
};

// What the EPUB is made from: the description's fields, the body cut into chapters at every
// body and section start, and the embedded pictures.
struct Fb2Book {
    QString title;
    QString author; // first name, a space, last name of the first author
    QString language;
    QStringList genres;
    QString coverId; // binary id of the cover picture, empty when there is none
    bool hasBody = false;
    QList<Chapter> chapters;             // the items of each chapter, unless a sink took them
    QList<ChapterHead> heads;            // one per chapter, in book order
    QStringList pictureIds;              // binary ids that images show, in order of first use
    QHash<QString, QByteArray> binaries; // id -> base64 text, as the file holds it
};

// Where finished chapters go while a book is read, so that a long book is never held whole.
class Fb2ChapterSink
{
public:
    virtual ~Fb2ChapterSink() = default;
    // False stops the read: the chapter could not be kept.
    virtual bool take(const Chapter& chapter) = 0;
    // Asked every few thousand elements; false stops the read.
    virtual bool keepGoing() { return true; }
};

// Why a document could not be read, with the parser's position.
struct Fb2ParseError {
    QString message;
    qint64 line = 0;
    qint64 column = 0;
};

// Bounds on what a stranger's book may cost. Real books nest sections a few levels deep and have
// at most a few hundred chapters; beyond the cap further sections continue the last chapter so
// that no text is lost yet the working folder cannot be flooded with files. A chapter longer
// than a document should be (a section of millions of paragraphs) goes on in a document of its
// own, so that memory follows one chapter, never the book.
inline constexpr int kMaxFb2Depth = 512;
inline constexpr int kMaxChapters = 2000;
inline constexpr qsizetype kMaxChapterItems = 16384;
inline constexpr qsizetype kMaxChapterChars = qsizetype(1) << 20;
inline constexpr qsizetype kMaxPictures = 4096;
inline constexpr qsizetype kMaxGenres = 64;

// Parses an FB2 document (any encoding its declaration or byte-order mark names) into book.
// Finished chapters go to sink when one is given, else to book.chapters. False when the document
// is not well-formed, nests deeper than kMaxFb2Depth, or the sink stopped the read; a document
// without a body still parses, with hasBody false.
bool readFb2Book(const QByteArray& document, Fb2Book& book, Fb2ParseError* error = nullptr,
                 Fb2ChapterSink* sink = nullptr);
