/*
 * Tests the way from an FB2 document to an EPUB at several levels. Some slots give a document to
 * readFb2Book and look at the chapters and description it fills in; others run a whole conversion
 * through convert() and open the finished archive with the ConvertFixtures helpers; the rest go
 * through FileOps or the command line. The slots share a temporary folder and one Settings object,
 * which init() puts back to a known state before each run. Many end by checking that the working
 * folder holds nothing new.
 */
#include "ConvertFixtures.h"
#include "convert/EpubCommand.h"
#include "convert/Fb2Book.h"
#include "convert/Fb2ToEpub.h"
#include "fileops/FileOps.h"
#include "fileops/PanelState.h"
#include "platform/CommandLine.h"
#include "settings/Settings.h"
#include "support/BookWriters.h"
#include "support/CaptureReport.h"
#include "support/FatVolume.h"
#include "support/FileTree.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ConvertFixtures;

namespace
{

// Writes a chapter as one line, so that a test row can state it as a string. An item is the number
// of its kind, then its text in quotes if it has one, with "+" in front when it continues the
// paragraph before it. "<p>x <strong>bold</strong> y</p>" becomes "1'x ' +6'bold' +1' y'".
QString describe(const Chapter& chapter)
{
    QStringList items;
    for (const BodyItem& item : chapter) {
        QString s = (item.continues ? QStringLiteral("+") : QString()) + QString::number(item.kind);
        if (!item.text.isEmpty())
            s += QLatin1Char('\'') + item.text + QLatin1Char('\'');
        items.append(s);
    }
    return items.join(QLatin1Char(' '));
}

// Puts " | " between chapters, so a row also pins where one chapter ends and the next begins.
QString describe(const QList<Chapter>& chapters)
{
    QStringList out;
    for (const Chapter& c : chapters)
        out.append(describe(c));
    return out.join(QStringLiteral(" | "));
}

// The log lines of each step, in plain text and in HTML. Tests join them and compare the whole
// log, so the line breaks are part of them: the parse line begins with one, the OK line ends with
// one, and the two between have none.
const QString kParsePlain = QStringLiteral("\n    Parse FB2");
const QString kParseHtml =
    QStringLiteral("<br>&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>Parse FB2</font></b>");
const QString kCreatePlain = QStringLiteral("    Create EPUB");
const QString kCreateHtml =
    QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>Create EPUB</font></b>");
const QString kCopyPlain = QStringLiteral("    Copy to dest.");
const QString kCopyHtml =
    QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>Copy to dest.</font></b>");
const QString kOkPlain = QStringLiteral("    OK\n");
const QString kOkHtml =
    QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#00ff00>OK</font></b><br>");

// Lists what is below a folder, at any depth, relative to it. Hidden and system entries are
// included, so a leftover dot file shows up too. QDirIterator promises no order, hence the sort
// before lists are compared.
QStringList folderContents(const QString& path)
{
    QStringList out;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(path).relativeFilePath(it.next()));
    out.sort();
    return out;
}

} // namespace

// Holds the tests with the folders and settings they share. m_tmp lives as long as the object, so
// files put straight into it outlast a test; only the work and out folders below it are emptied
// between runs.
class TestConvert : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // The folder conversions work in. Sources are written beside it, never into it, so whatever is
    // found here after a conversion was left by that conversion or put here by the test.
    QString m_work;
    QString m_out;
    // Tests change this freely, for example the style sheet or the working folder, and rely on
    // init() to undo it.
    Settings m_settings;

    // Converts source bytes (written to a file named name) into OUT/book.epub.
    bool convert(const QByteArray& source, CaptureReport& report,
                 const QString& name = QStringLiteral("book.fb2"))
    {
        // A false result can also mean that the source could not be written. The file goes
        // straight into m_tmp and overwrites one of the same name from an earlier run.
        const QString path = m_tmp.filePath(name);
        if (!writeFile(path, source))
            return false;
        return fb2ToEpub(path, target(), report, m_settings);
    }
    QString target() const { return m_out + QStringLiteral("/book.epub"); }

private slots:
    // Qt Test calls this before every test function and again before every data row. Emptying the
    // out folder matters because a conversion refuses an existing destination: without it, the
    // second row to write book.epub would fail.
    void init()
    {
        m_work = m_tmp.filePath(QStringLiteral("work"));
        m_out = m_tmp.filePath(QStringLiteral("out"));
        QDir(m_work).removeRecursively();
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_work) && QDir().mkpath(m_out));
        m_settings.setDefaults();
        // Set after the defaults, so that resetting them cannot put another folder in its place.
        m_settings.epub_tmp_dir = m_work;
    }

    // The expected strings are in the form written by describe(). In these rows 1 is text, 2 and 3
    // stand before and after a title, 4 is an empty line, 6 is strong, 7 is emphasis and 8 is a
    // picture.
    void bodyWalk_data()
    {
        QTest::addColumn<QString>("bodies");
        QTest::addColumn<QString>("chapters");
        QTest::newRow("body without sections")
            << body("<title><p>T</p></title><p>a</p><empty-line/><p>b</p>")
            << "2 1'T' 3 1'a' 4 1'b'";
        QTest::newRow("title and two sections")
            << body("<title><p>T</p></title><section><p>a</p></section><section><p>b</p></section>")
            << "2 1'T' 3 | 1'a' | 1'b'";
        // The outer section has nothing of its own, so it adds no empty chapter in front of the
        // inner one.
        QTest::newRow("section holding only a section")
            << body("<section><section><p>a</p></section></section>") << "1'a'";
        // A chapter begins where a section opens, not where one closes. Text "c" belongs to the
        // outer section but follows the nested one, so it stays in the second chapter and reading
        // order is kept.
        QTest::newRow("text after a nested section")
            << body("<section><p>a</p><section><p>b</p></section><p>c</p></section>")
            << "1'a' | 1'b' 1'c'";
        QTest::newRow("strong between texts")
            << body("<p>x <strong>bold</strong> y</p>") << "1'x ' +6'bold' +1' y'";
        QTest::newRow("emphasis keeps its words")
            << body("<p><emphasis>it</emphasis>al</p>") << "7'it' +1'al'";
        // Links and subscripts have no kind of their own. Their words become plain text that
        // continues the paragraph, so four runs come out and no word is lost.
        QTest::newRow("other inline elements keep their text")
            << body("<p>a<a l:href=\"#n1\" type=\"note\">[1]</a>b<sub>2</sub></p>")
            << "1'a' +1'[1]' +1'b' +1'2'";
        // The outermost run decides the kind: the emphasis inside strong adds its "i" to the same
        // item instead of starting a new one.
        QTest::newRow("nested runs keep all words")
            << body("<p><strong>b<emphasis>i</emphasis></strong></p>") << "6'bi'";
        QTest::newRow("epigraph, poem and cite paragraphs")
            << body("<section><epigraph><p>e</p><text-author>A</text-author></epigraph><poem>"
                    "<stanza><v>l1</v><v>l2</v></stanza></poem><cite><p>c</p></cite></section>")
            << "1'e' 1'A' 1'l1' 1'l2' 1'c'";
        // Strong text outside any paragraph starts an item of its own, so there is no "+" in front
        // of it.
        QTest::newRow("strong among blocks")
            << body("<section><strong>s</strong></section>") << "6's'";
        QTest::newRow("notes body")
            << body("<p>a</p>") + "<body name=\"notes\"><section><p>n</p></section></body>"
            << "1'a' | 1'n'";
        // The id is taken without its "#". The fixture's root element declares the prefix "l" but
        // not "xlink", and both spellings must still be read.
        QTest::newRow("pictures")
            << body("<image l:href=\"#pic\"/><p>a<image xlink:href=\"#p2\"/></p>")
            << "8'pic' 1'a' +8'p2'";
        // Three things vanish here: the word "loose", which stands in the section outside a
        // paragraph, the comment, and the unknown element together with the paragraph inside it.
        QTest::newRow("unknown blocks and loose text dropped")
            << body("<section>loose<p>a<!-- c --></p><unknown><p>x</p></unknown></section>")
            << "1'a'";
        // An XML reader may hand over the text, the entity and the CDATA section in pieces. They
        // must end up in one item, with no "+" between them.
        QTest::newRow("entities and CDATA join the text")
            << body("<p>a &amp; b<![CDATA[<c>]]></p>") << "1'a & b<c>'";
        QTest::newRow("empty sections make no chapters")
            << body("<section/><section><p>a</p></section><section/>") << "1'a'";
    }
    void bodyWalk()
    {
        QFETCH(QString, bodies);
        QFETCH(QString, chapters);
        Fb2Parts parts;
        parts.bodies = bodies;
        Fb2Book book;
        QVERIFY(readFb2Book(fb2(parts), book));
        // Checked apart from the chapters, since a book can have a body and still yield no
        // chapter.
        QVERIFY(book.hasBody);
        QCOMPARE(describe(book.chapters), chapters);
    }

    void description_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("expected"); // title, author, language, genres, cover
        // The author is the first and last name with a space between; the middle name is left out,
        // so A, M, B gives "A B".
        QTest::newRow("second author ignored")
            << "<title-info><genre>sf</genre><author><first-name>A</first-name><middle-name>M"
               "</middle-name><last-name>B</last-name></author><author><first-name>C</first-name>"
               "</author><book-title>T</book-title><lang>ru</lang></title-info>"
            << QStringList{"T", "A B", "ru", "sf", ""};
        // The space stays when a name is missing: a last name alone gives " B", and no author at
        // all gives a single space, as the rows below expect.
        QTest::newRow("author without first name")
            << "<title-info><author><last-name>B</last-name></author></title-info>"
            << QStringList{"", " B", "", "", ""};
        QTest::newRow("two genres in order")
            << "<title-info><genre>prose</genre><genre>poetry</genre></title-info>"
            << QStringList{"", " ", "", "prose|poetry", ""};
        QTest::newRow("no title-info") << "<document-info/>" << QStringList{"", " ", "", "", ""};
        QTest::newRow("only the first title-info")
            << "<title-info><book-title>One</book-title></title-info><title-info><book-title>Two"
               "</book-title></title-info>"
            << QStringList{"One", " ", "", "", ""};
        QTest::newRow("cover") << "<title-info><coverpage><image l:href=\"#c.jpg\"/>"
                                  "</coverpage></title-info>"
                               << QStringList{"", " ", "", "", "c.jpg"};
    }
    void description()
    {
        QFETCH(QString, description);
        QFETCH(QStringList, expected);
        Fb2Parts parts;
        parts.description = description;
        parts.bodies = body("<p>x</p>");
        Fb2Book book;
        QVERIFY(readFb2Book(fb2(parts), book));
        // The genres are joined with "|" so that their number and order show in one string of the
        // list.
        QCOMPARE((QStringList{book.title, book.author, book.language,
                              book.genres.join(QLatin1Char('|')), book.coverId}),
                 expected);
    }

    void hostileDocuments()
    {
        // Nesting deep enough to exhaust a recursive walk is refused, quickly.
        QByteArray deep = "<FictionBook><body>";
        // The sections are never closed, so the document is also incomplete. Looking for "nested"
        // in the message shows that it was refused for its depth and not for a missing end tag.
        for (int i = 0; i < 200000; ++i)
            deep += "<section>";
        Fb2Book book;
        Fb2ParseError error;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!readFb2Book(deep, book, &error));
        QVERIFY(error.message.contains(QLatin1String("nested")));
        QVERIFY(book.chapters.isEmpty());

        // Thousands of sections cannot flood the working folder with files, nor lose text.
        QString sections;
        // With N as kMaxChapters, the first N - 1 sections get a chapter each. The last chapter
        // takes the rest, sections N - 1 to N + 499, which makes 501 items, the final one reading
        // N + 499.
        for (int i = 0; i < kMaxChapters + 500; ++i)
            sections += QStringLiteral("<section><p>%1</p></section>").arg(i);
        Fb2Parts parts;
        parts.bodies = body(sections);
        QVERIFY(readFb2Book(fb2(parts), book));
        QCOMPARE(book.chapters.size(), kMaxChapters);
        QCOMPARE(book.chapters.last().size(), 501);
        QCOMPARE(book.chapters.last().last().text, QString::number(kMaxChapters + 499));

        // A section of more paragraphs than one document should hold goes on in further ones:
        // memory holds one of them at a time, and no paragraph is lost or cut.
        const qsizetype paragraphs = 2 * kMaxChapterItems + 10;
        parts.bodies = body("<section><title><p>Long</p></title>" +
                            QStringLiteral("<p>x</p>").repeated(paragraphs) + "</section>");
        // The same book object is filled again. Expecting exactly 3 chapters after the
        // kMaxChapters of the previous read also requires that each read replaces the old content
        // instead of adding to it.
        QVERIFY(readFb2Book(fb2(parts), book));
        QCOMPARE(book.chapters.size(), 3);
        QCOMPARE(book.heads.size(), 3);
        QCOMPARE(book.heads.at(0).title, QStringLiteral("Long"));
        // The first head carries the title; the other two are marked as going on from it. The
        // table of contents needs this mark to list a long section once.
        QVERIFY(!book.heads.at(0).continues && book.heads.at(1).continues &&
                book.heads.at(2).continues);
        qsizetype texts = 0;
        for (const Chapter& chapter : std::as_const(book.chapters)) {
            // The count may pass the limit by one item, but no more.
            QVERIFY(chapter.size() <= kMaxChapterItems + 1);
            for (const BodyItem& item : chapter) {
                // The comparison adds 1 for a text item and 0 for any other kind.
                texts += item.kind == BodyItem::Text;
                // An item that continues would mean that a paragraph was cut in two at a chapter's
                // end.
                QVERIFY(!item.continues);
            }
        }
        // The extra one is the text of the title, "Long".
        QCOMPARE(texts, paragraphs + 1);

        // One paragraph of millions of characters goes on in runs, and in further documents.
        const QString huge(3 * kMaxChapterChars, QLatin1Char('y'));
        // Three runs of the same length: one paragraph alone, then a plain and a strong run within
        // a second paragraph. Together they hold 9 * kMaxChapterChars characters.
        parts.bodies = body("<p>" + huge + "</p><p>" + huge + "<strong>" + huge + "</strong></p>");
        QVERIFY(readFb2Book(fb2(parts), book));
        // Just a minimum is asked for, because the exact cuts depend on how the text reaches the
        // reader in pieces. The bound on each chapter below leaves room for the same reason.
        QVERIFY(book.chapters.size() >= 3);
        QString all;
        for (const Chapter& chapter : std::as_const(book.chapters)) {
            qsizetype chars = 0;
            for (const BodyItem& item : chapter) {
                chars += item.text.size();
                all += item.text;
            }
            QVERIFY(chars <= 2 * kMaxChapterChars + 64 * 1024);
        }
        QCOMPARE(all.size(), 3 * huge.size());
    }

    // The parts of a long section are documents of the spine, reached from the table of
    // contents through the first.
    void longSectionInParts()
    {
        Fb2Parts parts;
        // Ten paragraphs over the limit split the first section into ch0 and ch1, which makes
        // "Next" ch2. The spine therefore lists three documents and the table of contents two,
        // skipping ch1, while playOrder still runs 1, 2 without a gap.
        parts.bodies = body("<section><title><p>Long</p></title>" +
                            QStringLiteral("<p>x</p>").repeated(kMaxChapterItems + 10) +
                            "</section><section><title><p>Next</p></title><p>y</p></section>");
        const QByteArray document = fb2(parts);
        CaptureReport report;
        QVERIFY(convert(document, report));
        const QList<EpubEntry> entries = epubEntries(target());
        const QByteArray opf = entryData(entries, "OEBPS/content.opf");
        QCOMPARE(allAttributes(opf, "itemref", "idref"), (QStringList{"id0", "id1", "id2"}));
        const QByteArray ncx = entryData(entries, "OEBPS/toc.ncx");
        QCOMPARE(allAttributes(ncx, "content", "src"), (QStringList{"ch0.xhtml", "ch2.xhtml"}));
        QCOMPARE(allAttributes(ncx, "navPoint", "playOrder"), (QStringList{"1", "2"}));
        // The expected paragraphs come from a separate, simpler reading of the same document, so a
        // loss in the converter's own reader cannot hide on both sides.
        QCOMPARE(epubParagraphs(entries), fb2Paragraphs(document));
        QCOMPARE(folderContents(m_work), QStringList());

        // A book of more text than is held in memory goes through the working folder, whole.
        const QString text(9 << 20, QLatin1Char('z'));
        parts.bodies = body("<p>" + text + "</p>");
        // The first conversion of this test left its book here, and an existing destination would
        // stop the second one.
        QVERIFY(QFile::remove(target()));
        QVERIFY(convert(fb2(parts), report));
        // Joined before comparing, so the test holds whether the one long paragraph arrives whole
        // or as several p elements.
        QCOMPARE(epubParagraphs(epubEntries(target())).join(QString()), text);
        QCOMPARE(folderContents(m_work), QStringList());
    }

    // Cancel is honoured while one book is read: the window is served meanwhile, nothing
    // reaches the destination and the working folder goes.
    void cancelDuringTheParse()
    {
        Fb2Parts parts;
        // Enough paragraphs for the read to be still under way when the cancel arrives.
        parts.bodies = body(QStringLiteral("<p>x</p>").repeated(100000));
        CaptureReport report;
        report.cancelAfterWrites = 1; // after "Parse FB2"
        QVERIFY(!convert(fb2(parts), report));
        // The whole log is compared: the failure follows the parse line directly, so neither the
        // create step nor the copy step was begun.
        QCOMPARE(report.plain, kParsePlain + "FAIL - Cancelled\n");
        QVERIFY(report.html.endsWith("<b><font color=#ff0000>FAIL - Cancelled</font></b><br>"));
        QVERIFY(!QFileInfo::exists(target()));
        QCOMPARE(folderContents(m_work), QStringList());
    }

    // F9 onto FAT: a converted name FAT cannot store is written FAT's way, and two books that
    // would become one EPUB (in any spelling) are refused before anything is converted.
    void copyWithConversionOntoFat()
    {
        const FatVolume volume;
        QUIREBAY_SKIP_WITHOUT(volume);
        Fb2Parts parts;
        parts.bodies = body("<p>x</p>");
        const QString books = m_tmp.filePath("fat books");
        QVERIFY(QDir().mkpath(books));
        // Just two of the four files get a real book. The "Twice" pair needs none, because that
        // copy has to be refused before a source is converted.
        makeTree(books, {"what?.fb2", "plain.fb2", "Twice.fb2", "twice.fb2.zip"},
                 {{"what?.fb2", fb2(parts)}, {"plain.fb2", fb2(parts)}});
        PanelState panel;
        panel.currentPath = books;
        ScriptedQuestions questions;
        m_settings.f9_lrf = false;

        CaptureReport refused;
        // The two names differ in letter case and in their ending, but become Twice.epub and
        // twice.epub, which are one name on FAT. The third file has no such clash and is in the
        // list to show what becomes of the others.
        FileOps(panel, questions, refused, m_settings)
            .copyEntries({"Twice.fb2", "twice.fb2.zip", "plain.fb2"}, volume.path(), false, true);
        QVERIFY2(refused.plain.endsWith(books + "/Twice.fb2 and " + books +
                                        "/twice.fb2.zip would both be written as twice.epub\n"),
                 qPrintable(refused.plain));
        // The volume is still empty: plain.fb2 was not written either, so one clash stops the
        // whole call and not just the pair.
        QCOMPARE(treeOf(volume.path()), QStringList());

        CaptureReport report;
        // FAT does not allow "?" in a name, so "what?" is written as "what_", and the log says so.
        QVERIFY2(FileOps(panel, questions, report, m_settings)
                     .copyEntries({"what?.fb2", "plain.fb2"}, volume.path(), false, true),
                 qPrintable(report.plain));
        QVERIFY(report.plain.contains(books + "/what?.fb2 is written as what_.epub\n"));
        QCOMPARE(treeOf(volume.path()), QStringList({"plain.epub", "what_.epub"}));
        QCOMPARE(firstText(entryData(epubEntries(volume.path("what_.epub")), "OEBPS/content.opf"),
                           "dc:title"),
                 QStringLiteral("Test book"));
        // Neither the refusal nor the changed name is put to the user as a question.
        QVERIFY(questions.asked.isEmpty());
    }

    // F9 onto an existing book: the old one goes only for a complete new one. F9 may write
    // beside its source; a file that would land on itself is still refused.
    void copyWithConversion_data()
    {
        QTest::addColumn<QString>("source"); // "good", "broken"
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<QString>("ending");  // of the plain log
        QTest::addColumn<QByteArray>("epub"); // "old", or "new" for a converted book
        QTest::newRow("over an old book") << "good" << false << "    OK\n" << QByteArray("new");
        // The broken source is found out during conversion, after the user has agreed to
        // overwrite. The old file must survive that, so it may not be removed up front.
        QTest::newRow("broken book over an old one") << "broken" << false << "FAIL\n"
                                                     << QByteArray("old");
        QTest::newRow("beside its source") << "good" << true << "    OK\n" << QByteArray("new");
    }
    void copyWithConversion()
    {
        QFETCH(QString, source);
        QFETCH(bool, sameFolder);
        QFETCH(QString, ending);
        QFETCH(QByteArray, epub);
        Fb2Parts parts;
        parts.bodies = body("<p>x</p>");
        const QString books = m_tmp.filePath("books");
        // init() does not empty this folder, so without this the book.epub of an earlier row would
        // still be there in the next.
        QDir(books).removeRecursively();
        const QString to = sameFolder ? books : m_out;
        QVERIFY(QDir().mkpath(books));
        // The broken book is two start tags that are never closed, which is enough to make the
        // parse fail.
        makeTree(books, {"book.fb2", "notes.txt"},
                 {{"book.fb2", source == "good" ? fb2(parts) : QByteArray("<FictionBook><body>")}});
        // Only a row with a separate destination finds an old file there. That is why one question
        // is expected for those rows and none for the other.
        if (!sameFolder)
            QVERIFY(writeFile(to + "/book.epub", "old"));
        // In the row that writes beside its source, both folders are the same here and the copy is
        // still allowed. The next line makes a copy within one folder with the last argument
        // false, and that is refused.
        QCOMPARE(FileOps::copyRefusal(books, to, {"book.fb2", "notes.txt"}, true), QString());
        QVERIFY(!FileOps::copyRefusal(books, books, {"book.fb2"}, false).isEmpty());

        PanelState panel;
        panel.currentPath = books;
        ScriptedQuestions questions;
        questions.answers = {Questions::Yes};
        CaptureReport report;
        m_settings.f9_lrf = false;
        m_settings.conf_overwrite = true;
        FileOps ops(panel, questions, report, m_settings);
        // Text file notes.txt does not turn into an EPUB, so copied within its own folder it would
        // land on itself. It goes along to show that its failure does not stop the book from being
        // converted.
        const QStringList entries =
            sameFolder ? QStringList{"book.fb2", "notes.txt"} : QStringList{"book.fb2"};
        // True just for the row over an old book. The broken book fails outright, and beside the
        // source the refused notes.txt makes the whole call fail although the book itself was
        // written.
        QCOMPARE(ops.copyEntries(entries, to, false, true), epub == "new" && !sameFolder);
        QCOMPARE(questions.asked.size(), sameFolder ? 0 : 1);
        // Cuts the log at each "File: " and takes the piece after the first, so the ending is
        // compared with what was said about the book and not about notes.txt.
        const QString book = report.plain.section("File: ", 1, 1);
        QVERIFY2(book.endsWith(ending), qPrintable(report.plain));
        if (epub == "old") {
            QFile old(to + "/book.epub");
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old"));
        } else {
            QCOMPARE(firstText(entryData(epubEntries(to + "/book.epub"), "OEBPS/content.opf"),
                               "dc:title"),
                     QStringLiteral("Test book"));
        }
        if (sameFolder) {
            QVERIFY2(report.plain.contains("notes.txt ...FAIL\n      Source and target are the "
                                           "same file\n"),
                     qPrintable(report.plain));
            QCOMPARE(treeOf(books), (QStringList{"book.epub", "book.fb2", "notes.txt"}));
        }
        QCOMPARE(folderContents(m_work), QStringList());
    }

    void convertsPlainAndZipped_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("title");
        Fb2Parts parts;
        parts.bodies = body("<section><title><p>One</p></title><p>text</p></section>");
        const QByteArray book = fb2(parts);
        Fb2Parts other = parts;
        other.description = "<title-info><book-title>First entry</book-title></title-info>";
        QTest::newRow("plain") << book << "Test book";
        QTest::newRow("zipped") << zipBytes({{QStringLiteral("any name.fb2"), book, true}})
                                << "Test book";
        // The two entries carry different titles, so the title found in the EPUB tells which of
        // them was read.
        QTest::newRow("zipped, book second: the first entry counts")
            << zipBytes({{QStringLiteral("a.fb2"), fb2(other), true},
                         {QStringLiteral("book.fb2"), book, false}})
            << "First entry";
    }
    void convertsPlainAndZipped()
    {
        QFETCH(QByteArray, source);
        QFETCH(QString, title);
        CaptureReport report;
        QVERIFY(convert(source, report));
        // A success logs these four pieces and nothing else, in this order; a further message
        // would fail the comparison.
        QCOMPARE(report.plain, kParsePlain + kCreatePlain + kCopyPlain + kOkPlain);
        QCOMPARE(report.html, kParseHtml + kCreateHtml + kCopyHtml + kOkHtml);

        const QList<EpubEntry> entries = epubEntries(target());
        QVERIFY(!entries.isEmpty());
        // The EPUB format wants an entry named mimetype first and stored without compression,
        // method 0, so that a program can recognise the file from its opening bytes.
        QCOMPARE(entries.first().name, QStringLiteral("mimetype"));
        QCOMPARE(entries.first().method, 0);
        QCOMPARE(entries.first().data, QByteArrayLiteral("application/epub+zip"));
        QStringList names;
        for (const EpubEntry& e : entries)
            names.append(e.name);
        // mid() gives an empty list when there is no second entry, so a short archive fails the
        // comparison instead of reading past the end.
        QCOMPARE(names.mid(1, 1), QStringList{QStringLiteral("META-INF/container.xml")});
        for (const char* name :
             {"OEBPS/content.opf", "OEBPS/toc.ncx", "OEBPS/ch0.xhtml", "OEBPS/style.css"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
        QCOMPARE(firstText(entryData(entries, "OEBPS/content.opf"), "dc:title"), title);
        // Nothing stays behind in the working folder.
        QCOMPARE(folderContents(m_work), QStringList());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("plain"); // a regular expression
        QTest::addColumn<QString>("html");  // the HTML of the failure line, %W the work folder
        Fb2Parts noBody;
        // The log texts hold characters such as "." that mean something in a regular expression.
        // They are escaped here, and the rows add only the parts that vary as patterns.
        const QString parse = QRegularExpression::escape(kParsePlain);
        const QString create = parse + QRegularExpression::escape(kCreatePlain);
        // Every failure ends in FAIL.
        QTest::newRow("missing working folder")
            << "no work" << parse + "\\nTemporary directory \"%W\" doesn't exist\\.\\nFAIL\\n"
            << "<br><b><font color=#ff0000>Temporary directory \"%W\" doesn't exist</font></b><br>";
        // An existing destination is noticed at the copy step, so the create and copy lines come
        // before the failure.
        QTest::newRow("destination exists")
            << "target exists"
            << create + QRegularExpression::escape(kCopyPlain) + "\\nCan't copy: .+\\nFAIL\\n"
            << "<br>Can't copy: <b><font color=#ff0000>";
        QTest::newRow("no body") << "no body"
                                 << create + "\\nAt least one \"body\" tag should exist\\nFAIL\\n"
                                 << "<br><b><font color=#ff0000>At least one \"body\" tag should "
                                    "exist</font><b><br>";
        QTest::newRow("not XML") << "not xml"
                                 << parse +
                                        "\\nParse error -- Line: 2, Column: \\d+ -- .+\\nFAIL\\n"
                                 << "<br><b><font color=#ff0000>Parse error</font></b> -- Line: 2";
        QTest::newRow("zipped, first entry not XML")
            << "zip not xml" << parse + "\\nParse error -- Line: 1, Column: \\d+ -- .+\\nFAIL\\n"
            << "<br><b><font color=#ff0000>Parse error</font></b> -- Line: 1";
        // The system's reason, or the archive's.
        QTest::newRow("unreadable source")
            << "missing source"
            << parse + "\\nCan't read .*/none\\.fb2: No such file or directory\\nFAIL\\n"
            << "<br>Can't read ";
        QTest::newRow("empty archive")
            << "empty zip" << parse + "\\nCan't read .*/book\\.fb2: .+\\nFAIL\\n"
            << "<br>Can't read ";
    }
    void failures()
    {
        QFETCH(QString, setup);
        QFETCH(QString, plain);
        QFETCH(QString, html);
        Fb2Parts parts;
        parts.bodies = body("<p>x</p>");
        QByteArray source = fb2(parts);
        if (setup == "no work")
            m_settings.epub_tmp_dir = m_work + QStringLiteral("/missing");
        if (setup == "target exists")
            QVERIFY(writeFile(target(), "old"));
        // Default parts have a description but no bodies, so the XML is well formed and the
        // failure comes after the parse.
        if (setup == "no body")
            source = fb2(Fb2Parts());
        if (setup == "not xml")
            source = "<FictionBook>\n<body></FictionBook>";
        if (setup == "zip not xml")
            source = zipBytes({{QStringLiteral("readme.txt"), "not xml", false},
                               {QStringLiteral("book.fb2"), source, false}});
        // Begins as a zip archive does, so it is not taken for plain XML, but what follows holds
        // no entry to read.
        if (setup == "empty zip")
            source = QByteArray("PK\x03\x04", 4) + QByteArray(40, '\0');
        CaptureReport plainReport;
        // This row skips convert(), which would first write the source file that has to be
        // missing.
        bool ok = setup == "missing source"
                      ? fb2ToEpub(m_tmp.filePath("none.fb2"), target(), plainReport, m_settings)
                      : convert(source, plainReport);
        QVERIFY(!ok);
        const QString work = m_settings.epub_tmp_dir;
        // Anchored at both ends, so the log may hold nothing beyond the pattern. The folder's path
        // is escaped because it is meant literally. A dot does not match a line break, so each
        // ".+" stays within one line of the log.
        const QRegularExpression re(QRegularExpression::anchoredPattern(
            QString(plain).replace(QLatin1String("%W"), QRegularExpression::escape(work))));
        QVERIFY2(re.match(plainReport.plain).hasMatch(), qPrintable(plainReport.plain));
        // Here the path goes in unescaped, since this is a plain search and not a pattern.
        QVERIFY2(plainReport.html.contains(QString(html).replace(QLatin1String("%W"), work)),
                 qPrintable(plainReport.html));
        QVERIFY(plainReport.html.endsWith("<b><font color=#ff0000>FAIL</font></b><br>"));
        // The destination is as it was, and no working file stays behind.
        if (setup == "target exists")
            QCOMPARE(QFile(target()).size(), 3);
        else
            QVERIFY(!QFileInfo::exists(target()));
        // In the row without a working folder the setting names a folder that was never made, so
        // there is nothing to look into.
        if (setup != "no work")
            QCOMPARE(folderContents(m_work), QStringList());
    }

    void leftoversNeverReachTheBook()
    {
        // What an aborted conversion of the old kind left in the working folder itself.
        QVERIFY(writeFile(m_work + "/mimetype", "application/x-junk"));
        QVERIFY(QDir(m_work).mkpath("META-INF") && QDir(m_work).mkpath("OEBPS"));
        QVERIFY(writeFile(m_work + "/META-INF/container.xml", "<junk/>"));
        QVERIFY(writeFile(m_work + "/OEBPS/ch7.xhtml", "<junk/>"));
        QVERIFY(writeFile(m_work + "/book.epub", "half an archive"));
        // Taken before the conversion and compared afterwards. It proves that the junk was neither
        // removed nor joined by new files, which an empty listing could not do here.
        const QStringList before = folderContents(m_work);
        Fb2Parts parts;
        parts.bodies = body("<p>x</p>");
        CaptureReport report;
        QVERIFY(convert(fb2(parts), report));
        QStringList names;
        for (const EpubEntry& e : epubEntries(target()))
            names.append(e.name);
        names.sort();
        // Four of the six names also lie in the working folder or could be mistaken for its
        // content, but ch7.xhtml must be missing: the archive is made from the files of this
        // conversion and not from whatever the folder holds.
        QCOMPARE(names,
                 (QStringList{"META-INF/container.xml", "OEBPS/ch0.xhtml", "OEBPS/content.opf",
                              "OEBPS/style.css", "OEBPS/toc.ncx", "mimetype"}));
        QCOMPARE(entryData(epubEntries(target()), "META-INF/container.xml").contains("junk"),
                 false);
        // Files that are not ours are left alone.
        QCOMPARE(folderContents(m_work), before);
    }

    void emptyStyleSheet()
    {
        m_settings.EPUB_styles.clear();
        Fb2Parts parts;
        parts.bodies = body("<p>x</p>");
        CaptureReport report;
        QVERIFY(convert(fb2(parts), report));
        const QList<EpubEntry> entries = epubEntries(target());
        // An empty setting still gives a style.css, with a single line break in it, so the file
        // that the package lists exists.
        QCOMPARE(entryData(entries, "OEBPS/style.css"), QByteArray("\n"));
        // Entries of 60 bytes or more are deflated, method 8, and smaller ones are stored, method
        // 0. The mimetype of 20 bytes and the style sheet of one byte are stored.
        for (const EpubEntry& e : entries)
            QCOMPARE(e.method, e.data.size() >= 60 ? 8 : 0);
    }

    void everyParagraphCharacterReachesTheBook_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("UTF-8") << QByteArray("UTF-8");
        QTest::newRow("windows-1251") << QByteArray("windows-1251");
        QTest::newRow("KOI8-R") << QByteArray("KOI8-R");
        // The fixture declares this one as "UTF-16" and puts a byte order mark in front, so the
        // converter has to find the byte order itself.
        QTest::newRow("UTF-16") << QByteArray("UTF-16LE");
    }
    void everyParagraphCharacterReachesTheBook()
    {
        QFETCH(QByteArray, encoding);
        Fb2Parts parts;
        // The text is Cyrillic, which each of the listed encodings writes with different bytes, so
        // a wrong decoding cannot go unnoticed as it would with plain ASCII. It brings together
        // the kinds of paragraph and inline element that a book may hold, and a second body with
        // notes.
        parts.bodies =
            body("<title><p>Книга <strong>первая</strong></p></title>"
                 "<epigraph><p>Эпиграф <emphasis>курсив</emphasis>.</p><text-author>Автор"
                 "</text-author></epigraph>"
                 "<section><title><p>Глава 1</p></title>"
                 "<p><strong>Жирное</strong> начало, <emphasis>курсив <strong>и жирное"
                 "</strong></emphasis> и ссылка<a l:href=\"#n1\" type=\"note\">[1]</a>, "
                 "H<sub>2</sub>O, x<sup>2</sup>, <code>код</code>, <strikethrough>зачёркнуто"
                 "</strikethrough> &lt;&amp;&gt;.</p>"
                 "<section><p>Вложенная</p></section><p>После вложенной</p>"
                 "<poem><stanza><v>Строка стиха</v></stanza></poem>"
                 "<cite><p>Цитата</p></cite><subtitle>Подзаголовок</subtitle></section>") +
            "<body name=\"notes\"><section id=\"n1\"><title><p>1</p></title><p>Примечание</p>"
            "</section></body>";
        const QByteArray document = fb2(parts, encoding);
        CaptureReport report;
        QVERIFY(convert(document, report));
        const QList<EpubEntry> entries = epubEntries(target());
        const QStringList expected = fb2Paragraphs(document);
        // The count guards the yardstick: if the fixture's reader lost a paragraph as well, two
        // equal but short lists would match. Nine come from the first body's p, v and text-author
        // elements, one from its subtitle, and two from the notes.
        QCOMPARE(expected.size(), 12);
        QCOMPARE(epubParagraphs(entries), expected);
        const QByteArray ch0 = entryData(entries, "OEBPS/ch0.xhtml");
        // Equal paragraph texts say nothing about markup, so these two lines check that strong
        // stays strong and that emphasis becomes em.
        QVERIFY(ch0.contains(QStringLiteral("Книга <strong>первая</strong>").toUtf8()));
        QVERIFY(ch0.contains(QStringLiteral("<em>курсив</em>").toUtf8()));
    }

    void identifiers()
    {
        Fb2Parts parts;
        parts.bodies = body("<p>one</p>");
        const QByteArray one = fb2(parts);
        parts.bodies = body("<p>two</p>");
        const QByteArray two = fb2(parts);
        // Converts a source and returns four values: the id the package points to, the id on its
        // identifier element, the identifier itself, and the one in the table of contents. The old
        // target is removed first because a conversion refuses to overwrite it. A failed
        // conversion returns an empty list.
        auto idOf = [this](const QByteArray& source) -> QStringList {
            QFile::remove(target());
            CaptureReport report;
            if (!convert(source, report))
                return {};
            const QList<EpubEntry> entries = epubEntries(target());
            const QByteArray opf = entryData(entries, "OEBPS/content.opf");
            return {firstAttribute(opf, "package", "unique-identifier"),
                    firstAttribute(opf, "dc:identifier", "id"), firstText(opf, "dc:identifier"),
                    firstAttribute(entryData(entries, "OEBPS/toc.ncx"), "meta", "content")};
        };
        const QStringList first = idOf(one);
        // Has to come before the calls to at(), which may not be used beyond the end of the list.
        QCOMPARE(first.size(), 4);
        QCOMPARE(first.at(0), QStringLiteral("bookid"));
        QCOMPARE(first.at(1), QStringLiteral("bookid"));
        QVERIFY(first.at(2).startsWith(QLatin1String("urn:uuid:")));
        QCOMPARE(first.at(3), first.at(2)); // the table of contents names the same book
        QCOMPARE(idOf(one), first);         // stable
        // The zipped file has other bytes and another entry name, but the same identifier: it
        // follows from the document inside and not from the file that holds it.
        QCOMPARE(idOf(zipBytes({{QStringLiteral("b.fb2"), one, true}})), first);
        QVERIFY(idOf(two).at(2) != first.at(2));
    }

    void tableOfContentsAndPictures()
    {
        Fb2Parts parts;
        parts.description =
            "<title-info><book-title>T</book-title><coverpage><image l:href=\"#cover\"/>"
            "</coverpage></title-info>";
        parts.bodies = body("<section><title><p>First</p><p>chapter</p></title><image "
                            "l:href=\"#pic\"/><p>a</p></section>"
                            "<section><p>No heading here, <image l:href=\"#junk\"/>only text "
                            "<image l:href=\"#cover\"/></p></section>");
        // Four pictures with different fates: "cover" is used twice, "pic" once, "unused" is never
        // referred to, and "junk" is referred to and labelled as PNG but does not hold a picture.
        parts.binaries =
            pictureBinary("cover", "JPEG") + pictureBinary("pic") + pictureBinary("unused") +
            "<binary id=\"junk\" content-type=\"image/png\">bm90IGEgcGljdHVyZQ==</binary>";
        CaptureReport report;
        QVERIFY(convert(fb2(parts), report));
        const QList<EpubEntry> entries = epubEntries(target());
        const QByteArray opf = entryData(entries, "OEBPS/content.opf");
        const QByteArray ncx = entryData(entries, "OEBPS/toc.ncx");

        QCOMPARE(firstAttribute(opf, "spine", "toc"), QStringLiteral("ncx"));
        // The cover page stands first in the spine, ahead of the chapters, under an idref of its
        // own.
        QCOMPARE(allAttributes(opf, "itemref", "idref"), (QStringList{"cover", "id0", "id1"}));
        // Two image files are listed for four binaries. The cover is img0 and "pic" is img1;
        // "unused" and "junk" get neither a file nor a number. The ending follows the picture's
        // type, .jpg or .png.
        QCOMPARE(allAttributes(opf, "item", "href"),
                 (QStringList{"toc.ncx", "cover.xhtml", "ch0.xhtml", "ch1.xhtml", "img0.jpg",
                              "img1.png", "style.css"}));
        // The images are the fifth and sixth items of the list above, so two values are taken from
        // index 4.
        QCOMPARE(allAttributes(opf, "item", "media-type").mid(4, 2),
                 (QStringList{"image/jpeg", "image/png"}));
        QCOMPARE(allAttributes(opf, "meta", "content"), QStringList{"img0"});
        // The cover page is part of the spine but has no entry in the table of contents.
        QCOMPARE(allAttributes(ncx, "content", "src"), (QStringList{"ch0.xhtml", "ch1.xhtml"}));
        QStringList labels;
        // This reader keeps namespace processing on, so name() gives "text" whatever prefix the
        // element has.
        QXmlStreamReader r(ncx);
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"text")
                labels.append(r.readElementText());
        // The first label is the book's title. The two paragraphs of a heading are joined with a
        // space. A section without a heading is labelled with its own text, pictures left out and
        // the space at the end removed.
        QCOMPARE(labels, (QStringList{"T", "First chapter", "No heading here, only text"}));

        // Pictures are shown where they stand; one that is no picture is left out.
        QCOMPARE(allAttributes(entryData(entries, "OEBPS/cover.xhtml"), "img", "src"),
                 QStringList{"img0.jpg"});
        QCOMPARE(allAttributes(entryData(entries, "OEBPS/ch0.xhtml"), "img", "src"),
                 QStringList{"img1.png"});
        // The cover picture is shown a second time from the same file, and the place of "junk" has
        // no img element at all.
        QCOMPARE(allAttributes(entryData(entries, "OEBPS/ch1.xhtml"), "img", "src"),
                 QStringList{"img0.jpg"});
        for (const EpubEntry& e : entries)
            if (e.name.startsWith(QLatin1String("OEBPS/img")))
                QCOMPARE(e.method, 0); // already compressed
        // The entry begins as a PNG file does, so the base64 text was decoded before it was
        // written.
        QVERIFY(entryData(entries, "OEBPS/img1.png").startsWith("\x89PNG"));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ok");
        QTest::newRow("in and out") << QStringList{"--convert", "a.fb2", "b.epub"} << true;
        QTest::newRow("out missing") << QStringList{"--convert", "a.fb2"} << false;
        // Exactly two files are wanted, so one too many is an error just like one too few.
        QTest::newRow("three files") << QStringList{"--convert", "a", "b", "c"} << false;
        QTest::newRow("with --info") << QStringList{"--convert", "--info", "a", "b"} << false;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ok);
        // The program's name is put in front, as it stands first in a real argument list.
        const CommandLineResult r = parseCommandLine(QStringList{"quirebay"} + arguments);
        QCOMPARE(r.action, ok ? CommandLineResult::Run : CommandLineResult::Error);
        if (ok)
            QVERIFY(r.options.convert && r.options.files == (QStringList{"a.fb2", "b.epub"}));
    }

    void convertCommand()
    {
        Fb2Parts parts;
        parts.bodies = body("<p>x</p>");
        const QString book = m_tmp.filePath("cli.fb2");
        const QString notBook = m_tmp.filePath("cli.txt");
        QVERIFY(writeFile(book, fb2(parts)) && writeFile(notBook, "plain text"));
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        // Clears the errors before each run, so that a later check sees the messages of that run
        // alone. The normal output is not cleared and keeps growing.
        const auto run = [&](const QString& in, const QString& to) {
            errText.clear();
            return runConvert(QFile::encodeName(in), QFile::encodeName(to), m_settings, out, err);
        };
        QCOMPARE(run(book, target()), 0);
        QVERIFY(outText.contains(kCreatePlain) && outText.contains(kOkPlain));
        QVERIFY(errText.isEmpty());
        QVERIFY(!epubEntries(target()).isEmpty());
        const QString other = m_out + "/other.epub";
        // A source that opens but is no book fails with 1 as well, and the message names the file.
        QCOMPARE(run(notBook, other), 1);
        QVERIFY(errText.contains(QLatin1String("cli.txt was not converted.")));
        // What stops the conversion before it starts is said with the system's reason.
        QCOMPARE(run(m_tmp.filePath("missing.fb2"), other), 1);
        QCOMPARE(errText,
                 "quirebay: " + m_tmp.filePath("missing.fb2") + ": No such file or directory\n");
        // Depends on the first run, whose book is still at the target; the second must leave it
        // and give the reason.
        QCOMPARE(run(book, target()), 1);
        QCOMPARE(errText, "quirebay: " + target() + ": File exists\n");
        // Neither of the two failed runs may leave a file at the destination they were given.
        QVERIFY(!QFileInfo::exists(other));
    }

    // Names that are not valid in the locale's encoding are used by their own bytes.
    void convertCommandNonUtf8Names()
    {
        Fb2Parts parts;
        parts.bodies = body("<p>x</p>");
        // The byte E9 followed by a dot is not valid UTF-8, so with a UTF-8 locale this name
        // cannot be held in a QString without loss.
        const QByteArray in = QFile::encodeName(m_tmp.path()) + "/caf\xe9.fb2";
        const QByteArray to = QFile::encodeName(m_out) + "/caf\xe9.epub";
        // Checks the condition the test rests on. If the name survived the trip through QString,
        // the rest would pass even for code that converts names.
        QVERIFY(QFile::encodeName(QFile::decodeName(in)) != in); // lost on the way
        const QByteArray document = fb2(parts);
        {
            // QFile takes its name as a QString and would change the bytes, so the source is made
            // with the system's own calls. The same goes for the look at the result below.
            const int fd = ::open(in.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, document.constData(), size_t(document.size())),
                     ssize_t(document.size()));
            ::close(fd);
        }
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        QCOMPARE(runConvert(in, to, m_settings, out, err), 0);
        QVERIFY2(errText.isEmpty(), qPrintable(errText));
        struct stat st {
        };
        // Asks for the file by its exact bytes; a book written under a changed name would not be
        // found.
        QCOMPARE(::stat(to.constData(), &st), 0);
        QVERIFY(st.st_size > 0);
        // Only the book is there, under its own name.
        QList<QByteArray> names;
        // Reads the raw names from the system. The entries "." and ".." are skipped, since
        // readdir() reports them along with the files.
        if (DIR* dir = ::opendir(QFile::encodeName(m_out).constData())) {
            while (const dirent* e = ::readdir(dir))
                if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                    names.append(e->d_name);
            ::closedir(dir);
        }
        QCOMPARE(names, QList<QByteArray>{"caf\xe9.epub"});
        // The second run has to find the existing file by its bytes too. Just the end of the
        // message is compared, because the name before it cannot be shown faithfully as text.
        QCOMPARE(runConvert(in, to, m_settings, out, err), 1);
        QVERIFY2(errText.endsWith(": File exists\n"), qPrintable(errText));
    }
};

QUIREBAY_TEST_MAIN(TestConvert)
#include "tst_convert.moc"
