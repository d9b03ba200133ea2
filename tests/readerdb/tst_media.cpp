/*
 * Exercises Media against XML built in memory or written to a temporary directory: loading, error
 * messages, id allocation, path lookup and serialization. The free helpers build the input, from a
 * small sample database to documents with entity bombs, deep nesting or UTF-16 text. Tests of file
 * handling go through readMediaXml and readCacheXml, the others pass bytes to the variants ending
 * in Data. A Media is constructed over a book cache and a book list owned by the test object, so a
 * test loads first and then looks at those two as well as at the fields of Media. Functions ending
 * in _data supply rows to the test of the same name, which Qt Test runs once per row.
 */
#include "readerdb/Media.h"
#include "readerdb/MediaXml.h"
#include "readerdb/TextBlock.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTranslator>

#include <sys/stat.h>

using namespace ReaderFixtures;

namespace
{

// Marks every text translated in the Media context, so a test sees which messages went
// through the translation function and which did not.
class MarkingTranslator : public QTranslator
{
public:
    // Qt asks an installed translator for each text it translates. The "T:" prefix lands on each
    // separately translated piece, so a message built from two of them carries two marks, as in
    // "T:Can't open file %1: T:File too large".
    QString translate(const char* context, const char* sourceText, const char* = nullptr,
                      int = -1) const override
    {
        // The context arrives as a C string, so it is compared by content; comparing the pointers
        // would depend on where the literals are stored.
        if (qstrcmp(context, "Media") == 0)
            return QStringLiteral("T:") + QString::fromUtf8(sourceText);
        // A null string tells Qt that this translator has nothing for the text, and the source
        // text is then used unchanged.
        return QString();
    }
    // A QTranslator without a loaded catalogue reports itself empty. This one makes its texts in
    // code, so it has to say otherwise.
    bool isEmpty() const override { return false; }
};

// A message pattern: "*" stands for any text, everything else is literal.
bool matchesPattern(const QString& text, const QString& pattern)
{
    // The split comes before the escaping, because escaping the whole pattern would turn the
    // wildcard into a literal star. "Line: *, Column: 0 (x)" becomes two escaped pieces joined by
    // ".*".
    QStringList parts = pattern.split(QLatin1Char('*'));
    for (QString& part : parts)
        part = QRegularExpression::escape(part);
    // Anchoring makes the pattern cover the whole text, so an unexpected prefix such as a stray
    // "T:" is a mismatch. The dot option lets a wildcard span line breaks in a message.
    const QRegularExpression re(
        QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))),
        QRegularExpression::DotMatchesEverythingOption);
    return re.match(text).hasMatch();
}

// Content marker for the error table: no file at all.
const QByteArray kNoFile = QByteArrayLiteral("\x01no file");
// Content marker: a directory where the file should be.
const QByteArray kDirectory = QByteArrayLiteral("\x01directory");
// Content marker: a sparse file one byte past the size cap.
const QByteArray kHugeFile = QByteArrayLiteral("\x01huge file");

const char* const kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Builds nine levels of entities, each holding ten references to the level below. The text is
// tiny, yet lol9 stands for ten to the ninth power copies of "lol". The root element is a
// parameter so that both the media and the cache reader can be given one.
QByteArray billionLaughs(const QByteArray& rootElement)
{
    QByteArray out = kDecl;
    out += "<!DOCTYPE " + rootElement + " [\n <!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        // The first level refers to the plain entity lol, since there is no lol0; level 2 refers
        // to lol1, and so on up to level 9.
        const QByteArray prev = i == 1 ? QByteArray("lol") : "lol" + QByteArray::number(i - 1);
        QByteArray value;
        for (int k = 0; k < 10; ++k)
            value += "&" + prev + ";";
        out += " <!ENTITY lol" + QByteArray::number(i) + " \"" + value + "\">\n";
    }
    // The top entity is used in an attribute value and in element text, two places where a parser
    // expands references.
    out += "]>\n<" + rootElement +
           " nextID=\"1\"><records><text path=\"&lol9;\"/>&lol9;</records></" + rootElement + ">\n";
    return out;
}

// One entity of 4000 characters referenced many times: each expansion stays under the
// parser's own per-entity limit, together they reach hundreds of millions of characters.
QByteArray quadraticBlowup()
{
    // 4000 characters times 100000 references make 400 million characters, from a document of
    // roughly 300 kilobytes. No entity refers to another, so a limit on nested expansion would not
    // notice it.
    QByteArray out = kDecl;
    out += "<!DOCTYPE xdbLite [<!ENTITY a \"" + QByteArray(4000, 'x') +
           "\">]>\n<xdbLite nextID=\"1\">";
    for (int i = 0; i < 100000; ++i)
        out += "&a;";
    out += "</xdbLite>\n";
    return out;
}

// Opens and closes the same number of elements, so the document is well formed and its depth is
// the one thing a reader can object to.
QByteArray deepNesting(int depth)
{
    QByteArray out = kDecl;
    out += "<xdbLite nextID=\"1\"><records>";
    for (int i = 0; i < depth; ++i)
        out += "<a>";
    for (int i = 0; i < depth; ++i)
        out += "</a>";
    out += "</records></xdbLite>\n";
    return out;
}

// The declaration is changed while the document is still text, so that the encoding it names
// agrees with the bytes produced. A document without exactly that encoding text keeps its
// declaration as it is.
QByteArray toUtf16(const QByteArray& utf8Xml, QStringConverter::Encoding encoding)
{
    QString text = QString::fromUtf8(utf8Xml);
    text.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
    // The encoder writes no byte-order mark unless asked, and the tests that use this helper are
    // about documents that begin with one.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Walks the document held by media, which must exist. The name is compared with its prefix, so
// "xs1:text" and "text" are counted apart.
int countElements(const Media& media, const char* name)
{
    int count = 0;
    forEachElement(*media.doc, name, [&](pugi::xml_node) { ++count; });
    return count;
}

// One database for many tests, with values chosen to cover the branches of the reader. Books carry
// ids 3, 7 and 9, playlists 20 and 21, the image 30 and the audio file 31, and nextId 40 lies
// above them all. Several tests compare against these numbers and against the order of the books,
// so a change here reaches far.
Database sampleDatabase()
{
    Database db;
    db.nextId = 40;
    db.comment = QStringLiteral(" written by the reader ");
    Book a = book(QStringLiteral("database/media/books/Tolstoy/War.lrf"), 3,
                  QStringLiteral("Толстой Лев"), QStringLiteral("Война и мир"));
    a.page = 12;
    a.bookmarks = {0, 300}; // the first bookmark with "pages" decides, even when it says 0
    // This path contains a space and an ampersand, so it also checks that escaping in the XML is
    // undone before the path becomes a cache key.
    Book b = book(QStringLiteral("database/media/books/b & c.epub"), 7);
    // Without author and title elements in the file, the loaded record must show "Unknown" for
    // both.
    b.author.reset();
    b.title.reset();
    // The bookmark without a value is passed over, so this book ends up with 120 pages.
    b.bookmarks = {std::nullopt, 120};
    Book c = book(QStringLiteral("database/media/books/c.fb2"), 9, QStringLiteral("Austen"),
                  QStringLiteral("Emma"));
    // No bookmark here gives a number, which leaves the page count at 0.
    c.bookmarks = {std::nullopt};
    db.books = {a, b, c};
    // The items 3 and 9 repeat ids of books. They are references, which matters where ids in use
    // are collected. The empty playlist checks that one without items is accepted.
    db.playlists = {{QStringLiteral("Classics"), 20, {3, 9}}, {QStringLiteral("Empty"), 21, {}}};
    db.images = {{QStringLiteral("database/media/images/cover.jpg"), 30}};
    db.audio = {{QStringLiteral("database/media/audio/a.mp3"), 31}};
    return db;
}

} // namespace

// Qt Test creates one object and runs all slots on it, so the members outlive each test. The
// temporary directory keeps the files of earlier tests, which is why each test picks file names of
// its own.
class TestMedia : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    // Filled by a load. The key is the volume root joined with the path from the file, while the
    // record itself keeps the path as the file has it.
    BookCache cache;
    // Filled by the same load with one record per book, in document order, whether a media or a
    // cache document is read.
    QList<BookInfo> dbBooks;

    // Stops the whole run when the file cannot be written. QVERIFY is no choice here, because on
    // failure it returns without a value and this function must return a path.
    QString writeTemp(const QString& name, const QByteArray& data)
    {
        const QString path = tmp.filePath(name);
        if (!writeFile(path, data))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // Qt Test calls this before each test function and each data row, so no test starts with the
    // records of the one before. Files in the temporary directory are left alone.
    void init()
    {
        cache.clear();
        dbBooks.clear();
    }

    // Takes a database through a real file and checks each kind of state a load leaves behind: the
    // fields of Media, the handles into the document, the cache and the book list.
    void loadsMediaXml()
    {
        const QString root = tmp.filePath(QStringLiteral("reader"));
        const QString dbFile = makeVolume(root, Volume::Internal, sampleDatabase());
        QVERIFY(!dbFile.isEmpty());
        // The stale entry and the blank record below are not in the file. The counts of 3 further
        // down hold only if the load replaces old contents instead of adding to them.
        cache.insert(QStringLiteral("/stale/entry"), BookInfo());
        dbBooks.append(BookInfo());

        Media media(cache, dbBooks);
        QString error;
        QVERIFY2(
            media.readMediaXml(root, root + QStringLiteral("/database/media/books"), dbFile, error),
            qPrintable(error));
        QVERIFY(media.loaded);
        QVERIFY(!media.cacheMode);
        QCOMPARE(media.nextId, 40);
        QCOMPARE(media.root, root);
        // The directory is stored relative to the root: the root and the separator after it are
        // cut from the full path passed in.
        QCOMPARE(media.booksDir, QStringLiteral("database/media/books"));
        QCOMPARE(media.dbPath, dbFile);
        // QCOMPARE compares C strings by content, so the names pugixml returns can be checked
        // against literals directly.
        QCOMPARE(media.records.name(), "records");
        QCOMPARE(media.firstText.attribute("id").value(), "3");
        // The element that holds the first book must be the same node as records, because new
        // books are later inserted there next to firstText.
        QCOMPARE(media.firstText.parent(), media.records);

        QCOMPARE(cache.size(), 3);
        const BookInfo war =
            cache.value(root + QStringLiteral("/database/media/books/Tolstoy/War.lrf"));
        QCOMPARE(war.author, QStringLiteral("Толстой Лев"));
        QCOMPARE(war.title, QStringLiteral("Война и мир"));
        QCOMPARE(war.path, QStringLiteral("database/media/books/Tolstoy/War.lrf"));
        QCOMPARE(war.page, 12);
        // The first bookmark of this book says 0 and the second 300. The 0 counts as an answer, so
        // the 300 is not used.
        QCOMPARE(war.pages, 0);
        QVERIFY(war.fromDatabase);
        QVERIFY(!war.fromFile);
        const BookInfo unknown =
            cache.value(root + QStringLiteral("/database/media/books/b & c.epub"));
        QCOMPARE(unknown.author, QStringLiteral("Unknown"));
        QCOMPARE(unknown.title, QStringLiteral("Unknown"));
        QCOMPARE(unknown.pages, 120);
        QCOMPARE(unknown.page, 0);
        const BookInfo emma = cache.value(root + QStringLiteral("/database/media/books/c.fb2"));
        QCOMPARE(emma.pages, 0);

        // The list keeps the order of the document, so each index here matches the position of a
        // book in sampleDatabase.
        QCOMPARE(dbBooks.size(), 3);
        QCOMPARE(dbBooks.at(0).path, war.path);
        QCOMPARE(dbBooks.at(1).path, unknown.path);
        QCOMPARE(dbBooks.at(2).path, emma.path);
        QVERIFY(dbBooks.at(2).fromDatabase);

        // Reloading the same file gives the same state, not a doubled one.
        QVERIFY(media.readMediaXml(root, root + QStringLiteral("/database/media/books"), dbFile,
                                   error));
        QCOMPARE(cache.size(), 3);
        QCOMPARE(dbBooks.size(), 3);
    }

    // The same database in the layout of a card: the books sit directly in the cache element,
    // there is no counter, and the ids in use are collected.
    void loadsCacheXml()
    {
        const QString root = tmp.filePath(QStringLiteral("card"));
        Database db = sampleDatabase();
        // Without a counter in the file the reader falls back to 500.
        db.nextId.reset();
        // An element that already carries 500 does not move the counter at load time, as the check
        // of nextId below shows. The clash is dealt with when an id is allocated. This image
        // follows the other one, so its id comes after 30 in usedIds.
        db.images.append({QStringLiteral("Sony Reader/x.png"), 500});
        const QString dbFile = makeVolume(root, Volume::Card, db);
        QVERIFY(!dbFile.isEmpty());
        dbBooks.append(BookInfo()); // left from an earlier media.xml

        Media media(cache, dbBooks);
        QString error;
        QVERIFY2(media.readCacheXml(root,
                                    root + QStringLiteral("/Sony Reader/database/media/books"),
                                    dbFile, error),
                 qPrintable(error));
        QVERIFY(media.cacheMode);
        QCOMPARE(media.nextId, 500);
        QCOMPARE(media.booksDir, QStringLiteral("Sony Reader/database/media/books"));
        QCOMPARE(media.records.name(), "cache");
        QCOMPARE(media.firstText.name(), "text");
        QCOMPARE(cache.size(), 3);
        // Books on the card are also keyed by the root plus their own path. The books directory
        // passed in lies elsewhere on the card and has no part in the key.
        const BookInfo war =
            cache.value(root + QStringLiteral("/database/media/books/Tolstoy/War.lrf"));
        QCOMPARE(war.title, QStringLiteral("Война и мир"));
        QCOMPARE(cache.value(root + QStringLiteral("/database/media/books/b & c.epub")).pages, 120);
        QCOMPARE(dbBooks.size(), 3);
        // The ids checked next follow the file section by section: books 3, 7, 9, images 30 and
        // 500, audio 31, then playlist 20 with its items 3 and 9, and last playlist 21. Ids that
        // occur twice stay in the list twice.
        QCOMPARE(dbBooks.at(0).path, war.path);

        // Every id of every element, document order, items included.
        QCOMPARE(media.usedIds.values(), (QList<qint32>{3, 7, 9, 30, 500, 31, 20, 3, 9, 21}));

        // A card without any book: the cache element holds the new ones.
        Database empty;
        const QString emptyFile = writeTemp(QStringLiteral("empty-cache.xml"), cacheXml(empty));
        QVERIFY2(media.readCacheXml(root, root, emptyFile, error), qPrintable(error));
        // firstText becomes a null handle, while records still names the place for new books. The
        // same Media is reused here, so the handles of the earlier load must be gone too.
        QVERIFY(!media.firstText);
        QCOMPARE(media.records.name(), "cache");
        QVERIFY(cache.isEmpty());
        QVERIFY(dbBooks.isEmpty());
    }

    // The card's used ids: "+n" appends, "-n" removes the first occurrence, "*n" every one.
    void idListKeepsOrderThroughRemovals_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<qint32>>("expected");
        // The list 3, 7, 3 loses its leading 3, and what remains keeps its order: 7, 3.
        QTest::newRow("first occurrence goes") << "+3 +7 +3 -3" << QList<qint32>{7, 3};
        QTest::newRow("every occurrence goes") << "+3 +7 +3 *3 +3" << QList<qint32>{7, 3};
        // Removing 2, which was not added, changes nothing in either form, and neither does the
        // second removal of 1 from the list it has already left.
        QTest::newRow("removing the absent") << "+1 -2 *2 -1 -1" << QList<qint32>{};
        // The list goes 5, 6, then 6, then 6, 5, 5, then 6, 5, and ends as 5. An id that was
        // removed must be able to come back and be removed again.
        QTest::newRow("removed, appended, removed") << "+5 +6 -5 +5 +5 -5 -6" << QList<qint32>{5};
    }

    void idListKeepsOrderThroughRemovals()
    {
        QFETCH(QString, steps);
        QFETCH(QList<qint32>, expected);
        IdList list;
        for (const QString& step : steps.split(u' ')) {
            // The first character of a step is the operation and the rest is the id, so "-3" has
            // to be split here and not read as a negative number.
            const qint32 id = step.mid(1).toInt();
            if (step.startsWith(u'+'))
                list.append(id);
            else if (step.startsWith(u'-'))
                list.removeOne(id);
            else
                list.removeAll(id);
        }
        QCOMPARE(list.values(), expected);
        QCOMPARE(list.size(), expected.size());
        // These are all the ids the rows use, so the ones that were removed are checked as absent
        // along with the ones that stayed. The answer of contains must agree with the list itself.
        for (qint32 id : {1, 2, 3, 5, 6, 7})
            QCOMPARE(list.contains(id), expected.contains(id));
    }

    // With no book there is no parent element to take records from, so the element of that name is
    // used, wherever it stands in the tree; here it is inside library.
    void mediaWithoutBooksUsesRecords()
    {
        Database db;
        db.nextId = 5;
        db.playlists = {{QStringLiteral("Empty"), 4, {}}};
        Media media(cache, dbBooks);
        QString error;
        QVERIFY2(media.readMediaXmlData(mediaXml(db), QStringLiteral("/r"), QStringLiteral("/r/b"),
                                        QStringLiteral("/r/media.xml"), error),
                 qPrintable(error));
        QVERIFY(!media.firstText);
        QCOMPARE(media.records.name(), "records");
        QCOMPARE(media.records.parent().name(), "library");
        QVERIFY(cache.isEmpty());
        QVERIFY(dbBooks.isEmpty());
    }

    // The device writes a default namespace and the xs1 prefix; the names stay plain names.
    void namespacesAreNotProcessed()
    {
        // Three elements differ in their prefix alone, and zz is not even declared, which a
        // namespace-aware parser would reject. Names are compared as written, so just "xs1:text"
        // is a book in this mode.
        const QByteArray xml = QByteArrayLiteral(
            "<?xml version=\"1.0\"?>\n"
            "<xdbLite xmlns=\"urn:a\" xmlns:xs1=\"urn:b\" nextID=\"2\"><library><records>"
            "<xs1:text path=\"a.lrf\" id=\"1\"/><text path=\"ignored.lrf\"/><zz:text path=\"z\"/>"
            "</records></library></xdbLite>");
        Media media(cache, dbBooks);
        QString error;
        QVERIFY2(media.readMediaXmlData(xml, QStringLiteral("/r"), QStringLiteral("/r"),
                                        QStringLiteral("m"), error),
                 qPrintable(error));
        // The one key proves that the other two elements were passed over. It is the root "/r",
        // one separator and the path from the file.
        QCOMPARE(cache.keys(), QStringList{QStringLiteral("/r/a.lrf")});
    }

    // Each row names a reader, the content to give it and the message it must produce. Rows for
    // the cache reader expect no "T:" marks, since its messages do not go through translation,
    // while most of those for the media reader do. The "missing path" message is plain in both.
    void errorTable_data()
    {
        QTest::addColumn<bool>("cacheFile");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // %1: the file's path; "*": any text

        // The third book is the broken one, so two good books are read before the failure, and the
        // line number in the message has to be that of the third.
        Database three;
        three.nextId = 10;
        three.books = {book(QStringLiteral("a.lrf"), 1), book(QStringLiteral("b.lrf"), 2),
                       book(QStringLiteral("c.lrf"), 3)};
        three.books[2].path.reset();
        // The copy gets its third path back, which leaves the absent counter as its single defect.
        // Otherwise the row could fail for the wrong reason.
        Database noNext = three;
        noNext.nextId.reset();
        noNext.books[2].path = QStringLiteral("c.lrf");

        QTest::newRow("media: missing file")
            << false << kNoFile
            << QStringLiteral("T:Can't open file %1: No such file or directory");
        QTest::newRow("cache: missing file")
            << true << kNoFile << QStringLiteral("Can't open file %1: No such file or directory");
        QTest::newRow("media: a directory")
            << false << kDirectory << QStringLiteral("T:Can't open file %1: not a regular file");
        // The outer sentence and the reason are translated separately, hence two marks. The
        // directory row above has one mark, because its reason is inserted untranslated.
        QTest::newRow("media: much larger than any database")
            << false << kHugeFile << QStringLiteral("T:Can't open file %1: T:File too large");
        QTest::newRow("cache: much larger than any database")
            << true << kHugeFile << QStringLiteral("Can't open file %1: File too large");
        QTest::newRow("media: empty")
            << false << QByteArray() << QStringLiteral("T:File: %1<br>Line: 1, Column: 0 -- *");
        QTest::newRow("cache: empty")
            << true << QByteArray() << QStringLiteral("File: %1<br>Line: 1, Column: 0 -- *");
        // A declaration and a comment are legal XML parts, but without an element the document is
        // refused. The reason carries no mark, so it is passed on untranslated.
        QTest::newRow("media: no element")
            << false << QByteArray("<?xml version=\"1.0\"?>\n<!-- nothing -->\n")
            << QStringLiteral("T:File: %1<br>Line: *, Column: * -- Premature end of document.");
        QTest::newRow("media: two roots")
            << false << QByteArray("<xdbLite nextID=\"1\"><records/></xdbLite>\n<xdbLite/>")
            << QStringLiteral("T:File: %1<br>Line: 2, Column: * -- *");
        QTest::newRow("cache: unclosed")
            << true << QByteArray("<cache>\n<text path=\"a\">\n</cache>")
            << QStringLiteral("File: %1<br>Line: 3, Column: * -- *");
        // The parse changes its copy of the text; the position is the one in the file.
        QTest::newRow("media: position in the text as read")
            << false
            << QByteArray("<xdbLite nextID=\"1\"\n a=\"x\r\ny\"><records>&amp;\n"
                          "<b c=\"&#1050;\" d=\"2\" 3/></records></xdbLite>")
            << QStringLiteral("T:File: %1<br>Line: 4, Column: 21 -- Bad start tag.");
        // The wrapper keeps the document well formed with two such elements. They are counted
        // wherever they stand, not just at the top.
        QTest::newRow("media: two xdbLite")
            << false
            << QByteArray(
                   "<db><xdbLite nextID=\"1\"><records/></xdbLite><xdbLite nextID=\"2\"/></db>")
            << QStringLiteral("T:Should be one \"xdbLite\" tag!");
        QTest::newRow("media: no xdbLite")
            << false << cacheXml(three) << QStringLiteral("T:Should be one \"xdbLite\" tag!");
        QTest::newRow("cache: two cache") << true << QByteArray("<c><cache/><cache/></c>")
                                          << QStringLiteral("Should be one \"cache\" tag!");
        // Each reader refuses the other's file by looking for its own main element. The row for a
        // cache document given to the media reader is the counterpart of this one.
        QTest::newRow("cache: a media.xml")
            << true << mediaXml(three) << QStringLiteral("Should be one \"cache\" tag!");
        QTest::newRow("media: no nextID")
            << false << mediaXml(noNext)
            << QStringLiteral("T:Tag \"xdbLite\" should have \"nextID\" attribute.");
        QTest::newRow("media: no book, no records")
            << false << QByteArray("<xdbLite nextID=\"1\"><library/></xdbLite>")
            << QStringLiteral("T:Should be one \"records\" tag.");
        // Two candidates are as bad as none: without a book to decide between them, it is unclear
        // where new books belong.
        QTest::newRow("media: no book, two records")
            << false << QByteArray("<xdbLite nextID=\"1\"><records/><records/></xdbLite>")
            << QStringLiteral("T:Should be one \"records\" tag.");
        // The book itself is the document element, so it has no parent element that could serve as
        // records, and no element bears that name either. The counter is present, so the check for
        // it passes.
        QTest::newRow("media: book as document element")
            << false << QByteArray("<xs1:text path=\"a\"><xdbLite nextID=\"1\"/></xs1:text>")
            << QStringLiteral("T:Should be one \"records\" tag.");
        // Declaration, xdbLite, library, records, then one book per line.
        QTest::newRow("media: third book without path")
            << false << mediaXml(three) << QStringLiteral("File: %1<br>Line: 7 - missing path");
        // Declaration, cache, then one book per line.
        QTest::newRow("cache: third book without path")
            << true << cacheXml(three) << QStringLiteral("File: %1<br>Line: 5 - missing path");
        // The same document with two bytes per code unit in the ASCII parts. The reported line
        // must match the UTF-8 row, so line counting may not depend on the encoding of the file.
        QTest::newRow("media: third book without path, UTF-16")
            << false << toUtf16(mediaXml(three), QStringConverter::Utf16LE)
            << QStringLiteral("File: %1<br>Line: 7 - missing path");
        // Read as UTF-8, a database in another encoding would lose its books at the next update.
        QTest::newRow("media: unknown encoding")
            << false << QByteArray("<?xml version=\"1.0\" encoding=\"x-no-such\"?><xdbLite/>")
            << QStringLiteral("T:Can't open file %1: T:the encoding \"x-no-such\" it declares is "
                              "not supported");
        // The declaration uses single quotes, which XML allows as well as double ones, and the
        // name appears in the message as the file writes it.
        QTest::newRow("cache: encoding that cannot be written back")
            << true << QByteArray("<?xml version='1.0' encoding='UTF-7'?><cache/>")
            << QStringLiteral("Can't open file %1: the encoding \"UTF-7\" it declares is not "
                              "supported");
        // An empty name is a declared encoding that is not supported. It is not treated like an
        // absent declaration, which other rows and tests show to be accepted.
        QTest::newRow("media: empty encoding name")
            << false << QByteArray("<?xml version=\"1.0\" encoding=\"\"?><xdbLite/>")
            << QStringLiteral(
                   "T:Can't open file %1: T:the encoding \"\" it declares is not supported");
        QTest::newRow("media: billion laughs")
            << false << billionLaughs("xdbLite")
            << QStringLiteral(
                   "T:File: %1<br>Line: *, Column: * -- T:Entity declarations are not supported.");
        QTest::newRow("cache: billion laughs")
            << true << billionLaughs("cache")
            << QStringLiteral(
                   "File: %1<br>Line: *, Column: * -- Entity declarations are not supported.");
        QTest::newRow("media: quadratic blowup")
            << false << quadraticBlowup()
            << QStringLiteral(
                   "T:File: %1<br>Line: 2, Column: * -- T:Entity declarations are not supported.");
        // The refusal is for declaring an entity at all, so the message is the same for an
        // external one and does not depend on the file it names.
        QTest::newRow("media: external entity")
            << false
            << QByteArray("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                          "<xdbLite nextID=\"1\"><records>&e;</records></xdbLite>")
            << QStringLiteral(
                   "T:File: %1<br>Line: 1, Column: * -- T:Entity declarations are not supported.");
        QTest::newRow("media: deep nesting")
            << false << deepNesting(200000)
            << QStringLiteral(
                   "T:File: %1<br>Line: 2, Column: * -- T:Elements are nested too deeply.");
    }

    // Puts the file system into the state the row asks for, loads with the marking translator
    // installed, then checks that the load failed and gave the expected message.
    void errorTable()
    {
        QFETCH(bool, cacheFile);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);

        // The row name is part of the file name, so rows do not share a path and the path in a
        // message identifies its row.
        const QString path = tmp.filePath(QStringLiteral("db %1.xml").arg(QTest::currentDataTag()));
        // Makes the row for a missing file start without one. The result is ignored, because
        // usually there is nothing to remove.
        QFile::remove(path);
        // The markers start with a control character that XML 1.0 does not allow, so a real
        // document cannot be mistaken for one. Empty content is not a marker: it falls through to
        // the last branch and gives an empty file.
        if (content == kHugeFile) {
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // Extending the file by resize leaves a hole instead of written bytes. One byte above
            // the cap is the smallest size that exceeds it.
            QVERIFY(huge.resize(Media::kMaxDatabaseBytes + 1)); // sparse: costs no disk
        } else if (content == kDirectory) {
            QVERIFY(QDir().mkpath(path));
        } else if (content != kNoFile) {
            QVERIFY(writeFile(path, content));
        }

        MarkingTranslator marks;
        QCoreApplication::installTranslator(&marks);
        Media media(cache, dbBooks);
        QString error;
        const bool ok =
            cacheFile
                ? media.readCacheXml(QStringLiteral("/r"), QStringLiteral("/r/b"), path, error)
                : media.readMediaXml(QStringLiteral("/r"), QStringLiteral("/r/b"), path, error);
        // Removed before the checks, because a failing QVERIFY returns from the function at once
        // and would skip anything placed after it.
        QCoreApplication::removeTranslator(&marks);
        QVERIFY(!ok);
        QVERIFY(!media.loaded);
        // The path replaces the placeholder before the pattern is compiled, so its dots are
        // escaped by matchesPattern with the rest of the text. The copy leaves the fetched value
        // unchanged.
        const QString pattern = QString(expected).replace(QStringLiteral("%1"), path);
        QVERIFY2(matchesPattern(error, pattern),
                 qPrintable(QStringLiteral("got: %1\nwanted: %2").arg(error, pattern)));
    }

    // A device or a FIFO under the database's name is refused at once instead of being read
    // without end or waited on.
    void onlyRegularFileIsRead()
    {
        // Opening a FIFO for reading normally blocks until somebody opens it for writing, and here
        // nobody does. A reader that opened it in the plain way would hang the test.
        const QString fifo = tmp.filePath(QStringLiteral("fifo.xml"));
        // The call takes a native file name, so the path is encoded first, and it returns 0 on
        // success.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString& path : {QStringLiteral("/dev/zero"), fifo}) {
            Media media(cache, dbBooks);
            QString error;
            QVERIFY(!media.readMediaXml(QStringLiteral("/"), QStringLiteral("/"), path, error));
            // No translator is installed in this test, so the message of the media reader appears
            // without marks.
            QCOMPARE(error, QStringLiteral("Can't open file %1: not a regular file").arg(path));
        }
    }

    // A volume whose database is a link to a file elsewhere does not get that file read.
    void databaseLinkOutOfTheVolumeIsNotRead()
    {
        const QString root = tmp.filePath(QStringLiteral("linked"));
        const QString dbFile = makeVolume(root, Volume::Internal, sampleDatabase());
        const QString outside = tmp.filePath(QStringLiteral("outside.xml"));
        // The valid database is moved and a link put in its place. The content is the same as
        // before, so the link is the one possible cause of the refusal.
        QVERIFY(QFile::rename(dbFile, outside));
        QVERIFY(QFile::link(outside, dbFile));
        Media media(cache, dbBooks);
        QString error;
        QVERIFY(!media.readMediaXml(root, root + QStringLiteral("/database/media/books"), dbFile,
                                    error));
        QVERIFY2(error.contains(QStringLiteral("leads out of the volume")), qPrintable(error));
    }

    // Looks at two kinds of failure after a good load. One happens while books are being stored,
    // the other before the first is stored, and in both the document, its handles and the edit
    // state must remain those of the good load.
    void failedLoadKeepsWhatWasStored()
    {
        Database db;
        db.nextId = 4;
        db.books = {book(QStringLiteral("a.lrf"), 1), book(QStringLiteral("b.lrf"), 2),
                    book(QStringLiteral("c.lrf"), 3)};
        Media media(cache, dbBooks);
        QString error;
        QVERIFY(media.readMediaXmlData(mediaXml(db), QStringLiteral("/r"), QStringLiteral("/r"),
                                       QStringLiteral("m"), error));
        // A value set by hand after the load. If it is still there after the failure, the failed
        // load did not reset the list as a successful one does.
        media.freeIds = {7};

        // The first two books stay valid, so the next load stores them under "/other" before it
        // stops at the third.
        db.books[2].path.reset();
        QVERIFY(!media.readMediaXmlData(mediaXml(db), QStringLiteral("/other"),
                                        QStringLiteral("/other"), QStringLiteral("n"), error));
        // The flag describes the latest attempt, not the document: it turns false although the
        // earlier document is still held and usable.
        QVERIFY(!media.loaded);
        // The records stored before the failure stay; everything else is the earlier load's.
        QCOMPARE(cache.keys(),
                 (QStringList{QStringLiteral("/other/a.lrf"), QStringLiteral("/other/b.lrf")}));
        // The root of the failed load is not taken over, even though the cache keys already use
        // it. Cache and fields thus belong to different loads after such a failure.
        QCOMPARE(media.root, QStringLiteral("/r"));
        QCOMPARE(media.dbPath, QStringLiteral("m"));
        QCOMPARE(media.freeIds, QList<qint32>{7});
        QCOMPARE(countElements(media, "xs1:text"), 3);
        // A pugixml node is a handle into its document. Comparing the roots shows that firstText
        // still points into the document that media owns and not into a discarded one.
        QCOMPARE(media.firstText.root(), media.doc->root());

        // Neither a parse failure nor a refusal replaces the document in memory.
        media.nextId = 99;
        // The counter and the edit flag are set to values no load produces here, so a reset by one
        // of the failing loads below would show.
        media.edited = true;
        const pugi::xml_node records = media.records;
        // The inputs fail at different stages: a tag cut short, a document without a place for
        // books, empty input, and a refused entity declaration.
        for (const QByteArray& bad :
             {QByteArray("<xdbLite"), QByteArray("<xdbLite nextID=\"1\"/>"), QByteArray(),
              QByteArray("<!DOCTYPE x [<!ENTITY a \"b\">]><xdbLite nextID=\"1\"/>")}) {
            QVERIFY(!media.readMediaXmlData(bad, QStringLiteral("/r"), QStringLiteral("/r"),
                                            QStringLiteral("m"), error));
            QVERIFY(!media.loaded);
            // Node comparison is by identity, so this fails even if the document had been replaced
            // by an equal one.
            QCOMPARE(media.records, records);
            QCOMPARE(countElements(media, "xs1:text"), 3);
            QCOMPARE(media.nextId, 99);
            QVERIFY(media.edited);
        }
        // A failed card load does not record the ids it saw.
        QVERIFY(!media.readCacheXmlData("<cache id=\"5\"><text id=\"6\"/></cache>",
                                        QStringLiteral("/r"), QStringLiteral("/r"),
                                        QStringLiteral("c"), error));
        // The card document carries ids 5 and 6, on the cache element and on a book without a
        // path. Since the load failed at that book, neither is kept.
        QVERIFY(media.usedIds.isEmpty());
    }

    void utf16WithByteOrderMark_data()
    {
        QTest::addColumn<bool>("cacheFile");
        QTest::addColumn<int>("encoding");
        QTest::newRow("media, little endian") << false << int(QStringConverter::Utf16LE);
        QTest::newRow("media, big endian") << false << int(QStringConverter::Utf16BE);
        QTest::newRow("cache, little endian") << true << int(QStringConverter::Utf16LE);
    }

    void utf16WithByteOrderMark()
    {
        // Loads one database twice, in UTF-16 and in UTF-8, into separate caches, then compares
        // them record by record. The UTF-8 result serves as the reference.
        QFETCH(bool, cacheFile);
        QFETCH(int, encoding);
        const QByteArray utf8 = cacheFile ? cacheXml(sampleDatabase()) : mediaXml(sampleDatabase());
        const QByteArray utf16 = toUtf16(utf8, QStringConverter::Encoding(encoding));
        // Checks the input itself: without the mark, the comparison would not test what the row
        // promises.
        QVERIFY(utf16.startsWith("\xff\xfe") || utf16.startsWith("\xfe\xff"));

        // Returns an empty string on success and the message otherwise, so a failed comparison
        // prints the reason. The Media ends with the call, while the records live on in the
        // containers passed by reference.
        const auto load = [&](const QByteArray& data, BookCache& into, QList<BookInfo>& list) {
            Media media(into, list);
            QString error;
            const bool ok =
                cacheFile ? media.readCacheXmlData(data, QStringLiteral("/r"), QStringLiteral("/r"),
                                                   QStringLiteral("db"), error)
                          : media.readMediaXmlData(data, QStringLiteral("/r"), QStringLiteral("/r"),
                                                   QStringLiteral("db"), error);
            return ok ? QString() : error;
        };
        BookCache fromUtf16;
        QList<BookInfo> listUtf16;
        QCOMPARE(load(utf16, fromUtf16, listUtf16), QString());
        QCOMPARE(load(utf8, cache, dbBooks), QString());
        QCOMPARE(fromUtf16.keys(), cache.keys());
        // The key lists are equal at this point, so each lookup in the other cache finds a record.
        for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
            const BookInfo& other = fromUtf16[it.key()];
            QCOMPARE(other.author, it->author);
            QCOMPARE(other.title, it->title);
            QCOMPARE(other.pages, it->pages);
            QCOMPARE(other.page, it->page);
        }
        QCOMPARE(listUtf16.size(), dbBooks.size());
    }

    // A book's title and path read as QString::fromUtf8 reads them, whatever their bytes, each a
    // string of its own beside the next book's.
    void valuesReadAsUtf8_data()
    {
        // Besides ordinary text, the rows hold byte sequences that are not valid UTF-8. The
        // expected value is computed by QString::fromUtf8 in the test, so no replacement
        // characters are spelled out here.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cyrillic") << QByteArray("Война и мир");
        QTest::newRow("empty") << QByteArray();
        // The literal is split because a hexadecimal escape takes in all hexadecimal digits that
        // follow, and "A" is one. The two parts are joined after the escapes are read.
        QTest::newRow("byte-order mark first") << QByteArray("\xef\xbb\xbf"
                                                             "A");
        QTest::newRow("invalid bytes") << QByteArray("\xff\xfe"
                                                     "A");
        // The last byte opens a two-byte sequence, and in the document the closing quote comes
        // right after it. The quote must not be taken as the second byte.
        QTest::newRow("cut sequence at the end") << QByteArray("A\xd0");
        // A slash encoded in two bytes where one is enough, which UTF-8 forbids. It must not turn
        // into a separator in the path.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf"
                                                "B");
        // The three bytes would encode half of a surrogate pair, which is not a character on its
        // own and is invalid in UTF-8.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80"
                                                 "C");
    }

    void valuesReadAsUtf8()
    {
        QFETCH(QByteArray, bytes);
        // The bytes go in unescaped, once as the title and once behind "b/" in the path, so the
        // path is not empty even when the bytes are. The second book is there to reveal text that
        // runs over into its neighbour.
        const QByteArray data = "<xdbLite nextID=\"9\"><records><xs1:text id=\"1\" path=\"b/" +
                                bytes + "\" title=\"" + bytes +
                                "\"/><xs1:text id=\"2\" path=\"n\" title=\"next\"/>"
                                "</records></xdbLite>";
        Media media(cache, dbBooks);
        QString error;
        QVERIFY2(media.readMediaXmlData(data, QStringLiteral("/r"), QStringLiteral("/r"),
                                        QStringLiteral("m"), error),
                 qPrintable(error));
        const QString text = QString::fromUtf8(bytes);
        // Decoded as a whole instead of joined to the decoded title. A byte-order mark is dropped
        // at the start of a text but kept in the middle, so in that row the two differ.
        const QString path = QString::fromUtf8("b/" + bytes);
        const BookInfo book = cache.value(QStringLiteral("/r/") + path);
        QCOMPARE(book.title, text);
        QCOMPARE(book.path, path);
        // Reads the string up to its terminating zero, ignoring its stored length. A value without
        // a terminator of its own would run on into the following one.
        QCOMPARE(QString(reinterpret_cast<const QChar*>(book.title.utf16())), text);
        QCOMPARE(dbBooks.at(0).path, book.path);
        // A copy is extended, and the original and the next book must not change. An append that
        // wrote into storage shared with other values would fail the checks below.
        QString grown = dbBooks.at(0).title;
        grown.append(QStringLiteral("!!"));
        QCOMPARE(dbBooks.at(1).path, QStringLiteral("n"));
        QCOMPARE(dbBooks.at(1).title, QStringLiteral("next"));
        QCOMPARE(dbBooks.at(0).title, text);
    }

    void cachePathsJoinRoot_data()
    {
        // The first two columns are the arguments of the load; the last two are the cache key and
        // the stored books directory expected from them.
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("books");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("booksDir");
        // The root has no separator at its end, so one is added in joining: "E:" and the path give
        // "E:/database/media/books/a.lrf".
        QTest::newRow("drive letter")
            << QStringLiteral("E:") << QStringLiteral("E:/database/media/books")
            << QStringLiteral("E:/database/media/books/a.lrf")
            << QStringLiteral("database/media/books");
        QTest::newRow("mount point") << QStringLiteral("/media/u/READER")
                                     << QStringLiteral("/media/u/READER/database/media/books")
                                     << QStringLiteral("/media/u/READER/database/media/books/a.lrf")
                                     << QStringLiteral("database/media/books");
        // This root is itself a separator, so none is added; a plain join would give a key
        // beginning with "//".
        QTest::newRow("file-system root")
            << QStringLiteral("/") << QStringLiteral("/database/media/books")
            << QStringLiteral("/database/media/books/a.lrf")
            << QStringLiteral("database/media/books");
        // Compared case-sensitively: only the one leading "/" goes.
        QTest::newRow("other case") << QStringLiteral("/media/u/reader")
                                    << QStringLiteral("/media/u/READER/database/media/books")
                                    << QStringLiteral("/media/u/reader/database/media/books/a.lrf")
                                    << QStringLiteral("media/u/READER/database/media/books");
        // Nothing is left once the root is cut off, and the stored directory is empty, not "/".
        QTest::newRow("books dir is the root")
            << QStringLiteral("/mnt/r") << QStringLiteral("/mnt/r")
            << QStringLiteral("/mnt/r/database/media/books/a.lrf") << QString();
    }

    void cachePathsJoinRoot()
    {
        QFETCH(QString, root);
        QFETCH(QString, books);
        QFETCH(QString, key);
        QFETCH(QString, booksDir);
        Database db;
        db.nextId = 2;
        db.books = {book(QStringLiteral("database/media/books/a.lrf"), 1)};
        Media media(cache, dbBooks);
        QString error;
        QVERIFY(media.readMediaXmlData(mediaXml(db), root, books, QStringLiteral("db"), error));
        QCOMPARE(cache.keys(), QStringList{key});
        QCOMPARE(media.booksDir, booksDir);
    }

    // Follows the sources of ids in media mode: the counter from the file, then freed ids, then
    // the counter again, and finally a reload that starts over.
    void allocateIdMedia()
    {
        Database db = sampleDatabase();
        Media media(cache, dbBooks);
        QString error;
        QVERIFY(media.readMediaXmlData(mediaXml(db), QStringLiteral("/r"), QStringLiteral("/r"),
                                       QStringLiteral("m"), error));
        // The file's ids do not matter in media.xml mode: the counter alone.
        QCOMPARE(media.allocateId(), 40);
        QCOMPARE(media.allocateId(), 41);
        // Freed ids come back first, oldest first, before the counter grows.
        media.freeIds = {25, 26, 5};
        QCOMPARE(media.allocateId(), 25);
        QCOMPARE(media.allocateId(), 26);
        // At this point 5 is still waiting, so 33 joins the queue behind it and comes out second.
        media.freeIds.append(33);
        QCOMPARE(media.allocateId(), 5);
        QCOMPARE(media.allocateId(), 33);
        QCOMPARE(media.allocateId(), 42);
        // The counter gave 40, 41 and 42. The four freed ids handed out in between did not move
        // it.
        QCOMPARE(media.nextId, 43);
        // An id an element carries, or one just handed out, is never handed out again.
        media.freeIds = {9, 30, 42, 0, -4, 27};
        // Of the six, 9 belongs to a book, 30 to the image, 42 was handed out just before, and 0
        // and -4 are not positive. That leaves 27.
        QCOMPARE(media.allocateId(), 27);

        // A reload forgets freed ids and takes the file's counter again.
        media.freeIds = {5};
        QVERIFY(media.readMediaXmlData(mediaXml(db), QStringLiteral("/r"), QStringLiteral("/r"),
                                       QStringLiteral("m"), error));
        QVERIFY(media.freeIds.isEmpty());
        QCOMPARE(media.allocateId(), 40);
    }

    // The counter never hands out an id that an element of the file already carries, and never
    // goes past the top of the range into negative ids.
    void mediaCounterStartsAboveIdsInUse_data()
    {
        // The test document has a book with id 3 and a playlist with id 9; the ids column lists
        // what successive allocations must return. The playlist item with 77 does not count as an
        // id in use.
        QTest::addColumn<QByteArray>("nextId");
        QTest::addColumn<QByteArray>("imageId"); // of one more element; empty: none
        QTest::addColumn<QList<qint32>>("ids");
        // The file says 5, but 9 is taken, so the counter starts at 10.
        QTest::newRow("below an id in use") << QByteArray("5") << QByteArray() << QList{10, 11};
        QTest::newRow("at an id in use") << QByteArray("9") << QByteArray() << QList{10, 11};
        // The text is rejected as a whole and not read as 12, which would have been the first id
        // handed out.
        QTest::newRow("not a number") << QByteArray("12a") << QByteArray() << QList{10, 11};
        QTest::newRow("above every id") << QByteArray("40") << QByteArray() << QList{40, 41};
        QTest::newRow("negative") << QByteArray("-7") << QByteArray("-2") << QList{10, 11};
        // Starting above the highest id would overflow here, so the counter keeps the 2 from the
        // file and steps over the ids in use, 3 and 9.
        QTest::newRow("an id at the top of the range")
            << QByteArray("2") << QByteArray("2147483647") << QList{2, 4, 5, 6, 7, 8, 10};
        // After the largest 32-bit value the counter continues at 1 and skips 3, which the book
        // holds.
        QTest::newRow("counter at the top of the range")
            << QByteArray("2147483646") << QByteArray() << QList{2147483646, 2147483647, 1, 2, 4};
        // The counter stands on the largest value and an element has it already, so allocation
        // goes straight on to 1, 2, and past 3 to 4.
        QTest::newRow("counter and an id at the top")
            << QByteArray("2147483647") << QByteArray("2147483647") << QList{1, 2, 4, 5};
    }

    void mediaCounterStartsAboveIdsInUse()
    {
        QFETCH(QByteArray, nextId);
        QFETCH(QByteArray, imageId);
        QFETCH(QList<qint32>, ids);
        QByteArray xml = "<xdbLite xmlns:xs1=\"urn:x\" nextID=\"" + nextId +
                         "\"><records><xs1:text path=\"a\" id=\"3\"/>"
                         "<xs1:playlist id=\"9\"><xs1:item id=\"77\"/></xs1:playlist>";
        // The extra element is an image, which shows that ids of elements other than books count
        // too.
        if (!imageId.isEmpty())
            xml += "<xs1:image path=\"i\" id=\"" + imageId + "\"/>";
        xml += "</records></xdbLite>";
        Media media(cache, dbBooks);
        QString error;
        QVERIFY2(media.readMediaXmlData(xml, QStringLiteral("/r"), QStringLiteral("/r"),
                                        QStringLiteral("m"), error),
                 qPrintable(error));
        // Items refer to books and own no id.
        QList<qint32> got;
        for (qsizetype i = 0; i < ids.size(); ++i)
            got.append(media.allocateId());
        QCOMPARE(got, ids);
        // Even after passing the top of the range, the counter itself must hold a positive value.
        QVERIFY(media.nextId > 0);
    }

    // What is not named stays as read: declaration, comments, document type, prefixes, order of
    // attributes; the output is indented by four spaces.
    void serializationKeepsTheFile()
    {
        // The input has no line breaks inside the main element, while the expected output is
        // indented, so the layout checked below is produced by the writer.
        const QByteArray xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- by the reader -->\n"
            "<xdbLite xmlns:xs1=\"urn:x\" nextID=\"2\"><?pi data?><records>"
            "<xs1:text path=\"a &amp; b\" id=\"1\" author=\"Толстой\"><xs1:bookmark "
            "pages=\"3\"/></xs1:text><odd>text &lt; more</odd></records></xdbLite>";
        Media media(cache, dbBooks);
        QString error;
        QVERIFY(media.readMediaXmlData(xml, QStringLiteral("/r"), QStringLiteral("/r"),
                                       QStringLiteral("m"), error));
        const QByteArray out = media.serialized();
        // An element that holds text stays on one line, since added white space would become part
        // of its content. The entities for the ampersand and the less-than sign are written again,
        // and "/>" gets a space before it.
        QCOMPARE(out, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!-- by the reader -->\n"
                                 "<xdbLite xmlns:xs1=\"urn:x\" nextID=\"2\">\n"
                                 "    <?pi data?>\n"
                                 "    <records>\n"
                                 "        <xs1:text path=\"a &amp; b\" id=\"1\" "
                                 "author=\"Толстой\">\n"
                                 "            <xs1:bookmark pages=\"3\" />\n"
                                 "        </xs1:text>\n"
                                 "        <odd>text &lt; more</odd>\n"
                                 "    </records>\n"
                                 "</xdbLite>\n"));
        // A file without a declaration gets none; one declaring UTF-16 is written in it.
        QVERIFY(media.readCacheXmlData("<cache/>", QStringLiteral("/r"), QStringLiteral("/r"),
                                       QStringLiteral("c"), error));
        // pugixml adds a declaration of its own when a document lacks one, unless it is told not
        // to, so this case needs a check.
        QCOMPARE(media.serialized(), QByteArray("<cache />\n"));
        const QByteArray utf16 = toUtf16(mediaXml(sampleDatabase()), QStringConverter::Utf16LE);
        QVERIFY(media.readMediaXmlData(utf16, QStringLiteral("/r"), QStringLiteral("/r"),
                                       QStringLiteral("m"), error));
        const QByteArray written = media.serialized();
        QVERIFY(written.startsWith("\xff\xfe<\0?\0x\0m\0l\0"));
        QVERIFY(media.readMediaXmlData(written, QStringLiteral("/r"), QStringLiteral("/r"),
                                       QStringLiteral("m"), error));
        // Writing, reading back and writing again gives the same bytes, so repeated updates of the
        // file do not make it drift.
        QCOMPARE(media.serialized(), written);
    }

    // Each element costs the DOM far more than its bytes: too many are refused before parsing.
    void elementCountIsBounded()
    {
        QByteArray xml = "<xdbLite nextID=\"1\"><records>";
        // The limit is filled by these elements alone, and the two around them push the total over
        // it. The test follows the constant if that is changed.
        xml += QByteArray("<a/>").repeated(Media::kMaxElements);
        xml += "</records></xdbLite>";
        Media media(cache, dbBooks);
        QString error;
        QVERIFY(!media.readMediaXmlData(xml, QStringLiteral("/r"), QStringLiteral("/r"),
                                        QStringLiteral("m"), error));
        // The ending is what matters here; the file name and position in front of it are left
        // open.
        QVERIFY2(error.endsWith(QStringLiteral("Too many elements.")), qPrintable(error));
    }

    void allocateIdCache_data()
    {
        // On the card, ids on any element count, even on the cache element and on items, because
        // the whole list of collected ids is consulted.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QList<qint32>>("ids");
        // The id 3 in use does not matter, since the fallback starting point 500 lies well above
        // it.
        QTest::newRow("no nextID, nothing used")
            << QByteArray("<cache><text path=\"a\" id=\"3\"/></cache>") << QList<qint32>{500, 501};
        QTest::newRow("no nextID, 500 and 501 used")
            << QByteArray("<cache><text path=\"a\" id=\"501\"/><playlist id=\"500\"/></cache>")
            << QList<qint32>{502, 503};
        // From 10 on, the ids 10, 11 and 13 are taken by the cache element, a nested element and
        // an item. The free ones are 12, 14 and 15, and "None" takes part in nothing.
        QTest::newRow("ids anywhere count, None does not")
            << QByteArray("<cache nextID=\"10\" id=\"10\"><x><y id=\"11\"/></x><text path=\"a\" "
                          "id=\"None\"/><item id=\"13\"/></cache>")
            << QList<qint32>{12, 14, 15};
        QTest::newRow("not a number counts as 0")
            << QByteArray("<cache nextID=\"abc\"><text path=\"a\" id=\"0\"/></cache>")
            << QList<qint32>{1, 2};
        QTest::newRow("counter at the top")
            << QByteArray("<cache nextID=\"2147483647\"/>") << QList<qint32>{2147483647, 1, 2};
        // The counter gives its last value, continues at 1, and steps over 1 and 3, which are in
        // use.
        QTest::newRow("counter at the top, low ids used")
            << QByteArray("<cache nextID=\"2147483647\"><text path=\"a\" id=\"1\"/>"
                          "<item id=\"3\"/></cache>")
            << QList<qint32>{2147483647, 2, 4};
    }

    void allocateIdCache()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QList<qint32>, ids);
        Media media(cache, dbBooks);
        QString error;
        QVERIFY2(media.readCacheXmlData(xml, QStringLiteral("/r"), QStringLiteral("/r"),
                                        QStringLiteral("c"), error),
                 qPrintable(error));
        // The ids are requested in one go and compared as a list, so a wrong order or a repeated
        // id shows up at once.
        QList<qint32> got;
        for (qsizetype i = 0; i < ids.size(); ++i)
            got.append(media.allocateId());
        QCOMPARE(got, ids);
        // Handed-out ids are not recorded as used; the counter keeps them unique.
        media.freeIds = {1}; // ignored on the card
        QVERIFY(media.allocateId() != got.last());
    }

    void devicePath_data()
    {
        // A path under the root loses the root and the separators after it; any other path comes
        // back unchanged.
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("relative");
        QTest::newRow("inside") << QStringLiteral("/media/R") << QStringLiteral("/media/R/a/b.lrf")
                                << QStringLiteral("a/b.lrf");
        // The whole run of separators is removed. Removing one would leave a path that still
        // begins with "/".
        QTest::newRow("doubled separators")
            << QStringLiteral("/media/R") << QStringLiteral("/media/R///a.lrf")
            << QStringLiteral("a.lrf");
        QTest::newRow("the root itself")
            << QStringLiteral("/media/R") << QStringLiteral("/media/R") << QString();
        // The comparison is case-sensitive, so "/media/r" is not inside "/media/R".
        QTest::newRow("other case")
            << QStringLiteral("/media/R") << QStringLiteral("/media/r/a.lrf")
            << QStringLiteral("/media/r/a.lrf");
        QTest::newRow("outside") << QStringLiteral("/media/R") << QStringLiteral("/home/a.lrf")
                                 << QStringLiteral("/home/a.lrf");
        QTest::newRow("drive") << QStringLiteral("E:") << QStringLiteral("E:/books/a.lrf")
                               << QStringLiteral("books/a.lrf");
        // The root text is a prefix of this path, but the next character is "e" and not a
        // separator, so the path lies in a different directory.
        QTest::newRow("a sibling with the root as prefix")
            << QStringLiteral("/media/R") << QStringLiteral("/media/Reader2/x.lrf")
            << QStringLiteral("/media/Reader2/x.lrf");
        // The root already ends in the separator, so the character after it need not be another
        // one.
        QTest::newRow("root with a trailing separator")
            << QStringLiteral("/") << QStringLiteral("/books/a.lrf")
            << QStringLiteral("books/a.lrf");
    }

    void devicePath()
    {
        QFETCH(QString, root);
        QFETCH(QString, path);
        QFETCH(QString, relative);
        Media media(cache, dbBooks);
        QString error;
        // The smallest document that loads is enough, since it is the load that stores the root
        // devicePath works with.
        QVERIFY(media.readCacheXmlData("<cache/>", root, root, QStringLiteral("c"), error));
        QCOMPARE(media.devicePath(path), relative);
    }

    // Texts decoded into shared blocks read as fromUtf8 reads them, across the blocks they
    // fill, and outlive the decoder.
    void textBlocksDecodeAsFromUtf8()
    {
        // The mix includes an empty text, a leading byte-order mark and an invalid byte. Some
        // texts are longer than the block made below, so they cannot share one with their
        // neighbours.
        const QList<QByteArray> texts = {"a/b.lrf",
                                         "",
                                         "книга.fb2",
                                         "\xEF\xBB\xBFmark",
                                         "bad\xFF"
                                         "byte",
                                         "long enough to need a block alone"};
        QStringList taken;
        {
            // The block ends with this scope, before the comparison, so the strings taken from it
            // have to keep their storage alive themselves.
            TextBlock block(8);
            for (const QByteArray& text : texts)
                taken.append(block.take(text));
        }
        QCOMPARE(taken.size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i)
            QCOMPARE(taken.at(i), QString::fromUtf8(texts.at(i)));
    }

    // findTextId returns an id and whether the path was found. The test looks paths up, changes
    // the document in several ways and looks them up again, so that an index which is not kept in
    // step gives itself away.
    void findTextIdFirstInDocumentOrder()
    {
        // The path "a.lrf" occurs twice with different ids, "A.lrf" has an id that is no number,
        // and "c.lrf" belongs to an element without the prefix, which is not a book in a media
        // document.
        const QByteArray xml =
            QByteArrayLiteral("<xdbLite xmlns:xs1=\"urn:x\" nextID=\"9\"><library><records>"
                              "<xs1:text path=\"b.lrf\" id=\"4\"/>"
                              "<xs1:text path=\"a.lrf\" id=\"5\"/>"
                              "<xs1:text path=\"a.lrf\" id=\"6\"/>"
                              "<xs1:text path=\"A.lrf\" id=\"x\"/>"
                              "<text path=\"c.lrf\" id=\"7\"/>"
                              "<xs1:playlist id=\"8\"><xs1:item id=\"5\"/></xs1:playlist>"
                              "</records></library></xdbLite>");
        Media media(cache, dbBooks);
        QString error;
        QVERIFY(media.readMediaXmlData(xml, QStringLiteral("/r"), QStringLiteral("/r"),
                                       QStringLiteral("m"), error));
        using Found = std::pair<qint32, bool>;
        QCOMPARE(media.findTextId(QStringLiteral("a.lrf")), Found(5, true));
        QCOMPARE(media.findTextId(QStringLiteral("b.lrf")), Found(4, true));
        // An unreadable id gives 0, as does a path that is not there. The flag is what tells the
        // two apart.
        QCOMPARE(media.findTextId(QStringLiteral("A.lrf")), Found(0, true));
        QCOMPARE(media.findTextId(QStringLiteral("c.lrf")), Found(0, false)); // not a book here
        // Paths are looked up as the file stores them, without the root in front.
        QCOMPARE(media.findTextId(QStringLiteral("/r/a.lrf")), Found(0, false));
        // A path that is no UTF-8 is found by the text it reads as.
        pugi::xml_node unreadable = media.records.append_child("xs1:text");
        unreadable.append_attribute("path") = "\xff.lrf";
        unreadable.append_attribute("id") = 12;
        // The element is announced after its attributes are set, so its path and id are already
        // there to be indexed.
        media.noteTextAdded(unreadable);
        QCOMPARE(media.findTextId(QString(QChar::ReplacementCharacter) + ".lrf"), Found(12, true));
        media.removeElement(unreadable);

        // The document changes under the index: removal, a changed path, a new book.
        std::vector<pugi::xml_node> texts;
        // The handles are collected before anything changes. In order they are b.lrf, the two
        // elements for a.lrf, and A.lrf, and changes made through them act on the document itself.
        forEachElement(*media.doc, "xs1:text", [&](pugi::xml_node t) { texts.push_back(t); });
        media.removeElement(texts.at(1));
        // With the first of the two elements gone, the lookup has to fall back to the second,
        // whose id is 6.
        QCOMPARE(media.findTextId(QStringLiteral("a.lrf")), Found(6, true));
        // The attribute is changed directly and Media is not told. The old path must stop matching
        // and the new one be found all the same.
        texts.at(0).attribute("path").set_value("d.lrf");
        QCOMPARE(media.findTextId(QStringLiteral("b.lrf")), Found(0, false));
        QCOMPARE(media.findTextId(QStringLiteral("d.lrf")), Found(4, true));
        pugi::xml_node added = media.records.insert_child_before("xs1:text", media.firstText);
        added.append_attribute("path") = "new.lrf";
        added.append_attribute("id") = 11;
        media.noteTextAdded(added);
        QCOMPARE(media.findTextId(QStringLiteral("new.lrf")), Found(11, true));
        // A book whose holder left the document is gone with it.
        pugi::xml_node shelf = media.records.append_child("shelf");
        pugi::xml_node moved = shelf.append_child("xs1:text");
        moved.append_attribute("path") = "moved.lrf";
        moved.append_attribute("id") = 13;
        media.noteTextAdded(moved);
        QCOMPARE(media.findTextId(QStringLiteral("moved.lrf")), Found(13, true));
        // Removing the parent takes the book inside it along. An entry left in the index would
        // refer to a node that no longer exists.
        media.removeElement(shelf);
        QCOMPARE(media.findTextId(QStringLiteral("moved.lrf")), Found(0, false));

        // A second element for a known path put before the first one, announced.
        pugi::xml_node second = media.records.insert_child_before("xs1:text", added);
        second.append_attribute("path") = "a.lrf";
        second.append_attribute("id") = 12;
        media.noteTextAdded(second);
        // The new element comes before the one with id 6, so it wins although it was announced
        // later. Document order decides, not the order of the announcements.
        QCOMPARE(media.findTextId(QStringLiteral("a.lrf")), Found(12, true));

        // In cacheMode the books are "text".
        QVERIFY(media.readCacheXmlData(
            "<cache><xs1:text path=\"a.lrf\" id=\"1\"/><text path=\"c.lrf\" id=\"7\"/></cache>",
            QStringLiteral("/r"), QStringLiteral("/r"), QStringLiteral("c"), error));
        QCOMPARE(media.findTextId(QStringLiteral("c.lrf")), Found(7, true));
        // The same kind of element that was a book in the media document is ignored here, so the
        // names are tied to the mode of the latest load.
        QCOMPARE(media.findTextId(QStringLiteral("a.lrf")), Found(0, false));
    }

    // A successful load discards the edited text and clears the edit flag, because both describe a
    // document that is no longer held. A failed load leaves the flag set.
    void reloadDropsPreviewText()
    {
        Media media(cache, dbBooks);
        QString error;
        media.editedText = QStringLiteral("<old/>");
        media.edited = true;
        QVERIFY(media.readCacheXmlData("<cache/>", QStringLiteral("/r"), QStringLiteral("/r"),
                                       QStringLiteral("c"), error));
        QVERIFY(!media.edited);
        QVERIFY(media.editedText.isEmpty());
    }

    // Loads a larger generated database, to check that counts, counter and lookup still hold
    // beyond a handful of books.
    void generatedDatabaseLoads()
    {
        const Database db = generatedDatabase(500, 20);
        Media media(cache, dbBooks);
        QString error;
        QVERIFY2(media.readMediaXmlData(mediaXml(db), QStringLiteral("/r"), QStringLiteral("/r"),
                                        QStringLiteral("m"), error),
                 qPrintable(error));
        QCOMPARE(cache.size(), 500);
        QCOMPARE(dbBooks.size(), 500);
        // The counter is one above the 500 and the 20 passed to the generator.
        QCOMPARE(media.nextId, 521);
        // The generator numbers its books from 1, so the one at index 321 has id 322.
        QCOMPARE(media.findTextId(db.books.at(321).path.value()), std::make_pair(322, true));
    }
};

// The class using Q_OBJECT is defined in this source file and not in a header, so the code that
// moc generates for it is included below, where the class is complete.
QUIREBAY_TEST_MAIN(TestMedia)
#include "tst_media.moc"
