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

// What the EPUB is made from: the description's fields, the body cut into chapters at every
// body and section start, and the embedded pictures.
struct Fb2Book {
    QString title;
    QString author; // first name, a space, last name of the first author
    QString language;
    QStringList genres;
    QString coverId; // binary id of the cover picture, empty when there is none
    bool hasBody = false;
    QList<Chapter> chapters;
    QHash<QString, QByteArray> binaries; // id -> base64 text, as the file holds it
};

// Why a document could not be read, with the parser's position.
struct Fb2ParseError {
    QString message;
    qint64 line = 0;
    qint64 column = 0;
};

// Bounds on what a stranger's book may cost. Real books nest sections a few levels deep and have
// at most a few hundred chapters; beyond the cap further sections continue the last chapter so
// that no text is lost yet the working folder cannot be flooded with files.
inline constexpr int kMaxFb2Depth = 512;
inline constexpr int kMaxChapters = 2000;

// Parses an FB2 document (any encoding its declaration or byte-order mark names) into book.
// False when the document is not well-formed or nests deeper than kMaxFb2Depth; a document
// without a body still parses, with hasBody false.
bool readFb2Book(const QByteArray& document, Fb2Book& book, Fb2ParseError* error = nullptr);
