#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// FB2 books with a body of the test's choosing, and a look inside the EPUBs made from them.
namespace ConvertFixtures
{

struct Fb2Parts {
    QString description = QStringLiteral(
        "<title-info><author><first-name>Anna</first-name><last-name>Ivanova</last-name>"
        "</author><book-title>Test book</book-title><lang>en</lang></title-info>");
    QString bodies; // one or more body elements, with their tags
    QString binaries;
};

// The document in the given encoding, declared in its XML declaration ("UTF-16" with a BOM).
QByteArray fb2(const Fb2Parts& parts, const QByteArray& encoding = "UTF-8");
// A body element holding xml.
QString body(const QString& xml);
// A small real picture, base64 in a binary element with the given id.
QString pictureBinary(const QString& id, const char* format = "PNG");

struct EpubEntry {
    QString name;
    int method = 0;
    QByteArray data;
};

// Every entry of an EPUB in archive order; empty when it cannot be read.
QList<EpubEntry> epubEntries(const QString& path);
QByteArray entryData(const QList<EpubEntry>& entries, const QString& name);

// The text of each p element of the XHTML chapters, in spine order (empty ones left out).
QStringList epubParagraphs(const QList<EpubEntry>& entries);
// The text of each p (and v, subtitle, text-author) element inside the FB2's bodies, read
// independently of the converter.
QStringList fb2Paragraphs(const QByteArray& document);

// The text of the first element with that qualified name, and one attribute of it.
QString firstText(const QByteArray& xml, const QString& name);
QString firstAttribute(const QByteArray& xml, const QString& name, const QString& attribute);
QStringList allAttributes(const QByteArray& xml, const QString& name, const QString& attribute);

bool writeFile(const QString& path, const QByteArray& data);

} // namespace ConvertFixtures
