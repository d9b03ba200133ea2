/*
 * Tests how author, title, date and size are read from book files, from single parsers up to the
 * command that prints them. Most tests are table driven: the function ending in _data fills rows,
 * and its partner runs once per row, writes the bytes into one shared temporary directory and
 * reads them back. Above the parsers stands readBookInfo, which puts a BookCache in front of the
 * files, and above that readPanelBookInfo and runInfo, which start from names. Inputs meant to
 * exhaust memory or time are read by a separate probe program under resource limits, so that only
 * that process can fail.
 */
#include "bookinfo/BookParsers.h"
#include "bookinfo/BookReaders.h"
#include "bookinfo/InfoCommand.h"
#include "bookinfo/ReadBookInfo.h"
#include "support/BookFixtures.h"
#include "support/BookWriters.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace BookFixtures;

namespace
{

// Address sanitizer reserves terabytes of address space: there only the processor limit holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
constexpr bool kLimitAddressSpace = !__has_feature(address_sanitizer);
#else
constexpr bool kLimitAddressSpace = true;
#endif
// 512 shifted left by 20 is 536,870,912 bytes, or 512 MiB. The cast comes first so that the shift
// is done in the type setrlimit takes.
constexpr rlim_t kProbeMemoryBytes = rlim_t(512) << 20;

const QString kCyrAuthor = QStringLiteral("Лев Николаевич Толстой");
const QString kCyrTitle = QStringLiteral("Война и мир");

// Encodes by name, so it serves single-byte sets as well as the UTF family. The byte order mark is
// off unless asked for; utf16le below has the opposite default.
QByteArray encoded(const QString& text, const char* encoding, bool bom = false)
{
    QStringEncoder enc(encoding,
                       bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    return enc(text);
}

QByteArray utf16le(const QString& text, bool bom = true)
{
    QStringEncoder enc(QStringEncoder::Utf16LE,
                       bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    return enc(text);
}

// Puts titleInfo where the reader looks for author and title, and rest after the body but still
// inside the root. Both go in as raw markup without escaping, so that callers can pass broken or
// crossing tags on purpose.
QByteArray fb2(const QString& titleInfo, const QByteArray& rest = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><description><title-info>" +
           titleInfo.toUtf8() + "</title-info></description><body><p>x</p></body>" + rest +
           "</FictionBook>";
}

QByteArray lrfBlockUtf8(const QString& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Info><BookInfo>" + inner.toUtf8() +
           "</BookInfo></Info>";
}

// The message spans several lines, and the dot has to match line breaks for the last part to cover
// the rest of it. The pattern demands a position and some error text but fixes neither;
// parseErrorLine checks exact values.
const QRegularExpression
    kParseErrorLine(QStringLiteral("^\\nParse error in file \".*\"; Line:\\d+ Column:\\d+\\n.+"),
                    QRegularExpression::DotMatchesEverythingOption);

} // namespace

class TestBookInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lrfInfoBlock_data();
    void lrfInfoBlock();
    void lrfHeader_data();
    void lrfHeader();
    void fb2Document_data();
    void fb2Document();
    void fb2Encodings_data();
    void fb2Encodings();
    void zippedFb2_data();
    void zippedFb2();
    void epub_data();
    void epub();
    void hostile_data();
    void hostile();
    void notBooksToReadWhole();
    void overlappedTags();
    void parseErrorLine();
    void plainBooks_data();
    void plainBooks();
    void cacheFollowsTheFile();
    void cacheKeepsCallerFieldsAndDatabaseRecords();
    void failureIsNotCached();
    void dateAndSize();
    void sizeField_data();
    void sizeField();
    void wholeBooksFromFiles();
    void infoCommand();
    void infoCommandNonUtf8Names();

private:
    QTemporaryDir m_dir;
    // Writes a fixture and returns its path. All tests share the directory and a repeated name
    // overwrites the earlier file, which the cache tests rely on to change a book in place. A
    // write that fails ends the whole run with qFatal, because QVERIFY returns without a value and
    // cannot be used in a function that returns a string.
    QString file(const QString& name, const QByteArray& data)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        if (!writeFile(path, data))
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }
};

// LRF information blocks: element semantics and encodings, read through a valid header.
void TestBookInfo::lrfInfoBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("title");

    QTest::newRow("as LRF writers make it")
        << lrfInfoXml(kCyrAuthor, kCyrTitle) << true << kCyrAuthor << kCyrTitle;
    // The bytes are UTF-16 but the declaration claims UTF-8. Had the declaration been believed,
    // the Cyrillic text could not come out right.
    QTest::newRow("mark wins over declared UTF-8")
        << utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Info><Title>") +
                   kCyrTitle + QStringLiteral("</Title><Author>") + kCyrAuthor +
                   QStringLiteral("</Author></Info>"))
        << true << kCyrAuthor << kCyrTitle;
    QTest::newRow("mark wins over declared windows-1251")
        << utf16le(
               QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Info><Title>") +
               kCyrTitle + QStringLiteral("</Title></Info>"))
        << true << QString() << kCyrTitle;
    QTest::newRow("UTF-16BE with mark")
        << encoded(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Info><Author>") +
                       kCyrAuthor + QStringLiteral("</Author></Info>"),
                   "UTF-16BE", true)
        << true << kCyrAuthor << QString();
    QTest::newRow("UTF-8 mark wins over declared KOI8-R")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"KOI8-R\"?><Info><Title>" +
                      kCyrTitle.toUtf8() + "</Title></Info>")
        << true << QString() << kCyrTitle;
    // The second Title sits inside an x element and the second Author outside it, so nesting depth
    // plays no part in which value is kept.
    QTest::newRow("last of each wins, wherever it stands")
        << lrfBlockUtf8(QStringLiteral("<Title>One</Title><Author>A1</Author><x><Title>Two</"
                                       "Title></x><Author>A2</Author>"))
        << true << QStringLiteral("A2") << QStringLiteral("Two");
    QTest::newRow("names are case-sensitive")
        << lrfBlockUtf8(QStringLiteral("<title>no</title><AUTHOR>no</AUTHOR>")) << true << QString()
        << QString();
    // Each start tag empties the collected text, but an end tag does not. Here " A" is dropped
    // when i starts, "B" is collected, and "C " is added after i ends, which gives "BC " with its
    // trailing space.
    QTest::newRow("text since the last element start, untrimmed")
        << lrfBlockUtf8(QStringLiteral("<Title> A<i>B</i>C </Title>")) << true << QString()
        << QStringLiteral("BC ");
    QTest::newRow("entities and character references")
        << lrfBlockUtf8(QStringLiteral("<Author>Tom &amp; Jerry &#x416;</Author>")) << true
        << QStringLiteral("Tom & Jerry Ж") << QString();
    QTest::newRow("not well-formed")
        << lrfBlockUtf8(QStringLiteral("<Title>x</Author>")) << false << QString() << QString();
    QTest::newRow("not XML") << QByteArray("just some text") << false << QString() << QString();
}

void TestBookInfo::lrfInfoBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(bool, ok);
    QFETCH(QString, author);
    QFETCH(QString, title);

    // ignoreMessage does more than silence the line: Qt Test fails the row if the message never
    // comes, so each failing block must also report its parse error.
    if (!ok)
        QTest::ignoreMessage(QtDebugMsg, kParseErrorLine);
    const QByteArray lrf = lrfFileBytes(block);
    QVERIFY(!lrf.isEmpty());
    // The starting values show two rules at once. A failed read must leave both fields as they
    // were, and a successful one must clear a field the block does not mention instead of keeping
    // the old value.
    BookInfo info(QStringLiteral("before"), QStringLiteral("before"));
    QCOMPARE(readLrfInfo(file(QStringLiteral("b.lrf"), lrf), info), ok);
    QCOMPARE(info.author, ok ? author : QStringLiteral("before"));
    QCOMPARE(info.title, ok ? title : QStringLiteral("before"));
}

// The header: where the sizes stand, and what they may be.
void TestBookInfo::lrfHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");

    // The rows keep one valid block and its compressed stream, and change one header number or cut
    // the file at one point, so that a failure can be laid to that single change.
    const QByteArray block = lrfInfoXml(QStringLiteral("A"), QStringLiteral("T"));
    const QByteArray z = zlibStream(block);
    const quint16 zs = quint16(z.size());
    const quint32 us = quint32(block.size());

    // From version 800 on the uncompressed size stands six bytes later, since 0x54 - 0x4E = 6.
    // This row and the next hold the boundary from both sides.
    QTest::newRow("version 799: size at 0x4E") << lrfRaw(799, zs, us, z) << true;
    QTest::newRow("version 800: size at 0x54") << lrfRaw(800, zs, us, z) << true;
    // The six zero bytes stand for the fields a version 800 header would have in between. A reader
    // going by version 799 meets them where the compressed stream should start, and inflating
    // fails.
    QTest::newRow("version 800 read as 799")
        << lrfRaw(799, zs, us, QByteArray(6, '\0') + z) << false;
    QTest::newRow("writer's default version") << lrfFileBytes(block) << true;
    QTest::newRow("uncompressed size 0") << lrfRaw(1000, zs, 0, z) << false;
    // One over the limit. The refusal rests on the declared number alone, as the block itself is
    // small.
    QTest::newRow("uncompressed size over 102400") << lrfRaw(1000, zs, 102401, z) << false;
    QTest::newRow("uncompressed size smaller than the block")
        << lrfRaw(1000, zs, us - 1, z) << false;
    // The declared size acts as an upper bound, not an exact length: 100 too many is accepted,
    // while the row above shows that one too few is not.
    QTest::newRow("uncompressed size larger than the block")
        << lrfRaw(1000, zs, us + 100, z) << true;
    QTest::newRow("compressed size 0") << lrfRaw(1000, 0, us, z) << false;
    // The zeros fill the file up to the declared 10241 bytes, so the row fails for exceeding the
    // limit and not for running past the end of the file.
    QTest::newRow("compressed size 10241")
        << lrfRaw(1000, 10241, us, z + QByteArray(10241 - z.size(), '\0')) << false;
    // 10240 is still allowed, and the zero bytes after the end of the zlib stream are ignored.
    QTest::newRow("compressed size 10240 with trailing bytes")
        << lrfRaw(1000, 10240, us, z + QByteArray(10240 - z.size(), '\0')) << true;
    QTest::newRow("compressed size beyond the end of file")
        << lrfRaw(1000, zs + 10, us, z) << false;
    // The whole stream is in the file, but the declared size stops the reader eight bytes early.
    // That takes away the four-byte checksum and the last four bytes of compressed data.
    QTest::newRow("compressed size cuts the stream") << lrfRaw(1000, zs - 8, us, z) << false;
    // The letter x is 0x78, which is a valid first byte of a zlib stream. Two of them make 0x7878,
    // or 30840, and as 31 does not divide that, the header check fails.
    QTest::newRow("damaged stream") << lrfRaw(1000, zs, us, QByteArray(zs, 'x')) << false;
    // 77 bytes end at offset 0x4C, so one byte of the two-byte compressed size is missing.
    QTest::newRow("77 bytes") << lrfRaw(1000, zs, us, z).left(77) << false;
    // 80 is 0x50, which falls between 0x4E and 0x54: the compressed size can be read, but the
    // fields skipped from version 800 on are incomplete.
    QTest::newRow("cut in the skipped fields") << lrfRaw(1000, zs, us, z).left(80) << false;
    // The size field takes the four bytes from 0x54 to 0x57; stopping at 0x56 leaves two of them.
    QTest::newRow("cut in the size field") << lrfRaw(1000, zs, us, z).left(0x56) << false;
    QTest::newRow("empty file") << QByteArray() << false;
    const QByteArray nothing("\x78\x9c\x03\x00\x00\x00\x00\x01", 8); // zlib stream of ""
    // The stream is sound but yields no bytes. Declaring 10 is no reason to refuse it, since a
    // declared size may be too large, so it is the empty result that must count as a failure.
    QTest::newRow("inflates to nothing") << lrfRaw(1000, 8, 10, nothing) << false;
}

void TestBookInfo::lrfHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    BookInfo info;
    QCOMPARE(readLrfInfo(file(QStringLiteral("h.lrf"), bytes), info), ok);
    QCOMPARE(info.title, ok ? QStringLiteral("T") : QString());
    // The in-memory reader must accept and refuse the same bytes as the one that opens a file. The
    // name given here only stands in for a path.
    QCOMPARE(readLrfData(bytes, QStringLiteral("mem"), info), ok);
}

// FB2: the element path, the author built from its parts, the last match winning.
void TestBookInfo::fb2Document_data()
{
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("title");

    QTest::newRow("first, middle, last")
        << fb2Bytes({{QStringLiteral("Lev"), QStringLiteral("N."), QStringLiteral("Tolstoy")}},
                    QStringLiteral("War and Peace"))
        << true << QStringLiteral("Lev N. Tolstoy") << QStringLiteral("War and Peace");
    // A first name starts the author over, so nothing of Ilya Ilf is left when the second author
    // begins.
    QTest::newRow("two authors: the second one's names")
        << fb2Bytes({{QStringLiteral("Ilya"), QString(), QStringLiteral("Ilf")},
                     {QStringLiteral("Evgeny"), QString(), QStringLiteral("Petrov")}},
                    QStringLiteral("12 Chairs"))
        << true << QStringLiteral("Evgeny Petrov") << QStringLiteral("12 Chairs");
    // Later parts are joined on with a space in front, even when nothing precedes them, hence "
    // Homer".
    QTest::newRow("last name only: leading space")
        << fb2Bytes({{QString(), QString(), QStringLiteral("Homer")}}, QStringLiteral("Iliad"))
        << true << QStringLiteral(" Homer") << QStringLiteral("Iliad");
    // Without a first name there is nothing to start the author over, so " C" is added to the "A
    // B" already collected.
    QTest::newRow("second author without first name appends")
        << fb2Bytes({{QStringLiteral("A"), QString(), QStringLiteral("B")},
                     {QString(), QString(), QStringLiteral("C")}},
                    QStringLiteral("T"))
        << true << QStringLiteral("A B C") << QStringLiteral("T");
    // A few thousand characters are kept, so that the reader's database stays loadable.
    const QString longName(3 * kMaxBookValueChars, QLatin1Char('n'));
    // The first name alone is three times the limit, so the cut author consists of its characters
    // only and neither a space nor a later part gets in.
    QTest::newRow("names and title of thousands of characters are cut")
        << fb2Bytes({{longName, longName, longName}}, longName) << true
        << longName.left(kMaxBookValueChars) << longName.left(kMaxBookValueChars);
    QTest::newRow("no title-info elements") << fb2(QString()) << true << QString() << QString();
    QTest::newRow("text since the last element start")
        << fb2(QStringLiteral("<book-title> A<emphasis>B</emphasis>C </book-title>")) << true
        << QString() << QStringLiteral("BC ");
    QTest::newRow("last book-title wins")
        << fb2(QStringLiteral("<book-title>One</book-title><book-title>Two</book-title>")) << true
        << QString() << QStringLiteral("Two");
    // Author and title are known once the description ends: what follows is never read.
    QTest::newRow("a later description is not read")
        << fb2(QStringLiteral("<book-title>One</book-title>"),
               "<description><title-info><book-title>Two</book-title></title-info></description>")
        << true << QString() << QStringLiteral("One");
    // The read stops at the description's end tag, not at its text where it stands for no tag.
    QTest::newRow("the end tag's text in a comment and a CDATA section")
        << fb2(QStringLiteral("<!-- </description> --><book-title><![CDATA[</description>]]>"
                              "</book-title>"))
        << true << QString() << QStringLiteral("</description>");
    // White space is legal before the closing bracket of an end tag. The body that follows has
    // crossing tags, so a search for the exact text </description> would miss the stop and run
    // into an error.
    QTest::newRow("an end tag with a space before its >")
        << QByteArray("<FictionBook><description><title-info><book-title>T</book-title>"
                      "</title-info></description\n ><body><p><b></p></b></body></FictionBook>")
        << true << QString() << QStringLiteral("T");
    QTest::newRow("a broken body is not read")
        << fb2(QStringLiteral("<book-title>T</book-title>"), "<p><b></p></b>") << true << QString()
        << QStringLiteral("T");
    // Three near misses: an author under document-info, a book-title directly under description,
    // and a title-info outside description. The full element path has to match, and well-formed
    // XML without a match is a success with empty fields.
    QTest::newRow("elsewhere does not count")
        << QByteArray("<FictionBook><description><document-info><author><first-name>D</"
                      "first-name></author></document-info><book-title>X</book-title>"
                      "</description><title-info><book-title>Y</book-title></title-info>"
                      "</FictionBook>")
        << true << QString() << QString();
    // Names are compared with their prefix, so this book reads as one without author or title,
    // even though its prefix is properly declared.
    QTest::newRow("prefixed names match nothing")
        << QByteArray("<fb:FictionBook xmlns:fb=\"http://www.gribuser.ru/xml/fictionbook/2.0\">"
                      "<fb:description><fb:title-info><fb:book-title>T</fb:book-title>"
                      "</fb:title-info></fb:description></fb:FictionBook>")
        << true << QString() << QString();
    QTest::newRow("undeclared prefix is no failure")
        << fb2(QStringLiteral("<book-title>T</book-title><x:y/>")) << true << QString()
        << QStringLiteral("T");
    QTest::newRow("escaped markup in the title")
        << fb2(QStringLiteral("<book-title>&lt;b&gt; &amp; co</book-title>")) << true << QString()
        << QStringLiteral("<b> & co");
    QTest::newRow("CDATA") << fb2(QStringLiteral("<book-title><![CDATA[a<b]]></book-title>"))
                           << true << QString() << QStringLiteral("a<b");
    const QByteArray whole = fb2(QStringLiteral("<book-title>T</book-title>"));
    // The title element was already complete at the cut, yet the title stays empty: a failed read
    // hands out no partial result.
    QTest::newRow("truncated in the description")
        << whole.left(whole.indexOf("</title-info>")) << false << QString() << QString();
    // The cut leaves "<bo" at the end. That would be an error, but the description has ended
    // before it and the read is already over.
    QTest::newRow("truncated after the description")
        << whole.left(whole.indexOf("<body>") + 3) << true << QString() << QStringLiteral("T");
    QTest::newRow("empty") << QByteArray() << false << QString() << QString();
    // The explicit length is needed because the data starts with a zero byte, at which a plain C
    // string would end.
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe", 5) << false << QString()
                            << QString();
    // Entities the document declares itself are expanded, as long as they are short: &#160;
    // becomes a no-break space and dash becomes two hyphens. The hostile rows cover what happens
    // when the expansion is huge.
    QTest::newRow("short entity declared")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE FictionBook [<!ENTITY nbsp \"&#160;\">"
                      "<!ENTITY dash \"--\">]><FictionBook><description><title-info><book-title>"
                      "a&nbsp;b&dash;c</book-title></title-info></description></FictionBook>")
        << true << QString() << QStringLiteral("a\u00a0b--c");
    // XML predefines only amp, lt, gt, quot and apos. The HTML name nbsp is an error unless the
    // document declares it, as the row above does.
    QTest::newRow("undeclared entity") << fb2(QStringLiteral("<book-title>&nbsp;</book-title>"))
                                       << false << QString() << QString();
    QTest::newRow("unknown declared encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"x-no-such\"?><FictionBook/>") << false
        << QString() << QString();
}

void TestBookInfo::fb2Document()
{
    QFETCH(QByteArray, doc);
    QFETCH(bool, ok);
    QFETCH(QString, author);
    QFETCH(QString, title);

    if (!ok)
        QTest::ignoreMessage(QtDebugMsg, kParseErrorLine);
    BookInfo info;
    QCOMPARE(readFb2Info(file(QStringLiteral("d.fb2"), doc), info), ok);
    QCOMPARE(info.author, author);
    QCOMPARE(info.title, title);
}

// Real books come in many encodings; the Cyrillic names must survive every one.
void TestBookInfo::fb2Encodings_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("UTF-8") << QByteArray("UTF-8");
    QTest::newRow("windows-1251") << QByteArray("windows-1251");
    QTest::newRow("KOI8-R") << QByteArray("KOI8-R");
    QTest::newRow("UTF-16LE with mark") << QByteArray("UTF-16LE");
    QTest::newRow("UTF-16BE with mark") << QByteArray("UTF-16BE");
}

void TestBookInfo::fb2Encodings()
{
    QFETCH(QByteArray, encoding);
    const QByteArray doc =
        fb2Bytes({{QStringLiteral("Лев"), QStringLiteral("Николаевич"), QStringLiteral("Толстой")}},
                 kCyrTitle, encoding, 4096, QStringLiteral("Текст книги."));
    QVERIFY(!doc.isEmpty());
    // Guards the fixture itself. If the writer had put out UTF-8 under another label, the read
    // could succeed without any conversion being tested. The UTF rows skip the check by their
    // name.
    if (!encoding.startsWith("UTF"))
        QVERIFY(!doc.contains(kCyrTitle.toUtf8())); // really a single-byte encoding
    BookInfo info;
    QVERIFY(readFb2Info(file(QStringLiteral("e.fb2"), doc), info));
    QCOMPARE(info.author, kCyrAuthor);
    QCOMPARE(info.title, kCyrTitle);
    // Zipped, the same.
    BookInfo zipped;
    // This goes through the in-memory reader, which recognises the archive by its contents: the
    // name passed is just "z", with no suffix to go by.
    QVERIFY(
        readFb2Data(zipBytes({{QStringLiteral("e.fb2"), doc, true}}), QStringLiteral("z"), zipped));
    QCOMPARE(zipped.title, kCyrTitle);
}

// A zipped FB2 is its first entry, whatever it is called.
void TestBookInfo::zippedFb2_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("title");

    const QByteArray book =
        fb2Bytes({{QStringLiteral("A"), QString(), QStringLiteral("B")}}, QStringLiteral("Zipped"));
    QTest::newRow("deflated") << zipBytes({{QStringLiteral("book.fb2"), book, true}}) << true
                              << QStringLiteral("Zipped");
    QTest::newRow("stored, any name") << zipBytes({{QStringLiteral("readme.txt"), book, false}})
                                      << true << QStringLiteral("Zipped");
    // A proper book in second place does not help. The image is unpacked and given to the XML
    // parser, which refuses it.
    QTest::newRow("first entry only")
        << zipBytes({{QStringLiteral("cover.jpg"), QByteArray("\xff\xd8\xff\xe0 JFIF"), false},
                     {QStringLiteral("book.fb2"), book, true}})
        << false << QString();
    // Any well-formed XML counts as read, and the title is empty because no path in it matches.
    QTest::newRow("first entry XML without FB2 elements")
        << zipBytes({{QStringLiteral("a.xml"), QByteArray("<a><b>c</b></a>"), true}}) << true
        << QString();
    QTest::newRow("no entries") << zipBytes({}) << false << QString();
    // Sixty bytes lose the archive's central directory, which a zip file keeps at its end.
    QTest::newRow("damaged archive")
        << zipBytes({{QStringLiteral("b.fb2"), book, true}}).left(60) << false << QString();
    QByteArray badData = zipBytes({{QStringLiteral("b.fb2"), book, true}});
    // Offset 40 lies past the fixed 30-byte local header and the five bytes of the name b.fb2, so
    // the damage misses both. Exclusive or with a nonzero value changes the byte whatever it held.
    badData[40] = char(badData[40] ^ 0x55);
    QTest::newRow("damaged data") << badData << false << QString();
}

void TestBookInfo::zippedFb2()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QString, title);
    // Of the failing rows, this one must print a parse error: its entry unpacks and reaches the
    // XML parser. The archives in the others are empty or damaged.
    if (QByteArray(QTest::currentDataTag()) == "first entry only")
        QTest::ignoreMessage(QtDebugMsg, kParseErrorLine);
    BookInfo info;
    QCOMPARE(readFb2Info(file(QStringLiteral("z.fb2.zip"), bytes), info), ok);
    QCOMPARE(info.title, title);
}

// EPUB: container, then the package it names.
void TestBookInfo::epub_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("title");

    const QString c = QStringLiteral("META-INF/container.xml");
    QTest::newRow("as written") << epubBytes(kCyrAuthor, kCyrTitle) << true << kCyrAuthor
                                << kCyrTitle;
    // Both packages exist and are valid, so the result shows which one the reader chose: the last
    // one the container lists.
    QTest::newRow("two root files: the last")
        << zipBytes({{c, containerXml({QStringLiteral("a.opf"), QStringLiteral("b.opf")}), true},
                     {QStringLiteral("a.opf"), opfBytes(QStringLiteral("A"), QStringLiteral("A"))},
                     {QStringLiteral("b.opf"), opfBytes(QStringLiteral("B"), QStringLiteral("B"))}})
        << true << QStringLiteral("B") << QStringLiteral("B");
    // The title has no prefix and is ignored. The plain creator is ignored too, which leaves D
    // from dc:creator, although the dc prefix is never declared.
    QTest::newRow("unprefixed title and creator")
        << zipBytes({{c, containerXml({QStringLiteral("p.opf")})},
                     {QStringLiteral("p.opf"),
                      QByteArray("<package><metadata><title>T</title><creator>C</creator>"
                                 "<dc:creator>D</dc:creator></metadata></package>")}})
        << true << QStringLiteral("D") << QString();
    // The prefix may be anything and need not be declared, but the rest of the name is
    // case-sensitive, so dc:Creator leaves the author empty.
    QTest::newRow("any prefix, last wins")
        << zipBytes({{c, containerXml({QStringLiteral("p.opf")})},
                     {QStringLiteral("p.opf"),
                      QByteArray("<package><x:title>1</x:title><y:title>2</y:title>"
                                 "<dc:Creator>no</dc:Creator></package>")}})
        << true << QString() << QStringLiteral("2");
    QTest::newRow("no container")
        << zipBytes({{QStringLiteral("p.opf"), opfBytes(QStringLiteral("A"), QStringLiteral("T"))}})
        << false << QString() << QString();
    QTest::newRow("container names no root file")
        << zipBytes({{c, containerXml({})}}) << false << QString() << QString();
    QTest::newRow("root file missing")
        << zipBytes({{c, containerXml({QStringLiteral("gone.opf")})}}) << false << QString()
        << QString();
    // Entry names are matched with their letter case: P.opf does not find p.opf.
    QTest::newRow("root file name differs in case")
        << zipBytes({{c, containerXml({QStringLiteral("P.opf")})},
                     {QStringLiteral("p.opf"), opfBytes(QStringLiteral("A"), QStringLiteral("T"))}})
        << false << QString() << QString();
    QTest::newRow("not a zip") << QByteArray("<package/>") << false << QString() << QString();
    QByteArray damaged = epubBytes(QStringLiteral("A"), QStringLiteral("T"));
    // The front half still holds entries, but the central directory at the end of the archive is
    // gone.
    damaged.truncate(damaged.size() / 2);
    QTest::newRow("half an EPUB") << damaged << false << QString() << QString();
}

void TestBookInfo::epub()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QString, author);
    QFETCH(QString, title);
    BookInfo info;
    QCOMPARE(readEpubInfo(file(QStringLiteral("b.epub"), bytes), info), ok);
    QCOMPARE(info.author, author);
    QCOMPARE(info.title, title);
    BookInfo mem;
    // Reading from memory must agree with reading from the file, both for good archives and for
    // broken ones.
    QCOMPARE(readEpubData(bytes, QStringLiteral("mem"), mem), ok);
    QCOMPARE(mem.title, title);
}

// Files made to hurt: each gives false, quickly, without taking the machine's memory. Each is
// read by a process of its own under a memory and processor limit, so that a regression fails
// the read instead of swapping the machine.
void TestBookInfo::hostile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");

    // An opening that is deliberately left unclosed. Rows add to it what they need, from within
    // the book-title element.
    const QByteArray titleInfo =
        "<?xml version=\"1.0\"?><FictionBook><description><title-info><book-title>";
    const QByteArray container = containerXml({QStringLiteral("p.opf")});

    QTest::newRow("FB2 billion laughs") << QStringLiteral("bomb.fb2") << billionLaughs();
    QTest::newRow("FB2 flat entity bomb")
        << QStringLiteral("flat.fb2") << flatEntityBomb("FictionBook", 200000);
    // Each of the 300,000 references expands to 4,000 characters, 1.2 billion in all, from a file
    // of about 900 KB. The array of zero bytes is only a way to repeat a string: every zero is
    // replaced by one reference.
    QTest::newRow("FB2 bomb inside title-info")
        << QStringLiteral("flat2.fb2")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE FictionBook [<!ENTITY a \"" +
                      QByteArray(4000, 'a') +
                      "\">]><FictionBook><description><title-info><book-title>" +
                      QByteArray(300000, '\0').replace('\0', "&a;") +
                      "</book-title></title-info></description></FictionBook>");
    QTest::newRow("attribute bomb")
        << QStringLiteral("attr.fb2")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE FictionBook [<!ENTITY a \"" +
                      QByteArray(4000, 'a') + "\">]><FictionBook><p x=\"" +
                      QByteArray(300000, '\0').replace('\0', "&a;") + "\"/></FictionBook>");
    QByteArray manyAttributes = titleInfo + "<p";
    // Numbering keeps the names distinct. A repeated attribute would make the tag malformed, and
    // the parser could give up early for that reason.
    for (int i = 0; i < 100000; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"\"";
    QTest::newRow("start tag with 100,000 attributes")
        << QStringLiteral("attrs.fb2") << manyAttributes + "/>";
    QByteArray defaults = "<?xml version=\"1.0\"?><!DOCTYPE FictionBook [<!ATTLIST p";
    // Nothing large is written out here: 3,000 declared defaults on a million p elements would
    // make three billion attributes out of a file of about 4 MB.
    for (int i = 0; i < 3000; ++i)
        defaults += " a" + QByteArray::number(i) + " CDATA \"x\"";
    QTest::newRow("declared defaults give each element 3,000 attributes")
        << QStringLiteral("defaults.fb2")
        << defaults + ">]><FictionBook>" + QByteArray(1000000, '\0').replace('\0', "<p/>") +
               "</FictionBook>";
    QTest::newRow("attribute value of 4 MiB")
        << QStringLiteral("long.fb2") << titleInfo + "<p x=\"" + QByteArray(4 << 20, 'x') + "\"/>";
    // Ten million open tags take 30 MB of XML but compress to very little. Parsers that keep a
    // stack or recurse use memory for every open level.
    QTest::newRow("zipped FB2 nesting ten million deep")
        << QStringLiteral("deep.fb2.zip")
        << zipBytes({{QStringLiteral("deep.fb2"),
                      titleInfo + QByteArray(10000000, '\0').replace('\0', "<a>"), true}});
    QTest::newRow("EPUB package nesting five million deep")
        << QStringLiteral("deep.epub")
        << zipBytes({{QStringLiteral("META-INF/container.xml"), container, true},
                     {QStringLiteral("p.opf"),
                      "<package>" + QByteArray(5000000, '\0').replace('\0', "<a>"), true}});
    // Each would read, after seconds of work for one hover; the work is bounded instead.
    QTest::newRow("zipped FB2 of a million tiny elements in its description")
        << QStringLiteral("tiny.fb2.zip")
        << zipBytes(
               {{QStringLiteral("tiny.fb2"),
                 titleInfo + "T</book-title>" + QByteArray(1000000, '\0').replace('\0', "<a/>") +
                     "</title-info></description><body/></FictionBook>",
                 true}});
    QTest::newRow("EPUB package of a million tiny elements")
        << QStringLiteral("tiny.epub")
        << zipBytes({{QStringLiteral("META-INF/container.xml"), container, true},
                     {QStringLiteral("p.opf"),
                      "<package><metadata><dc:title>T</dc:title>" +
                          QByteArray(1000000, '\0').replace('\0', "<a/>") + "</metadata></package>",
                      true}});
    // The cast keeps the product unsigned: 3 GiB is 3,221,225,472, which fits 32 unsigned bits but
    // overflows an int.
    QTest::newRow("zipped FB2 inflating to 3 GiB")
        << QStringLiteral("bomb.fb2.zip")
        << zeroBombZip(QStringLiteral("bomb.fb2"), quint32(3) * 1024 * 1024 * 1024);
    // The size in the archive's own records cannot be relied on. Checking it alone would let this
    // entry through, so the limit has to hold for the bytes that really come out.
    QTest::newRow("zipped FB2 inflating to 3 GiB, declaring 1 KiB")
        << QStringLiteral("liar.fb2.zip")
        << zeroBombZip(QStringLiteral("liar.fb2"), quint32(3) * 1024 * 1024 * 1024, 1024);
    // An LRF block may declare no more than 102400 bytes, as the header rows show. The bomb has to
    // be small enough to pass that check, or it would never reach the XML parser.
    QTest::newRow("LRF billion laughs")
        << QStringLiteral("bomb.lrf") << lrfFileBytes(billionLaughs("Info", 5));
    QTest::newRow("LRF flat entity bomb")
        << QStringLiteral("flat.lrf") << lrfFileBytes(flatEntityBomb("Info", 30000));
    QTest::newRow("EPUB billion laughs in the package")
        << QStringLiteral("bomb.epub")
        << zipBytes({{QStringLiteral("META-INF/container.xml"), container, true},
                     {QStringLiteral("p.opf"), billionLaughs("package"), true}});
    // The huge entry is container.xml itself, so the read has to stop before a package has been
    // named.
    QTest::newRow("EPUB package inflating to 3 GiB")
        << QStringLiteral("big.epub")
        << zeroBombZip(QStringLiteral("META-INF/container.xml"), quint32(3) * 1024 * 1024 * 1024);
}

void TestBookInfo::hostile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    // Keeps the inputs under 8 MiB, so that the cost being tested comes from expanding or parsing
    // them, not from their size on disk.
    QVERIFY(bytes.size() < 8 * 1024 * 1024);
    const QString path = file(name, bytes);

    QProcess probe;
    // The modifier runs in the child process before the probe is loaded, and resource limits
    // survive that loading. The test process keeps its own limits.
    probe.setChildProcessModifier([] {
        // Far above what a book needs, far below what the hostile books took before.
        const rlimit memory{kProbeMemoryBytes, kProbeMemoryBytes};
        if (kLimitAddressSpace)
            ::setrlimit(RLIMIT_AS, &memory);
        // This counts 60 seconds of processor time, not elapsed time. Going over it kills the
        // probe with a signal, which shows up below as an abnormal exit.
        const rlimit processor{60, 60};
        ::setrlimit(RLIMIT_CPU, &processor);
    });
    probe.start(QStringLiteral(QUIREBAY_BOOK_PROBE), {path});
    // Three minutes of elapsed time, far more than the processor limit, so a slow or busy machine
    // does not fail the row while the probe is still within its allowance.
    QVERIFY(probe.waitForFinished(180000));
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit, "the read ran out of memory or time");
    // The probe exits with 1 when the book could not be read. A 0 would mean the book was read,
    // and a 2 that the probe was started with the wrong number of arguments, so neither may pass.
    QCOMPARE(probe.exitCode(), 1);
}

// Files that must not be read whole: larger than any book, or not files at all.
void TestBookInfo::notBooksToReadWhole()
{
    const QString huge = m_dir.filePath(QStringLiteral("huge.fb2"));
    {
        QFile f(huge);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file begins with a complete, readable book, which makes its size the only reason to
        // refuse it.
        QVERIFY(f.write(fb2(QStringLiteral("<book-title>T</book-title>"))));
        QVERIFY(f.resize(kMaxBookFileBytes + 1)); // sparse: costs no disk
    }
    BookCache cache;
    BookInfo info;
    QVERIFY(!readBookInfo(info, cache, huge, KindFb2));

    // A FIFO would block the open until a writer came: never opened.
    for (const char* name : {"pipe.fb2", "pipe.lrf", "pipe.epub"}) {
        const QByteArray path = QFile::encodeName(m_dir.filePath(QString::fromLatin1(name)));
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        // The kind comes from the name, so each pipe is offered to the reader for its own format,
        // and all of them have to turn it away.
        QVERIFY(!readBookInfo(info, cache, QFile::decodeName(path),
                              bookKindOf(QString::fromLatin1(name), settings().fb2_pattern)));
    }
    QDir(m_dir.path()).mkdir(QStringLiteral("dir.epub"));
    QVERIFY(!readBookInfo(info, cache, m_dir.filePath(QStringLiteral("dir.epub")), KindEpub));
    // One cache served all the reads above, and none of the refusals may have left a record in it.
    QVERIFY(cache.isEmpty());
}

// The FB2 handler's own check of crossing tags, and what the reader makes of them.
void TestBookInfo::overlappedTags()
{
    // The handler is called directly, without an XML reader in front of it, because the reader may
    // notice crossing tags first and the handler's own check would then never run.
    FB2Parser parser;
    QVERIFY(parser.startDocument());
    QVERIFY(parser.startElement(u"", u"a", u"a", {}));
    QVERIFY(parser.startElement(u"", u"b", u"b", {}));
    // b is still open, so closing a has to be refused. The message must name both tags: the one
    // that was closed and the one that was expected.
    QVERIFY(!parser.endElement(u"", u"a", u"a"));
    QVERIFY(parser.errorString().startsWith(QLatin1Char('\n')));
    QVERIFY(parser.errorString().contains(QLatin1String("\"a\"")));
    QVERIFY(parser.errorString().contains(QLatin1String("\"b\"")));

    const QString path = file(QStringLiteral("cross.fb2"),
                              fb2(QStringLiteral("<book-title><a><b>T</a></b></book-title>")));
    QTest::ignoreMessage(QtDebugMsg, kParseErrorLine);
    BookInfo info;
    QVERIFY(!readFb2Info(path, info));
}

// One debug line per problem, naming the file (the package's name inside an EPUB).
void TestBookInfo::parseErrorLine()
{
    // The bad end tag is the third line, and column 4 is its closing bracket, counting from 1. A
    // plain string as the expected message must match in full, including the leading line break.
    const QString path = file(QStringLiteral("line.fb2"), "<FictionBook>\n<p>\n</x>");
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QStringLiteral("\nParse error in file \"%1\"; Line:3 Column:4\n"
                                                   "Opening and ending tag mismatch.")
                                        .arg(path)));
    BookInfo info;
    QVERIFY(!readFb2Info(path, info));

    const QByteArray epub = zipBytes(
        {{QStringLiteral("META-INF/container.xml"), containerXml({QStringLiteral("OEBPS/p.opf")})},
         {QStringLiteral("OEBPS/p.opf"), "<package>"}});
    // The message names the entry inside the archive, not the path of the EPUB. The pattern stops
    // after the line number because the column and wording are of no interest here.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                         "^\\nParse error in file \"OEBPS/p.opf\"; Line:1")));
    QVERIFY(!readEpubInfo(file(QStringLiteral("p.epub"), epub), info));
}

void TestBookInfo::plainBooks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    // The title ends at the first dot, not at the suffix: a.b.pdf gives a. By the same rule the
    // name that starts with a dot, in the last row, gives an empty title.
    QTest::newRow("pdf, several dots") << QStringLiteral("a.b.pdf") << QStringLiteral("a");
    QTest::newRow("rtf") << QStringLiteral("Notes.rtf") << QStringLiteral("Notes");
    QTest::newRow("txt") << QStringLiteral("read me.txt") << QStringLiteral("read me");
    QTest::newRow("dot first") << QStringLiteral(".hidden.txt") << QString();
}

void TestBookInfo::plainBooks()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    const QString path = file(name, "whatever is inside");
    BookCache cache;
    BookInfo info;
    QVERIFY(readBookInfo(info, cache, path, bookKindOf(name, settings().fb2_pattern)));
    QCOMPARE(info.author, QStringLiteral("Unknown"));
    QCOMPARE(info.title, title);
    // "whatever is inside" has 18 characters. The size comes from the file, although for these
    // kinds nothing is read out of its contents.
    QCOMPARE(info.size, 18);
    QVERIFY(info.fromFile);
}

// A cached record answers while its file is the one read; a file written, replaced (even with
// the same size and time) or removed since is read again.
void TestBookInfo::cacheFollowsTheFile()
{
    BookCache cache;
    const QString path =
        file(QStringLiteral("c.fb2"), fb2Bytes({{QStringLiteral("A"), {}, {}}}, "First"));
    BookInfo info;
    // Stale reading positions, which the read must reset to zero and not pass on.
    info.pages = 7;
    info.page = 3;
    QVERIFY(readBookInfo(info, cache, path, KindFb2));
    QCOMPARE(info.title, QStringLiteral("First"));
    QCOMPARE(info.kind, KindFb2);
    QCOMPARE(info.pages, 0); // a file read knows no reading position
    QCOMPARE(info.page, 0);
    QCOMPARE(cache.size(), 1);

    // Unchanged: the file is not opened again.
    cache[path].title = QStringLiteral("Cached");
    // The title was changed in the cache only and no file contains "Cached", so seeing it proves
    // that the record gave the answer.
    BookInfo again;
    QVERIFY(readBookInfo(again, cache, path, KindFb2));
    QCOMPARE(again.title, QStringLiteral("Cached"));

    // Replaced by another book of the same size and time, as a copy over it leaves it.
    const QDateTime time = QFileInfo(path).lastModified();
    // "First" and "Secnd" have five letters each and the authors one, so both books come out at
    // the same length. The next check makes sure of it.
    const QString other =
        file(QStringLiteral("other.fb2"), fb2Bytes({{QStringLiteral("B"), {}, {}}}, "Secnd"));
    QCOMPARE(QFileInfo(other).size(), QFileInfo(path).size());
    {
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadWrite) &&
                f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // A rename puts a different file under the old path in one step. With size and time equal, a
    // cache that compared just those two would go on returning the old title.
    QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) ==
            0);
    QVERIFY(readBookInfo(again, cache, path, KindFb2));
    QCOMPARE(again.title, QStringLiteral("Secnd"));
    QCOMPARE(cache.value(path).title, QStringLiteral("Secnd"));

    // Gone: nothing is known of it any more.
    QVERIFY(QFile::remove(path));
    // The failed read has to remove the old record as well; otherwise the cache would go on
    // describing a file that no longer exists.
    QVERIFY(!readBookInfo(again, cache, path, KindFb2));
    QVERIFY(cache.isEmpty());

    // KindNone is never looked up, even when cached.
    file(QStringLiteral("c.fb2"), fb2Bytes({{QStringLiteral("A"), {}, {}}}, "First"));
    // Fills the cache again, so that the KindNone call below is refused with a valid record
    // present.
    QVERIFY(readBookInfo(again, cache, path, KindFb2));
    BookInfo none;
    QVERIFY(!readBookInfo(none, cache, path, KindNone));
    QCOMPARE(none.title, QString());
}

void TestBookInfo::cacheKeepsCallerFieldsAndDatabaseRecords()
{
    BookCache cache;
    const QString path = file(QStringLiteral("k.txt"), "x");
    BookInfo info;
    // These two fields are set by the caller before the read and must reach the cached record,
    // along with what the read itself adds, such as fromFile.
    info.path = QStringLiteral("books/k.txt");
    info.fromDatabase = true;
    QVERIFY(readBookInfo(info, cache, path, KindTxt));
    QCOMPARE(cache.value(path).path, QStringLiteral("books/k.txt"));
    QVERIFY(cache.value(path).fromDatabase);
    QVERIFY(cache.value(path).fromFile);

    // A record from the reader's database answers for its file, which is never opened.
    BookInfo db(QStringLiteral("Db Author"), QStringLiteral("Db Title"));
    db.fromDatabase = true;
    db.pages = 240;
    db.page = 12;
    const QString missing = m_dir.path() + QStringLiteral("/missing.epub");
    cache.insert(missing, db);
    BookInfo got;
    // There is no file at this path, yet the read succeeds. That is the opposite of a record read
    // from a file, which is dropped once its file has gone.
    QVERIFY(readBookInfo(got, cache, missing, KindEpub));
    QCOMPARE(got.author, QStringLiteral("Db Author"));
    QCOMPARE(got.title, QStringLiteral("Db Title"));
    // The date stays empty and the size zero because nothing is filled in from the disk; the
    // reading position, 12 of 240, comes through unchanged.
    QCOMPARE(got.date, QString());
    QCOMPARE(got.size, 0);
    QCOMPARE(got.page, 12);
    QCOMPARE(got.pages, 240);
    QVERIFY(got.fromDatabase);
    QVERIFY(!got.fromFile);
}

void TestBookInfo::failureIsNotCached()
{
    BookCache cache;
    const QString path = file(QStringLiteral("f.epub"), "not yet");
    BookInfo info;
    QVERIFY(!readBookInfo(info, cache, path, KindEpub));
    QVERIFY(cache.isEmpty());
    // A failed read must not mark the caller's record as read: it has no kind and is not flagged
    // as coming from a file.
    QCOMPARE(info.kind, KindNone);
    QVERIFY(!info.fromFile);
    // The same path now holds a real book. Had the failure been remembered, the read below would
    // fail again.
    file(QStringLiteral("f.epub"), epubBytes(QStringLiteral("A"), QStringLiteral("T")));
    QVERIFY(readBookInfo(info, cache, path, KindEpub));
    QCOMPARE(info.title, QStringLiteral("T"));
    QCOMPARE(info.kind, KindEpub);
    QVERIFY(cache.contains(path));
}

void TestBookInfo::dateAndSize()
{
    BookCache cache;
    const QByteArray lrf = lrfFileBytes(lrfInfoXml(QStringLiteral("A"), QStringLiteral("T")));
    const QString path = file(QStringLiteral("d.lrf"), lrf);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3), Qt::UTC),
                              QFileDevice::FileModificationTime));
    }
    BookInfo info;
    QVERIFY(readBookInfo(info, cache, path, KindLrf));
    // The day is written without a leading zero, while hours, minutes and seconds have two digits.
    QCOMPARE(info.date, QStringLiteral("Tue, 5 Mar 2024 09:07:03 UTC"));
    QCOMPARE(info.size, qint32(lrf.size()));

    // Afternoon, two-digit day, another month name: the 24-hour clock and English names.
    QCOMPARE(formatBookDate(QDateTime(QDate(2008, 12, 31), QTime(23, 59, 59), Qt::UTC)),
             QStringLiteral("Wed, 31 Dec 2008 23:59:59 UTC"));
    // Local times are converted to UTC.
    QCOMPARE(formatBookDate(QDateTime(QDate(2024, 1, 1), QTime(1, 0, 0), QTimeZone(3 * 3600))),
             QStringLiteral("Sun, 31 Dec 2023 22:00:00 UTC"));

    // A file with no modification time (here: none at all) gets the time of the read.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    BookInfo plain;
    // A PDF needs no contents, so the read succeeds even though the file does not exist.
    QVERIFY(readBookInfo(plain, cache, m_dir.path() + QStringLiteral("/gone.pdf"), KindPdf));
    const QDateTime stamped = QLocale(QLocale::English, QLocale::UnitedStates)
                                  .toDateTime(plain.date, QStringLiteral("ddd, d MMM yyyy "
                                                                         "hh:mm:ss 'UTC'"));
    QVERIFY2(stamped.isValid(), qPrintable(plain.date));
    QDateTime utc = stamped;
    // UTC is literal text in the format string, so the parsed value is taken for local time. This
    // changes the label and leaves the clock reading as it is; converting it would shift the hour.
    utc.setTimeSpec(Qt::UTC);
    QVERIFY(utc >= before.addSecs(-1));
    QCOMPARE(plain.size, 0);
}

void TestBookInfo::sizeField_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint32>("field");
    constexpr qint32 max = std::numeric_limits<qint32>::max();
    QTest::newRow("0") << qint64(0) << 0;
    QTest::newRow("1 MiB") << qint64(1 << 20) << (1 << 20);
    QTest::newRow("2 GiB - 1") << qint64(max) << max;
    // The value is widened before 1 is added, as 2,147,483,647 + 1 does not fit in 32 bits. The
    // field stays at its maximum instead of turning negative.
    QTest::newRow("2 GiB saturates") << qint64(max) + 1 << max;
    // The low 32 bits of this size are just 5, which is what a plain cast would store. The
    // parentheses are needed too: without them the shift would be taken as streaming another
    // column into the row.
    QTest::newRow("4 GiB + 5 saturates, not 5") << (qint64(1) << 32) + 5 << max;
    QTest::newRow("negative") << qint64(-1) << 0;
}

void TestBookInfo::sizeField()
{
    QFETCH(qint64, size);
    QFETCH(qint32, field);
    QCOMPARE(bookSizeField(size), field);
}

// Whole books as written for a sample reader: large FB2 in every encoding, each kind once.
void TestBookInfo::wholeBooksFromFiles()
{
    // In windows-1251 each Cyrillic letter is one byte, so the names are wrong unless the declared
    // encoding is followed. At 2 MiB the book is also far larger than its description.
    const QByteArray big = fb2Bytes(
        {{QStringLiteral("Фёдор"), QStringLiteral("Михайлович"), QStringLiteral("Достоевский")}},
        QStringLiteral("Идиот"), "windows-1251", 2 * 1024 * 1024,
        QStringLiteral("Князь Мышкин возвращается в Россию."));
    QVERIFY(big.size() >= 2 * 1024 * 1024);
    BookCache cache;
    BookInfo info;
    // The book is asked for before it exists. The same call with the same cache has to succeed
    // once the file is written, so the first failure must leave nothing behind.
    QVERIFY(readPanelBookInfo(QStringLiteral("idiot.fb2"), cache, m_dir.path(),
                              settings().fb2_pattern, info) == false);
    file(QStringLiteral("idiot.fb2"), big);
    QVERIFY(readPanelBookInfo(QStringLiteral("idiot.fb2"), cache, m_dir.path(),
                              settings().fb2_pattern, info));
    QCOMPARE(info.author, QStringLiteral("Фёдор Михайлович Достоевский"));
    QCOMPARE(info.title, QStringLiteral("Идиот"));
    QCOMPARE(info.size, qint32(big.size()));
    // The cache key is the full path, made of the directory, a slash and the name.
    QVERIFY(cache.contains(m_dir.path() + QStringLiteral("/idiot.fb2")));

    // Names decide the kind, whatever the letter case of the suffix.
    file(QStringLiteral("UP.LRF"), lrfFileBytes(lrfInfoXml(QStringLiteral("A"), "T")));
    BookInfo up;
    QVERIFY(readPanelBookInfo(QStringLiteral("UP.LRF"), cache, m_dir.path(), settings().fb2_pattern,
                              up));
    QCOMPARE(up.kind, KindLrf);
    // The contents are a valid LRF book, but a jpg name gives it no book kind, so it is refused
    // without regard to what is inside.
    file(QStringLiteral("up.jpg"), lrfFileBytes(lrfInfoXml(QStringLiteral("A"), "T")));
    QVERIFY(!readPanelBookInfo(QStringLiteral("up.jpg"), cache, m_dir.path(),
                               settings().fb2_pattern, up));
    file(QStringLiteral("low.lrf"), lrfFileBytes(lrfInfoXml(QStringLiteral("A"), "T")));
    QVERIFY(readPanelBookInfo(QStringLiteral("low.lrf"), cache, m_dir.path(),
                              settings().fb2_pattern, up));
    QCOMPARE(up.kind, KindLrf);
}

void TestBookInfo::infoCommand()
{
    // The names contain a tab, a backslash and a line break, the characters that would break up a
    // line of tab-separated fields.
    const QString fb2Path =
        file(QStringLiteral("cmd.fb2"),
             fb2Bytes({{QStringLiteral("Tab\there"), {}, QStringLiteral("Back\\slash")}},
                      QStringLiteral("Two\nlines")));
    {
        QFile f(fb2Path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3), Qt::UTC),
                              QFileDevice::FileModificationTime));
    }
    const QString txt = file(QStringLiteral("n.txt"), "12345");
    const QString bad = file(QStringLiteral("bad.epub"), "junk");
    const QString jpg = file(QStringLiteral("pic.jpg"), "junk");

    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    QCOMPARE(runInfo({QFile::encodeName(fb2Path), QFile::encodeName(txt)}, settings().fb2_pattern,
                     out, err),
             0);
    const QStringList lines = outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two books must give two lines. An unescaped line break in the first title would make it
    // three.
    QCOMPARE(lines.size(), 2);
    // The fields are path, kind, author, title, date and size. The tab comes out as a backslash
    // and t, the line break as a backslash and n, and the single backslash is doubled so that the
    // escapes can be told apart.
    QCOMPARE(lines.at(0), fb2Path +
                              QStringLiteral("\tfb2\tTab\\there Back\\\\slash\tTwo\\nlines\t"
                                             "Tue, 5 Mar 2024 09:07:03 UTC\t") +
                              QString::number(QFileInfo(fb2Path).size()));
    QVERIFY(lines.at(1).startsWith(txt + QStringLiteral("\ttxt\tUnknown\tn\t")));
    QVERIFY(lines.at(1).endsWith(QStringLiteral("\t5")));
    QCOMPARE(errText, QString());

    outText.clear();
    // The good file stands after a bad one, so the command has to carry on past a failure. One of
    // the four paths gives a line of output, three give an error line, and the result is 1 because
    // not all succeeded.
    QCOMPARE(runInfo({QFile::encodeName(bad), QFile::encodeName(txt), QFile::encodeName(jpg),
                      QFile::encodeName(m_dir.path() + QStringLiteral("/none.fb2"))},
                     settings().fb2_pattern, out, err),
             1);
    QCOMPARE(outText.count(QLatin1Char('\n')), 1);
    QCOMPARE(errText.count(QLatin1Char('\n')), 3);
    QVERIFY(errText.contains(bad));
    QVERIFY(errText.contains(jpg));

    // No paths at all is a usage error with its own result, 2, apart from the 1 for unreadable
    // books.
    QCOMPARE(runInfo({}, settings().fb2_pattern, out, err), 2);
}

// Names that are not valid UTF-8 (Latin-1 names on a UTF-8 system) are reached by their bytes.
void TestBookInfo::infoCommandNonUtf8Names()
{
    const QByteArray dir = QFile::encodeName(m_dir.path());
    const QByteArray fb2Name = dir + "/caf\xe9.fb2";
    const QByteArray txtName = dir + "/r\xe9sum\xe9.txt";
    // A lone E9 byte is not valid UTF-8. It decodes to the replacement character U+FFFD, which
    // encodes to three other bytes, so the way through a QString leads to a different file name.
    QVERIFY(QFile::encodeName(QFile::decodeName(fb2Name)) != fb2Name); // lost on the way
    const QByteArray book =
        fb2Bytes({{QStringLiteral("A"), QString(), QStringLiteral("B")}}, QStringLiteral("Caf"));
    // QTemporaryDir cannot spell these names to remove them.
    const auto cleanup = qScopeGuard([&] {
        ::unlink(fb2Name.constData());
        ::unlink(txtName.constData());
    });
    for (const QByteArray& name : {fb2Name, txtName}) {
        // The files are made with system calls because these take the name as bytes. O_EXCL
        // refuses to write over a file that is already there.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, book.constData(), size_t(book.size())), ssize_t(book.size()));
        ::close(fd);
    }
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // Both names go in as raw bytes. If the command opened the decoded path instead, neither file
    // would be found and the result would be 1.
    QCOMPARE(runInfo({fb2Name, txtName}, settings().fb2_pattern, out, err), 0);
    QCOMPARE(errText, QString());
    const QStringList lines = outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // The printed path is the decoded form, with replacement characters in it. It is meant for
    // reading and cannot be used to open the file again.
    QVERIFY2(
        lines.at(0).startsWith(QFile::decodeName(fb2Name) + QStringLiteral("\tfb2\tA B\tCaf\t")),
        qPrintable(lines.at(0)));
    // The size must match as well, which shows that the file's details are also looked up by its
    // bytes and not through the decoded path.
    QVERIFY2(lines.at(0).endsWith(QLatin1Char('\t') + QString::number(book.size())),
             qPrintable(lines.at(0)));
    // A plain book is titled by its own name, not by the way it was opened.
    QVERIFY2(lines.at(1).contains(QStringLiteral("\ttxt\tUnknown\tr\ufffdsum\ufffd\t")),
             qPrintable(lines.at(1)));
}

QUIREBAY_TEST_MAIN(TestBookInfo)
#include "tst_bookinfo.moc"
