/*
 * Runs Media::updateCollections on small volumes, mostly in temporary directories, and checks what
 * it makes of the database, the log and the plan. A Reader holds one such volume with its cache,
 * settings and Media: a test sets kind, root and settings, calls make or load, then update, and
 * reads the document back through bookPaths, idOf and the other queries. checkInvariants then
 * tells whether the ids still hold together. Several tests update twice, because what one update
 * leaves is the input of the next. Transliteration, the HTML of log lines and the summary are
 * tested without a Reader.
 */
#include "platform/FileCopy.h"
#include "readerdb/CollectionLog.h"
#include "readerdb/Media.h"
#include "readerdb/MediaXml.h"
#include "readerdb/Transliteration.h"
#include "readerdb/UpdateSummary.h"
#include "settings/Settings.h"
#include "support/BookWriters.h"
#include "support/CaptureReport.h"
#include "support/FatVolume.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ReaderFixtures;

namespace
{

const QString kBooks = QStringLiteral("database/media/books");

// A reader volume with its database, ready for an update.
struct Reader {
    // The order of the members matters: root is made from tmp, and media is built on cache and
    // dbBooks, so those must be declared, and with that constructed, before it.
    QTemporaryDir tmp;
    // A test may point this elsewhere, at a link or a FAT volume, but has to do so before make or
    // load, which take the volume from here.
    QString root = tmp.filePath(QStringLiteral("reader"));
    // Decides which database is written and read, which tag names apply and where the books
    // directory is, so it has to be set before make.
    Volume kind = Volume::Internal;
    BookCache cache;
    QList<BookInfo> dbBooks;
    Media media{cache, dbBooks};
    Settings settings;

    Reader()
    {
        // The defaults of a fresh installation, with the rule compiled.
        settings.load();
    }

    QString books() const { return root + QLatin1Char('/') + booksRelativePath(kind); }

    // Paths in files get the four bytes "text", also when contents names the same path, since they
    // are inserted last. Content that matters therefore goes into contents alone. Gives false when
    // the volume cannot be made or its database cannot be read.
    bool make(const Database& db, const QStringList& files,
              const QMap<QString, QByteArray>& contents = {})
    {
        QMap<QString, QByteArray> all = contents;
        for (const QString& f : files)
            all.insert(f, QByteArrayLiteral("text"));
        const QString dbFile = makeVolume(root, kind, db, all);
        if (dbFile.isEmpty())
            return false;
        return load(dbFile);
    }

    // Also used on its own, after a test has overwritten the database by hand, and repeatedly on
    // one Reader. The reason for a failure goes to the test's output, as the caller sees just
    // false.
    bool load(const QString& dbFile)
    {
        QString error;
        const bool ok = kind == Volume::Internal ? media.readMediaXml(root, books(), dbFile, error)
                                                 : media.readCacheXml(root, books(), dbFile, error);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }

    bool update(CaptureReport& report) { return media.updateCollections(report, settings); }

    // Tests name elements as media.xml does; for cache.xml this turns xs1:text into text, which
    // lets one test body serve both kinds.
    const char* tag(const char* name) const { return media.tag(name); }

    // The nodes are handles into the live document, not copies. They must not be used after an
    // update or a load, which may remove what they point to.
    std::vector<pugi::xml_node> elements(const char* name) const
    {
        std::vector<pugi::xml_node> found;
        forEachElement(*media.doc, tag(name), [&](pugi::xml_node n) { found.push_back(n); });
        return found;
    }

    // In the order of the document, so that a comparison also checks where new elements were put.
    QStringList bookPaths() const
    {
        QStringList paths;
        for (const pugi::xml_node& t : elements("xs1:text"))
            paths.append(QString::fromUtf8(t.attribute("path").value()));
        return paths;
    }

    // Gives -1 for a path that no element carries. That cannot be mistaken for a good id, since
    // checkInvariants accepts nothing below 1.
    qint32 idOf(const QString& path) const
    {
        for (const pugi::xml_node& t : elements("xs1:text")) {
            if (QString::fromUtf8(t.attribute("path").value()) == path)
                return t.attribute("id").as_int();
        }
        return -1;
    }

    // Collection titles in document order, each with the paths of its items.
    QList<std::pair<QString, QStringList>> collections() const
    {
        // Items hold ids, not paths, so the books are indexed first. An item whose id no book has
        // comes out as "?", which a test can look for to find dangling items.
        QHash<qint32, QString> paths;
        for (const pugi::xml_node& t : elements("xs1:text"))
            paths.insert(t.attribute("id").as_int(),
                         QString::fromUtf8(t.attribute("path").value()));
        QList<std::pair<QString, QStringList>> out;
        for (const pugi::xml_node& p : elements("xs1:playlist")) {
            QStringList items;
            for (pugi::xml_node i = p.child(tag("xs1:item")); i;
                 i = i.next_sibling(tag("xs1:item")))
                items.append(paths.value(i.attribute("id").as_int(), QStringLiteral("?")));
            out.append({QString::fromUtf8(p.attribute("title").value()), items});
        }
        return out;
    }

    QStringList collectionTitles() const
    {
        QStringList titles;
        for (const auto& c : collections())
            titles.append(c.first);
        return titles;
    }

    // A missing collection gives a one-entry list with a message, so that it cannot pass for an
    // empty collection and the failed comparison prints what was missing. Of several collections
    // with one title the first counts.
    QStringList itemsOf(const QString& title) const
    {
        for (const auto& c : collections()) {
            if (c.first == title)
                return c.second;
        }
        return {QStringLiteral("no collection ") + title};
    }

    // What must hold after every update: ids owned once, items naming books, the counter above
    // every id.
    void checkInvariants() const
    {
        // owned takes the ids of books, collections, images and whatever else has one; books holds
        // those that items may point to. A failing check leaves this function, not the test that
        // called it, but the test still counts as failed.
        QSet<qint32> owned;
        QSet<qint32> books;
        QSet<QString> paths;
        qint32 highest = -1;
        // A pass of its own, since an item may stand before the book it names and books must be
        // complete when items are checked.
        forEachElement(*media.doc, tag("xs1:text"), [&](pugi::xml_node t) {
            const QString path = QString::fromUtf8(t.attribute("path").value());
            QVERIFY2(!paths.contains(path), qPrintable(QStringLiteral("two books: ") + path));
            paths.insert(path);
            books.insert(t.attribute("id").as_int());
        });
        // Selects by the attribute and not by tag, so images and elements the tests do not know by
        // name are covered too.
        for (const pugi::xpath_node& x : media.doc->select_nodes("//*[@id]")) {
            const pugi::xml_node e = x.node();
            const qint32 id = e.attribute("id").as_int();
            // Comparing the text with the number's own spelling rejects what as_int would let
            // through, such as 007 or 4x.
            QVERIFY2(id > 0 && QByteArray(e.attribute("id").value()) == QByteArray::number(id),
                     qPrintable(QStringLiteral("not an id: %1").arg(e.attribute("id").value())));
            // An item repeats the id of its book and owns none, so it is checked against books and
            // left out of the duplicate check.
            if (std::strcmp(e.name(), tag("xs1:item")) == 0) {
                QVERIFY2(books.contains(id),
                         qPrintable(QStringLiteral("item of no book: %1").arg(id)));
                continue;
            }
            QVERIFY2(!owned.contains(id), qPrintable(QStringLiteral("id twice: %1").arg(id)));
            owned.insert(id);
            highest = std::max(highest, id);
        }
        // cache.xml carries no nextID, so the counter is checked for media.xml alone. With the id
        // 2147483647 in use no 32-bit counter can lie above it, and then a positive one is enough.
        const pugi::xml_node top = media.doc->document_element();
        // Above every id, unless an id stands at the top of the range.
        if (kind == Volume::Internal && highest < std::numeric_limits<qint32>::max())
            QVERIFY(top.attribute("nextID").as_int() > highest);
        if (kind == Volume::Internal)
            QVERIFY(top.attribute("nextID").as_int() > 0);
    }
};

Database noBooks()
{
    Database db;
    db.nextId = 1;
    return db;
}

QString bookFile(const QString& name)
{
    return kBooks + QLatin1Char('/') + name;
}

// The date a fixture book carries, and the same moment as a file's modification time.
const QString kBookDate = QStringLiteral("Tue, 04 Mar 2008 18:30:00 GMT");
const QDateTime kBookTime(QDate(2008, 3, 4), QTime(18, 30), Qt::UTC);

// A book of the database whose file is not where the database says: its element matches a
// file of five bytes written at kBookTime.
Book movable(const QString& path, qint32 id)
{
    Book b = book(path, id);
    // The length of the bytes that placeFile writes by default; a moved file is matched by its
    // size, among other things.
    b.size = 5;
    return b;
}

// A file of five bytes, modified at time.
bool placeFile(const QString& path, const QDateTime& time = kBookTime,
               const QByteArray& bytes = QByteArrayLiteral("12345"))
{
    // The time is set after the bytes are written, because writing changes it.
    return writeFile(path, bytes) &&
           setModificationTime(path, FileTime{true, time.toSecsSinceEpoch(), 0});
}

// A plan in a few lines, paths below the books directory without it.
QString planText(const UpdatePlan& plan)
{
    const auto shorter = [](QStringList paths) {
        paths.replaceInStrings(QRegularExpression(QStringLiteral("^") + kBooks + u'/'), QString());
        return paths.join(QStringLiteral(", "));
    };
    QStringList moved;
    for (const UpdatePlan::Move& m : plan.moved)
        moved.append(shorter({m.from}) + u'>' + shorter({m.to}));
    QStringList made;
    // A star stands for byId and +dummy for a dummy item, so "[ Others PRS]* loose.txt" is a
    // collection to be ordered by id that holds one book.
    for (const UpdatePlan::Collection& c : plan.made)
        made.append(u'[' + c.title + u']' + (c.byId ? QStringLiteral("*") : QString()) +
                    (c.dummyItem ? QStringLiteral("+dummy") : QString()) + u' ' + shorter(c.items));
    QStringList old;
    // keep is looked at first; a collection that is not kept shows its new title after ">", or
    // "go" when it has none, as in "Old:>New".
    for (const UpdatePlan::OldCollection& c : plan.old)
        old.append(c.title + u':' +
                   (c.keep                  ? QStringLiteral("keep")
                    : c.renamedTo.isEmpty() ? QStringLiteral("go")
                                            : u'>' + c.renamedTo));
    QStringList renamed;
    for (const UpdatePlan::Rename& r : plan.collectionsRenamed)
        renamed.append(r.from + u'>' + r.to);
    // The labels and signs are written for empty groups too, so a plan with nothing in the last
    // group ends in "keep " with its blank, and the expected texts have to end the same way.
    return QStringList({QStringLiteral("added: ") + shorter(plan.addedPaths()),
                        QStringLiteral("removed: ") + shorter(plan.removed),
                        QStringLiteral("moved: ") + moved.join(QStringLiteral(", ")),
                        QStringLiteral("media: ") + plan.removedMedia.join(QStringLiteral(", ")),
                        QStringLiteral("made: ") + made.join(QStringLiteral("; ")),
                        QStringLiteral("old: ") + old.join(QStringLiteral(", ")),
                        QStringLiteral("collections: +") + plan.collectionsAdded.join(u'|') +
                            QStringLiteral(" -") + plan.collectionsRemoved.join(u'|') +
                            QStringLiteral(" ~") + renamed.join(u'|') + QStringLiteral(" =") +
                            plan.collectionsKept.join(u'|') + QStringLiteral(" keep ") +
                            plan.collectionsKeptAsMade.join(u'|')})
        .join(u'\n');
}

} // namespace

// Expected results are written out for the cases rather than computed, and a test with a _data
// function runs once for each of its rows. Tests that need a volume make their own, so they do not
// depend on the order in which they run.
class TestCollections : public QObject
{
    Q_OBJECT

private slots:
    // The two cases of a letter are separate entries: upper-case Щ gives SHC and lower-case щ
    // gives sch, so neither can be had from the other by changing case. A hard or soft sign
    // becomes an apostrophe, and a letter without an entry, such as ї, passes through.
    void transliterationTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("latin");
        QTest::newRow("title") << QStringLiteral("Война и мир") << QStringLiteral("Vojna i mir");
        QTest::newRow("digraphs") << QStringLiteral("ЁЖЧШЩЮЯ ёжчшщюя")
                                  << QStringLiteral("YOZHCHSHSHCYUYA yozhchshschyuya");
        QTest::newRow("signs") << QStringLiteral("ЪЬъь") << QStringLiteral("''''");
        QTest::newRow("others kept") << QStringLiteral("Abc 1, ї") << QStringLiteral("Abc 1, ї");
    }
    void transliterationTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, latin);
        QCOMPARE(transliterate(text), latin);
    }

    // The log line's HTML keeps its spacing and line breaks and shows markup as text.
    void updateLineHtml_data()
    {
        // Escaping must not run over its own output, or the ampersand of one entity would be
        // escaped again. Tabs, apostrophes and Cyrillic letters pass unchanged.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("html");
        QTest::newRow("indent and line feed")
            << QStringLiteral("    new book - a.txt\n")
            << QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;new&nbsp;book&nbsp;-&nbsp;a.txt<br>");
        QTest::newRow("markup shown") << QStringLiteral("<b>\"x\"&'y'</b>")
                                      << QStringLiteral("&lt;b&gt;&quot;x&quot;&amp;'y'&lt;/b&gt;");
        QTest::newRow("other text kept")
            << QStringLiteral("Книга\t1") << QStringLiteral("Книга\t1");
        QTest::newRow("empty") << QString() << QString();
    }
    void updateLineHtml()
    {
        QFETCH(QString, line);
        QFETCH(QString, html);
        CaptureReport report;
        writeUpdateLine(report, line);
        QCOMPARE(report.plain, line);
        QCOMPARE(report.html, html);
    }

    // Both database kinds on one volume layout: new books, gone books and images, the ids they
    // take and free, the collections, the counter and the comment.
    void mediaXmlEndToEnd()
    {
        // The ids can be followed through the update. The old collection's 7 goes to the first new
        // book, the counter gives 20 to 22 to the next three, then 6 of the gone image and 4 of
        // the gone book go to two collections, and the third takes 23, which leaves the counter at
        // 24.
        Reader r;
        Database db;
        db.nextId = 20;
        db.comment = QStringLiteral(" old comment ");
        db.books = {book(bookFile(QStringLiteral("Fantasy/kept.txt")), 3, QStringLiteral("A"),
                         QStringLiteral("Kept")),
                    book(bookFile(QStringLiteral("gone.txt")), 4)};
        db.playlists = {{QStringLiteral("Old"), 7, {3, 4}}};
        db.images = {{QStringLiteral("database/media/images/here.jpg"), 5},
                     {QStringLiteral("database/media/images/gone.jpg"), 6}};
        // outside.txt lies at the volume's root, not in the books directory. The scan covers the
        // whole volume, so it becomes a book as well and, having no folder collection, joins the
        // others.
        QVERIFY(r.make(db, {bookFile(QStringLiteral("Fantasy/kept.txt")),
                            bookFile(QStringLiteral("Fantasy/new.txt")),
                            bookFile(QStringLiteral("Science_Fiction/a.txt")),
                            bookFile(QStringLiteral("loose.txt")),
                            QStringLiteral("database/media/images/here.jpg"),
                            QStringLiteral("outside.txt")}));
        CaptureReport report;
        QVERIFY(r.update(report));

        // New books in scan order (a folder's files before its subfolders) before the known
        // ones; the old collection's id is handed out first, then the counter.
        const QString root = r.root;
        QCOMPARE(r.bookPaths(),
                 QStringList({QStringLiteral("outside.txt"), bookFile(QStringLiteral("loose.txt")),
                              bookFile(QStringLiteral("Fantasy/new.txt")),
                              bookFile(QStringLiteral("Science_Fiction/a.txt")),
                              bookFile(QStringLiteral("Fantasy/kept.txt"))}));
        QCOMPARE(r.idOf(QStringLiteral("outside.txt")), 7);
        QCOMPARE(r.idOf(bookFile(QStringLiteral("loose.txt"))), 20);
        QCOMPARE(r.idOf(bookFile(QStringLiteral("Fantasy/new.txt"))), 21);
        QCOMPARE(r.idOf(bookFile(QStringLiteral("Science_Fiction/a.txt"))), 22);
        QCOMPARE(r.elements("xs1:image").size(), size_t(1));
        // Collections in name order; the image's and then the gone book's ids come back first.
        QCOMPARE(r.collectionTitles(),
                 QStringList({QStringLiteral("Fantasy"), QStringLiteral("Science Fiction"),
                              QStringLiteral(" Others PRS")}));
        const auto playlists = r.elements("xs1:playlist");
        QCOMPARE(playlists.at(0).attribute("id").as_int(), 6);
        QCOMPARE(playlists.at(1).attribute("id").as_int(), 4);
        QCOMPARE(playlists.at(2).attribute("id").as_int(), 23);
        QCOMPARE(QString::fromUtf8(playlists.at(1).attribute("sourceid").value()),
                 QStringLiteral("0"));
        // Items are in name order, kept before new, although new stands first in the document.
        QCOMPARE(r.itemsOf(QStringLiteral("Fantasy")),
                 QStringList({bookFile(QStringLiteral("Fantasy/kept.txt")),
                              bookFile(QStringLiteral("Fantasy/new.txt"))}));
        // Ordered by id: outside.txt took 7 and loose.txt 20.
        QCOMPARE(
            r.itemsOf(QStringLiteral(" Others PRS")),
            QStringList({QStringLiteral("outside.txt"), bookFile(QStringLiteral("loose.txt"))}));
        QCOMPARE(r.media.doc->document_element().attribute("nextID").as_int(), 24);

        // A new book's element as the reader expects it.
        const pugi::xml_node added = r.elements("xs1:text").front();
        // The order counts as well as the names: the attributes are compared as they stand in the
        // element, which is alphabetically.
        QStringList names;
        for (pugi::xml_attribute a : added.attributes())
            names.append(QString::fromUtf8(a.name()));
        QCOMPARE(names, QStringList({"author", "date", "id", "mime", "path", "size", "sourceid",
                                     "status", "title"}));
        QCOMPARE(QString::fromUtf8(added.attribute("mime").value()), QStringLiteral("text/plain"));
        // A plain text has no title inside, so the file's name without its suffix serves as one.
        QCOMPARE(QString::fromUtf8(added.attribute("title").value()), QStringLiteral("outside"));
        QCOMPARE(added.attribute("size").as_int(), 4);

        // One comment, the new one, before the document element.
        const QString text = r.media.serializedText();
        QVERIFY(!text.contains(QStringLiteral("old comment")));
        QVERIFY(text.contains(QRegularExpression(
            QStringLiteral("<!-- Created .* by quirebay version 1.12 -->\\s*<xdbLite"))));

        // The log: headings, the scan's lines, what was removed.
        QVERIFY(report.plain.startsWith(QStringLiteral("Scan for books\n") + root + u'\n'));
        QVERIFY(report.plain.contains(
            QStringLiteral("    new book       - %1/%2\n").arg(root, bookFile("Fantasy/new.txt"))));
        QVERIFY(report.plain.contains(QStringLiteral("    new collection - Science Fiction\n")));
        QVERIFY(report.plain.contains(
            QStringLiteral("\nRemove nonexistent media files\ndatabase/media/images/gone.jpg\n")));
        QVERIFY(report.plain.contains(
            QStringLiteral("\nRemove nonexistent books\n%1\n").arg(bookFile("gone.txt"))));
        QVERIFY(report.html.startsWith(QStringLiteral("<h3>Scan for books</h3><br>")));
        QVERIFY(report.html.contains(QStringLiteral("<br><h3>Remove nonexistent books</h3><br>")));
        QVERIFY(report.html.contains(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;new&nbsp;book")));
        r.checkInvariants();
    }

    void cacheXmlEndToEnd()
    {
        // cache.xml has no nextID, so a free id is found by counting past those in use: 500 and
        // 501 belong to books, 502 goes to the new one, and 503, which left with Old, goes to Dir.
        Reader r;
        r.kind = Volume::Card;
        const QString books = booksRelativePath(Volume::Card);
        Database db;
        db.books = {book(books + QStringLiteral("/Dir/kept.txt"), 500),
                    book(books + QStringLiteral("/gone.txt"), 501)};
        db.playlists = {{QStringLiteral("Old"), 503, {500}}};
        QVERIFY(r.make(
            db, {books + QStringLiteral("/Dir/kept.txt"), books + QStringLiteral("/Dir/new.txt")}));
        CaptureReport report;
        QVERIFY(r.update(report));
        // The counter skips the ids the file held, except the old collection's, which is gone.
        const pugi::xml_node added = r.elements("xs1:text").front();
        QCOMPARE(QString::fromUtf8(added.name()), QStringLiteral("text"));
        QCOMPARE(added.attribute("id").as_int(), 502);
        QCOMPARE(QString::fromUtf8(added.attribute("sourceid").value()), QStringLiteral("500"));
        // A new element of media.xml has a status, as the test above shows; one of cache.xml goes
        // without.
        QVERIFY(!added.attribute("status"));
        QCOMPARE(r.bookPaths(), QStringList({books + QStringLiteral("/Dir/new.txt"),
                                             books + QStringLiteral("/Dir/kept.txt")}));
        QCOMPARE(r.collectionTitles(), QStringList({QStringLiteral("Dir")}));
        QCOMPARE(r.elements("xs1:playlist").front().attribute("id").as_int(), 503);
        QVERIFY(!r.media.doc->document_element().attribute("nextID"));
        r.checkInvariants();
    }

    // A second update on the same document: the first one's collections go and their ids come
    // back, a book the first one added is not added again, a book deleted since goes.
    void secondUpdate()
    {
        Reader r;
        Database db;
        db.nextId = 10;
        db.books = {book(bookFile(QStringLiteral("A/old.txt")), 1)};
        QVERIFY(
            r.make(db, {bookFile(QStringLiteral("A/old.txt")), bookFile(QStringLiteral("A/x.txt")),
                        bookFile(QStringLiteral("B/y.txt"))}));
        CaptureReport first;
        QVERIFY(r.update(first));
        // Read after the first update, because the second has to free this id with the collection
        // and give it to the new A.
        const qint32 aId = r.elements("xs1:playlist").front().attribute("id").as_int();
        QCOMPARE(r.collectionTitles(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));

        QVERIFY(QFile::remove(r.books() + QStringLiteral("/B/y.txt")));
        CaptureReport second;
        QVERIFY(r.update(second));
        QVERIFY(!second.plain.contains(QStringLiteral("new book")));
        QVERIFY(second.plain.contains(bookFile(QStringLiteral("B/y.txt")) + u'\n'));
        QCOMPARE(r.bookPaths(), QStringList({bookFile(QStringLiteral("A/x.txt")),
                                             bookFile(QStringLiteral("A/old.txt"))}));
        // B is still a (now empty) folder, so it is no collection without create_empty.
        QCOMPARE(r.collectionTitles(), QStringList({QStringLiteral("A")}));
        QCOMPARE(r.elements("xs1:playlist").front().attribute("id").as_int(), aId);
        r.checkInvariants();
    }

    // The loader keys records by the root it was given; the scan reads through the same keys
    // even when the root is a link, so a known book is not taken for a new one.
    void knownBookUnderLinkedRootIsNotNew()
    {
        Reader r;
        Database db;
        db.nextId = 5;
        db.books = {book(bookFile(QStringLiteral("a.txt")), 1)};
        // The volume is made under its real path and root is changed to the link before loading,
        // so the loader's keys start with the link while a resolved path would start with the real
        // folder. If the scan looked books up by resolved path, a.txt would be added again.
        const QString real = r.root;
        QVERIFY(!makeVolume(real, Volume::Internal, db, {{bookFile(QStringLiteral("a.txt")), "x"}})
                     .isEmpty());
        r.root = r.tmp.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(real, r.root));
        QVERIFY(r.load(r.root + QLatin1Char('/') + databaseRelativePath(Volume::Internal)));
        CaptureReport report;
        QVERIFY(r.update(report));
        QVERIFY(!report.plain.contains(QStringLiteral("new book")));
        QCOMPARE(r.bookPaths(), QStringList({bookFile(QStringLiteral("a.txt"))}));
        QCOMPARE(r.idOf(bookFile(QStringLiteral("a.txt"))), 1);
    }

    // A damaged LRF is no book: no element, no item; an FB2 gets an element without a MIME type.
    void unreadableFilesArePassedOver()
    {
        Reader r;
        r.settings.create_others = false;
        // 200 equal bytes carry no LRF header, so the suffix says book and the content does not.
        // Two readable files beside it show that the scan goes on past the failure.
        QVERIFY(r.make(noBooks(), {bookFile(QStringLiteral("D/ok.txt"))},
                       {{bookFile(QStringLiteral("D/broken.lrf")), QByteArray(200, '\x07')},
                        {bookFile(QStringLiteral("D/b.fb2")),
                         fb2Bytes({{QStringLiteral("Leo"), QString(), QStringLiteral("Tolstoy")}},
                                  QStringLiteral("War"))}}));
        CaptureReport report;
        QVERIFY(r.update(report));
        QVERIFY(!report.plain.contains(QStringLiteral("broken.lrf")));
        QCOMPARE(r.bookPaths(), QStringList({bookFile(QStringLiteral("D/b.fb2")),
                                             bookFile(QStringLiteral("D/ok.txt"))}));
        // pugixml returns an empty string for an absent attribute, so this holds for a missing
        // mime as well as for an empty one. The front element is the FB2, as the comparison before
        // shows.
        QCOMPARE(QString::fromUtf8(r.elements("xs1:text").front().attribute("mime").value()),
                 QString());
        QCOMPARE(r.itemsOf(QStringLiteral("D")),
                 QStringList(
                     {bookFile(QStringLiteral("D/b.fb2")), bookFile(QStringLiteral("D/ok.txt"))}));
    }

    void transliterationRoundTrip()
    {
        Reader r;
        r.settings.translit_clear = false;
        r.settings.translit_author = true;
        r.settings.translit_title = true;
        Database db;
        db.nextId = 10;
        // Two Cyrillic authors whose first letters become one and two Latin letters, a Latin one
        // of two words, an empty one and a Latin one of a single word. The last three have to come
        // through untouched.
        const QStringList authors = {QStringLiteral("Толстой"), QStringLiteral("Шолохов"),
                                     QStringLiteral("Ab cd"), QString(), QStringLiteral("Smith")};
        QStringList files;
        for (int i = 0; i < authors.size(); ++i) {
            files.append(bookFile(QStringLiteral("%1.txt").arg(i)));
            db.books.append(
                book(files.last(), i + 1, authors.at(i), QStringLiteral("Война и мир")));
        }
        QVERIFY(r.make(db, files));
        const auto authorsNow = [&] {
            QStringList out;
            for (const pugi::xml_node& t : r.elements("xs1:text"))
                out.append(QString::fromUtf8(t.attribute("author").value()));
            return out;
        };
        const QStringList prefixed = {QStringLiteral("T: Толстой"), QStringLiteral("SH: Шолохов"),
                                      QStringLiteral("Ab cd"), QString(), QStringLiteral("Smith")};
        // The second run meets authors that already have a prefix and must not add another: "T:
        // Толстой" does not become "T: T: Толстой".
        for (int run = 0; run < 2; ++run) {
            CaptureReport report;
            QVERIFY(r.update(report));
            QCOMPARE(authorsNow(), prefixed);
            QCOMPARE(
                QString::fromUtf8(r.elements("xs1:text").front().attribute("titleSorter").value()),
                QStringLiteral("Vojna i mir"));
        }
        // The settings that add prefixes and sorters are still on, so this also shows that
        // clearing wins over them.
        r.settings.translit_clear = true;
        CaptureReport report;
        QVERIFY(r.update(report));
        // Only one letter before ": " is recognised, so the two-letter prefix stays.
        QCOMPARE(authorsNow(),
                 QStringList({QStringLiteral("Толстой"), QStringLiteral("SH: Шолохов"),
                              QStringLiteral("Ab cd"), QString(), QStringLiteral("Smith")}));
        for (const pugi::xml_node& t : r.elements("xs1:text"))
            QVERIFY(!t.attribute("titleSorter"));
    }

    // The others collection lists the books outside every folder collection by id and replaces a
    // folder collection of its name.
    void othersReplacesSameNamedCollection()
    {
        Reader r;
        // Without a rule the folder's name stays as it is, underscores included, and so does the
        // name of the others collection, which makes the two coincide. With the default rule the
        // latter reads " Others PRS".
        r.settings.collNamesRule = CompiledRule();
        Database db;
        db.nextId = 10;
        // top2 comes first in the document but has the higher id, so the items below tell sorting
        // by id from document order. in.txt ends up in no collection: its folder's was replaced,
        // and it is not among the others.
        db.books = {book(bookFile(QStringLiteral("top2.txt")), 2),
                    book(bookFile(QStringLiteral("top1.txt")), 1),
                    book(bookFile(QStringLiteral("_Others_PRS/in.txt")), 3)};
        QVERIFY(
            r.make(db, {bookFile(QStringLiteral("top2.txt")), bookFile(QStringLiteral("top1.txt")),
                        bookFile(QStringLiteral("_Others_PRS/in.txt"))}));
        CaptureReport report;
        QVERIFY(r.update(report));
        QCOMPARE(r.collectionTitles(), QStringList({QStringLiteral("_Others_PRS")}));
        QCOMPARE(r.itemsOf(QStringLiteral("_Others_PRS")),
                 QStringList(
                     {bookFile(QStringLiteral("top1.txt")), bookFile(QStringLiteral("top2.txt"))}));
    }

    // A dummy item needs the empty collection to be created: with creation off the dummy setting
    // has no effect, and itemsOf answers with its message for a missing collection.
    void emptyCollectionsAndDummyItem_data()
    {
        QTest::addColumn<bool>("createEmpty");
        QTest::addColumn<bool>("dummy");
        QTest::addColumn<QStringList>("emptyItems");
        QTest::newRow("not created") << false << true << QStringList({"no collection Empty"});
        QTest::newRow("created") << true << false << QStringList();
        QTest::newRow("with dummy") << true << true << QStringList({bookFile("Full/new.txt")});
    }
    void emptyCollectionsAndDummyItem()
    {
        QFETCH(bool, createEmpty);
        QFETCH(bool, dummy);
        QFETCH(QStringList, emptyItems);
        Reader r;
        r.settings.create_empty_collections = createEmpty;
        r.settings.dummy_books_in_empty_collections = dummy;
        Database db;
        db.nextId = 10;
        db.books = {book(bookFile(QStringLiteral("Full/old.txt")), 1)};
        QVERIFY(r.make(db, {bookFile(QStringLiteral("Full/old.txt")),
                            bookFile(QStringLiteral("Full/new.txt"))}));
        // The volume is filled from a list of files, so a folder without files has to be made
        // here.
        QVERIFY(QDir().mkpath(r.books() + QStringLiteral("/Empty")));
        CaptureReport report;
        QVERIFY(r.update(report));
        // The dummy points at the document's first book, the newest one.
        QCOMPARE(r.itemsOf(QStringLiteral("Empty")), emptyItems);
        r.checkInvariants();
    }

    // The width of the numbers changes between eight and nine collections, not between nine and
    // ten: eight give "1 d1", nine give "01 d1".
    void numbering_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::newRow("8") << 8 << QStringLiteral("1 d1") << QStringLiteral("8 d8");
        QTest::newRow("9") << 9 << QStringLiteral("01 d1") << QStringLiteral("09 d9");
    }
    void numbering()
    {
        QFETCH(int, folders);
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        Reader r;
        r.settings.enumerate_collections = true;
        r.settings.create_others = false;
        QStringList files;
        for (int i = 1; i <= folders; ++i)
            files.append(bookFile(QStringLiteral("d%1/b.txt").arg(i)));
        QVERIFY(r.make(noBooks(), files));
        CaptureReport report;
        QVERIFY(r.update(report));
        const QStringList titles = r.collectionTitles();
        QCOMPARE(titles.size(), folders);
        QCOMPARE(titles.first(), firstName);
        QCOMPARE(titles.last(), lastName);
    }

    // The numbering example: nested names with and without concatenation and numbers.
    void nestedNames_data()
    {
        // With numbers the order file decides, so Tolkien comes before Howard; without them the
        // titles are in name order and Howard comes first.
        QTest::addColumn<bool>("enumerate");
        QTest::addColumn<bool>("concatenate");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("both") << true << true
                              << QStringList({"1 Fantasy", "1.1 Fantasy/Tolkien",
                                              "1.2 Fantasy/Howard", "2 Science Fiction"});
        QTest::newRow("numbers") << true << false
                                 << QStringList({"1 Fantasy", "1.1 Tolkien", "1.2 Howard",
                                                 "2 Science Fiction"});
        QTest::newRow("paths") << false << true
                               << QStringList({"Fantasy", "Fantasy/Howard", "Fantasy/Tolkien",
                                               "Science Fiction"});
    }
    void nestedNames()
    {
        QFETCH(bool, enumerate);
        QFETCH(bool, concatenate);
        QFETCH(QStringList, titles);
        Reader r;
        r.settings.enumerate_collections = enumerate;
        r.settings.concatenate = concatenate;
        // Fantasy holds no books of its own, just two folders, and would get no collection without
        // this.
        r.settings.create_empty_collections = true;
        QVERIFY(r.make(noBooks(),
                       {bookFile(QStringLiteral("Fantasy/Tolkien/a.txt")),
                        bookFile(QStringLiteral("Fantasy/Howard/b.txt")),
                        bookFile(QStringLiteral("Science_Fiction/c.txt"))},
                       {{bookFile(QStringLiteral("Fantasy/index.order")), "Tolkien\nHoward\n"}}));
        CaptureReport report;
        QVERIFY(r.update(report));
        QCOMPARE(r.collectionTitles().mid(0, 4), titles);
        // The same collection stands second in the numbered rows and third in the one sorted by
        // name.
        QCOMPARE(r.itemsOf(titles.at(enumerate ? 1 : 2)),
                 QStringList({bookFile(QStringLiteral("Fantasy/Tolkien/a.txt"))}));
    }

    // index.order puts its books first in its order and its folders after the unlisted ones.
    void orderFilePlacesBooksAndFolders()
    {
        Reader r;
        r.settings.enumerate_collections = true;
        r.settings.create_empty_collections = true;
        r.settings.create_others = false;
        // Blanks around c.txt are trimmed, the missing name and the empty line are passed over,
        // and the second c.txt does not move the book again. That leaves c and a in front, then b
        // and d by name.
        QVERIFY(r.make(noBooks(),
                       {bookFile(QStringLiteral("S/a.txt")), bookFile(QStringLiteral("S/b.txt")),
                        bookFile(QStringLiteral("S/c.txt")), bookFile(QStringLiteral("S/d.txt")),
                        bookFile(QStringLiteral("S/Early/x.txt")),
                        bookFile(QStringLiteral("S/Late/y.txt"))},
                       {{bookFile(QStringLiteral("S/index.order")),
                         "  c.txt \nmissing\n\nEarly\na.txt\nc.txt\n"}}));
        CaptureReport report;
        QVERIFY(r.update(report));
        QCOMPARE(r.itemsOf(QStringLiteral("1 S")),
                 QStringList(
                     {bookFile(QStringLiteral("S/c.txt")), bookFile(QStringLiteral("S/a.txt")),
                      bookFile(QStringLiteral("S/b.txt")), bookFile(QStringLiteral("S/d.txt"))}));
        // Late is not listed and comes first as 1.1; Early is listed and follows as 1.2, the
        // reverse of their order by name.
        QCOMPARE(r.collectionTitles(),
                 QStringList({QStringLiteral("1 S"), QStringLiteral("1.1 Late"),
                              QStringLiteral("1.2 Early")}));
    }

    // A blank index.name: the books join no collection, yet an empty-named one is entered; two
    // folders of one name share an entry, emptied when the second is named.
    void collectionNameEdges()
    {
        Reader r;
        r.settings.create_others = false;
        r.settings.create_empty_collections = true;
        // Just the first line of index.name counts, and it is trimmed: two blanks give an empty
        // name and the line after them is ignored. The folder Two takes the name One, which is
        // also the name of another folder.
        QVERIFY(
            r.make(noBooks(),
                   {bookFile(QStringLiteral("Blank/a.txt")), bookFile(QStringLiteral("One/b.txt")),
                    bookFile(QStringLiteral("Two/c.txt"))},
                   {{bookFile(QStringLiteral("Blank/index.name")), "  \nignored\n"},
                    {bookFile(QStringLiteral("Two/index.name")), "One\n"}}));
        CaptureReport report;
        QVERIFY(r.update(report));
        QVERIFY(r.media.collections.contains(QString()));
        QCOMPARE(r.collectionTitles(), QStringList({QString(), QStringLiteral("One")}));
        QCOMPARE(r.itemsOf(QString()), QStringList());
        // b.txt was entered under One first and dropped when the folder Two came up with the same
        // name.
        QCOMPARE(r.itemsOf(QStringLiteral("One")),
                 QStringList({bookFile(QStringLiteral("Two/c.txt"))}));
    }

    // The scan reads each folder once, however links lead back into the tree, and never leaves
    // the volume.
    void linksNeitherLoopNorLeave()
    {
        Reader r;
        r.settings.create_others = false;
        QTemporaryDir elsewhere;
        QVERIFY(writeFile(elsewhere.filePath(QStringLiteral("far.txt")), "x"));
        QVERIFY(writeFile(elsewhere.filePath(QStringLiteral("dir/far2.txt")), "x"));
        QVERIFY(r.make(noBooks(), {bookFile(QStringLiteral("A/a.txt"))}));
        // The first link leads to the parent of the folder it is in and the second higher still,
        // so a scan that followed them blindly would go round without end. The next two lead to a
        // file and a folder outside the volume whose texts would otherwise count as books.
        QVERIFY(QFile::link(r.books(), r.books() + QStringLiteral("/A/up")));
        QVERIFY(QFile::link(r.root, r.books() + QStringLiteral("/A/root")));
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("far.txt")),
                            r.books() + QStringLiteral("/A/far.txt")));
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("dir")),
                            r.books() + QStringLiteral("/A/dir")));
        CaptureReport report;
        QVERIFY(r.update(report));
        QCOMPARE(r.bookPaths(), QStringList({bookFile(QStringLiteral("A/a.txt"))}));
        QCOMPARE(r.collectionTitles(), QStringList({QStringLiteral("A")}));
        // The log names a folder when it is read, so a single line ending in /A shows that it was
        // read once, whatever paths lead to it.
        QCOMPARE(report.plain.count(QStringLiteral("/A\n")), 1);
    }

    // An id two elements carry stays taken while one of them is left, whichever the kind.
    void sharedIdIsNotHandedOutAgain_data()
    {
        QTest::addColumn<bool>("card");
        QTest::newRow("media.xml") << false;
        QTest::newRow("cache.xml") << true;
    }
    void sharedIdIsNotHandedOutAgain()
    {
        QFETCH(bool, card);
        Reader r;
        r.kind = card ? Volume::Card : Volume::Internal;
        const QString books = booksRelativePath(r.kind);
        Database db;
        db.nextId = 500;
        // The book and the collection Old both carry 501, and the collection goes. Its id must not
        // be freed with it, since the book still has it. In media.xml the counter starts at 500,
        // just below, so it runs into 501 as well and has to step over it.
        db.books = {book(books + QStringLiteral("/old.txt"), 501)};
        db.playlists = {{QStringLiteral("Old"), 501, {501}}, {QStringLiteral("Gone"), 502, {}}};
        QVERIFY(
            r.make(db, {books + QStringLiteral("/old.txt"), books + QStringLiteral("/A/new.txt"),
                        books + QStringLiteral("/A/new2.txt")}));
        CaptureReport report;
        QVERIFY(r.update(report));
        QCOMPARE(r.idOf(books + QStringLiteral("/old.txt")), 501);
        r.checkInvariants();
    }

    // A hostile file keeps its books inside a collection: removing it takes them along, and
    // what the update adds goes to the document element instead.
    void booksInsideACollection()
    {
        Reader r;
        // make would load the database at once, so the volume is made directly, its database
        // overwritten with hand-written XML and load called afterwards. That XML has no records
        // element, so the document element is where new books have to go.
        const QString dbFile = makeVolume(r.root, Volume::Internal, noBooks(),
                                          {{bookFile(QStringLiteral("a.txt")), "x"}});
        QVERIFY(writeFile(dbFile, "<?xml version=\"1.0\"?>\n<xdbLite nextID=\"5\"><xs1:playlist "
                                  "id=\"1\"><xs1:text path=\"a.txt\" id=\"2\"/></xs1:playlist>"
                                  "</xdbLite>\n"));
        QVERIFY(r.load(dbFile));
        CaptureReport report;
        QVERIFY(r.update(report));
        QCOMPARE(r.bookPaths(), QStringList({bookFile(QStringLiteral("a.txt"))}));
        QCOMPARE(QString::fromUtf8(r.elements("xs1:text").front().parent().name()),
                 QStringLiteral("xdbLite"));
        r.checkInvariants();
    }

    void stopsWhenNothingIsLeftOrCancelled()
    {
        {
            // The database's one book has lost its file and the scan finds no other, so nothing
            // would be left. The update then gives up, with the error as the last thing in the
            // log.
            Reader r;
            Database db;
            db.nextId = 5;
            db.books = {book(bookFile(QStringLiteral("gone.txt")), 1)};
            QVERIFY(r.make(db, {}));
            CaptureReport report;
            QVERIFY(!r.update(report));
            QVERIFY(report.plain.endsWith(QStringLiteral("Error: no books - nothing to do")));
        }
        {
            Reader r;
            QVERIFY(r.make(noBooks(), {bookFile(QStringLiteral("A/a.txt")),
                                       bookFile(QStringLiteral("B/b.txt"))}));
            CaptureReport report;
            // Breaks the update off early in its log; the missing heading checked below shows that
            // the removal of books was not reached.
            report.cancelAfterWrites = 2;
            QVERIFY(!r.update(report));
            QVERIFY(!report.plain.contains(QStringLiteral("Remove nonexistent books")));
        }
        {
            BookCache cache;
            QList<BookInfo> list;
            Media media(cache, list);
            Settings settings;
            CaptureReport report;
            // Nothing was loaded into this Media, so the update has to return before it writes a
            // first line.
            QVERIFY(!media.updateCollections(report, settings));
            QCOMPARE(report.writes, 0);
        }
    }

    // The panel's load lets the document go; the update reads the file again and comes to the
    // same result as with the document kept. A database spoilt meanwhile stops the update.
    void updateAfterTheDocumentWasLetGo_data()
    {
        QTest::addColumn<bool>("card");
        QTest::newRow("media.xml") << false;
        QTest::newRow("cache.xml") << true;
    }

    void updateAfterTheDocumentWasLetGo()
    {
        QFETCH(bool, card);
        const QString books = card ? booksRelativePath(Volume::Card) : kBooks;
        Database db;
        db.nextId = 10;
        db.books = {book(books + QStringLiteral("/A/old.txt"), 1, QStringLiteral("Au"),
                         QStringLiteral("Ti")),
                    book(books + QStringLiteral("/gone.txt"), 2)};
        // Page and bookmark are what the checks on the cache below look for: 7 comes back as page,
        // the bookmark's 12 as pages.
        db.books[0].page = 7;
        db.books[0].bookmarks = {12};
        db.playlists = {{QStringLiteral("Old"), 3, {1, 2}}};
        const QStringList files = {books + QStringLiteral("/A/old.txt"),
                                   books + QStringLiteral("/A/x.txt"),
                                   books + QStringLiteral("/B/y.txt")};
        // Three volumes with the same content: kept is the measure, letGo has to come to the same
        // result, and spoilt has its database ruined between load and update.
        Reader kept;
        Reader letGo;
        Reader spoilt;
        // Has to be set before make, because loading is what lets the document go.
        letGo.media.keepDocument = false;
        spoilt.media.keepDocument = false;
        for (Reader* r : {&kept, &letGo, &spoilt}) {
            r->kind = card ? Volume::Card : Volume::Internal;
            QVERIFY(r->make(db, files));
        }
        // The tree is empty now, but dbBooks and cache were filled from it. gone.txt is one of the
        // two books, so loading takes what the database lists, whether or not the file is there.
        QVERIFY(!letGo.media.doc->document_element());
        QCOMPARE(letGo.dbBooks.size(), 2);
        const BookInfo& first =
            letGo.cache[letGo.root + u'/' + books + QStringLiteral("/A/old.txt")];
        QCOMPARE(first.author + u'/' + first.title, QStringLiteral("Au/Ti"));
        QCOMPARE(first.page, 7);
        QCOMPARE(first.pages, 12);

        CaptureReport keptLog;
        CaptureReport letGoLog;
        QVERIFY(kept.update(keptLog));
        QVERIFY(letGo.update(letGoLog));
        // Paths are relative to the volume's root, so results from different temporary directories
        // can be compared.
        QCOMPARE(letGo.bookPaths(), kept.bookPaths());
        QCOMPARE(letGo.collections(), kept.collections());
        for (const QString& path : kept.bookPaths())
            QCOMPARE(letGo.idOf(path), kept.idOf(path));
        letGo.checkInvariants();

        // The element is not closed, so parsing fails. The update must then stop with a message,
        // and the media no longer counts as loaded, so that nothing is built on the old state.
        QVERIFY(writeFile(spoilt.media.dbPath, QByteArrayLiteral("<xdbLite>")));
        CaptureReport spoiltLog;
        QVERIFY(!spoilt.update(spoiltLog));
        QVERIFY2(
            spoiltLog.plain.startsWith(QStringLiteral("Can't read the database again: File: ")),
            qPrintable(spoiltLog.plain));
        QVERIFY(!spoilt.media.loaded);
    }

    // Books from other systems carry upper-case suffixes; a book the database knows keeps its
    // element, reading position and bookmarks while its file is there, whatever its kind.
    void knownBooksStayWhileTheirFilesAre_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<QString>("mime"); // of a new element
        // The files hold the word "text", which is neither a PDF nor an LRF. Known books stay all
        // the same, since for them the file's presence counts and not its content; the new ones
        // here are judged by their suffix, in upper or mixed case.
        QTest::newRow("known A.PDF") << "A.PDF" << true << true << true << QString();
        QTest::newRow("known B.LRF, unreadable") << "B.LRF" << true << true << true << QString();
        QTest::newRow("known C.TXT") << "C.TXT" << true << true << true << QString();
        QTest::newRow("known, no book kind") << "notes.doc" << true << true << true << QString();
        QTest::newRow("known, gone") << "gone.PDF" << true << false << false << QString();
        QTest::newRow("new C.TXT") << "C.TXT" << false << true << true << "text/plain";
        QTest::newRow("new A.Pdf") << "A.Pdf" << false << true << true << "application/pdf";
    }
    void knownBooksStayWhileTheirFilesAre()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QFETCH(bool, fileThere);
        QFETCH(bool, stays);
        QFETCH(QString, mime);
        Reader r;
        r.settings.create_others = false;
        const QString path = bookFile(QStringLiteral("D/") + name);
        Database db;
        db.nextId = 10;
        // A second book that stays keeps the row with the gone file from ending in the error for a
        // database without books.
        db.books = {book(bookFile(QStringLiteral("D/other.txt")), 1)};
        if (known) {
            db.books.append(book(path, 2));
            db.books.last().page = 17;
            db.books.last().bookmarks = {250};
        }
        QStringList files = {bookFile(QStringLiteral("D/other.txt"))};
        if (fileThere)
            files.append(path);
        QVERIFY(r.make(db, files));
        CaptureReport report;
        QVERIFY(r.update(report));
        QCOMPARE(r.bookPaths().contains(path), stays);
        // The log names a removed book by its bare path on a line of its own, which must appear
        // exactly when the book goes.
        QCOMPARE(report.plain.contains(QStringLiteral("\n") + path + u'\n'), !stays);
        if (stays) {
            QCOMPARE(r.itemsOf(QStringLiteral("D")).contains(path), true);
            const auto texts = r.elements("xs1:text");
            const auto it = std::find_if(texts.begin(), texts.end(), [&](pugi::xml_node t) {
                return QString::fromUtf8(t.attribute("path").value()) == path;
            });
            QVERIFY(it != texts.end());
            // Page and bookmark live in the element, not in the file, so they survive just as long
            // as the element is kept and not made anew.
            if (known) {
                QCOMPARE(it->attribute("id").as_int(), 2);
                QCOMPARE(it->attribute("page").as_int(), 17);
                QCOMPARE(it->child(r.tag("xs1:bookmark")).attribute("pages").as_int(), 250);
            } else {
                QCOMPARE(QString::fromUtf8(it->attribute("mime").value()), mime);
            }
        }
        r.checkInvariants();
    }

    // What other systems leave beside a book is no book, whatever its name says.
    void companionsMakeNoBooks()
    {
        Reader r;
        r.settings.create_others = false;
        // Names starting with ._ are the ones macOS gives to a file's metadata on volumes such as
        // FAT. Both of them end like books here, one in upper case.
        QVERIFY(r.make(noBooks(), {bookFile(QStringLiteral("D/ok.txt")),
                                   bookFile(QStringLiteral("D/._ok.txt")),
                                   bookFile(QStringLiteral("D/._ok.PDF"))}));
        CaptureReport report;
        QVERIFY(r.update(report));
        QCOMPARE(r.bookPaths(), QStringList({bookFile(QStringLiteral("D/ok.txt"))}));
        r.checkInvariants();
    }

    // New books never take an id an element carries, ids never turn negative, and a book
    // without an id of its own gets one, so that no item says "0" or names two books.
    void idsStayTheirOwn_data()
    {
        QTest::addColumn<QByteArray>("nextId");
        QTest::addColumn<QByteArray>("firstId"); // of the first book, as the file has it
        QTest::addColumn<QByteArray>("secondId");
        QTest::addColumn<QString>("logged");
        // 2147483647 is the highest value of a signed 32-bit id. As an id in use it leaves no room
        // above it; as the counter it can be handed out once at most before the next step would
        // turn negative.
        QTest::newRow("an id at the top of the range")
            << QByteArray("3") << QByteArray("2147483647") << QByteArray("4") << QString();
        QTest::newRow("counter at the top of the range")
            << QByteArray("2147483647") << QByteArray("1") << QByteArray("2") << QString();
        QTest::newRow("an id that is no number")
            << QByteArray("10") << QByteArray("abc") << QByteArray("4")
            << QStringLiteral(": \"abc\" is not an id\n");
        // A null array means that the attribute is taken out altogether, not left empty; the log
        // shows it as "" all the same.
        QTest::newRow("no id") << QByteArray("10") << QByteArray() << QByteArray("4")
                               << QStringLiteral(": \"\" is not an id\n");
        QTest::newRow("a negative id") << QByteArray("10") << QByteArray("-3") << QByteArray("4")
                                       << QStringLiteral(": \"-3\" is not an id\n");
        QTest::newRow("two books, one id") << QByteArray("10") << QByteArray("4") << QByteArray("4")
                                           << QStringLiteral("another book has the id 4\n");
    }
    void idsStayTheirOwn()
    {
        QFETCH(QByteArray, nextId);
        QFETCH(QByteArray, firstId);
        QFETCH(QByteArray, secondId);
        QFETCH(QString, logged);
        Reader r;
        Database db;
        // These numbers are found again in the XML below and replaced there, since the integer
        // fields of the fixture cannot hold a text such as abc.
        db.nextId = 77777;
        db.books = {book(bookFile(QStringLiteral("D/a.txt")), 11111),
                    book(bookFile(QStringLiteral("D/b.txt")), 22222)};
        const QString dbFile = makeVolume(r.root, Volume::Internal, db,
                                          {{bookFile(QStringLiteral("D/a.txt")), "a"},
                                           {bookFile(QStringLiteral("D/b.txt")), "b"},
                                           {bookFile(QStringLiteral("D/new1.txt")), "c"},
                                           {bookFile(QStringLiteral("D/new2.txt")), "d"}});
        QByteArray xml = mediaXml(db);
        xml.replace("nextID=\"77777\"", "nextID=\"" + nextId + '"');
        xml.replace("id=\"11111\"", firstId.isNull() ? QByteArray() : "id=\"" + firstId + '"');
        xml.replace("id=\"22222\"", "id=\"" + secondId + '"');
        QVERIFY(writeFile(dbFile, xml));
        QVERIFY(r.load(dbFile));
        CaptureReport report;
        QVERIFY(r.update(report));
        r.checkInvariants();
        // The two known books and the two new ones; a book without an id of its own would show up
        // as a missing item or as "?".
        QCOMPARE(r.itemsOf(QStringLiteral("D")).size(), 4);
        QVERIFY(!r.itemsOf(QStringLiteral("D")).contains(QStringLiteral("?")));
        if (!logged.isEmpty())
            QVERIFY2(report.plain.contains(logged), qPrintable(report.plain));
        // Of two books with one id the first keeps it; a good id stays as it was.
        QCOMPARE(r.idOf(bookFile(QStringLiteral("D/b.txt"))) == secondId.toInt(),
                 firstId != secondId);
        if (firstId == secondId)
            QCOMPARE(r.idOf(bookFile(QStringLiteral("D/a.txt"))), secondId.toInt());
    }

    // A database keeps the encoding it declares: read in it, written back in it, with what it
    // cannot hold as character references; its books are neither lost nor added again.
    void declaredEncodingIsKept_data()
    {
        // ISO-8859-1 has no Cyrillic, so a file in it can hold the known book's path in no other
        // form than character references.
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("asReferences"); // the file holds its Cyrillic as references
        QTest::newRow("UTF-8") << "UTF-8" << false;
        QTest::newRow("ISO-8859-1") << "ISO-8859-1" << true;
        QTest::newRow("windows-1251") << "windows-1251" << false;
        QTest::newRow("KOI8-R") << "KOI8-R" << false;
    }
    void declaredEncodingIsKept()
    {
        QFETCH(QString, encoding);
        QFETCH(bool, asReferences);
        Reader r;
        r.settings.create_others = false;
        const QString known = bookFile(QStringLiteral("Книги/Толстой.txt"));
        Database db;
        db.nextId = 10;
        db.books = {book(known, 1, QStringLiteral("Толстой"), QStringLiteral("Война и мир"))};
        db.books[0].bookmarks = {300};
        // One new name is Cyrillic, the other mixes a Greek letter with an accented Latin one, so
        // that between them each encoding but UTF-8 meets something it cannot hold.
        const QString dbFile = makeVolume(r.root, Volume::Internal, db,
                                          {{known, "x"},
                                           {bookFile(QStringLiteral("Книги/Анна.txt")), "y"},
                                           {bookFile(QStringLiteral("Книги/Ωmega é.txt")), "z"}});
        QString text = QString::fromUtf8(mediaXml(db));
        text.replace(QStringLiteral("encoding=\"UTF-8\""),
                     QStringLiteral("encoding=\"%1\"").arg(encoding));
        QByteArray bytes;
        if (asReferences) {
            // Turns what is beyond ASCII into decimal references: А, U+0410, is written with the
            // number 1040. Going by UTF-16 units is enough, as these texts have no character that
            // needs two of them.
            for (const QChar c : std::as_const(text))
                bytes += c.unicode() < 0x80 ? QByteArray(1, char(c.unicode()))
                                            : "&#" + QByteArray::number(c.unicode()) + ';';
        } else {
            bytes = QStringEncoder(encoding.toLatin1().constData()).encode(text);
        }
        QVERIFY(writeFile(dbFile, bytes));
        QVERIFY(r.load(dbFile));

        // The first run adds the two unknown books; the second starts from the bytes the first one
        // wrote and must add none, which shows that the names came through the encoding unharmed.
        for (int run = 0; run < 2; ++run) {
            CaptureReport report;
            QVERIFY(r.update(report));
            // The known book would be named in the log if it were lost and removed, or not
            // recognised and added again.
            QVERIFY2(!report.plain.contains(QStringLiteral("Толстой.txt")),
                     qPrintable(report.plain));
            QCOMPARE(report.plain.count(QStringLiteral("new book")), run == 0 ? 2 : 0);
            const QByteArray written = r.media.serialized();
            QVERIFY(written.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n")
                                           .arg(encoding)
                                           .toLatin1()));
            QStringDecoder decoder(encoding.toLatin1().constData());
            const QString read = decoder.decode(written);
            QVERIFY(!decoder.hasError());
            // Encoders commonly put a question mark for what they cannot hold, so a count above
            // the two of the declaration would betray a lost character.
            QCOMPARE(read.count(u'?'), 2); // of the declaration alone
            // Cyrillic where the encoding holds it; Greek only in UTF-8.
            QCOMPARE(read.contains(QStringLiteral("Анна")), !asReferences);
            QCOMPARE(read.contains(QStringLiteral("&#1040;&#1085;&#1085;&#1072;")), asReferences);
            QCOMPARE(read.contains(QStringLiteral("Ωmega")), encoding == u"UTF-8");
            QCOMPARE(read.contains(QStringLiteral("&#937;mega")), encoding != u"UTF-8");
            // é is in UTF-8 and ISO-8859-1 but in neither of the two Cyrillic encodings, where it
            // is written as its number, 233.
            const bool holdsAcute = encoding == u"UTF-8" || encoding == u"ISO-8859-1";
            QVERIFY(
                read.contains(holdsAcute ? QStringLiteral("é.txt") : QStringLiteral("&#233;.txt")));
            // What is written reads back as the same books, the known one with its bookmark.
            QVERIFY(writeFile(dbFile, written));
            QVERIFY(r.load(dbFile));
            QCOMPARE(r.idOf(known), 1);
            QCOMPARE(r.cache.value(r.root + u'/' + known).pages, 300);
            QCOMPARE(r.cache.value(r.root + u'/' + known).author, QStringLiteral("Толстой"));
            QCOMPARE(r.bookPaths().size(), 3);
        }
    }

    // Control characters of names, index.name and book metadata stay out of the document: XML
    // 1.0 allows them not even as references. A book whose path would need one is left out.
    void controlCharactersAreLeftOut()
    {
        Reader r;
        r.settings.create_others = false;
        // A tab is a control character that XML allows, so the name with the tab stays, while \x01
        // is not allowed. The last name is split into two literals because \x01b would be read as
        // a single escape.
        QVERIFY(
            r.make(noBooks(),
                   {bookFile(QStringLiteral("D/ok.txt")), bookFile(QStringLiteral("D/ti\ttle.txt")),
                    bookFile(QStringLiteral("E/a\x01"
                                            "b.txt"))},
                   {{bookFile(QStringLiteral("D/index.name")), "Bad\fName\x1f\n"}}));
        CaptureReport report;
        QVERIFY(r.update(report));
        // E gets no collection, as its one file was left out. D takes its name from index.name,
        // with the form feed and the \x1f dropped.
        QCOMPARE(r.collectionTitles(), QStringList({QStringLiteral("BadName")}));
        QCOMPARE(r.bookPaths(), QStringList({bookFile(QStringLiteral("D/ok.txt")),
                                             bookFile(QStringLiteral("D/ti\ttle.txt"))}));
        QVERIFY2(
            report.plain.contains(QStringLiteral("    control characters left out: BadName\n")),
            qPrintable(report.plain));
        // The log names the file with U+FFFD in place of the control character, so the expected
        // text differs from the name on the disk.
        QVERIFY(report.plain.contains(
            QStringLiteral("    left out, the name holds control characters: %1/%2\n")
                .arg(r.root, bookFile(QStringLiteral("E/a\uFFFDb.txt")))));
        const QString written = QString::fromUtf8(r.media.serialized());
        static const QRegularExpression reference(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
        // References are checked by value, because a forbidden character can be written in decimal
        // or in hexadecimal: 31 and x1f are the same one. Below 0x20 just tab, line feed and
        // carriage return pass.
        for (const QRegularExpressionMatch& m : reference.globalMatch(written)) {
            const uint code = m.captured(2).toUInt(nullptr, m.captured(1).isEmpty() ? 10 : 16);
            QVERIFY2(code >= 0x20 || code == 9 || code == 10 || code == 13,
                     qPrintable(m.captured()));
        }
        // Covers characters written as themselves, which the loop over the references does not
        // see.
        QVERIFY(!holdsForbiddenCharacter(written));
    }

    // What the scan cannot take gets a line of its own in the log and no element: a name the
    // database cannot spell, a folder too deep, a book too large to read, anything but a regular
    // file under a book's name.
    void leftOutOfTheScan_data()
    {
        QTest::addColumn<QString>("make"); // what to make beside a readable book
        QTest::addColumn<QString>("line"); // the log line, %1 the books directory
        QTest::newRow("name not UTF-8")
            << "latin1"
            << "    left out, the name is not UTF-8: %1/D/caf\uFFFD.txt\n";
        QTest::newRow("folder name not UTF-8")
            << "latin1 folder"
            << "    left out, the name is not UTF-8: %1/D/caf\uFFFD\n";
        // The root counts as the first folder, the books directory as the fourth.
        QTest::newRow("too deep") << "deep"
                                  << QStringLiteral(
                                         "    left out, more than 64 folders deep: %1/D") +
                                         QStringLiteral("/d").repeated(60) + u'\n';
        // Opening a FIFO for reading blocks until somebody writes to it, so the scan has to look
        // at the kind of file first; otherwise this row would hang rather than fail.
        QTest::newRow("FIFO") << "fifo"
                              << "    left out, not a regular file: %1/D/zero.txt\n";
        QTest::newRow("larger than 128 MB") << "large"
                                            << "    left out, larger than 128 MB: %1/D/large.fb2\n";
    }
    void leftOutOfTheScan()
    {
        QFETCH(QString, make);
        QFETCH(QString, line);
        Reader r;
        r.settings.create_others = false;
        QVERIFY(r.make(noBooks(), {bookFile(QStringLiteral("D/ok.txt"))}));
        const QString d = r.books() + QStringLiteral("/D");
        // Put together as bytes and used with POSIX calls, since Qt encodes a QString as UTF-8 on
        // the way to the disk and could not produce a lone 0xE9.
        const QByteArray latin1 = QFile::encodeName(d) + "/caf\xe9";
        if (make == u"latin1") {
            // A failed open gives -1, for which close fails as well, so the one comparison covers
            // both calls.
            QCOMPARE(::close(::open((latin1 + ".txt").constData(), O_CREAT | O_WRONLY, 0600)), 0);
        } else if (make == u"latin1 folder") {
            QCOMPARE(::mkdir(latin1.constData(), 0755), 0);
            QCOMPARE(::close(::open((latin1 + "/in.txt").constData(), O_CREAT | O_WRONLY, 0644)),
                     0);
        } else if (make == u"deep") {
            // With the books directory as the fourth folder, D is the fifth and the nth d below it
            // is number 5 + n: the 59th d is folder 64 and still read, the 60th is folder 65 and
            // is left out with what lies below it.
            QString deep = d;
            for (int i = 0; i < 64; ++i)
                deep += QStringLiteral("/d");
            QVERIFY(writeFile(deep + QStringLiteral("/deep.txt"), "x"));
        } else if (make == u"fifo") {
            QCOMPARE(mkfifo(QFile::encodeName(d + QStringLiteral("/zero.txt")).constData(), 0600),
                     0);
        } else if (make == u"large") {
            QFile large(d + QStringLiteral("/large.fb2"));
            QVERIFY(large.open(QIODevice::WriteOnly));
            QVERIFY(large.resize(129 * 1024 * 1024)); // sparse: costs no disk
        }
        CaptureReport report;
        QVERIFY(r.update(report));
        QVERIFY2(report.plain.contains(line.arg(r.books())), qPrintable(report.plain));
        // One line for one obstacle: what lies inside a folder that was left out, such as in.txt
        // or the deeper d folders, is not reported again. The update goes on and keeps the
        // readable book.
        QCOMPARE(report.plain.count(QStringLiteral("    left out")), 1);
        QCOMPARE(r.bookPaths(), QStringList({bookFile(QStringLiteral("D/ok.txt"))}));
    }

    // The plan of each edge case, read before anything is applied; the tests above check what
    // applying it makes of the document.
    void planOfEdgeCases_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("plan");
        QTest::newRow("new, gone, media, others")
            << "new"
            << "added: loose.txt, Fantasy/new.txt\nremoved: gone.txt\nmoved: \n"
               "media: database/media/images/gone.jpg\n"
               "made: [Fantasy] Fantasy/kept.txt, Fantasy/new.txt; [ Others PRS]* loose.txt\n"
               "old: Old:go\ncollections: +Fantasy| Others PRS -Old ~ = keep ";
        // The books of the others collection are in document order here; the star says that
        // sorting them by id is left to the moment the plan is applied.
        QTest::newRow("others replace a folder's collection")
            << "others"
            << "added: \nremoved: \nmoved: \nmedia: \n"
               "made: [_Others_PRS]* top2.txt, top1.txt\nold: \n"
               "collections: +_Others_PRS - ~ = keep ";
        // The plan marks the need for a dummy without naming a book; which one it points to is
        // settled when the plan is applied.
        QTest::newRow("empty collection with a dummy item")
            << "empty"
            << "added: Full/new.txt\nremoved: \nmoved: \nmedia: \n"
               "made: [Empty]+dummy ; [Full] Full/new.txt, Full/old.txt\nold: \n"
               "collections: +Empty|Full - ~ = keep ";
        QTest::newRow("blank and shared names")
            << "names"
            << "added: Blank/a.txt, One/b.txt, Two/c.txt\nremoved: \nmoved: \nmedia: \n"
               "made: [] ; [One] Two/c.txt\nold: \ncollections: +|One - ~ = keep ";
        // A goes as an old collection and is made anew from its folder, so by name it counts as
        // kept and not as removed and added.
        QTest::newRow("made elsewhere, rebuilt")
            << "rebuild"
            << "added: \nremoved: gone.txt\nmoved: \nmedia: \nmade: [A] A/a.txt, A/b.txt\n"
               "old: Favourites:go, A:go\ncollections: + -Favourites ~ =A keep ";
        // Favourites belongs to no folder and stays; A still goes, because a folder makes a
        // collection of that name.
        QTest::newRow("made elsewhere, kept")
            << "keep"
            << "added: \nremoved: gone.txt\nmoved: \nmedia: \nmade: [A] A/a.txt, A/b.txt\n"
               "old: Favourites:keep, A:go\ncollections: + - ~ =A keep Favourites";
        // The collection follows its book: Old is listed as renamed to New, and neither name shows
        // up as removed or added.
        QTest::newRow("folder renamed, its book moved along")
            << "renamed"
            << "added: \nremoved: \nmoved: Old/a.txt>New/a.txt\nmedia: \nmade: [New] New/a.txt\n"
               "old: Old:>New\ncollections: + - ~Old>New = keep ";
        // A comes before B by name and takes number 1, so the title of B's collection changes from
        // "1 B" to "2 B" although its folder has not changed.
        QTest::newRow("numbers moved on") << "renumbered"
                                          << "added: A/a.txt\nremoved: \nmoved: \nmedia: \n"
                                             "made: [1 A] A/a.txt; [2 B] B/b.txt\nold: 1 B:>2 B\n"
                                             "collections: +1 A - ~1 B>2 B = keep ";
    }
    void planOfEdgeCases()
    {
        QFETCH(QString, setup);
        QFETCH(QString, plan);
        Reader r;
        Database db;
        db.nextId = 20;
        QStringList files;
        if (setup == u"new") {
            db.books = {book(bookFile("Fantasy/kept.txt"), 3), book(bookFile("gone.txt"), 4)};
            db.playlists = {{"Old", 7, {3, 4}}};
            db.images = {{"database/media/images/here.jpg", 5},
                         {"database/media/images/gone.jpg", 6}};
            files = {bookFile("Fantasy/kept.txt"), bookFile("Fantasy/new.txt"),
                     bookFile("loose.txt"), "database/media/images/here.jpg"};
        } else if (setup == u"others") {
            r.settings.collNamesRule = CompiledRule();
            db.books = {book(bookFile("top2.txt"), 2), book(bookFile("top1.txt"), 1)};
            files = {bookFile("top2.txt"), bookFile("top1.txt")};
        } else if (setup == u"empty") {
            r.settings.create_empty_collections = true;
            r.settings.dummy_books_in_empty_collections = true;
            r.settings.create_others = false;
            db.books = {book(bookFile("Full/old.txt"), 1)};
            // index.order is no book, so it makes the folder Empty exist and still leaves it
            // without books.
            files = {bookFile("Full/old.txt"), bookFile("Full/new.txt"),
                     bookFile("Empty/index.order")};
        } else if (setup == u"names") {
            r.settings.create_others = false;
            r.settings.create_empty_collections = true;
            files = {bookFile("Blank/a.txt"), bookFile("One/b.txt"), bookFile("Two/c.txt")};
        } else if (setup == u"rebuild" || setup == u"keep") {
            r.settings.create_others = false;
            r.settings.keep_other_collections = setup == u"keep";
            db.books = {book(bookFile("A/a.txt"), 1), book(bookFile("A/b.txt"), 2),
                        book(bookFile("gone.txt"), 3)};
            db.playlists = {{"Favourites", 10, {2, 3}}, {"A", 11, {1}}};
            files = {bookFile("A/a.txt"), bookFile("A/b.txt")};
        } else if (setup == u"renamed") {
            r.settings.create_others = false;
            // files stays empty in this case: the one file needs a set size and time to be known
            // as moved, so it is placed after make.
            db.books = {movable(bookFile("Old/a.txt"), 1)};
            db.playlists = {{"Old", 9, {1}}};
        } else if (setup == u"renumbered") {
            r.settings.create_others = false;
            r.settings.enumerate_collections = true;
            db.books = {book(bookFile("B/b.txt"), 2)};
            db.playlists = {{"1 B", 9, {2}}};
            files = {bookFile("A/a.txt"), bookFile("B/b.txt")};
        }
        QMap<QString, QByteArray> contents;
        if (setup == u"names")
            contents = {{bookFile("Blank/index.name"), "  \n"},
                        {bookFile("Two/index.name"), "One\n"}};
        QVERIFY(r.make(db, files, contents));
        if (setup == u"renamed")
            QVERIFY(placeFile(r.books() + QStringLiteral("/New/a.txt")));
        CaptureReport report;
        QVERIFY(r.update(report));
        // The plan stays with media after the update, so it can be read here although it has been
        // applied by now.
        QVERIFY(r.media.plan);
        QCOMPARE(planText(*r.media.plan), plan);
        r.checkInvariants();
    }

    // Collections made on the reader or by another program go in a rebuild and stay, less the
    // books that are gone, when kept; in both kinds of database.
    void collectionsMadeElsewhere_data()
    {
        QTest::addColumn<bool>("card");
        QTest::addColumn<bool>("keep");
        QTest::newRow("media.xml, rebuild") << false << false;
        QTest::newRow("media.xml, keep") << false << true;
        QTest::newRow("cache.xml, rebuild") << true << false;
        QTest::newRow("cache.xml, keep") << true << true;
    }
    void collectionsMadeElsewhere()
    {
        QFETCH(bool, card);
        QFETCH(bool, keep);
        Reader r;
        r.kind = card ? Volume::Card : Volume::Internal;
        r.settings.create_others = false;
        r.settings.keep_other_collections = keep;
        const QString books = booksRelativePath(r.kind) + u'/';
        Database db;
        db.nextId = 600;
        db.books = {book(books + "A/a.txt", 501), book(books + "A/b.txt", 502),
                    book(books + "gone.txt", 503)};
        // Favourites has its books in an order that is neither by id nor by name, with the gone
        // one in the middle; A has the name of a folder; Empty has no items.
        db.playlists = {
            {"Favourites", 510, {502, 503, 501}}, {"A", 511, {501}}, {"Empty", 512, {}}};
        QVERIFY(r.make(db, {books + "A/a.txt", books + "A/b.txt", books + "B/c.txt"}));
        // The second run has to tell the collections that the first one made from the foreign
        // ones: A and B are rebuilt, and what was kept stays as it is.
        for (int run = 0; run < 2; ++run) {
            CaptureReport report;
            QVERIFY(r.update(report));
            const QStringList kept = keep ? QStringList{"Favourites", "Empty"} : QStringList();
            // Kept collections stand before the made ones. Empty stays although creating empty
            // collections is off, since that setting is about collections made from folders.
            QCOMPARE(r.collectionTitles(), kept + QStringList({"A", "B"}));
            if (keep) {
                // The collection's own order is kept, b before a, and gone.txt has dropped out
                // from between them.
                QCOMPARE(r.itemsOf("Favourites"),
                         QStringList({books + "A/b.txt", books + "A/a.txt"}));
                QCOMPARE(r.elements("xs1:playlist").front().attribute("id").as_int(), 510);
                QCOMPARE(r.media.plan->collectionsKeptAsMade, kept);
            } else {
                // In the second run Favourites and Empty are gone already, and A and B, though
                // rebuilt, do not count as removed.
                QCOMPARE(r.media.plan->collectionsRemoved,
                         run == 0 ? QStringList({"Favourites", "Empty"}) : QStringList());
            }
            r.checkInvariants();
        }
    }

    // A book whose file moved keeps its element: id, reading position, bookmarks and the
    // collections made elsewhere that hold it. Only one new file of the same kind, size and
    // time (within two seconds) makes a move; with two candidates it is removed and added.
    void movedBooksKeepTheirPlace_data()
    {
        QTest::addColumn<QString>("to");     // where the file is now
        // Besides a path this takes two words: "size" gives the moved file a sixth byte, and "gone
        // twin" adds a second missing book with the same size and time.
        QTest::addColumn<QString>("also");   // another file made beside it
        QTest::addColumn<int>("secondsOff"); // of its time from the element's
        QTest::addColumn<bool>("moved");
        QTest::newRow("renamed in its folder (F4)") << "A/renamed.txt"
                                                    << "" << 0 << true;
        QTest::newRow("to another folder (F6)") << "B/old.txt"
                                                << "" << 0 << true;
        QTest::newRow("to the books directory") << "old.txt"
                                                << "" << 0 << true;
        // Two seconds are allowed for because FAT stores modification times in steps of that size;
        // the next row goes one second further, in the other direction.
        QTest::newRow("FAT's two seconds") << "B/old.txt"
                                           << "" << 2 << true;
        QTest::newRow("three seconds off") << "B/old.txt"
                                           << "" << -3 << false;
        QTest::newRow("another kind") << "B/old.rtf"
                                      << "" << 0 << false;
        QTest::newRow("another size") << "B/old.txt"
                                      << "size" << 0 << false;
        // When two files fit one gone book, or two gone books fit one file, there is no telling
        // which belongs to which, and a wrong guess would hang a reading position on the wrong
        // book.
        QTest::newRow("two candidates") << "B/old.txt"
                                        << "C/copy.txt" << 0 << false;
        QTest::newRow("two books gone") << "B/old.txt"
                                        << "gone twin" << 0 << false;
    }
    void movedBooksKeepTheirPlace()
    {
        QFETCH(QString, to);
        QFETCH(QString, also);
        QFETCH(int, secondsOff);
        QFETCH(bool, moved);
        Reader r;
        r.settings.create_others = false;
        r.settings.keep_other_collections = true;
        Database db;
        db.nextId = 20;
        // stays.txt keeps the folder A and its collection in being when old.txt leaves.
        db.books = {movable(bookFile("A/old.txt"), 7), book(bookFile("A/stays.txt"), 8)};
        db.books[0].page = 17;
        db.books[0].bookmarks = {250};
        if (also == u"gone twin")
            db.books.append(movable(bookFile("A/twin.txt"), 9));
        db.playlists = {{"Favourites", 10, {7, 8}}, {"A", 11, {7, 8}}};
        // old.txt is left out here, since make would give it the wrong size and time.
        QVERIFY(r.make(db, {bookFile("A/stays.txt")}));
        // Moved as F4 and F6 move on one volume: renamed, keeping the time.
        QVERIFY(placeFile(r.books() + QStringLiteral("/A/old.txt"), kBookTime.addSecs(secondsOff),
                          also == u"size" ? "123456" : "12345"));
        QVERIFY(QDir().mkpath(QFileInfo(r.books() + u'/' + to).path()));
        QVERIFY(QFile::rename(r.books() + QStringLiteral("/A/old.txt"), r.books() + u'/' + to));
        if (also == u"C/copy.txt")
            QVERIFY(placeFile(r.books() + u'/' + also));
        CaptureReport report;
        QVERIFY(r.update(report));
        r.checkInvariants();

        const QString from = bookFile("A/old.txt");
        const QString now = bookFile(to);
        QCOMPARE(r.bookPaths().contains(from), false);
        QCOMPARE(r.media.plan->moved.size(), moved ? 1 : 0);
        QCOMPARE(report.plain.contains(
                     QStringLiteral("    moved book     - %1/%2 → %1/%3\n").arg(r.root, from, now)),
                 moved);
        QCOMPARE(report.plain.contains(QStringLiteral("new book       - %1/%2\n").arg(r.root, now)),
                 !moved);
        // The log explains the cases in which kind, size and time fit but the pairing was not
        // unique; a file that does not fit is simply new.
        QCOMPARE(report.plain.contains(QStringLiteral("not taken for a move")),
                 also == u"C/copy.txt" || also == u"gone twin");
        QCOMPARE(report.plain.contains(u'\n' + from + u'\n'), !moved);
        if (!moved) {
            // The file was added as a new book, so the old id, and with it the place in
            // Favourites, is lost.
            QVERIFY(r.idOf(now) != 7);
            QCOMPARE(r.itemsOf("Favourites"), QStringList({bookFile("A/stays.txt")}));
            return;
        }
        QCOMPARE(r.idOf(now), 7);
        const auto texts = r.elements("xs1:text");
        const auto it = std::find_if(texts.begin(), texts.end(), [&](pugi::xml_node t) {
            return t.attribute("id").as_int() == 7;
        });
        QCOMPARE(it->attribute("page").as_int(), 17);
        QCOMPARE(it->child(r.tag("xs1:bookmark")).attribute("pages").as_int(), 250);
        QCOMPARE(r.itemsOf("Favourites"), QStringList({now, bookFile("A/stays.txt")}));
        // Empty when the book now lies directly in the books directory, which makes no folder
        // collection.
        const QString folder = to.contains(u'/') ? to.section(u'/', 0, 0) : QString();
        if (!folder.isEmpty())
            QVERIFY(r.itemsOf(folder).contains(now));
        // The cache entry has moved to the new path as well, with the page read from the database,
        // so a lookup by path finds the book without loading again.
        QCOMPARE(r.cache.value(r.root + u'/' + now).page, 17);
        QVERIFY(r.cache.value(r.root + u'/' + now).fromDatabase);

        // The next update finds the book where it is now: nothing moves, nothing is new.
        CaptureReport again;
        QVERIFY(r.update(again));
        QVERIFY(r.media.plan->moved.isEmpty() && r.media.plan->added.isEmpty());
        QCOMPARE(r.idOf(now), 7);
    }

    // The reader's volumes are FAT: books are found there, one folder reached in two spellings
    // is one collection whose known book keeps its element, and a moved book is known by a time
    // FAT kept in its two-second steps.
    void updateOnFat()
    {
        const FatVolume volume;
        // Leaves the test when no FAT volume can be had; where case counts, the spellings below
        // would be different folders.
        QUIREBAY_SKIP_WITHOUT(volume);
        Reader r;
        r.root = volume.path();
        r.settings.create_others = false;
        Database db;
        db.nextId = 20;
        // The database spells the folder fantasy, make creates it as Fantasy, and the file below
        // is written through FANTASY; on FAT the three are one folder.
        db.books = {book(bookFile("fantasy/known.txt"), 7), movable(bookFile("old.txt"), 8)};
        db.books[0].page = 17;
        // The file's time is set to 18:30:01 too, but FAT has even seconds, so it reads back one
        // second off, which is within the allowance for a move.
        db.books[1].date = QStringLiteral("Tue, 04 Mar 2008 18:30:01 GMT");
        QVERIFY(r.make(db, {bookFile("Fantasy/known.txt")}));
        QVERIFY(writeFile(r.books() + "/FANTASY/new.txt", "new"));
        QVERIFY(placeFile(r.books() + "/fantasy/moved.txt", kBookTime.addSecs(1)));
        CaptureReport report;
        QVERIFY2(r.update(report), qPrintable(report.plain));
        r.checkInvariants();

        QCOMPARE(r.collectionTitles(), QStringList{"Fantasy"});
        const QString moved = bookFile("Fantasy/moved.txt");
        const QString added = bookFile("Fantasy/new.txt");
        // The known book keeps the spelling its element has, while the moved and the new one get
        // the folder's name as it is on the disk.
        QCOMPARE(r.itemsOf("Fantasy"), QStringList({bookFile("fantasy/known.txt"), moved, added}));
        QCOMPARE(r.bookPaths().size(), 3);
        QCOMPARE(r.idOf(bookFile("fantasy/known.txt")), 7);
        QCOMPARE(r.idOf(moved), 8);
        QCOMPARE(r.idOf(added), 20);
        QCOMPARE(r.cache.value(r.root + u'/' + bookFile("fantasy/known.txt")).page, 17);
    }

    // A volume that ignores case reads the order and name files in any spelling.
    void orderAndNameFilesOnFat()
    {
        const FatVolume volume;
        QUIREBAY_SKIP_WITHOUT(volume);
        Reader r;
        r.root = volume.path();
        r.settings.create_others = false;
        // The order file reverses the order by name, so the result cannot come about without its
        // being read; the title likewise differs from the folder's name.
        QVERIFY(r.make(noBooks(), {bookFile("Shelf/a.txt"), bookFile("Shelf/b.txt")},
                       {{bookFile("Shelf/INDEX.ORDER"), "b.txt\na.txt\n"},
                        {bookFile("Shelf/Index.Name"), "Named\n"}}));
        CaptureReport report;
        QVERIFY2(r.update(report), qPrintable(report.plain));
        QCOMPARE(r.collectionTitles(), QStringList{"Named"});
        QCOMPARE(r.itemsOf("Named"),
                 QStringList({bookFile("Shelf/b.txt"), bookFile("Shelf/a.txt")}));
    }

    // The summary tells each group with its count and entries.
    void summaryOfThePlan()
    {
        // Filled by hand, without a volume, since the summary is made from the plan alone.
        UpdatePlan plan;
        plan.collectionsAdded = {"New"};
        plan.collectionsRenamed = {{"1 B", "2 B"}};
        plan.added = {{"database/media/books/a.txt", BookInfo()}};
        plan.moved = {{"x/old.txt", "y/old.txt"}};
        QCOMPARE(summaryText(plan),
                 QStringLiteral("Summary\n    Collections added: 1\n        New\n"
                                "    Collections removed: 0\n    Collections renamed: 1\n"
                                "        1 B → 2 B\n    Collections kept: 0\n"
                                "    Books added: 1\n        database/media/books/a.txt\n"
                                "    Books removed: 0\n    Books moved: 1\n"
                                "        x/old.txt → y/old.txt\n"));
        // The group for collections made elsewhere is left out while it is empty, unlike the
        // others, which show 0. With an entry it follows the four other collection groups, at
        // index 4.
        plan.collectionsKeptAsMade = {"Mine"};
        QCOMPARE(summarize(plan).at(4).label, QStringLiteral("Collections made elsewhere, kept"));
    }

    void stageDumps()
    {
        Reader r;
        // With this on, the update keeps the document's text as it stood at its stages in
        // stageDumps.
        r.settings.collect_debug = true;
        Database db;
        db.nextId = 9;
        db.books = {book(bookFile(QStringLiteral("gone.txt")), 1),
                    book(bookFile(QStringLiteral("A/a.txt")), 2)};
        db.playlists = {{QStringLiteral("Old"), 3, {1}}};
        QVERIFY(r.make(
            db, {bookFile(QStringLiteral("A/a.txt")), bookFile(QStringLiteral("A/new.txt"))}));
        const quint64 before = r.media.generation;
        CaptureReport report;
        QVERIFY(r.update(report));
        QVERIFY(r.media.generation != before);
        // Neighbouring dumps are compared to find a stage by what it changes: the old collections
        // are out in 0, new books appear in 2, gone ones are out in 3, collections are back in 5,
        // and the comment comes in 6, the final text.
        const auto& d = r.media.stageDumps;
        QVERIFY(!d[0].contains(QStringLiteral("playlist")) &&
                d[0].contains(QStringLiteral("gone.txt")));
        QVERIFY(!d[1].contains(QStringLiteral("new.txt")) &&
                d[2].contains(QStringLiteral("new.txt")));
        QVERIFY(d[2].contains(QStringLiteral("gone.txt")) &&
                !d[3].contains(QStringLiteral("gone.txt")));
        QVERIFY(!d[4].contains(QStringLiteral("playlist")) &&
                d[5].contains(QStringLiteral("playlist")));
        QVERIFY(!d[5].contains(QStringLiteral("Created")) &&
                d[6].contains(QStringLiteral("Created")));
        QCOMPARE(d[6], r.media.serializedText());
    }
};

QUIREBAY_TEST_MAIN(TestCollections)
#include "tst_collections.moc"
