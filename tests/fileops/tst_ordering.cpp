/*
 * Checks how a folder's order and collection name are read and saved, how entries get or lose
 * number prefixes, and how single entries are renamed. The tests work on real directories: they
 * build a tree, point a PanelState at it, call the function and compare names and bytes on disk
 * afterwards. Messages meant for the user collect in a ScriptedQuestions object, whose list stays
 * empty on success. Further tests repeat the work on a full volume, a read-only one and a FAT one,
 * and skip where such a volume cannot be had.
 */
#include "fileops/OrderFiles.h"
#include "fileops/Ordering.h"
#include "fileops/PanelState.h"
#include "support/FatVolume.h"
#include "support/FileTree.h"
#include "support/FullDisk.h"
#include "support/Mounts.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

class TestOrdering : public QObject
{
    Q_OBJECT

    static QByteArray bytesOf(const QString& path)
    {
        // A file that cannot be opened gives a marker text instead of an empty array, so a missing
        // file cannot pass for an empty one.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    static QStringList entriesOf(const QString& dir)
    {
        // Hidden entries are included so that a leftover dot file would show up. The sort is by
        // character code, which puts "Book.fb2" before "b" and digits before letters; expected
        // lists follow that order.
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                   QDir::Name);
    }

private Q_SLOTS:
    void orderLinesRead_data();
    void orderLinesRead();
    void saveOrderWritesBothFiles();
    void saveOrderReportsEachFailure();
    void saveOrderStaysOnVolume();
    void fullAndReadOnlyVolumes();
    void enumerate_data();
    void enumerate();
    void renameFailureStopsRun();
    void renameNeverReplaces_data();
    void renameNeverReplaces();
    void renameInPlaceKeepsSelection();
    void onFat();
};

void TestOrdering::orderLinesRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("final line feed ends the last line")
        << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("no final line feed") << QByteArray("a\nb") << QStringList{"a", "b"};
    // Five line feeds make five lines: "a", an empty one, two spaces trimmed to nothing, "b" and
    // an empty one. A dropped blank line would shift the lines after it.
    QTest::newRow("blank lines kept, the last one too")
        << QByteArray("a\n\n  \nb\n\n") << QStringList{"a", "", "", "b", ""};
    // Trimming works at the ends of the line and takes the carriage return with it; the space
    // inside "a b" stays.
    QTest::newRow("CR LF and spaces trimmed")
        << QByteArray(" a b \r\n\tc\r\n") << QStringList{"a b", "c"};
    // The literal is cut after \xBF because a hex escape swallows as many hex digits as follow,
    // and both 'a' and 'b' are hex digits. The second mark is not at the start of the file, so it
    // stays as the character U+FEFF in front of "b".
    QTest::newRow("byte-order mark dropped at the start only")
        << QByteArray("\xEF\xBB\xBF"
                      "a\n\xEF\xBB\xBF"
                      "b\n")
        << QStringList{"a", QString(QChar(0xFEFF)) + "b"};
    // What remains after the mark is an empty text, which gives no lines, not a single empty one.
    QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    // The no-break space is two bytes in UTF-8 and counts as white space once decoded, so it is
    // trimmed from around "é".
    QTest::newRow("UTF-8 names") << QString("книга.fb2\n\u00a0é\u00a0\n").toUtf8()
                                 << QStringList{"книга.fb2", "é"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestOrdering::orderLinesRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir tmp;
    QFile f(tmp.path() + "/index.order");
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    // Closing writes out what is still buffered, so readOrderLines() sees the whole content.
    f.close();
    QCOMPARE(readOrderLines(tmp.path()), lines);
}

void TestOrdering::saveOrderWritesBothFiles()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a", "b", "dir/", "книга.fb2"});
    // The second call adds to the same tree. The old order file has 24 bytes and the new one comes
    // to 23, so a write that did not shorten the file would leave one byte behind.
    makeTree(tmp.path(), {"index.order"}, {{"index.order", "old\r\nlonger old content\n"}});
    PanelState state;
    state.currentPath = tmp.path();
    ScriptedQuestions q;

    // The ".." row is part of the list as shown but is not written to the file. Lines end in a
    // plain line feed even though the old file had a CR LF.
    saveOrder(state, {"..", "b", "dir", "книга.fb2", "a"}, "Моя коллекция", q, nullptr);
    QVERIFY(q.asked.isEmpty());
    QCOMPARE(bytesOf(tmp.path() + "/index.order"), QString("b\ndir\nкнига.fb2\na\n").toUtf8());
    QCOMPARE(bytesOf(tmp.path() + "/index.name"), QString("Моя коллекция").toUtf8());
    QCOMPARE(readOrderLines(tmp.path()), (QStringList{"b", "dir", "книга.fb2", "a"}));

    // An empty name gives an empty file, and the directory's own name is shown again.
    saveOrder(state, {"a"}, "", q, nullptr);
    QCOMPARE(bytesOf(tmp.path() + "/index.name"), QByteArray());
    QCOMPARE(collectionNameOf(tmp.path()), QDir(tmp.path()).dirName());
    // Nothing but the two files is left behind.
    QCOMPARE(entriesOf(tmp.path()),
             (QStringList{"a", "b", "dir", "index.name", "index.order", "книга.fb2"}));
}

void TestOrdering::saveOrderReportsEachFailure()
{
    // A directory in the way cannot be replaced; the other file is still written. The folder's
    // name is shown as it is, not read as markup.
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/x<b>&y";
    // "index.order/keep" makes index.order a folder with something in it, so it cannot give way to
    // a file.
    makeTree(dir, {"a", "index.order/keep"});
    PanelState state;
    state.currentPath = dir;
    ScriptedQuestions q;

    saveOrder(state, {"..", "a"}, "Name", q, nullptr);
    QCOMPARE(q.asked.size(), 1);
    const Questions::Message& m = q.asked.first();
    QCOMPARE(m.icon, Questions::Warning);
    QCOMPARE(m.title, QString("File open error"));
    QCOMPARE(m.buttons, int(Questions::Ok));
    // The path is expected in its escaped form, since the message is rich text: "x<b>&y" becomes
    // "x&lt;b&gt;&amp;y".
    const QString prefix = QString("Can't open file: <b>%1</b><br><center><b><font color=#ff0000>")
                               .arg(tmp.path() + "/x&lt;b&gt;&amp;y/index.order");
    QVERIFY2(m.text.startsWith(prefix), qPrintable(m.text));
    // The text has to be longer than its fixed start and end together, so some reason stands
    // between them, whatever its wording.
    QVERIFY(m.text.size() > prefix.size() + QString("</font></b></center>").size());
    QVERIFY(QFileInfo::exists(dir + "/index.order/keep"));
    QCOMPARE(bytesOf(dir + "/index.name"), QByteArray("Name"));
}

void TestOrdering::saveOrderStaysOnVolume()
{
    // On a reader, an index.order that links elsewhere is not written through.
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"vol/books/a", "outside/kept"}, {{"outside/kept", "precious"}});
    // The link leaves the "vol" folder, which is set as the root below.
    QVERIFY(QFile::link(tmp.path() + "/outside/kept", tmp.path() + "/vol/books/index.order"));
    PanelState state;
    state.mode = PanelState::PRS505;
    state.rootPath = tmp.path() + "/vol";
    state.currentPath = tmp.path() + "/vol/books";
    ScriptedQuestions q;
    saveOrder(state, {"..", "a"}, "Name", q, nullptr);
    // One message for two files: index.order is refused, and index.name is still written beside
    // it.
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked.first().title, QString("File open error"));
    QCOMPARE(bytesOf(tmp.path() + "/outside/kept"), QByteArray("precious"));
    QCOMPARE(bytesOf(tmp.path() + "/vol/books/index.name"), QByteArray("Name"));

    // A local folder is the user's own: its links are followed.
    state.mode = PanelState::Filesystem;
    saveOrder(state, {"..", "a"}, "Name", q, nullptr);
    // The count is still the 1 from the first call, so this save reported nothing. rootPath has
    // not changed; the mode alone decides whether the link is followed.
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(bytesOf(tmp.path() + "/outside/kept"), QByteArray("a\n"));
}

void TestOrdering::fullAndReadOnlyVolumes()
{
    // An empty text means mounting works here; otherwise it holds the reason shown for skipping.
    if (const QString why = mountUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // A volume of 65,536 bytes is quickly filled up.
    TmpfsMount volume(64 * 1024);
    QVERIFY(volume.mounted);
    makeTree(volume.path(), {"a", "b"}, {});
    makeTree(volume.path(), {"index.order"}, {{"index.order", "b\na\n"}});
    // The filler comes after the small files, so the old order is already in place when the space
    // runs out.
    QVERIFY(fillDisk(volume.path() + "/filler"));
    PanelState state;
    state.currentPath = volume.path();
    ScriptedQuestions q;
    QStringList rows{".."};
    // These names make an order of 64,890 bytes, nearly the size of the whole volume, so it cannot
    // fit beside the filler.
    for (int i = 0; i < 2000; ++i)
        rows << QString("a book with a long name %1.fb2").arg(i);
    saveOrder(state, rows, "Name", q, nullptr);
    QCOMPARE(q.asked.size(), 2); // each file reports; neither is half written
    QCOMPARE(q.asked.first().title, QString("File open error"));
    QVERIFY(q.asked.first().text.contains(volume.path() + "/index.order"));
    // The old order survives whole, which would not be so had the file been emptied before
    // writing. The entry list shows that no index.name and no temporary file remain.
    QCOMPARE(bytesOf(volume.path() + "/index.order"), QByteArray("b\na\n"));
    QCOMPARE(entriesOf(volume.path()), (QStringList{"a", "b", "filler", "index.order"}));

    // Read-only: the first rename fails and the order stays.
    ReadOnlyBind readOnly(volume.path());
    QVERIFY(readOnly.readOnly);
    q.asked.clear();
    // Both "b" and "a" would fail, but there is a single message because the run ends at the first
    // failure.
    QVERIFY(!renumberEntries(state, {"..", "b", "a"}, true, q, nullptr));
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked.first().text, QString("Can't rename: <b>b</b> to <b>1-b</b>"));
    QCOMPARE(entriesOf(volume.path()), (QStringList{"a", "b", "filler", "index.order"}));
}

void TestOrdering::enumerate_data()
{
    QTest::addColumn<QStringList>("rows"); // as shown; every row but ".." exists
    QTest::addColumn<bool>("enumerate");
    QTest::addColumn<QStringList>("expected"); // the directory afterwards, by name

    // The parent row counts towards the width: ".." and nine books make ten rows, so two digits,
    // while eight books make nine rows and need one. The number itself is the row's position, from
    // "01-b1" to "09-b9".
    QStringList nine{".."}, eight{".."};
    QStringList nineDone, eightDone;
    for (int i = 1; i <= 9; ++i) {
        nine << QString("b%1").arg(i);
        nineDone << QString("0%1-b%1").arg(i);
        if (i <= 8) {
            eight << QString("b%1").arg(i);
            eightDone << QString("%1-b%1").arg(i);
        }
    }
    QTest::newRow("ten rows: two digits") << nine << true << nineDone;
    QTest::newRow("nine rows: one digit") << eight << true << eightDone;
    // Numbers are positions counted from 0. Normally ".." takes 0 and the first entry gets 1;
    // without it "z" becomes "0-z".
    QTest::newRow("no parent row: first is 0")
        << QStringList{"z", "a"} << true << QStringList{"0-z", "1-a"};
    QTest::newRow("order as shown, directories too")
        << QStringList{"..", "dir/", "c", "a"} << true << QStringList{"1-dir", "2-c", "3-a"};
    // "1-a" already has the right name in row 1. The other two exchange their numbers: "3-c" in
    // row 2 becomes "2-c", "2-b" in row 3 becomes "3-b".
    QTest::newRow("renumbers only moved entries")
        << QStringList{"..", "1-a", "3-c", "2-b"} << true << QStringList{"1-a", "2-c", "3-b"};
    // The old prefix is removed before the new one is added, so "007-a" becomes "1-a" and not
    // "1-007-a".
    QTest::newRow("old width replaced")
        << QStringList{"..", "007-a", "1-b"} << true << QStringList{"1-a", "2-b"};
    // A prefix needs at least one digit before its hyphen. "-x" is kept whole and becomes "1--x".
    QTest::newRow("leading hyphen is no prefix")
        << QStringList{"..", "-x", "-1"} << true << QStringList{"1--x", "2--1"};
    // Something has to follow the hyphen as well. Taking "9-" for a prefix would leave an empty
    // name.
    QTest::newRow("bare prefix is a name")
        << QStringList{"..", "9-", "1-"} << true << QStringList{"1-9-", "2-1-"};
    // "12-3-book.lrf" loses just "12-", so numbers belonging to the title survive. "5" has no
    // hyphen, "9-" has nothing after it and "a-b" starts with a letter, so they stay as they are.
    QTest::newRow("un-enumerate removes one prefix")
        << QStringList{"..", "12-3-book.lrf", "007-x", "a-b", "-y", "5", "9-"} << false
        << QStringList{"-y", "3-book.lrf", "5", "9-", "a-b", "x"};
}

void TestOrdering::enumerate()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, enumerate);
    QFETCH(QStringList, expected);

    QTemporaryDir tmp;
    QStringList files = rows;
    // ".." is a row of the panel, not something to create on disk.
    files.removeAll("..");
    makeTree(tmp.path(), files, {});
    makeTree(tmp.path(), {"index.order"}, {{"index.order", "z\na\n"}});
    // The slash tells makeTree() to create a folder; the rows handed to renumberEntries() carry
    // the bare name.
    for (QString& r : rows) {
        if (r.endsWith('/'))
            r.chop(1);
    }
    PanelState state;
    state.currentPath = tmp.path();
    ScriptedQuestions q;

    QVERIFY(renumberEntries(state, rows, enumerate, q, nullptr));
    QVERIFY(q.asked.isEmpty());
    // The order file is gone with the names it held.
    QCOMPARE(entriesOf(tmp.path()), expected);
    if (expected.contains("1-dir"))
        QVERIFY(QFileInfo(tmp.path() + "/1-dir").isDir());
}

void TestOrdering::renameFailureStopsRun()
{
    QTemporaryDir tmp;
    // "x" and "1-x" are separate files with different contents, so a replacement would show in the
    // bytes even if the names looked right.
    makeTree(tmp.path(), {"a", "x", "1-x", "c"}, {{"x", "plain"}, {"1-x", "numbered"}});
    makeTree(tmp.path(), {"index.order"}, {{"index.order", "a\nx\n1-x\nc\n"}});
    PanelState state;
    state.currentPath = tmp.path();
    ScriptedQuestions q;

    // An entry removed since the listing cannot be renamed.
    QVERIFY(!renumberEntries(state, {"..", "a", "gone", "x", "c"}, true, q, nullptr));
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked.first().title, QString("Rename error"));
    QCOMPARE(q.asked.first().text, QString("Can't rename: <b>gone</b> to <b>2-gone</b>"));
    QCOMPARE(q.asked.first().icon, Questions::Warning);
    // Renamed before the failure, untouched after it; the order stays.
    QCOMPARE(entriesOf(tmp.path()), (QStringList{"1-a", "1-x", "c", "index.order", "x"}));

    // Un-numbering onto an existing name is refused, never a replacement.
    q.asked.clear();
    // Removing the prefix from "1-x" gives "x", which is taken. Both files are then read back to
    // show that neither was lost.
    QVERIFY(!renumberEntries(state, {"..", "1-x", "c"}, false, q, nullptr));
    QCOMPARE(q.asked.first().text, QString("Can't rename: <b>1-x</b> to <b>x</b>"));
    QCOMPARE(bytesOf(tmp.path() + "/x"), QByteArray("plain"));
    QCOMPARE(bytesOf(tmp.path() + "/1-x"), QByteArray("numbered"));
    // The order file goes away only when the whole run succeeds, as in enumerate(); after a
    // failure it stays.
    QVERIFY(QFileInfo::exists(tmp.path() + "/index.order"));
}

void TestOrdering::renameNeverReplaces_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("free name") << "a"
                               << "new" << true;
    // On a case-sensitive disk "A" is simply a free name. onFat() covers the case where both
    // spellings mean the same entry.
    QTest::newRow("case only") << "a"
                               << "A" << true;
    QTest::newRow("existing file") << "a"
                                   << "b" << false;
    QTest::newRow("existing directory") << "a"
                                        << "dir" << false;
    // An existence check that follows links reports a dangling one as absent, yet the name is
    // taken and renaming over it would destroy the link.
    QTest::newRow("dangling link") << "a"
                                   << "link" << false;
    // "dir/a" is free, but the new name has to stay in the same folder, so a path is refused.
    QTest::newRow("into a directory") << "a"
                                      << "dir/a" << false;
    QTest::newRow("empty") << "a"
                           << "" << false;
    QTest::newRow("parent") << "a"
                            << ".." << false;
    QTest::newRow("directory") << "dir"
                               << "dir2" << true;
}

void TestOrdering::renameNeverReplaces()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, renamed);

    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a", "b", "B2", "dir/"}, {{"a", "A"}, {"b", "B"}, {"B2", "B2"}});
    QVERIFY(QFile::link(tmp.path() + "/nowhere", tmp.path() + "/link"));
    const QStringList before = entriesOf(tmp.path());
    QString error;
    QCOMPARE(renameEntry(tmp.path(), from, to, error), renamed);
    if (renamed) {
        // The listing is compared and not a lookup by name, because on a disk that ignores case a
        // lookup would find the old spelling too.
        QVERIFY(!entriesOf(tmp.path()).contains(from));
        QVERIFY(entriesOf(tmp.path()).contains(to));
    } else {
        // A refusal must give a reason and leave both the names and the file contents as they
        // were.
        QVERIFY(!error.isEmpty());
        QCOMPARE(entriesOf(tmp.path()), before);
        QCOMPARE(bytesOf(tmp.path() + "/a"), QByteArray("A"));
        QCOMPARE(bytesOf(tmp.path() + "/b"), QByteArray("B"));
    }
}

void TestOrdering::renameInPlaceKeepsSelection()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a", "b"});
    PanelState state;
    state.currentPath = tmp.path();
    state.selected = {"a"};

    // Renaming to the same name returns false, as does a name already taken by "b". In both cases
    // the selection is unchanged.
    QVERIFY(!renameInPlace(state, "a", "a"));
    QVERIFY(!renameInPlace(state, "a", "b"));
    QCOMPARE(state.selected, QSet<QString>{"a"});
    // The selection holds names, so a selected entry must have its old name exchanged for the new
    // one. "b" was not selected, and its rename to "d" must not add it.
    QVERIFY(renameInPlace(state, "a", "c"));
    QCOMPARE(state.selected, QSet<QString>{"c"});
    QVERIFY(renameInPlace(state, "b", "d"));
    QCOMPARE(state.selected, QSet<QString>{"c"});
    QCOMPARE(entriesOf(tmp.path()), (QStringList{"c", "d"}));
}

// The reader's volumes are FAT: the order files are written and read back there, a shorter
// order leaves no tail of the longer one, and a name changes only its letter case in place.
void TestOrdering::onFat()
{
    const FatVolume volume;
    // Skips the test where no FAT volume can be set up.
    QUIREBAY_SKIP_WITHOUT(volume);
    makeTree(volume.path(), {"book.fb2", "b", "dir/"}, {{"book.fb2", "B"}});
    PanelState state;
    state.currentPath = volume.path();
    state.selected = {"book.fb2"};
    ScriptedQuestions q;

    saveOrder(state, {"..", "dir", "b", "book.fb2"}, "Моя коллекция", q, nullptr);
    QVERIFY(q.asked.isEmpty());
    QCOMPARE(bytesOf(volume.path("index.order")), QByteArray("dir\nb\nbook.fb2\n"));
    QCOMPARE(collectionNameOf(volume.path()), QString("Моя коллекция"));
    // The second order is "b\n", 2 bytes where the first had 15, and the collection name shrinks
    // to one letter.
    saveOrder(state, {"..", "b"}, "N", q, nullptr);
    QVERIFY(q.asked.isEmpty());
    QCOMPARE(readOrderLines(volume.path()), QStringList{"b"});
    QCOMPARE(bytesOf(volume.path("index.name")), QByteArray("N"));

    // F4 that changes the case alone renames in place; another entry's spelling is refused.
    QVERIFY(renameInPlace(state, "book.fb2", "Book.fb2"));
    QCOMPARE(state.selected, QSet<QString>{"Book.fb2"});
    // For FAT "BOOK.FB2" is the name of the existing "Book.fb2", and "B" that of "b". Both targets
    // are therefore taken, although no entry is spelled that way.
    QVERIFY(!renameInPlace(state, "b", "BOOK.FB2"));
    QVERIFY(!renameInPlace(state, "dir", "B"));
    QCOMPARE(entriesOf(volume.path()),
             (QStringList{"Book.fb2", "b", "dir", "index.name", "index.order"}));
    // The old spelling still opens the file because FAT ignores case in lookups. The listing above
    // is what shows the new spelling.
    QCOMPARE(bytesOf(volume.path("book.fb2")), QByteArray("B"));
}

QUIREBAY_TEST_MAIN(TestOrdering)
#include "tst_ordering.moc"
