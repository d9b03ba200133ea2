/*
 * Runs the name filter, the listing summary and the folder comparison against small listings and
 * against real trees in temporary directories. The filter part works on listings held in memory
 * and reads the result back as names. The summary part gathers facts from disk once, then sums
 * them under different selections and filter texts. The comparison part builds two trees per row,
 * evens out their file times, applies the changes the row asks for and checks which names come
 * back marked on either side.
 */
#include "fileops/FolderCompare.h"
#include "fileops/ListingFilter.h"
#include "fileops/ListingSummary.h"
#include "settings/Settings.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QDateTime>

using Shifts = QHash<QString, qint64>;

namespace
{
// Just ".." gets the second field set; a name such as "Толстой" goes in like any file, so the
// filter rows depend on the names alone.
Listing listingOf(const QStringList& names)
{
    Listing l;
    for (const QString& n : names)
        l.append({n, n == QLatin1String(".."), false});
    return l;
}

// kept() holds positions in listing(), not names. They are mapped in the order given, so comparing
// the result checks the order of the rows as well as their presence.
QStringList namesAt(const ListingFilter& f)
{
    QStringList names;
    for (qsizetype i : f.kept())
        names.append(f.listing().at(i).name);
    return names;
}

// The file has to be open for its time to be set. ReadWrite leaves the content alone, where
// WriteOnly by itself would truncate it and add a size difference to the one being tested.
void setModified(const QString& path, qint64 ms)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms), QFileDevice::FileModificationTime));
}

// A QSet has no fixed iteration order, so the marks are sorted before they are compared. Expected
// marks in the rows must therefore be written in sorted order, as in "dir" before "only
// left.epub".
QStringList sorted(const QSet<QString>& set)
{
    QStringList l(set.begin(), set.end());
    l.sort();
    return l;
}
} // namespace

class TestFinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a slot once per row of the table filled by the slot of the same name with _data
    // added.
    void filter_data();
    void filter();
    void filterNarrowsAndWidens();
    void summary();
    void compare_data();
    void compare();
};

void TestFinding::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("empty keeps all")
        << "" << QStringList{"..", "Толстой", "война и мир.fb2", "War.fb2", "Ёлка.epub"};
    QTest::newRow("latin, either case") << "WAR" << QStringList{"..", "War.fb2"};
    QTest::newRow("cyrillic lower finds upper") << "толс" << QStringList{"..", "Толстой"};
    QTest::newRow("cyrillic upper finds lower") << "ВОЙНА" << QStringList{"..", "война и мир.fb2"};
    QTest::newRow("yo") << "ёл" << QStringList{"..", "Ёлка.epub"};
    QTest::newRow("inside the name") << ".FB2" << QStringList{"..", "война и мир.fb2", "War.fb2"};
    // ".." does not contain "pdf" but stays, so a filter that matches nothing still leaves a row
    // to go up by.
    QTest::newRow("nothing but the way back") << "pdf" << QStringList{".."};
}

void TestFinding::filter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, kept);
    ListingFilter f;
    f.setListing(listingOf({"..", "Толстой", "война и мир.fb2", "War.fb2", "Ёлка.epub"}));
    f.apply(text);
    QCOMPARE(namesAt(f), kept);
}

void TestFinding::filterNarrowsAndWidens()
{
    // Typed letter by letter, then taken back and typed anew: each step is the same as
    // filtering the whole listing with that text.
    ListingFilter f;
    const QStringList names{"..", "abc", "abd", "xab", "b", "ABX", "ca"};
    f.setListing(listingOf(names));
    // From "a" to "ab" just "ca" drops out, and "abc" leaves "abc" beside "..". Going back to "ab"
    // must return "abd", "xab" and "ABX", which a filter searching its last result would have
    // lost. The step from "ca" to "Xa" neither extends nor shortens the text, yet has to find
    // "xab".
    for (const char* text : {"a", "ab", "abc", "ab", "b", "", "c", "ca", "Xa"}) {
        f.apply(QString::fromUtf8(text));
        QStringList expected;
        for (const QString& n : names) {
            // keptByFilter judges one name on its own and serves as the reference here. The rows
            // of filter() pin down the actual matches.
            if (keptByFilter(n, QString::fromUtf8(text)))
                expected.append(n);
        }
        QCOMPARE(namesAt(f), expected);
        QCOMPARE(f.text(), QString::fromUtf8(text));
    }
}

void TestFinding::summary()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"sub/", "sub/inner.fb2", "a.fb2", "b.epub", "c.lrf"},
             {{"a.fb2", QByteArray(100, 'a')},
              {"b.epub", QByteArray(2000, 'b')},
              {"c.lrf", QByteArray(30, 'c')},
              {"sub/inner.fb2", QByteArray(5000, 'i')}});
    QVERIFY(QFile::link(tmp.filePath("b.epub"), tmp.filePath("link.epub")));
    // "gone" is never created, so this link leads nowhere. It still counts as an entry of the
    // folder.
    QVERIFY(QFile::link(tmp.filePath("gone"), tmp.filePath("dangling")));

    // Eight names go in and six facts come out: ".." and "vanished.fb2" get none, and the dangling
    // link keeps its own.
    const FactsByName facts = readFacts(tmp.path(), {"..", "sub", "a.fb2", "b.epub", "c.lrf",
                                                     "link.epub", "dangling", "vanished.fb2"});
    QCOMPARE(facts.size(), 6); // neither the way back nor what is gone
    QVERIFY(facts.value("sub").isDir);
    QCOMPARE(facts.value("sub").size, 0);
    QCOMPARE(facts.value("link.epub").size, 2000); // the file it leads to
    QVERIFY(facts.contains("dangling"));

    // "sub" adds 0, although the file inside it has 5000 bytes. The size reported for the dangling
    // link is taken from the facts, so the test does not depend on what it is.
    const qint64 all = 100 + 2000 + 30 + 2000 + facts.value("dangling").size;
    // The four numbers are entries selected, their bytes, entries in the folder, their bytes.
    QCOMPARE(summarizeListing(facts, {}), (ListingSummary{0, 0, 6, all}));
    // Directories count without what they hold; names not listed (filtered out) not at all.
    QCOMPARE(summarizeListing(facts, {"sub", "a.fb2", "c.lrf", "..", "hidden.fb2"}),
             (ListingSummary{3, 130, 6, all}));
    // Filtered: only what the text keeps, of the folder and of the selection.
    QCOMPARE(summarizeListing(facts, {"sub", "a.fb2", "c.lrf"}, ".FB2"),
             (ListingSummary{1, 100, 1, 100}));
    // The text matches whatever the case. The link counts with its target's size, hence 2000 +
    // 2000.
    QCOMPARE(summarizeListing(facts, {"b.epub", "link.epub"}, "EPUB"),
             (ListingSummary{2, 4000, 2, 4000}));
}

void TestFinding::compare_data()
{
    QTest::addColumn<QStringList>("leftTree");
    QTest::addColumn<QStringList>("rightTree");
    // Files whose time moves on the right, by milliseconds, and whose size grows there.
    QTest::addColumn<Shifts>("shifted");
    QTest::addColumn<QStringList>("grown");
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QStringList>("leftMarks");
    QTest::addColumn<QStringList>("rightMarks");

    const Shifts none;
    QTest::newRow("one side only")
        << QStringList{"a.fb2", "b.fb2", "only left.epub", "dir/"}
        << QStringList{"a.fb2", "b.fb2", "only right.lrf", "other dir/"} << none << QStringList{}
        << false << false << QStringList{"dir", "only left.epub"}
        << QStringList{"only right.lrf", "other dir"};
    QTest::newRow("size differs") << QStringList{"a.fb2", "b.fb2"} << QStringList{"a.fb2", "b.fb2"}
                                  << none << QStringList{"b.fb2"} << false << false
                                  << QStringList{"b.fb2"} << QStringList{"b.fb2"};
    // The limit is inclusive and works in both directions: 2000 ms later and 1999 ms earlier both
    // pass, while 2001 in the next row does not.
    QTest::newRow("time within FAT's 2 s is the same")
        << QStringList{"a.fb2", "b.fb2"} << QStringList{"a.fb2", "b.fb2"}
        << Shifts{{"a.fb2", 2000}, {"b.fb2", -1999}} << QStringList{} << false << false
        << QStringList{} << QStringList{};
    QTest::newRow("time beyond 2 s differs")
        << QStringList{"a.fb2", "b.fb2"} << QStringList{"a.fb2", "b.fb2"}
        << Shifts{{"a.fb2", 2001}, {"b.fb2", -3000}} << QStringList{} << false << false
        << QStringList{"a.fb2", "b.fb2"} << QStringList{"a.fb2", "b.fb2"};
    QTest::newRow("file against folder")
        << QStringList{"x"} << QStringList{"x/"} << none << QStringList{} << false << false
        << QStringList{"x"} << QStringList{"x"};
    // The right side lacks "d/left.fb2" and has a longer "d/a.fb2", but with subfolders off two
    // folders of one name count as equal.
    QTest::newRow("folders on both sides, not entered")
        << QStringList{"d/a.fb2", "d/left.fb2"} << QStringList{"d/a.fb2"} << none
        << QStringList{"d/a.fb2"} << false << false << QStringList{} << QStringList{};
    // A mark goes on the top-level name, on the side that has the extra file: "d" on the left for
    // "d/e/left.fb2", "r" on the right for "r/f/right.fb2". A file differing in size marks "both"
    // on both sides.
    QTest::newRow("into subfolders: marked where the difference is")
        << QStringList{"d/e/left.fb2", "same/a.fb2", "both/a.fb2", "r/"}
        << QStringList{"d/e/", "same/a.fb2", "both/a.fb2", "r/f/right.fb2"} << none
        << QStringList{"both/a.fb2"} << true << false << QStringList{"both", "d"}
        << QStringList{"both", "r"};
    QTest::newRow("case apart on a case-sensitive disk")
        << QStringList{"Book.fb2", "Сказки/a.fb2"} << QStringList{"book.fb2", "сказки/a.fb2"}
        << none << QStringList{} << true << false << QStringList{"Book.fb2", "Сказки"}
        << QStringList{"book.fb2", "сказки"};
    QTest::newRow("one name whatever the case on FAT")
        << QStringList{"Book.fb2", "Сказки/a.fb2"} << QStringList{"book.fb2", "сказки/A.FB2"}
        << none << QStringList{} << true << true << QStringList{} << QStringList{};
    // ".dir" is marked although it matches the pattern ".*", so the hidden patterns take out files
    // and not folders.
    QTest::newRow("order files and hidden files are not compared")
        << QStringList{"index.order", "index.name", "d/index.order", ".hidden", "x.tmp", ".dir/"}
        << QStringList{"d/"} << none << QStringList{} << true << false << QStringList{".dir"}
        << QStringList{};
}

void TestFinding::compare()
{
    QFETCH(QStringList, leftTree);
    QFETCH(QStringList, rightTree);
    // The alias is needed by the macro: the comma in QHash<QString, qint64> would split it into
    // one argument too many.
    QFETCH(Shifts, shifted);
    QFETCH(QStringList, grown);
    QFETCH(bool, subfolders);
    QFETCH(bool, ignoreCase);
    QFETCH(QStringList, leftMarks);
    QFETCH(QStringList, rightMarks);

    QTemporaryDir left, right;
    makeTree(left.path(), leftTree);
    makeTree(right.path(), rightTree);
    // One time for every file, as after a copy that keeps times.
    const qint64 base = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000 - 3600 * 1000;
    // Files made moments apart would otherwise carry different times. A name ending in '/' is a
    // folder and cannot be opened by setModified().
    for (const QString& root : {left.path(), right.path()}) {
        for (const QString& name : treeOf(root)) {
            if (!name.endsWith('/'))
                setModified(QDir(root).filePath(name), base);
        }
    }
    for (auto it = shifted.cbegin(); it != shifted.cend(); ++it)
        setModified(right.filePath(it.key()), base + it.value());
    // Appending also changes the modification time, so it is put back to base and the size alone
    // differs. The close comes first, because buffered data written later would move the time
    // again. A name listed in both columns would lose its shift here.
    for (const QString& name : grown) {
        QFile f(right.filePath(name));
        QVERIFY(f.open(QIODevice::Append));
        f.write("more");
        f.close();
        setModified(f.fileName(), base);
    }

    // The options keep a pointer to this set, so it has to live until compareFolders() returns.
    const WildcardSet hidden(QStringLiteral(".*,*.tmp"), Qt::CaseInsensitive);
    CompareOptions options;
    options.subfolders = subfolders;
    options.names = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    options.hidden = &hidden;
    const FolderDifference d = compareFolders(left.path(), right.path(), options);
    QCOMPARE(sorted(d.left), leftMarks);
    QCOMPARE(sorted(d.right), rightMarks);
    // The count must be zero exactly when neither side has a mark.
    QCOMPARE(d.differences == 0, leftMarks.isEmpty() && rightMarks.isEmpty());
}

// Q_OBJECT stands in a .cpp file, so the moc output is included below, after the class it refers
// to.
QUIREBAY_TEST_MAIN(TestFinding)
#include "tst_finding.moc"
