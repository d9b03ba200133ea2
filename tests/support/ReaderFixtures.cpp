/*
 * Builds reader databases as text and lays whole volumes out on disk. mediaXml() and cacheXml()
 * each write their own root element and share writeBody() for the books, media files and
 * playlists, passing it the prefix, source id and indent that differ. makeVolume() picks one of
 * them by volume kind and stores the result through writeFile(). generatedDatabase() fills a
 * Database by arithmetic on the index alone, so the same arguments give the same content.
 */
#include "support/ReaderFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace ReaderFixtures
{

namespace
{

// Escapes a value for a double-quoted attribute. Line feeds and tabs become character references
// because an XML parser turns literal ones into spaces; this also keeps the element on one line.
QString escaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Starts with the separating space, so it can follow the element name or another attribute
// directly. The name goes out unescaped.
void attr(QString& out, const char* name, const QString& value)
{
    out += QLatin1Char(' ');
    out += QLatin1String(name);
    out += QLatin1String("=\"");
    out += escaped(value);
    out += QLatin1Char('"');
}

// Writes the body shared by both formats; prefix is "xs1:" or "".
void writeBody(QString& out, const Database& db, const QString& prefix, const QString& sourceId,
               bool withStatus, const QString& indent)
{
    // The calls below run in alphabetical order of attribute name, and nothing sorts them
    // afterwards; a new attribute has to be put in its place by hand.
    for (const Book& b : db.books) {
        out += indent + QLatin1Char('<') + prefix + QLatin1String("text");
        if (b.author)
            attr(out, "author", *b.author);
        if (!b.date.isEmpty())
            attr(out, "date", b.date);
        // Tests whether the id is set, not its value, so an id of 0 is still written.
        if (b.id)
            attr(out, "id", QString::number(*b.id));
        if (!b.mime.isEmpty())
            attr(out, "mime", b.mime);
        if (b.page)
            attr(out, "page", QString::number(*b.page));
        if (b.path)
            attr(out, "path", *b.path);
        if (b.size >= 0)
            attr(out, "size", QString::number(b.size));
        attr(out, "sourceid", sourceId);
        if (withStatus)
            attr(out, "status", QStringLiteral("0"));
        if (b.title)
            attr(out, "title", *b.title);
        if (!b.titleSorter.isEmpty())
            attr(out, "titleSorter", b.titleSorter);
        // Without bookmarks the element closes itself and takes a single line; otherwise it takes
        // one line per bookmark plus two, which moves the line numbers of what follows.
        if (b.bookmarks.isEmpty()) {
            out += QLatin1String("/>\n");
            continue;
        }
        out += QLatin1String(">\n");
        for (const std::optional<qint32>& pages : b.bookmarks) {
            out += indent + QLatin1String("  <") + prefix + QLatin1String("bookmark");
            attr(out, "date", QStringLiteral("Mon, 03 Mar 2008 10:11:12 GMT"));
            attr(out, "page", QStringLiteral("1"));
            if (pages)
                attr(out, "pages", QString::number(*pages));
            out += QLatin1String("/>\n");
        }
        out += indent + QLatin1String("</") + prefix + QLatin1String("text>\n");
    }
    const auto writeFiles = [&](const QList<MediaFile>& files, const char* name, const char* mime) {
        for (const MediaFile& f : files) {
            out += indent + QLatin1Char('<') + prefix + QLatin1String(name);
            attr(out, "id", QString::number(f.id));
            attr(out, "mime", QLatin1String(mime));
            attr(out, "path", f.path);
            attr(out, "sourceid", sourceId);
            out += QLatin1String("/>\n");
        }
    };
    writeFiles(db.images, "image", "image/jpeg");
    writeFiles(db.audio, "audio", "audio/mpeg");
    for (const Playlist& p : db.playlists) {
        out += indent + QLatin1Char('<') + prefix + QLatin1String("playlist");
        attr(out, "id", QString::number(p.id));
        // Playlists carry source id 0 in both formats, whatever sourceId the books and media files
        // get.
        attr(out, "sourceid", QStringLiteral("0"));
        attr(out, "title", p.title);
        if (p.items.isEmpty()) {
            out += QLatin1String("/>\n");
            continue;
        }
        out += QLatin1String(">\n");
        for (qint32 item : p.items) {
            out += indent + QLatin1String("  <") + prefix + QLatin1String("item");
            attr(out, "id", QString::number(item));
            out += QLatin1String("/>\n");
        }
        out += indent + QLatin1String("</") + prefix + QLatin1String("playlist>\n");
    }
}

QString header(const Database& db)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // The comment text goes in unescaped, so it must not contain "--", which XML forbids there. It
    // pushes the root element down by at least one line.
    if (!db.comment.isEmpty())
        out += QLatin1String("<!--") + db.comment + QLatin1String("-->\n");
    return out;
}

} // namespace

Book book(const QString& path, qint32 id, const QString& author, const QString& title)
{
    Book b;
    b.path = path;
    b.id = id;
    b.author = author;
    b.title = title;
    b.date = QStringLiteral("Tue, 04 Mar 2008 18:30:00 GMT");
    // Other extensions, such as fb2 and pdf, get an empty type, and writeBody() then leaves the
    // attribute out. The comparison is case-sensitive.
    b.mime = path.endsWith(QLatin1String(".lrf"))    ? QStringLiteral("application/x-sony-bbeb")
             : path.endsWith(QLatin1String(".epub")) ? QStringLiteral("application/epub+zip")
                                                     : QString();
    // Derived from the id so that sizes differ between books: id 7 gives 120007. It is unrelated
    // to the size of a file on disk.
    b.size = 120000 + id;
    return b;
}

QByteArray mediaXml(const Database& db)
{
    QString out = header(db);
    out += QLatin1String("<xdbLite");
    attr(out, "xmlns", QLatin1String(kXdbNamespace));
    attr(out, "xmlns:xs1", QLatin1String(kXs1Namespace));
    if (db.nextId)
        attr(out, "nextID", QString::number(*db.nextId));
    out += QLatin1String(">\n<library>\n<records>\n");
    writeBody(out, db, QStringLiteral("xs1:"), QStringLiteral("1"), true, QString());
    out += QLatin1String("</records>\n</library>\n</xdbLite>\n");
    return out.toUtf8();
}

QByteArray cacheXml(const Database& db)
{
    QString out = header(db);
    out += QLatin1String("<cache");
    attr(out, "xmlns", QLatin1String(kCacheNamespace));
    if (db.nextId)
        attr(out, "nextID", QString::number(*db.nextId));
    out += QLatin1String(">\n");
    writeBody(out, db, QString(), QStringLiteral("500"), false, QStringLiteral("  "));
    out += QLatin1String("</cache>\n");
    return out.toUtf8();
}

Database generatedDatabase(int books, int playlists, const QString& booksDir)
{
    static const QStringList authors = {
        QStringLiteral("Толстой Лев"),        QStringLiteral("Tolkien J. R. R."),
        QStringLiteral("Шолохов Михаил"),     QStringLiteral("Austen Jane"),
        QStringLiteral("Чехов Антон"),        QStringLiteral("Dickens Charles"),
        QStringLiteral("Булгаков Михаил"),    QStringLiteral("Twain Mark"),
        QStringLiteral("Стругацкий Аркадий"), QStringLiteral("Le Guin Ursula"),
    };
    static const QStringList exts = {QStringLiteral("lrf"), QStringLiteral("epub"),
                                     QStringLiteral("fb2"), QStringLiteral("pdf")};
    Database db;
    db.books.reserve(books);
    for (int i = 0; i < books; ++i) {
        const QString& author = authors.at(i % authors.size());
        // Spreads the books over at most 97 two-digit directories: book 100 goes to 03, as
        // book100.lrf.
        const QString dir =
            QStringLiteral("%1/%2").arg(booksDir).arg(i % 97, 2, 10, QLatin1Char('0'));
        const QString path =
            QStringLiteral("%1/book%2.%3").arg(dir).arg(i).arg(exts.at(i % exts.size()));
        Book b = book(path, i + 1, author,
                      (i % 3 == 0 ? QStringLiteral("Война и мир, том %1")
                                  : QStringLiteral("Collected works, volume %1"))
                          .arg(i));
        // Extensions also repeat every four books, so it is the lrf books that get a page. Book 0
        // gets page 0, which is written because the optional is set.
        if (i % 4 == 0)
            b.page = i % 300;
        // One bookmark without "pages" and one with it, so both forms occur; book 405 gets 105
        // pages in the second.
        if (i % 5 == 0)
            b.bookmarks = {std::nullopt, 100 + i % 400};
        db.books.append(b);
    }
    qint32 next = books + 1;
    for (int p = 0; p < playlists; ++p) {
        Playlist pl;
        pl.title = QStringLiteral("Collection %1").arg(p);
        pl.id = next++;
        // Takes consecutive book ids, wrapping round at the end: with 30 books, playlist 1 holds
        // 21 to 30 and then 1 to 10. With fewer than 20 books ids repeat within a playlist. The
        // check on books avoids a division by zero and leaves the playlists empty.
        for (int k = 0; k < 20 && books > 0; ++k)
            pl.items.append(1 + (p * 20 + k) % books);
        db.playlists.append(pl);
    }
    // With 100 books and 3 playlists, the playlists take 101 to 103 and this is 104.
    db.nextId = next;
    return db;
}

QString databaseRelativePath(Volume kind)
{
    return kind == Volume::Internal ? QStringLiteral("database/cache/media.xml")
                                    : QStringLiteral("Sony Reader/database/cache.xml");
}

QString booksRelativePath(Volume kind)
{
    return kind == Volume::Internal ? QStringLiteral("database/media/books")
                                    : QStringLiteral("Sony Reader/database/media/books");
}

bool writeFile(const QString& path, const QByteArray& data)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // QFile buffers writes, so a full disk may show up only at the flush; checking the count alone
    // could miss it.
    return file.write(data) == data.size() && file.flush();
}

// The database is written before the given files, so an entry in files under the database's own
// relative path replaces the generated content. A failure part way leaves what was already written
// in place.
QString makeVolume(const QString& root, Volume kind, const Database& db,
                   const QMap<QString, QByteArray>& files)
{
    const QString dbFile = root + QLatin1Char('/') + databaseRelativePath(kind);
    const QByteArray content = kind == Volume::Internal ? mediaXml(db) : cacheXml(db);
    if (!writeFile(dbFile, content))
        return QString();
    // Made explicitly, so that the directory exists even when files puts nothing in it.
    if (!QDir().mkpath(root + QLatin1Char('/') + booksRelativePath(kind)))
        return QString();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!writeFile(root + QLatin1Char('/') + it.key(), it.value()))
            return QString();
    }
    return dbFile;
}

} // namespace ReaderFixtures
