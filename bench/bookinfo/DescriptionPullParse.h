#pragma once

#include <QFile>
#include <QXmlStreamReader>

// What reading a book's author and title is measured against: the file read in pieces and
// pull-parsed only up to </description>, the least work that finds them.
inline bool pullParseToDescription(QFile& f)
{
    QXmlStreamReader reader;
    for (;;) {
        const QByteArray piece = f.read(16 * 1024);
        if (piece.isEmpty())
            return false;
        reader.addData(piece);
        for (;;) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (reader.hasError())
                break;
            if (token == QXmlStreamReader::EndElement && reader.name() == u"description")
                return true;
        }
        if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return false;
    }
}
