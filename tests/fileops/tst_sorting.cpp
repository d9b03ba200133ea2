/*
 * Checks how the entries of one directory are ordered, how that order reaches index.order, and how
 * a whole books tree is sorted in one run. The pure ordering is tested on SortEntry lists built
 * from real files; the other tests go through sortDirectory(), or confirmSortAll() followed by
 * sortAll(), and read the written file back. Author and title mostly come from
 * PanelState::bookCache, which makeBooks() fills under the file paths. ScriptedQuestions stands in
 * for the user, so its answers have to be set before the call that asks. The settings are one
 * shared object, and init() restores their defaults before each test and each data row.
 */
#include "common/Paths.h"
#include "fileops/PanelState.h"
#include "fileops/Sorting.h"
#include "settings/Settings.h"
#include "support/BookWriters.h"
#include "support/CaptureReport.h"
#include "support/FatVolume.h"
#include "support/FileTree.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

#include <optional>

// A book of the cache: "name|author|title|minutes", the minutes giving its modification time.
using BookSpec = QStringList;

class TestSorting : public QObject
{
    Q_OBJECT

    // Makes the entries in dir and caches the books among them, so that no file is read.
    static void makeBooks(const QString& dir, PanelState& state, const QStringList& plain,
                          const QList<BookSpec>& books)
    {
        // A name ending in a slash becomes a directory, as "dir/" does.
        makeTree(dir, plain);
        // A fixed UTC start, so that only the minutes of a spec tell the files apart: "30" gives
        // 12:30 and "10" gives 12:10.
        const QDateTime base(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
        for (const BookSpec& b : books) {
            const QString path = dir + "/" + b.at(0);
            makeTree(dir, {b.at(0)});
            QFile f(path);
            // setFileTime() needs an open file, and ReadWrite leaves the content alone where
            // WriteOnly by itself would truncate it.
            QVERIFY(f.open(QIODevice::ReadWrite));
            // A spec with three fields counts as minute 0; name, author and title are read with
            // at() and must be present.
            QVERIFY(f.setFileTime(base.addSecs(60 * b.value(3, "0").toInt()),
                                  QFileDevice::FileModificationTime));
            // The key is dir plus the name, so dir must be spelled as the tested code will spell
            // it. Under another spelling the lookup would miss this entry.
            state.bookCache.insert(path, BookInfo(b.at(1), b.at(2)));
        }
    }

private Q_SLOTS:
    // order() changes levels, direction and rules; without the reset one row's configuration would
    // leak into the next.
    void init() { settings().setDefaults(); }
    void order_data();
    void order();
    void booksReadFromFiles_data();
    void booksReadFromFiles();
    void relativePaths_data();
    void relativePaths();
    void sortHere();
    void sortByDatabase();
    void sortAllRefused_data();
    void sortAllRefused();
    void sortAllTree();
};

// Rows with an empty config run on the default settings, which means ascending by author, then
// title, then date.
void TestSorting::order_data()
{
    QTest::addColumn<QStringList>("plain"); // entries without information
    QTest::addColumn<QList<BookSpec>>("books");
    QTest::addColumn<QString>("config"); // "desc", "rule:<level>:<rule>", "levels:<a><b><c>"
    QTest::addColumn<QStringList>("expected");

    // The two Abe books have names that run against their titles: b.lrf is titled B and a.lrf is
    // titled Z. Sorting by file name would therefore not pass for sorting by title.
    const QList<BookSpec> authors{
        {"z.lrf", "Zed", "A", "0"}, {"a.lrf", "Abe", "Z", "0"}, {"b.lrf", "Abe", "B", "0"}};
    QTest::newRow("author, then title")
        << QStringList{} << authors << "" << QStringList{"b.lrf", "a.lrf", "z.lrf"};
    // Only the books turn round: Zed comes before Abe, and within Abe title Z before B. The
    // directories Adir and dir and then the files m.bin and n.dat stay ascending in front of them.
    QTest::newRow("descending keeps the rest first, ascending")
        << QStringList{"n.dat", "dir/", "m.bin", "Adir/"} << authors << "desc"
        << QStringList{"Adir", "dir", "m.bin", "n.dat", "z.lrf", "a.lrf", "b.lrf"};
    QTest::newRow("entries without information first")
        << QStringList{"zz.bin", "sub/"} << authors << ""
        << QStringList{"sub", "zz.bin", "b.lrf", "a.lrf", "z.lrf"};
    QTest::newRow("rule on the keys compared")
        << QStringList{}
        << QList<BookSpec>{{"b.lrf", "The Beatles", "T", "0"}, {"a.lrf", "Abba", "T", "0"}}
        << "rule:1:s/^The //" << QStringList{"a.lrf", "b.lrf"};
    // After the rule both authors read Beatles. If the titles were compared next, A would put
    // 1.lrf first, yet 2.lrf is expected there. It is not the order of the input either, which has
    // 1.lrf first.
    QTest::newRow("rule makes keys equal: title not consulted")
        << QStringList{}
        << QList<BookSpec>{{"1.lrf", "The Beatles", "A", "0"}, {"2.lrf", "Beatles", "Z", "0"}}
        << "rule:1:s/^The //" << QStringList{"2.lrf", "1.lrf"};
    // Code points decide: Z (U+005A) comes before a (U+0061), and Ё (U+0401) after both. A
    // locale-aware comparison would put abe before Zed.
    QTest::newRow("case-sensitive character order") << QStringList{}
                                                    << QList<BookSpec>{{"1.lrf", "abe", "", "0"},
                                                                       {"2.lrf", "Zed", "", "0"},
                                                                       {"3.lrf", "Ёж", "", "0"}}
                                                    << "" << QStringList{"2.lrf", "1.lrf", "3.lrf"};
    // Author and title tie, so the third level decides: 12:10, 12:20, 12:30.
    QTest::newRow("same author and title: by date") << QStringList{}
                                                    << QList<BookSpec>{{"1.lrf", "A", "T", "30"},
                                                                       {"2.lrf", "A", "T", "10"},
                                                                       {"3.lrf", "A", "T", "20"}}
                                                    << "" << QStringList{"2.lrf", "3.lrf", "1.lrf"};
    // Minute 5 puts 3.lrf first. The other two tie at minute 10 and fall to the second level,
    // where author A comes before B.
    QTest::newRow("date first, then author")
        << QStringList{}
        << QList<BookSpec>{{"1.lrf", "B", "T", "10"},
                           {"2.lrf", "A", "T", "10"},
                           {"3.lrf", "A", "T", "5"}}
        << "levels:310" << QStringList{"3.lrf", "2.lrf", "1.lrf"};
    // Descending titles give c, b, a. If the authors still counted first, the result would be
    // 3.lrf, 2.lrf, 1.lrf.
    QTest::newRow("title only, descending")
        << QStringList{}
        << QList<BookSpec>{{"1.lrf", "A", "b", "0"},
                           {"2.lrf", "B", "c", "0"},
                           {"3.lrf", "C", "a", "0"}}
        << "levels:200,desc" << QStringList{"2.lrf", "1.lrf", "3.lrf"};
}

// Turns the row's config into settings, lists a fresh directory, makes a SortEntry of each item
// and compares the names after sorting.
void TestSorting::order()
{
    QFETCH(QStringList, plain);
    QFETCH(QList<BookSpec>, books);
    QFETCH(QString, config);
    QFETCH(QStringList, expected);

    Settings& s = settings();
    // An empty config yields no parts and leaves the defaults. As the comma separates parts, a
    // rule in the table cannot contain one.
    for (const QString& part : config.split(',', Qt::SkipEmptyParts)) {
        if (part == "desc") {
            s.sort_order_asc = false;
        } else if (part.startsWith("levels:")) {
            // Rows are the levels, columns the criteria, which the config numbers 1 for author, 2
            // for title and 3 for date.
            bool* flags[3][3] = {{&s.sort1_author, &s.sort1_title, &s.sort1_date},
                                 {&s.sort2_author, &s.sort2_title, &s.sort2_date},
                                 {&s.sort3_author, &s.sort3_title, &s.sort3_date}};
            for (int level = 0; level < 3; ++level) {
                // The digits begin at index 7, right after "levels:". For "levels:310" level 0
                // gets 3, level 1 gets 1 and level 2 gets 0.
                const int criterion = part.at(7 + level).digitValue();
                // All three flags are written, so a default does not survive beside the chosen
                // one, and a 0 switches the level off.
                for (int c = 0; c < 3; ++c)
                    *flags[level][c] = criterion == c + 1;
            }
        } else if (part.startsWith("rule:")) {
            // In "rule:1:s/^The //" index 5 holds the level and the rule text starts at index 7. A
            // level other than 1 goes to the second replacement.
            const int level = part.at(5).digitValue();
            (level == 1 ? s.s1_sort_replacement : s.s2_sort_replacement) = part.mid(7);
        }
    }
    // The settings are saved and read back before sorting, so a row also fails when a level or a
    // rule is lost on the way.
    s.store();
    s.load();

    QTemporaryDir tmp;
    PanelState state;
    makeBooks(tmp.path(), state, plain, books);
    QList<SortEntry> entries;
    // Listing by name gives the sort the same input on any file system. The paths start with
    // tmp.path(), the spelling makeBooks() used for the cache keys.
    for (const QFileInfo& fi :
         QDir(tmp.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
        entries.append(makeSortEntry(fi, state, s.fb2_pattern));
    // A difference here points to the listing rather than to the sort.
    QCOMPARE(entries.size(), expected.size());
    sortEntries(entries, s);
    QStringList names;
    for (const SortEntry& e : entries)
        names << e.fileInfo.fileName();
    QCOMPARE(names, expected);
}

void TestSorting::booksReadFromFiles_data()
{
    QTest::addColumn<bool>("onFat");
    QTest::newRow("local folder") << false;
    QTest::newRow("FAT folder") << true;
}

void TestSorting::booksReadFromFiles()
{
    // Without a cache the books themselves are read, and the cache keeps what was read.
    QFETCH(bool, onFat);
    QTemporaryDir local;
    // Made only for the row that needs it, and kept until the function ends, because the files on
    // it are read back below.
    std::optional<FatVolume> fat;
    if (onFat) {
        QUIREBAY_SKIP_WITHOUT(fat.emplace());
    }
    const QString dir = onFat ? fat->path() : local.path();
    // The names run against the authors: Abe wrote 3.fb2, Bob 2.epub and Zed 1.fb2. Plain name
    // order would not give the expected result.
    makeTree(dir, {"1.fb2", "2.epub", "3.fb2", "broken.epub"},
             {{"1.fb2", fb2Bytes({{"Zed", "", ""}}, "Title")},
              {"2.epub", epubBytes("Bob", "Second")},
              {"3.fb2", fb2Bytes({{"Abe", "", ""}}, "First")},
              {"broken.epub", "not a zip"}});
    PanelState state;
    state.currentPath = dir;
    ScriptedQuestions q;
    // The second argument false asks for sorting by book information; true, as in
    // sortByDatabase(), takes the order of the database. No answer is scripted since there is no
    // index.order yet to overwrite.
    QVERIFY(sortDirectory(state, false, settings(), q, nullptr));
    // broken.epub yields no information and so goes in front of the books.
    QCOMPARE(fileLines(dir + "/index.order"),
             (QStringList{"broken.epub", "3.fb2", "2.epub", "1.fb2"}));
    // Four files, but the unreadable one leaves no entry in the cache.
    QCOMPARE(state.bookCache.size(), 3);
}

// relativeToRoot() cuts the root off a path below it and hands other paths back unchanged.
void TestSorting::relativePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("expected");
    QTest::newRow("below") << "/media/r/books/a.lrf"
                           << "/media/r"
                           << "books/a.lrf";
    QTest::newRow("root with slash") << "/media/r/books/a.lrf"
                                     << "/media/r/"
                                     << "books/a.lrf";
    // After the root "//a.lrf" is left, and both slashes go.
    QTest::newRow("every leading slash") << "/media/r//a.lrf"
                                         << "/media/r"
                                         << "a.lrf";
    QTest::newRow("elsewhere") << "/home/a.lrf"
                               << "/media/r"
                               << "/home/a.lrf";
    // The root is compared case-sensitively, so this path counts as lying elsewhere.
    QTest::newRow("case differs") << "/MEDIA/R/a.lrf"
                                  << "/media/r"
                                  << "/MEDIA/R/a.lrf";
}

void TestSorting::relativePaths()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    QFETCH(QString, expected);
    QCOMPARE(relativeToRoot(path, root), expected);
}

// Sorts a directory that already has an order, once refused and once allowed.
void TestSorting::sortHere()
{
    QTemporaryDir tmp;
    PanelState state;
    state.currentPath = tmp.path();
    makeBooks(tmp.path(), state, {"sub/", ".hidden", "index.name"},
              {{"b.lrf", "B", "T", "0"}, {"a.lrf", "A", "T", "0"}});
    makeTree(tmp.path(), {"index.order"}, {{"index.order", "old\n"}});
    ScriptedQuestions q;

    q.answers = {Questions::No};
    QVERIFY(!sortDirectory(state, false, settings(), q, nullptr));
    // asked keeps collecting over both calls, hence 1 here and 2 at the end.
    QCOMPARE(q.asked.size(), 1);
    const Questions::Message& m = q.asked.first();
    QCOMPARE(m.icon, Questions::Question);
    QCOMPARE(m.title, QString("Confirmation"));
    QCOMPARE(m.text, QString("Order already set. Overwrite ?"));
    QCOMPARE(m.buttons, int(Questions::Yes | Questions::No));
    QCOMPARE(m.defaultButton, Questions::NoButton);
    // The old line is still there, so the question comes before any writing.
    QCOMPARE(fileLines(tmp.path() + "/index.order"), QStringList{"old"});

    // Every entry is written, hidden ones and the index files included.
    q.answers = {Questions::Yes};
    QVERIFY(sortDirectory(state, false, settings(), q, nullptr));
    // The directory leads, then the files without information by name, the dot sorting before
    // letters; the books follow by author, A before B.
    QCOMPARE(fileLines(tmp.path() + "/index.order"),
             (QStringList{"sub", ".hidden", "index.name", "index.order", "a.lrf", "b.lrf"}));
    QCOMPARE(q.asked.size(), 2);
}

void TestSorting::sortByDatabase()
{
    QTemporaryDir tmp;
    // Canonical, so that the root and the paths below it are spelled alike even when the temporary
    // directory lies behind a symbolic link.
    const QString root = QDir(tmp.path()).canonicalPath();
    makeTree(root, {"books/a.lrf", "books/b.lrf", "books/c.lrf", "books/sub/", "books/d.txt"});
    PanelState state;
    state.currentPath = root + "/books";
    ScriptedQuestions q;

    // File-system mode without a database: the listing order without "." and "..".
    QVERIFY(sortDirectory(state, true, settings(), q, nullptr));
    // index.order is missing from this list because it did not exist when the directory was
    // listed; the second run below finds it and includes it.
    QCOMPARE(fileLines(state.currentPath + "/index.order"),
             (QStringList{"sub", "a.lrf", "b.lrf", "c.lrf", "d.txt"}));

    // Database paths are relative to the volume, so they can be matched with the directory only
    // once the root is known.
    state.rootPath = root;
    // The list mixes books of this directory with a duplicate, a book from elsewhere, one in a
    // subdirectory and a path in other case.
    for (const char* path : {"books/c.lrf", "elsewhere/x.lrf", "books/a.lrf", "books/c.lrf",
                             "books/sub/a.lrf", "BOOKS/b.lrf"}) {
        BookInfo b;
        b.path = QString::fromUtf8(path);
        state.dbBooks.append(b);
    }
    q.answers = {Questions::Yes};
    QVERIFY(sortDirectory(state, true, settings(), q, nullptr));
    // c.lrf leads and appears once although the database names it twice, then a.lrf. The remaining
    // four stand as a plain listing has them: sub, b.lrf, d.txt, index.order.
    QCOMPARE(fileLines(state.currentPath + "/index.order"),
             (QStringList{"c.lrf", "a.lrf", "sub", "b.lrf", "d.txt", "index.order"}));
}

// Three ways for confirmSortAll() to return nothing: two notices that leave no choice, and a real
// question answered with No.
void TestSorting::sortAllRefused_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hasRoot");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // A root is set here, so it is the mode alone that refuses.
    QTest::newRow("file-system mode") << int(PanelState::Filesystem) << true << "Disabled"
                                      << "Sort all disabled in FileSystem mode";
    QTest::newRow("no reader") << int(PanelState::PRS505) << false << "Nothing to sort"
                               << "No eBook/SD found - nothing to sort";
    QTest::newRow("answered no") << int(PanelState::SD) << true << "Sort confirmation"
                                 << "All subdirecotries under the <b><font "
                                    "color=#0000ff>/r/Sony&nbsp;Reader/database/media/books</"
                                    "font></b> directory will be sorted now. All previous order "
                                    "will be lost.<br><center><b><font color=#ff0000>Are you "
                                    "sure ?</font></b></center>";
}

void TestSorting::sortAllRefused()
{
    QFETCH(int, mode);
    QFETCH(bool, hasRoot);
    QFETCH(QString, title);
    QFETCH(QString, text);

    PanelState state;
    state.mode = mode;
    // Nothing exists at /r; the refusals do not need the directory.
    state.rootPath = hasRoot ? "/r" : "";
    ScriptedQuestions q;
    q.answers = {Questions::No};
    QVERIFY(!confirmSortAll(state, settings(), q, nullptr));
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked.first().title, title);
    QCOMPARE(q.asked.first().text, text);
    // Notices are recorded in asked like questions, and the title tells which icon to expect.
    const bool question = title == "Sort confirmation";
    QCOMPARE(q.asked.first().icon, question ? Questions::Question : Questions::Information);
    QCOMPARE(q.asked.first().defaultButton, Questions::NoButton);
}

// Sorts a tree that holds a blocked order, a link loop and a link leading out of the volume, then
// tries a cancelled run and a start that does not exist.
void TestSorting::sortAllTree()
{
    QTemporaryDir tmp;
    // The volume is a subdirectory of tmp, which leaves room beside it for a directory that is
    // outside the volume.
    const QString root = QDir(tmp.path()).canonicalPath() + "/vol";
    const QString books = root + "/database/media/books";
    PanelState state;
    state.mode = PanelState::PRS505;
    state.rootPath = root;
    // An order that cannot be written is reported and the descent goes on.
    makeBooks(books, state, {"A/a1/index.order/in-the-way", "A/a2/x.txt", "B/", "index.order"},
              {{"B/b.lrf", "Zed", "T", "0"}, {"B/a.lrf", "Abe", "T", "0"}});
    // A link back up the tree is followed once at most, one out of the volume never.
    QVERIFY(QFile::link(books, books + "/B/loop"));
    makeTree(tmp.path(), {"elsewhere/deep/"});
    QVERIFY(QFile::link(tmp.path() + "/elsewhere", books + "/B/out"));

    settings().html_report = true;
    ScriptedQuestions q;
    q.answers = {Questions::Yes};
    const std::optional<QString> start = confirmSortAll(state, settings(), q, nullptr);
    QCOMPARE(start, books);

    CaptureReport report;
    sortAll(*start, state, settings(), q, report, nullptr);
    // No question about the orders already there; the one in the way is reported.
    QCOMPARE(q.asked.size(), 2);
    // The first message was the confirmation. This one arises because A/a1/index.order is a
    // directory and cannot be opened as a file.
    QCOMPARE(q.asked.last().title, QString("File open error"));
    QVERIFY(q.asked.last().text.contains(books + "/A/a1/index.order"));
    // Parents come before their children. The directory named index.order is visited like any
    // other, while loop and out do not appear. arg() fills each %1 with the same path.
    QCOMPARE(report.plain, QString("Sorting directories:\n"
                                   "    %1\n    %1/A\n    %1/A/a1\n    %1/A/a1/index.order\n"
                                   "    %1/A/a2\n    %1/B\n")
                               .arg(books));
    // Plain text in the rich-text log as well.
    QVERIFY(report.html.startsWith("Sorting&nbsp;directories:<br>&nbsp;&nbsp;&nbsp;&nbsp;"));
    QVERIFY(!report.finished);
    QCOMPARE(fileLines(books + "/index.order"), (QStringList{"A", "B", "index.order"}));
    // The directory in the way is neither removed nor replaced.
    QVERIFY(QFileInfo::exists(books + "/A/a1/index.order/in-the-way"));
    QCOMPARE(fileLines(books + "/A/a2/index.order"), QStringList{"x.txt"});
    // The links are still listed, among the directories, although the descent did not enter them.
    // The books follow by author, Abe before Zed.
    QCOMPARE(fileLines(books + "/B/index.order"), (QStringList{"loop", "out", "a.lrf", "b.lrf"}));
    // An index.order in here would mean that the link had been followed out of the volume.
    QCOMPARE(treeOf(tmp.path() + "/elsewhere"), QStringList{"deep/"});

    // Cancel stops the descent after the directory being written.
    CaptureReport cancelled;
    cancelled.cancelAfterWrites = 1;
    // Removed first, so that the file checked below can only come from the cancelled run.
    QFile::remove(books + "/A/index.order");
    sortAll(books + "/A", state, settings(), q, cancelled, nullptr);
    QCOMPARE(cancelled.plain, QString("Sorting directories:\n    %1/A\n").arg(books));
    // The directory at hand gets its complete order in spite of the cancel.
    QCOMPARE(fileLines(books + "/A/index.order"), (QStringList{"a1", "a2"}));

    // A start that is no directory writes the heading alone.
    CaptureReport none;
    sortAll(root + "/nowhere", state, settings(), q, none, nullptr);
    QCOMPARE(none.plain, QString("Sorting directories:\n"));
}

// The Q_OBJECT class is defined in a .cpp, so its generated moc code has to be included after it.
QUIREBAY_TEST_MAIN(TestSorting)
#include "tst_sorting.moc"
