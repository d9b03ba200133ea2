/*
 * Builds small directory trees on disk, enters them with file panels and compares the rows,
 * cursor, selection, colours, focus and signals with what is expected. A typical test fills a
 * temporary directory with makeTree, creates a two-sided PanelRig, calls cd or sends key and mouse
 * events, and then reads the panel back. Listing, root limit, size text and collection name are
 * also checked through their plain functions. The settings are one shared object, reset before
 * each test. Where a panel may ask a question, ScriptedQuestions supplies the answer and records
 * what was asked.
 */
#include "PanelRig.h"
#include "common/Paths.h"
#include "dialogs/Colours.h"
#include "fileops/OrderFiles.h"
#include "fileops/PanelListing.h"
#include "panel/FPanel.h"
#include "panel/NameEdit.h"
#include "settings/Settings.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"
#include "support/WithoutFileOverride.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

// A window with the main window's exit command.
class ExitRig : public PanelRig
{
    Q_OBJECT
public:
    int exits = 0;
    // Both panels are connected to the same slot, so the counter shows how many requests reached
    // the window, whichever panel sent them.
    ExitRig()
    {
        for (FPanel* panel : {left.panel, right.panel})
            connect(panel, &FPanel::exitRequested, this, &ExitRig::confExit);
    }
public Q_SLOTS:
    void confExit() { ++exits; }
};

// QTest runs the private slots one after another. A slot whose name ends in _data runs before its
// namesake and fills a table, and the namesake then runs once for each row, reading the columns
// with QFETCH. A column name or type must therefore be changed in both places.
class TestPanel : public QObject
{
    Q_OBJECT

    QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

private Q_SLOTS:
    // QTest calls this before each test function and each data row, so tests that overwrite
    // colours, viewers or selection flags need not put them back.
    void init() { settings().setDefaults(); }

    void listingOrder_data();
    void listingOrder();
    void arrangeTakesFirstRemainingEntry();
    void readListingMatchesQDir_data();
    void readListingMatchesQDir();
    void withinRoot_data();
    void withinRoot();
    void rootLimitKeepsLetterCase();
    void orderFilesOnlyRegular_data();
    void orderFilesOnlyRegular();
    void fileSystemRootHasNoParent();
    void cdSameDirectoryKeepsListing();
    void rowsAfterMovingAsInNewPanel();
    void mouseRowReportedAgainAfterRefresh();
    void cdWithUnsavedChanges_data();
    void cdWithUnsavedChanges();
    void rootLimit();
    void locationComboTyping();
    void locationComboTakesKeys();
    void unreadableDirectory();
    void enterOnParentAndOnFile();
    void selectionPrunedAndCleared();
    void cursorColours();
    void focusMovesToOtherPanel();
    void mouseSelection();
    void formatSize_data();
    void formatSize();
    void f10ReachesExitCommand();
    void toolTips_data();
    void toolTips();
    void viewItem_data();
    void viewItem();
    void collectionName_data();
    void collectionName();
};

// The expected rows come in four blocks: the parent entry, the directories the order file does not
// name, the entries it names in its own order, and the files left over. A trailing slash in an
// entry makes it a directory on disk; the row shows the name without it.
void TestPanel::listingOrder_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("order"); // empty: no index.order
    QTest::addColumn<QStringList>("expected");

    const QStringList abcdx{"a", "b", "c", "d", "x/"};
    QTest::newRow("order b,a,c") << abcdx << QByteArray("b\na\nc\n")
                                 << QStringList{"..", "x", "b", "a", "c", "d"};
    QTest::newRow("no order file")
        << abcdx << QByteArray() << QStringList{"..", "x", "a", "b", "c", "d"};
    // Naming y takes it out of the directory block and into the ordered one, ahead of b, while x
    // stays with the directories.
    QTest::newRow("directory named") << QStringList{"a", "b", "x/", "y/"} << QByteArray("y\nb\n")
                                     << QStringList{"..", "x", "y", "b", "a"};
    // Blanks, tabs and carriage returns around a name are stripped and the blank line is passed
    // over. Unstripped, neither b nor c would match and the rows would read a, b, c.
    QTest::newRow("blanks and CR LF")
        << QStringList{"a", "b", "c"} << QByteArray("  b \r\n\tc\r\n\r\n a")
        << QStringList{"..", "b", "c", "a"};
    QTest::newRow("missing name skipped")
        << QStringList{"a", "b"} << QByteArray("zz\nb\n") << QStringList{"..", "b", "a"};
    // The second c finds its entry already taken and adds no row.
    QTest::newRow("name twice used once") << QStringList{"a", "b", "c"} << QByteArray("c\nb\nc\n")
                                          << QStringList{"..", "c", "b", "a"};
    // Being named in the order file outweighs the patterns that hide dot files and tmp files.
    QTest::newRow("hidden file shown when named")
        << QStringList{"a", ".hid", "t.tmp"} << QByteArray("t.tmp\n.hid\n")
        << QStringList{"..", "t.tmp", ".hid", "a"};
    // The order is a lone line end, so the file is written but names nothing and only the hide
    // patterns act. Y.TMP goes too, so letter case does not matter; z.tmpx stays, because the
    // pattern has to match the end of the name.
    QTest::newRow("index files, tmp and dot files hidden")
        << QStringList{"a", "index.name", ".dot", "x.tmp", "Y.TMP", "z.tmpx"} << QByteArray("\n")
        << QStringList{"..", "a", "z.tmpx"};
    // Unlike other hidden files, the two index files stay out of the listing even when the order
    // names them.
    QTest::newRow("index names in the order ignored")
        << QStringList{"a", "b", "index.name"} << QByteArray("index.name\nindex.order\nb\n")
        << QStringList{"..", "b", "a"};
    // The parent entry keeps its single place at the top whatever the order file says about it.
    QTest::newRow("parent line ignored")
        << QStringList{"a", "b"} << QByteArray("..\n.\nb\n") << QStringList{"..", "b", "a"};
    QTest::newRow("hide patterns spare directories")
        << QStringList{"a", ".git/", "old.tmp/"} << QByteArray()
        << QStringList{"..", ".git", "old.tmp", "a"};
    QStringList many;
    QByteArray reversed;
    QStringList backwards{".."};
    // The number is padded to two digits so that name order and number order agree. Prepending
    // each line reverses the order file, and inserting at index 1 reverses the expected rows while
    // the parent entry keeps index 0: after two rounds they are "..", "book 01.fb2", "book
    // 00.fb2".
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("book %1.fb2").arg(i, 2, 10, QChar('0'));
        many << name;
        reversed.prepend(name.toUtf8() + '\n');
        backwards.insert(1, name);
    }
    QTest::newRow("many names, reversed") << many << reversed << backwards;
    // Every length a name is taken in by the order file's lookup, from one character to past
    // sixteen.
    QStringList lengths;
    QByteArray longestFirst;
    QStringList shownLongestFirst{".."};
    // Each name is a prefix of all the longer ones, so a lookup that compared only part of a name
    // would take the wrong entry. Listing them longest first is the opposite of their sorted
    // order, which makes a missed match visible.
    for (int n = 1; n <= 19; ++n) {
        const QString name = QStringLiteral("abcdefghijklmnopqrs").left(n);
        lengths << name;
        longestFirst.prepend(name.toUtf8() + '\n');
        shownLongestFirst.insert(1, name);
    }
    QTest::newRow("names of every length") << lengths << longestFirst << shownLongestFirst;
    // The first three bytes are the byte-order mark. Left in place it would become part of the
    // first name, which would then match nothing and fall back behind a.
    QTest::newRow("utf-8 with byte-order mark")
        << QStringList{"a", "книга.fb2"}
        << QByteArray("\xEF\xBB\xBF\xD0\xBA\xD0\xBD\xD0\xB8\xD0"
                      "\xB3\xD0\xB0.fb2\n")
        << QStringList{"..", "книга.fb2", "a"};
}

// Checks one arrangement from start to end: files on disk, order file, panel rows, and the entry
// data behind the rows.
void TestPanel::listingOrder()
{
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, order);
    QFETCH(QStringList, expected);

    // The directory is declared before the rig, so the rig and its panels are destroyed first and
    // do not outlive the files they list. The order file has to exist before cd, which is when the
    // panel reads it.
    QTemporaryDir tmp;
    makeTree(tmp.path(), entries);
    if (!order.isEmpty())
        makeTree(tmp.path(), {"index.order"}, {{"index.order", order}});

    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    QCOMPARE(itemTexts(&p), expected);
    QCOMPARE(p.currentRow(), 0);
    // Every item knows what it lists.
    for (int r = 0; r < p.count(); ++r) {
        // A null result means the row is not a panel entry, so it has to be checked before the
        // fields are read.
        const FPanelItem* item = asEntry(p.item(r));
        QVERIFY(item);
        QCOMPARE(item->fileInfo().fileName(), item->text());
        // The flag stored with the row must agree with the file system, the parent entry included.
        QCOMPARE(item->isDir, item->fileInfo().isDir());
    }
    // Applying an order file is not an edit. If it set this flag, the next cd would ask about
    // unsaved changes.
    QVERIFY(!p.orderChanged);
}

void TestPanel::arrangeTakesFirstRemainingEntry()
{
    // Two entries of one name can only come from a caller's own list; each line takes the
    // first one not yet taken.
    const Listing entries{{"a", false}, {"a", false}, {"b", false}};
    const ListingBlocks blocks = arrangeListing(entries, {"a", "b", "a", "a"}, {}, false);
    // The blocks hold indices into entries. The first "a" takes index 0, "b" takes 2, the next "a"
    // takes 1, and the last "a" finds nothing left, which gives 0, 2, 1. With all three entries
    // placed, the other two blocks stay empty.
    QCOMPARE(blocks.ordered, (QList<qsizetype>{0, 2, 1}));
    QVERIFY(blocks.files.isEmpty());
    QVERIFY(blocks.directories.isEmpty());
}

// The rows supply names that are awkward to sort. The expected order is not written here but taken
// from QDir in the test, so a new row needs only names.
void TestPanel::readListingMatchesQDir_data()
{
    QTest::addColumn<QStringList>("names");
    // Mixes letter case, digits, punctuation, a dot directory and an accented letter. This is also
    // the one row that creates y, the directory the test's first link points at.
    QTest::newRow("mixed") << QStringList{"b",  "B",   "a",  "_x", ".h", "Z/",
                                          "y/", ".d/", "10", "9",  "é",  "e"};
    // ASCII names are sorted on their bytes: names that part before, at and after the eighth.
    QTest::newRow("ascii") << QStringList{"abcdefgh",   "abcdefg",    "abcdefghi", "abcdefgH",
                                          "abcdefgh1",  "abcdefgh0",  "abcdefgha", "ABCDEFGHIJ",
                                          "abcdefghIJ", "abcdefghIK", "a b",       "a-b",
                                          "~",          "abcdefgh1/", "abcdefg0/"};
    // A large folder: names that part anywhere in their first sixteen bytes, that share them
    // all and part later or not at all, in both groups.
    QStringList many;
    // 7919 shares no factor with 1000, so the 700 numbers all differ and arrive scattered: 0, 919,
    // 838 and so on.
    for (int i = 0; i < 700; ++i) {
        const QString n = QString::number(i * 7919 % 1000);
        // "Sixteen bytes sh" is exactly sixteen bytes long, so those names first differ at the
        // seventeenth. The lower-case variant differs only in how many x follow, from none to
        // nineteen.
        many << "book " + n + " - a title.fb2"
             << "Sixteen bytes sh" + n << "A" + n << "sixteen bytes sh" + QString(i % 20, 'x');
        // Every second round adds a directory, with long and short names in turn: i = 0 gives "dir
        // 0", i = 2 gives "dir 838 over sixteen bytes".
        if (i % 2 == 0)
            many << "dir " + n + (i % 4 ? " over sixteen bytes/" : "/");
    }
    // The lower-case names repeat after twenty rounds, and a name can exist only once in a
    // directory.
    many.removeDuplicates();
    QTest::newRow("large") << many;
    // UTF-16 order: a character beyond the basic plane comes before U+E000 and above.
    QTest::newRow("beyond the basic plane")
        << QStringList{"\U0001F4D6.fb2", "\uFF21.fb2", "\uE000", "z", "\u00E9"};
}

// QDir serves as the reference: readListing must return the same names in the same order, with the
// same answers on what is a directory and what is a link.
void TestPanel::readListingMatchesQDir()
{
    QFETCH(QStringList, names);
    QTemporaryDir tmp;
    makeTree(tmp.path(), names);
    // Where the row creates y this link leads to a directory and has to be listed among the
    // directories; in the other rows its target does not exist and it dangles like the next one.
    QVERIFY(QFile::link(tmp.path() + "/y", tmp.path() + "/link-to-dir"));
    QVERIFY(QFile::link(tmp.path() + "/missing", tmp.path() + "/broken-link"));
    // The filters do not exclude the dot entries, so those take part in the comparison.
    // QDir::System is needed for links whose target is missing, which QDir leaves out otherwise.
    const QFileInfoList expected =
        QDir(tmp.path())
            .entryInfoList(QDir::Dirs | QDir::Files | QDir::Drives | QDir::Hidden | QDir::System,
                           QDir::Name | QDir::DirsFirst);
    QString error;
    const Listing listing = readListing(tmp.path(), &error);
    QVERIFY(error.isEmpty());
    QStringList got, want;
    for (const ListingEntry& e : listing) {
        got << e.name;
        const QFileInfo fi(tmp.path() + "/" + e.name);
        // QFileInfo::isDir follows links, so a link to a directory has to report true for both
        // this and isSymLink.
        QCOMPARE(e.isDir, fi.isDir());
        QCOMPARE(e.isSymLink, fi.isSymLink());
    }
    for (const QFileInfo& fi : expected)
        want << fi.fileName();
    // Comparing whole lists checks the order and the number of entries as well as the names.
    QCOMPARE(got, want);

    // A directory that cannot be read still has a way back, and says why.
    const Listing none = readListing(tmp.path() + "/nowhere", &error);
    QCOMPARE(none.size(), 1);
    QCOMPARE(none.first().name, QStringLiteral(".."));
    QVERIFY(none.first().isDir);
    // The message is the system's own text for the error, converted from the local encoding, so
    // the test does not depend on the language set.
    QCOMPARE(error, QString::fromLocal8Bit(strerror(ENOENT)));
}

void TestPanel::withinRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("inside");
    // An empty root means that there is no limit at all.
    QTest::newRow("empty root") << "/anything"
                                << "" << true;
    QTest::newRow("slash root") << "/media/a"
                                << "/" << true;
    QTest::newRow("root itself") << "/media/a"
                                 << "/media/a" << true;
    QTest::newRow("below") << "/media/a/books"
                           << "/media/a" << true;
    // A trailing slash on the root must not exclude the root directory itself, whose path is given
    // without one.
    QTest::newRow("root with slash") << "/media/a"
                                     << "/media/a/" << true;
    // "/media/a" is a prefix of "/media/ab" as text, so a bare prefix comparison would let the
    // sibling in. The match has to end at a path separator or at the end of the path.
    QTest::newRow("sibling with longer name") << "/media/ab"
                                              << "/media/a" << false;
    QTest::newRow("outside") << "/home"
                             << "/media/a" << false;
    // Only a file system that ignores case may spell the root differently; these paths name
    // nothing, so they are not the root.
    QTest::newRow("case differs") << "/MEDIA/A/books"
                                  << "/media/a" << false;
}

void TestPanel::withinRoot()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    QFETCH(bool, inside);
    QCOMPARE(isWithinRoot(path, root), inside);
}

// On a file system that keeps case, a link to a sibling spelled like the root in other letters
// leads out of the volume.
void TestPanel::rootLimitKeepsLetterCase()
{
    QTemporaryDir tmp;
    // reader and READER are two separate directories here, and the link placed in the first leads
    // to the second.
    makeTree(tmp.path(), {"reader/database/", "READER/secret/"});
    QVERIFY(QFile::link(tmp.path() + "/READER", tmp.path() + "/reader/books"));
    // The canonical path is used because a temporary directory may itself be reached through a
    // link, and the limit is checked against resolved paths.
    const QString vol = canonical(tmp.path() + "/reader");
    QVERIFY(isWithinRoot(vol + "/database", vol));
    // Resolving the link gives a path that differs from the root only in letter case, so a
    // comparison ignoring case would accept it.
    QVERIFY(!isWithinRoot(canonical(vol + "/books"), vol));

    PanelRig rig;
    FPanel& p = *rig.left.panel;
    // Setting the root path together with this mode is how these tests put a panel on a reader
    // volume; both are set before the first cd so that the limit already holds there.
    p.rootPath = vol;
    p.mode = FPanel::PRS505;
    QVERIFY(p.cd(vol));
    // The path as typed lies below the root, but its target does not. The move must be refused and
    // the panel must stay where it was.
    QVERIFY(!p.cd("books"));
    QCOMPARE(p.currentDir(), vol);
}

// Each row makes index.order and index.name the same kind of thing and says whether their contents
// may show up in the panel.
void TestPanel::orderFilesOnlyRegular_data()
{
    QTest::addColumn<QString>("kind"); // what index.order and index.name are
    QTest::addColumn<bool>("reader");  // the panel is on a reader volume
    QTest::addColumn<bool>("read");    // their contents are used

    QTest::newRow("FIFO") << "fifo" << false << false;
    QTest::newRow("directory") << "dir" << false << false;
    // This row and the next use the same link and differ only in the reader flag: the target is
    // ignored on a reader volume and followed in an ordinary folder, which has no volume to leave.
    QTest::newRow("link out of the reader") << "outside" << true << false;
    QTest::newRow("link out of a local folder") << "outside" << false << true;
    QTest::newRow("link within the reader") << "inside" << true << true;
    QTest::newRow("plain files on the reader") << "file" << true << true;
}

// Entering a directory must neither wait on an order file that is no regular file nor show what
// a link from a reader volume points at elsewhere.
void TestPanel::orderFilesOnlyRegular()
{
    QFETCH(QString, kind);
    QFETCH(bool, reader);
    QFETCH(bool, read);

    QTemporaryDir tmp;
    const QHash<QString, QByteArray> texts{{"order", "b\n"}, {"name", "Collection\n"}};
    // "vol" plays the volume and "books" is the directory entered. "vol/other" lies outside books
    // but still on the volume, "elsewhere" lies outside both.
    makeTree(tmp.path(), {"vol/books/a", "vol/books/b", "vol/other/", "elsewhere/"});
    for (const QString& f : {QString("order"), QString("name")}) {
        const QString target = tmp.path() + "/vol/books/index." + f;
        if (kind == "fifo") {
            // Opening a FIFO for reading blocks until something opens it for writing. Nothing does
            // so here, so a panel that simply opened the file would hang in cd.
            QCOMPARE(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        } else if (kind == "dir") {
            QVERIFY(QDir().mkdir(target));
        } else if (kind == "file") {
            makeTree(tmp.path(), {"vol/books/index." + f}, {{"vol/books/index." + f, texts[f]}});
        } else {
            // The real file carries only the suffix as its name, for example "vol/other/order",
            // and the link at index.order points to it.
            const QString real = (kind == "inside" ? "vol/other/" : "elsewhere/") + f;
            makeTree(tmp.path(), {real}, {{real, texts[f]}});
            QVERIFY(QFile::link(tmp.path() + "/" + real, target));
        }
    }

    const QString vol = canonical(tmp.path() + "/vol");
    const QString books = vol + "/books";
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    if (reader) {
        p.rootPath = vol;
        p.mode = FPanel::PRS505;
    }
    QVERIFY(p.cd(books));
    const QStringList listed = itemTexts(&p);
    QCOMPARE(listed.mid(0, 1), QStringList{".."});
    // The index files are kept out of the rows, but a directory of that name is an ordinary
    // directory and must be shown.
    QCOMPARE(listed.contains("index.order"), kind == "dir");
    // The filter leaves only a and b, since the row for directories adds others. The order file
    // holds the single line b, so b before a proves that it was read, and a before b that it was
    // not.
    QCOMPARE(listed.filter(QRegularExpression("^[ab]$")),
             read ? QStringList({"b", "a"}) : QStringList({"a", "b"}));
    // When index.name is not used, the edit falls back to the name of the directory.
    QCOMPARE(rig.left.nameEdit->text(), read ? QString("Collection") : QString("books"));
    // Asks the reading function directly with the panel's volume, so that a wrong result can be
    // told apart from a fault in arranging the rows.
    QCOMPARE(readOrderLines(books, p.volume()), read ? QStringList{"b"} : QStringList{});
}

// At "/" there is nowhere to go up to: no parent row, and both buttons disabled. Entering a
// directory below must bring all of them back.
void TestPanel::fileSystemRootHasNoParent()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"sub/"});
    PanelRig rig;
    PanelSide& s = rig.left;
    QVERIFY(s.panel->cd("/"));
    QCOMPARE(s.panel->currentDir(), QString("/"));
    // Without this, an empty listing would pass the two checks that follow.
    QVERIFY(s.panel->count() > 0);
    QVERIFY(!itemTexts(s.panel).contains(".."));
    QVERIFY(!itemTexts(s.panel).contains("."));
    QVERIFY(!s.rootButton->isEnabled());
    QVERIFY(!s.upButton->isEnabled());

    QVERIFY(s.panel->cd(tmp.path() + "/sub"));
    QCOMPARE(s.panel->item(0)->text(), QString(".."));
    QVERIFY(s.rootButton->isEnabled());
    QVERIFY(s.upButton->isEnabled());
    QCOMPARE(s.caption->text(), QString("Local Files"));

    // No root path was set on this panel, so its root is that of the file system.
    s.panel->cdRoot();
    QCOMPARE(s.panel->currentDir(), QString("/"));
}

// A cd to the directory already shown must leave the rows, the cursor and the current item as they
// are.
void TestPanel::cdSameDirectoryKeepsListing()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a", "b", "c"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    p.setCurrentRow(2);
    QListWidgetItem* before = p.item(2);
    // The file is created after the listing was read. It would turn up as a row if any of the
    // calls below read the directory again.
    makeTree(tmp.path(), {"new"});

    // Three spellings of the same place: the path itself, the path with a slash at the end, and
    // the relative dot. They must all be recognised as no move.
    QVERIFY(p.cd(tmp.path()));
    QVERIFY(p.cd(tmp.path() + "/"));
    QVERIFY(p.cd("."));
    // Rows can be refilled in place, so the same item alone would not prove that nothing was read;
    // the absence of "new" completes the proof.
    QCOMPARE(p.item(2), before);
    QCOMPARE(p.currentRow(), 2);
    QVERIFY(!itemTexts(&p).contains("new"));
}

void TestPanel::rowsAfterMovingAsInNewPanel()
{
    // The rows of one listing are refilled with the next: whatever the old rows carried, the
    // panel then shows what a new panel shows there.
    QTemporaryDir tmp;
    makeTree(tmp.path(),
             {"big/d1/", "big/d2/", "big/a", "big/b", "big/c", "big/e", "small/f", "small/g"});
    makeTree(tmp.path(), {"big/index.order"}, {{"big/index.order", "e\nd2\n"}});
    const QString big = tmp.path() + "/big";
    const QString small = tmp.path() + "/small";

    // Turns each row into one string with its text, both directory answers, flags and colours, so
    // that a mismatch shows in the failure message what differs.
    auto rows = [](FPanel& panel) {
        QStringList out;
        for (int r = 0; r < panel.count(); ++r) {
            const FPanelItem* item = asEntry(panel.item(r));
            if (!item)
                return QStringList{"not an entry"};
            out << QStringLiteral("%1 dir=%2 isDir=%3 flags=%4 fg=%5 bg=%6")
                       .arg(item->text())
                       .arg(item->isDir)
                       .arg(item->fileInfo().isDir())
                       .arg(int(item->flags()))
                       .arg(item->foreground().color().name(), item->background().color().name());
        }
        return out;
    };
    // The reference is a panel that has listed nothing before, so nothing can be left over in its
    // rows.
    auto fresh = [&](const QString& dir) {
        FPanel panel;
        return panel.cd(dir) ? rows(panel) : QStringList{"cannot cd"};
    };

    PanelRig rig;
    FPanel& p = *rig.left.panel;
    // The listing alternates between seven rows and three, so rows are both dropped and added. Row
    // 1 changes from the directory d1 to the file f, and row 2 from the named file e to g.
    for (const QString& dir : {big, small, big, small, big}) {
        QVERIFY(p.cd(dir));
        QCOMPARE(rows(p), fresh(dir));
        // What a session leaves on rows: a text and flags of an edit, the cursor's colours.
        p.item(1)->setFlags(p.item(1)->flags() | Qt::ItemIsEditable);
        p.item(p.count() - 1)->setText(QStringLiteral("typed"));
        // Moves the cursor from row 0 to row 1, which leaves cursor colours on a row that the next
        // listing refills.
        QTest::keyClick(&p, Qt::Key_Down);
    }
}

void TestPanel::mouseRowReportedAgainAfterRefresh()
{
    // The row under the mouse lists another entry after a refresh; the tooltip follows it at
    // the next move, as over a new row.
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"one/a", "one/b", "two/c", "two/d"});
    PanelRig rig;
    // Mouse moves need a window that is really shown; without one the rows have no reliable place
    // on screen.
    rig.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig));
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path() + "/one"));
    QSignalSpy entered(&p, &QAbstractItemView::entered);
    // The rectangle is taken once and used for both directories, as row 1 lies in the same place
    // in each: first it is a, later c.
    const QRect row = p.visualItemRect(p.item(1));
    QTest::mouseMove(p.viewport(), row.center());
    QTRY_COMPARE(entered.count(), 1);

    QVERIFY(p.cd(tmp.path() + "/two"));
    // One pixel further is still the same row. The view reports a row only when it differs from
    // the last one reported, so a second signal means that the refresh made it forget the old one.
    QTest::mouseMove(p.viewport(), row.center() + QPoint(1, 0));
    QTRY_COMPARE(entered.count(), 2);
    QCOMPARE(p.itemFromIndex(entered.last().at(0).toModelIndex())->text(), QString("c"));
}

// The last two rows target the directory already shown. With unsaved changes even that asks,
// because going on would discard them.
void TestPanel::cdWithUnsavedChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("toSame");
    QTest::newRow("yes") << int(Questions::Yes) << false;
    QTest::newRow("no") << int(Questions::No) << false;
    QTest::newRow("same directory, no") << int(Questions::No) << true;
    QTest::newRow("same directory, yes") << int(Questions::Yes) << true;
}

void TestPanel::cdWithUnsavedChanges()
{
    QFETCH(int, answer);
    QFETCH(bool, toSame);

    QTemporaryDir tmp;
    makeTree(tmp.path(), {"one/a", "two/b"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path() + "/one"));
    // Changing the text stands for a user's edit; it is the name edit that tells the panel about
    // the change.
    rig.left.nameEdit->setText("edited"); // marks the panel changed
    QVERIFY(p.orderChanged);

    ScriptedQuestions q;
    q.answers = {Questions::Button(answer)};
    // The target is passed on as it is, relative or not, because the question is expected to quote
    // it that way.
    const QString target = toSame ? QString(".") : tmp.path() + "/two";
    const bool moved = p.cd(target);

    // Exactly one question per attempt, even when the answer leads to a move.
    QCOMPARE(q.asked.size(), 1);
    const Questions::Message& m = q.asked.first();
    QCOMPARE(m.title, QString("cd confirmation"));
    // The old directory appears in its canonical form, the new one just as it was passed to cd.
    QCOMPARE(m.text,
             QString("Trying to cd from <br><b><font color=#0000ff>%1</font></b><br>to "
                     "<br><b><font color=#0000ff>%2</font></b><br><br>Some changes in the old "
                     "directory are exist.<br>Do you want to discard them and continue ?")
                 .arg(canonical(tmp.path() + "/one"), target));
    QCOMPARE(m.buttons, int(Questions::Yes | Questions::No));
    QCOMPARE(m.defaultButton, Questions::No);
    QCOMPARE(m.icon, Questions::Question);
    QVERIFY(m.parent == nullptr);

    // Yes discards the changes and clears the flag, also when the directory stays the same. No
    // must leave the directory, the flag and the edited text untouched.
    if (answer == Questions::Yes) {
        QVERIFY(moved);
        QVERIFY(!p.orderChanged);
        if (!toSame) {
            QCOMPARE(p.currentDir(), canonical(tmp.path() + "/two"));
            QCOMPARE(rig.left.nameEdit->text(), QString("two"));
        }
    } else {
        QVERIFY(!moved);
        QVERIFY(p.orderChanged);
        QCOMPARE(p.currentDir(), canonical(tmp.path() + "/one"));
        QCOMPARE(rig.left.nameEdit->text(), QString("edited"));
    }
}

// With a root path set, the panel may move freely below it but not out, whether by absolute path,
// by relative path or by going up.
void TestPanel::rootLimit()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"vol/books/x/", "volx/", "outside/"});
    const QString vol = canonical(tmp.path() + "/vol");
    PanelRig rig;
    PanelSide& s = rig.left;
    FPanel& p = *s.panel;
    p.rootPath = vol;
    p.mode = FPanel::PRS505;

    QVERIFY(p.cd(vol + "/books"));
    QVERIFY(s.rootButton->isEnabled());
    QVERIFY(!p.cd(tmp.path() + "/outside"));
    QVERIFY(!p.cd(vol + "x")); // shares the root's text but lies outside it
    // From vol/books two steps up end above vol, so the limit has to be applied to the resolved
    // path and not to the text.
    QVERIFY(!p.cd("../.."));
    QCOMPARE(p.currentDir(), vol + "/books");

    p.cdUp();
    QCOMPARE(p.currentDir(), vol);
    QVERIFY(!s.rootButton->isEnabled());
    QVERIFY(!s.upButton->isEnabled());
    // Going up puts the cursor on the directory just left.
    QCOMPARE(p.currentItem()->text(), QString("books"));
    p.cdUp(); // stays at the root
    QCOMPARE(p.currentDir(), vol);

    QVERIFY(p.cd("books/x"));
    p.cdRoot();
    QCOMPARE(p.currentDir(), vol);

    // The second argument lifts the limit for this one call; the root path itself stays set.
    QVERIFY(p.cd(tmp.path() + "/outside", true)); // forced
    QCOMPARE(p.currentDir(), canonical(tmp.path() + "/outside"));
}

void TestPanel::locationComboTyping()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"one/", "two/deep/"});
    const QString base = canonical(tmp.path());
    PanelRig rig;
    PanelSide& s = rig.left;
    s.panel->rootPath = base;
    QVERIFY(s.panel->cd(base + "/one"));
    QCOMPARE(s.combo->currentText(), base + "/one");

    // Each keystroke is a try; the panel moves once the text names a directory inside the root.
    s.combo->lineEdit()->clear();
    // The text passes through base, then base/two, and the panel follows. "/two/d" and "/two/de"
    // name nothing, so it waits in two until the next keys complete "deep".
    QTest::keyClicks(s.combo->lineEdit(), base + "/two/de");
    QCOMPARE(s.panel->currentDir(), base + "/two");
    QTest::keyClicks(s.combo->lineEdit(), "ep");
    QCOMPARE(s.panel->currentDir(), base + "/two/deep");

    // This directory exists but lies above the root, while the next text lies below the root but
    // does not exist. Neither may move the panel.
    s.combo->setEditText("/");
    QCOMPARE(s.panel->currentDir(), base + "/two/deep"); // outside the root
    s.combo->setEditText(base + "/nowhere");
    QCOMPARE(s.panel->currentDir(), base + "/two/deep");

    // Re-listing puts the path back into the combo without feeding it to cd again, which would
    // ask about unsaved changes for a directory that is not being left.
    ScriptedQuestions q;
    // Leaves a text that is not the panel's path, so that the refresh has something to correct,
    // and marks the panel changed, so that any cd would ask.
    s.combo->lineEdit()->setText("zz");
    s.panel->setChanged(true);
    QTest::keyClick(s.panel, Qt::Key_F2);
    QCOMPARE(s.combo->currentText(), base + "/two/deep");
    QVERIFY(q.asked.isEmpty());
    // The flag is cleared again, or the move at the end of this test would ask a question too.
    s.panel->setChanged(false);

    // The combo collects the directories visited.
    QVERIFY(s.combo->findText(base + "/one") >= 0);
    QVERIFY(s.combo->findText(base + "/two/deep") >= 0);

    // Choosing an entry of the list moves there too.
    s.combo->setCurrentIndex(s.combo->findText(base + "/one"));
    // Qt emits this signal only when a user picks an entry, not after setCurrentIndex, so the test
    // has to emit it.
    Q_EMIT s.combo->textActivated(base + "/one");
    QCOMPARE(s.panel->currentDir(), base + "/one");
}

void TestPanel::locationComboTakesKeys()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"one/", "two/deep/"});
    const QString base = canonical(tmp.path());
    PanelRig rig;
    rig.show();
    // Keyboard focus is given only to widgets in an active window, so the focus checks below
    // cannot hold before this.
    QVERIFY(QTest::qWaitForWindowActive(&rig));
    PanelSide& s = rig.left;
    QVERIFY(s.panel->cd(base + "/one"));
    QTRY_VERIFY(s.panel->hasFocus());

    // A click on its text gives the combo the keys; Return goes where the text says.
    auto typeInCombo = [&](const QString& text, Qt::Key end) {
        QTest::mouseClick(s.combo->lineEdit(), Qt::LeftButton);
        QTRY_VERIFY(s.combo->hasFocus());
        // With the old path selected, the first key replaces it; otherwise the new text would be
        // added to it.
        s.combo->lineEdit()->selectAll();
        // The keys go to whichever widget holds the focus, as they would from a keyboard, so a
        // lost focus shows up as missing text.
        QTest::keyClicks(QApplication::focusWidget(), text);
        // The panel may follow the text while it is typed, and a cd normally takes the focus. Here
        // it must not, or the remaining keys would end up in the panel.
        QVERIFY(!s.panel->hasFocus());
        QCOMPARE(s.combo->currentText(), text);
        QTest::keyClick(QApplication::focusWidget(), end);
    };
    typeInCombo(base + "/two/deep", Qt::Key_Return);
    QCOMPARE(s.panel->currentDir(), base + "/two/deep");
    QTRY_VERIFY(s.panel->hasFocus());
    QCOMPARE(s.combo->currentText(), base + "/two/deep");

    // A relative path counts from where the typing began, however far the panel followed it.
    typeInCombo("../../one", Qt::Key_Return);
    // Typing began in base/two/deep. The panel may already have moved to two and then to base on
    // the way, and counted from there the full text would lead out of base. Counted from the start
    // it gives base/one.
    QCOMPARE(s.panel->currentDir(), base + "/one");
    QCOMPARE(s.combo->currentText(), base + "/one");

    // A text that names nothing stays to be mended; Escape gives it up.
    typeInCombo("nowhere", Qt::Key_Return);
    QCOMPARE(s.panel->currentDir(), base + "/one");
    QVERIFY(s.combo->hasFocus());
    // Giving up restores both the path of the panel in the combo and the focus on the panel.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(s.panel->hasFocus());
    QCOMPARE(s.combo->currentText(), base + "/one");

    // Tab still goes between the panels only.
    QVERIFY(!(s.combo->focusPolicy() & Qt::TabFocus));
}

// A directory that may not be read can still be entered: the panel shows the parent entry alone
// and keeps the reason.
void TestPanel::unreadableDirectory()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"locked/inside", "other/"});
    const QString base = canonical(tmp.path());
    // chmod takes the name as bytes in the encoding of the file system, not as a QString.
    const QByteArray locked = QFile::encodeName(base + "/locked");
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(base));
    QCOMPARE(::chmod(locked.constData(), 0), 0);
    {
        // A superuser can read a directory whatever its mode, and then no error would arise. The
        // guard lasts for this block, which holds just the steps that need the refusal.
        WithoutFileOverride asAnybody;
        QVERIFY(p.cd(base + "/locked"));
        // The way back is there, and the panel says why there is nothing else.
        QCOMPARE(itemTexts(&p), QStringList{".."});
        QCOMPARE(p.listingError(), QString::fromLocal8Bit(strerror(EACCES)));
        QTest::keyClick(&p, Qt::Key_Backspace);
    }
    // The permissions are given back so that the temporary directory can be emptied and removed at
    // the end.
    QCOMPARE(::chmod(locked.constData(), 0700), 0);
    QCOMPARE(p.currentDir(), base);
    QCOMPARE(p.currentItem()->text(), QStringLiteral("locked"));
    // The next successful listing must clear the message.
    QVERIFY(p.listingError().isEmpty());
}

void TestPanel::enterOnParentAndOnFile()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a/", "b/", "c/", "b/file.txt"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path() + "/b"));
    QCOMPARE(itemTexts(&p), (QStringList{"..", "file.txt"}));

    // The spy starts after the cd, so it counts only the signals caused by moving the cursor.
    QSignalSpy info(&p, &FPanel::infoReq);
    p.setCurrentRow(1);
    // One cursor move sends one request, whose second and third arguments are the directory and
    // the file name.
    QCOMPARE(info.size(), 1);
    QCOMPARE(info.at(0).at(1).toString(), canonical(tmp.path() + "/b"));
    QCOMPARE(info.at(0).at(2).toString(), QString("file.txt"));

    ScriptedQuestions q;
    // Return on a file neither moves the panel nor the cursor, and asks nothing.
    QTest::keyClick(&p, Qt::Key_Return);
    QCOMPARE(p.currentDir(), canonical(tmp.path() + "/b"));
    QCOMPARE(p.currentRow(), 1);
    QVERIFY(q.asked.isEmpty());

    p.setCurrentRow(0);
    QTest::keyClick(&p, Qt::Key_Return);
    QCOMPARE(p.currentDir(), canonical(tmp.path()));
    // Leaving through the parent entry puts the cursor on the directory left, the same as
    // Backspace does further down.
    QCOMPARE(p.currentItem()->text(), QString("b"));

    // Enter on a directory goes in; Backspace comes back to it.
    p.setCurrentRow(p.row(p.findItems("c", Qt::MatchExactly).first()));
    // Qt::Key_Enter is the key on the keypad and Qt::Key_Return the main one; between them the
    // test covers both.
    QTest::keyClick(&p, Qt::Key_Enter);
    QCOMPARE(p.currentDir(), canonical(tmp.path() + "/c"));
    QTest::keyClick(&p, Qt::Key_Backspace);
    QCOMPARE(p.currentDir(), canonical(tmp.path()));
    QCOMPARE(p.currentItem()->text(), QString("c"));
}

void TestPanel::selectionPrunedAndCleared()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a", "b", "c", "sub/"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    p.setCurrentItem(p.findItems("a", Qt::MatchExactly).first());
    // Insert selects the entry under the cursor and moves one row down, so two presses select a
    // and b.
    QTest::keyClick(&p, Qt::Key_Insert);
    QCOMPARE(p.currentItem()->text(), QString("b"));
    QTest::keyClick(&p, Qt::Key_Insert);
    QCOMPARE(p.selected, (QSet<QString>{"a", "b"}));

    // The file disappears behind the panel's back. The refresh has to drop its name from the
    // selection and keep the name that still exists.
    QVERIFY(QFile::remove(tmp.path() + "/b"));
    QTest::keyClick(&p, Qt::Key_F2);
    QCOMPARE(p.selected, QSet<QString>{"a"});
    QTest::keyClick(&p, Qt::Key_R); // R alone is only cursor movement
    QTest::keyClick(&p, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(p.selected, QSet<QString>{"a"});

    QVERIFY(p.cd("sub"));
    // The selection holds bare names without a directory. Kept after a move, it could apply to
    // unrelated files of the same name.
    QVERIFY(p.selected.isEmpty());
}

void TestPanel::cursorColours()
{
    Settings& st = settings();
    // Four different colours, so that no two states of a row can be mistaken for each other.
    st.reg_fg_color = Rgb::of(1, 1, 1);
    st.reg_bg_color = Rgb::of(2, 2, 2);
    st.sel_fg_color = Rgb::of(3, 3, 3);
    st.sel_bg_color = Rgb::of(4, 4, 4);

    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a", "b", "c"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    // The rig is not shown and has no focus, so the panel is told to draw itself as the active
    // one.
    p.setActive(true);
    auto fg = [&](int r) { return p.item(r)->foreground().color(); };
    auto bg = [&](int r) { return p.item(r)->background().color(); };

    p.setCurrentRow(1);
    // The cursor is drawn by swapping text and background colour, here with the regular pair.
    QCOMPARE(fg(1), toQColor(st.reg_bg_color));
    QCOMPARE(bg(1), toQColor(st.reg_fg_color));
    QCOMPARE(fg(2), toQColor(st.reg_fg_color));
    QCOMPARE(bg(2), toQColor(st.reg_bg_color));

    QTest::keyClick(&p, Qt::Key_Insert); // selects "a", cursor to "b"
    QCOMPARE(p.currentRow(), 2);
    // Away from the cursor a selected row uses the selection pair as it is; once the cursor
    // returns to it below, that pair is swapped as well.
    QCOMPARE(fg(1), toQColor(st.sel_fg_color));
    QCOMPARE(bg(1), toQColor(st.sel_bg_color));
    QCOMPARE(fg(2), toQColor(st.reg_bg_color));
    QCOMPARE(bg(2), toQColor(st.reg_fg_color));

    QTest::keyClick(&p, Qt::Key_Up);
    QCOMPARE(fg(1), toQColor(st.sel_bg_color));
    QCOMPARE(bg(1), toQColor(st.sel_fg_color));
    QCOMPARE(fg(2), toQColor(st.reg_fg_color));

    // Insert on the last row toggles and leaves the cursor there, drawn as the cursor.
    p.setCurrentRow(p.count() - 1);
    QTest::keyClick(&p, Qt::Key_Insert);
    QCOMPARE(p.currentRow(), p.count() - 1);
    QVERIFY(p.selected.contains("c"));
    QCOMPARE(fg(p.count() - 1), toQColor(st.sel_bg_color));
    QCOMPARE(bg(p.count() - 1), toQColor(st.sel_fg_color));

    // With the setting off, Insert no longer toggles. c was selected by the press before, and
    // another toggle would have removed it.
    settings().insert_selects = false;
    QTest::keyClick(&p, Qt::Key_Insert);
    QVERIFY(p.selected.contains("c"));
}

// Follows the focus from the left panel to the right one, on to a name edit and back, checking the
// colours and the function keys at each stop.
void TestPanel::focusMovesToOtherPanel()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a", "b", "sub/c"});
    PanelRig rig;
    rig.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig));
    FPanel& l = *rig.left.panel;
    FPanel& r = *rig.right.panel;
    // The right panel is filled first, because a cd takes the focus and the left panel should end
    // up with it.
    QVERIFY(r.cd(tmp.path()));
    QVERIFY(l.cd(tmp.path() + "/sub")); // takes the focus
    QTRY_VERIFY(l.hasFocus());
    QVERIFY(l.isActive());
    for (QPushButton* b : rig.fKeys)
        QVERIFY(b->isEnabled());

    const Settings& st = settings();
    QCOMPARE(l.palette().color(QPalette::Base), toQColor(st.reg_bg_color));
    QCOMPARE(l.item(1)->foreground().color(), toQColor(st.reg_fg_color));

    r.setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(r.hasFocus());
    QVERIFY(!l.isActive());
    QVERIFY(r.isActive());
    // The panel that lost the focus changes to the nf_ colours, in its palette as well as in its
    // rows, and its cursor is the swapped pair of those.
    QCOMPARE(l.palette().color(QPalette::Base), toQColor(st.nf_reg_bg_color));
    QCOMPARE(l.item(1)->foreground().color(), toQColor(st.nf_reg_fg_color));
    QCOMPARE(l.item(1)->background().color(), toQColor(st.nf_reg_bg_color));
    QCOMPARE(l.item(0)->foreground().color(), toQColor(st.nf_reg_bg_color)); // its cursor
    QCOMPARE(l.item(0)->background().color(), toQColor(st.nf_reg_fg_color));
    for (QPushButton* b : rig.fKeys)
        QVERIFY(b->isEnabled());

    rig.left.nameEdit->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(rig.left.nameEdit->hasFocus());
    // With the focus in an edit neither panel is active, so the function keys have nothing to act
    // on and are disabled.
    QVERIFY(!r.isActive());
    for (QPushButton* b : rig.fKeys)
        QVERIFY(!b->isEnabled());

    // Ctrl+toward sends the directory under the cursor across and keeps the focus here.
    l.setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(l.hasFocus());
    QVERIFY(l.cd(".."));
    l.setCurrentItem(l.findItems("sub", Qt::MatchExactly).first());
    QTest::keyClick(&l, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(r.currentDir(), canonical(tmp.path() + "/sub"));
    QTRY_VERIFY(l.hasFocus());
    for (QPushButton* b : rig.fKeys)
        QVERIFY(b->isEnabled());

    // Ctrl+away brings the other panel's directory here.
    QTest::keyClick(&l, Qt::Key_Left, Qt::ControlModifier);
    // The left panel was one level up and the right one in sub, so after the key both show sub.
    QCOMPARE(l.currentDir(), canonical(tmp.path() + "/sub"));
}

void TestPanel::mouseSelection()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a", "b", "c", "d", "e", "dir/"});
    PanelRig rig;
    rig.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig));
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    QCOMPARE(itemTexts(&p), (QStringList{"..", "dir", "a", "b", "c", "d", "e"}));
    // The position is worked out at each call and given in viewport coordinates, which is where
    // the clicks are sent.
    auto at = [&](int row) { return p.visualItemRect(p.item(row)).center(); };

    // With this off, a range skips directories, while a right click still toggles one.
    settings().select_directories = false;
    QTest::mouseClick(p.viewport(), Qt::RightButton, {}, at(1));
    QCOMPARE(p.selected, QSet<QString>{"dir"}); // a right click toggles even directories
    // A right click changes the selection but leaves the cursor where it was.
    QCOMPARE(p.currentRow(), 0);
    QTest::mouseClick(p.viewport(), Qt::RightButton, {}, at(1));
    QVERIFY(p.selected.isEmpty());

    QTest::mouseClick(p.viewport(), Qt::LeftButton, Qt::ControlModifier, at(3));
    QCOMPARE(p.selected, QSet<QString>{"b"});
    QCOMPARE(p.currentRow(), 3);

    // The range runs from the cursor on row 3 to the clicked row 6. b is already selected and
    // stays so, which shows that a range adds entries and does not toggle them.
    QTest::mouseClick(p.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(6));
    QCOMPARE(p.selected, (QSet<QString>{"b", "c", "d", "e"}));
    QCOMPARE(p.currentRow(), 6);

    // Upwards the range ends on the cursor; "..", and directories here, are never selected.
    QTest::mouseClick(p.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(0));
    QCOMPARE(p.selected, (QSet<QString>{"a", "b", "c", "d", "e"}));
    QCOMPARE(p.currentRow(), 6);

    settings().rmouse_selects = false;
    QTest::mouseClick(p.viewport(), Qt::LeftButton, {}, at(2));
    QCOMPARE(p.currentRow(), 2);
    // A plain left click moves the cursor and keeps the five selected entries.
    QCOMPARE(p.selected.size(), 5);
}

// A unit is kept up to and including 1024 of it; one byte more moves on to the next. So 1048576
// reads 1024.0 K and 1048577 reads 1.0 M. Bytes are shown without a decimal, larger units with
// one.
void TestPanel::formatSize_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    const QString f = "<font color=#0000ff>%1</font>%2";
    QTest::newRow("0") << quint64(0) << f.arg("0", "B");
    QTest::newRow("1024") << quint64(1024) << f.arg("1024", "B");
    QTest::newRow("1025") << quint64(1025) << f.arg("1.0", "K");
    QTest::newRow("1536") << quint64(1536) << f.arg("1.5", "K");
    QTest::newRow("2^20") << quint64(1048576) << f.arg("1024.0", "K");
    QTest::newRow("2^20+1") << quint64(1048577) << f.arg("1.0", "M");
    QTest::newRow("2^30") << (quint64(1) << 30) << f.arg("1024.0", "M");
    QTest::newRow("2^30+1") << (quint64(1) << 30) + 1 << f.arg("1.0", "G");
    QTest::newRow("2^40") << (quint64(1) << 40) << f.arg("1024.0", "G");
    QTest::newRow("2^40+1") << (quint64(1) << 40) + 1 << f.arg("1.0", "T");
    // The largest value is just under 2^64. Divided by 2^40 it rounds to 2^24, or 16777216.0, and
    // stays in T because there is no larger unit.
    QTest::newRow("max") << ~quint64(0) << f.arg("16777216.0", "T");
}

void TestPanel::formatSize()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FPanel::formatSize(bytes), text);
}

// The key goes from the panel through its exitRequested signal to the window's slot, and a single
// press must count once.
void TestPanel::f10ReachesExitCommand()
{
    QTemporaryDir tmp;
    ExitRig rig;
    QVERIFY(rig.left.panel->cd(tmp.path()));
    QTest::keyClick(rig.left.panel, Qt::Key_F10);
    QCOMPARE(rig.exits, 1);

    // A panel outside such a window ignores the key.
    FPanel lone;
    QTest::keyClick(&lone, Qt::Key_F10);
}

// The page line appears only if both the page and the number of pages are above zero.
void TestPanel::toolTips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("tip");
    QTest::newRow("with pages") << "book.lrf"
                                << "Title T" << 3 << 10 << "Author A\nTitle T\nPage: 3/10";
    QTest::newRow("no page") << "book.lrf"
                             << "Title T" << 0 << 10 << "Author A\nTitle T";
    QTest::newRow("no pages") << "book.fb2"
                              << "Title T" << 3 << 0 << "Author A\nTitle T";
    // The record is cached here too, but the file name is not that of a book, so no tip may
    // appear.
    QTest::newRow("not a book") << "notes.xyz"
                                << "Title T" << 3 << 10 << "";
    // If the tip were built by chained QString::arg calls, the %1 inside the title would be taken
    // for a marker and replaced by a page number.
    QTest::newRow("place markers in the title are text")
        << "book.lrf"
        << "Discount 50%1 off" << 240 << 250 << "Author A\nDiscount 50%1 off\nPage: 240/250";
}

void TestPanel::toolTips()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(int, page);
    QFETCH(int, pages);
    QFETCH(QString, tip);

    QTemporaryDir tmp;
    makeTree(tmp.path(), {name});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    // A cached record is what the panel shows; the file itself is never read again.
    BookInfo info("Author A", title);
    info.page = page;
    info.pages = pages;
    // The key is built from currentDir, the resolved path, because the panel looks its records up
    // under that one.
    p.bookCache.insert(p.currentDir() + "/" + name, info);
    // An old text is set first, so that an expected empty tip has to come from clearing it.
    p.setToolTip("stale");

    const QListWidgetItem* item = p.findItems(name, Qt::MatchExactly).value(0);
    QVERIFY(item);
    // Emits the signal the view sends when the mouse reaches a row, so the test needs no shown
    // window.
    Q_EMIT static_cast<QAbstractItemView&>(p).entered(p.indexFromItem(item));
    QCOMPARE(p.toolTip(), tip);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&p, &leave);
    QVERIFY(p.toolTip().isEmpty());
}

// Each row gives both viewers different values, so a mix-up of the two would show in the program
// started.
void TestPanel::viewItem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fb2Viewer");
    QTest::addColumn<QString>("lrfViewer");
    QTest::addColumn<QString>("started"); // empty: nothing starts; "-": the desktop's default

    QTest::newRow("epub: the desktop's default") << "book.epub"
                                                 << "/v/fb2"
                                                 << "/v/lrf"
                                                 << "-";
    QTest::newRow("pdf: the desktop's default") << "book.pdf"
                                                << "/v/fb2"
                                                << "/v/lrf"
                                                << "-";
    QTest::newRow("no book") << "picture.jpg"
                             << "/v/fb2"
                             << "/v/lrf"
                             << "";
    // An empty viewer setting falls back to the desktop's default and does not disable viewing.
    QTest::newRow("lrf, empty viewer") << "book.lrf"
                                       << "/v/fb2"
                                       << ""
                                       << "-";
    QTest::newRow("lrf") << "book.lrf"
                         << "/v/fb2"
                         << "/v/lrf"
                         << "/v/lrf";
    QTest::newRow("fb2") << "book.fb2"
                         << "/v/fb2"
                         << "/v/lrf"
                         << "/v/fb2";
    QTest::newRow("zipped fb2") << "book.fb2.zip"
                                << "/v/fb2"
                                << "/v/lrf"
                                << "/v/fb2";
    QTest::newRow("fb2, empty viewer") << "book.fb2"
                                       << ""
                                       << "/v/lrf"
                                       << "-";
    // The name ends like a book, but a directory must not start a viewer.
    QTest::newRow("directory") << "dir.fb2/"
                               << "/v/fb2"
                               << "/v/lrf"
                               << "";
    QTest::newRow("parent entry") << ".."
                                  << "/v/fb2"
                                  << "/v/lrf"
                                  << "";
}

void TestPanel::viewItem()
{
    QFETCH(QString, name);
    QFETCH(QString, fb2Viewer);
    QFETCH(QString, lrfViewer);
    QFETCH(QString, started);

    settings().fb2_viewer = fb2Viewer;
    settings().lrf_viewer = lrfViewer;
    QStringList calls;
    // The lambda refers to the local list, so it must be removed before this function returns. The
    // launcher that was installed before is kept for that purpose.
    const FPanel::ViewerLauncher previous = FPanel::installViewerLauncher(
        [&](const QString& program, const QString& path) { calls << program << path; });

    QTemporaryDir tmp;
    // The parent entry is in the listing anyway and must not be created as a file.
    if (name != "..")
        makeTree(tmp.path(), {name});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    QString shown = name;
    if (shown.endsWith('/'))
        shown.chop(1);
    p.setCurrentItem(p.findItems(shown, Qt::MatchExactly).value(0));
    QCOMPARE(p.currentItem()->text(), shown);
    QTest::keyClick(&p, Qt::Key_F3);
    // Put back before the checks, since a failing check returns from the function at once.
    FPanel::installViewerLauncher(previous);

    // An empty program name stands for the desktop's default, which the table writes as "-"
    // because an empty cell already means that nothing starts.
    if (started.isEmpty())
        QVERIFY(calls.isEmpty());
    else
        QCOMPARE(calls, (QStringList{started == "-" ? QString() : started,
                                     canonical(tmp.path()) + "/" + name}));
}

void TestPanel::collectionName_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected"); // "<dir>": the directory's own name

    QTest::newRow("first line trimmed")
        << true << QByteArray("  My books \nsecond\n") << "My books";
    // A blank first line gives an empty name. The second line is not tried, and neither is the
    // name of the directory.
    QTest::newRow("blank first line") << true << QByteArray(" \nsecond\n") << "";
    QTest::newRow("no line end") << true << QByteArray("Name") << "Name";
    QTest::newRow("utf-8 with mark")
        << true << QByteArray("\xEF\xBB\xBF\xD0\x9A\xD0\xBE\r\n") << "Ко";
    // A file without any line counts the same as no file, and the directory's own name is used.
    QTest::newRow("empty file") << true << QByteArray() << "<dir>";
    QTest::newRow("missing file") << false << QByteArray() << "<dir>";
}

void TestPanel::collectionName()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    QTemporaryDir tmp;
    makeTree(tmp.path(), {"Coll_dir/", "other/"});
    if (present)
        makeTree(tmp.path(), {"Coll_dir/index.name"}, {{"Coll_dir/index.name", content}});
    if (expected == "<dir>")
        expected = "Coll_dir";

    PanelRig rig;
    // Visiting another directory first puts a different name into the edit, so the expected one
    // can only come from the second move.
    QVERIFY(rig.left.panel->cd(tmp.path() + "/other"));
    QVERIFY(rig.left.panel->cd(tmp.path() + "/Coll_dir"));
    QCOMPARE(rig.left.nameEdit->text(), expected);
    // The panel fills the edit by itself here. Unlike text set from outside, that must not count
    // as a change, or leaving the directory would ask.
    QVERIFY(!rig.left.panel->orderChanged);
    QVERIFY(rig.left.nameEdit->isEnabled());
    QVERIFY(rig.left.nameLabel->isEnabled());
    // The plain function has to agree with what the edit shows.
    QCOMPARE(collectionNameOf(tmp.path() + "/Coll_dir"), expected);

    // Ctrl+S in the edit asks to save instead of editing.
    ScriptedQuestions q;
    QSignalSpy save(rig.left.nameEdit, &NameEdit::saveName);
    QTest::keyClick(rig.left.nameEdit, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(save.size(), 1);
    QCOMPARE(rig.left.nameEdit->text(), expected);
}

// The classes with Q_OBJECT are defined in this source file, so the moc output is included below;
// without it their meta-object code would be missing when linking.
QUIREBAY_TEST_MAIN(TestPanel)
#include "tst_panel.moc"
