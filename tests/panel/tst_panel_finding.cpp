#include "PanelRig.h"
#include "panel/DetailsDelegate.h"
#include "panel/FPanel.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

// The quick filter, the detailed listing, the summary line and the comparison of the two
// panels, from the panel's keys.
class TestPanelFinding : public QObject
{
    Q_OBJECT

    // Characters as a keyboard types them, Cyrillic included.
    static void type(FPanel& p, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&p, &press);
        }
    }

    static QLineEdit* filterLine(FPanel& p) { return p.findChild<QLineEdit*>("filterLine"); }

    static void setCurrent(FPanel& p, const QString& name)
    {
        p.setCurrentItem(p.findItems(name, Qt::MatchExactly).value(0));
    }

    static void setModified(const QString& path, const QDateTime& when)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    static QStringList selectedNames(const FPanel& p)
    {
        QStringList names(p.selected.begin(), p.selected.end());
        names.sort();
        return names;
    }

    static QString summary(qsizetype selected, qsizetype entries, quint64 selectedBytes,
                           quint64 bytes)
    {
        return QStringLiteral("Selected %1 of %2 (%3 of %4)")
            .arg(selected)
            .arg(entries)
            .arg(FPanel::formatSize(selectedBytes), FPanel::formatSize(bytes));
    }

private Q_SLOTS:
    void init() { settings().setDefaults(); }

    void filterAsTyped();
    void commandsActOnWhatIsListed();
    void filterEndsWithTheFolder();
    void orderingSeesTheWholeFolder();
    void summaryLine();
    void detailsFromTheCacheOnly();
    void compareMarksBothSides_data();
    void compareMarksBothSides();
    void compareThenCopy();
};

void TestPanelFinding::filterAsTyped()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"Сказки/", "Толстой - Война.fb2", "tolstoy.epub", "Chekhov.fb2"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    const QStringList all = itemTexts(&p);
    QVERIFY(filterLine(p)->isHidden());

    QTest::keyClick(&p, Qt::Key_Slash);
    QVERIFY(p.isFiltered());
    QVERIFY(!filterLine(p)->isHidden());
    type(p, "ТОЛ");
    QCOMPARE(filterLine(p)->text(), QString("ТОЛ"));
    QCOMPARE(itemTexts(&p), (QStringList{"..", "Толстой - Война.fb2"}));
    // Backspace takes a letter back instead of leaving the folder; Latin letters in any case.
    QTest::keyClick(&p, Qt::Key_Backspace);
    QTest::keyClick(&p, Qt::Key_Backspace);
    QTest::keyClick(&p, Qt::Key_Backspace);
    QCOMPARE(p.currentDir(), QDir(tmp.path()).canonicalPath());
    QCOMPARE(itemTexts(&p), all);
    type(p, "TOLS");
    QCOMPARE(itemTexts(&p), (QStringList{"..", "tolstoy.epub"}));
    QCOMPARE(p.currentItem()->text(), QString(".."));

    // Escape brings everything back with the cursor where it was.
    setCurrent(p, "tolstoy.epub");
    QTest::keyClick(&p, Qt::Key_Escape);
    QVERIFY(!p.isFiltered());
    QVERIFY(filterLine(p)->isHidden());
    QCOMPARE(itemTexts(&p), all);
    QCOMPARE(p.currentItem()->text(), QString("tolstoy.epub"));

    // Ctrl+F opens it too; a name with no match leaves the way back.
    QTest::keyClick(&p, Qt::Key_F, Qt::ControlModifier);
    type(p, "pdf");
    QCOMPARE(itemTexts(&p), QStringList{".."});
    // Typed into the line itself, Escape there ends the filter as well.
    filterLine(p)->setText("сказ");
    QCOMPARE(itemTexts(&p), (QStringList{"..", "Сказки"}));
    rig.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig));
    filterLine(p)->setFocus();
    QTest::keyClick(filterLine(p), Qt::Key_Escape);
    QVERIFY(!p.isFiltered());
    QCOMPARE(itemTexts(&p), all);
}

void TestPanelFinding::commandsActOnWhatIsListed()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"from/a1.fb2", "from/a2.fb2", "from/b1.fb2", "to/"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path() + "/from"));
    QVERIFY(rig.right.panel->cd(tmp.path() + "/to"));

    // Selected before the filter and then filtered out: not copied.
    setCurrent(p, "b1.fb2");
    QTest::keyClick(&p, Qt::Key_Insert);
    QTest::keyClick(&p, Qt::Key_F, Qt::ControlModifier);
    type(p, "a");
    QTest::keyClick(&p, Qt::Key_Return);
    // The keys are the list's again: "+" selects by pattern among what is listed.
    ScriptedQuestions q;
    q.textAnswers = {QStringLiteral("*")};
    QTest::keyClick(&p, Qt::Key_Plus);
    QCOMPARE(q.askedTexts.size(), 1);
    QCOMPARE(itemTexts(&p), (QStringList{"..", "a1.fb2", "a2.fb2"}));

    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    CaptureReport report;
    QTest::keyClick(&p, Qt::Key_F5);
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen[0].flist.contains("a1.fb2"));
    QVERIFY(!seen[0].flist.contains("b1.fb2"));
    QCOMPARE(treeOf(tmp.path() + "/to"), (QStringList{"a1.fb2", "a2.fb2"}));
    // A copy reads the folders again: the filter stays over what is there.
    QVERIFY(p.isFiltered());
    QCOMPARE(itemTexts(&p), (QStringList{"..", "a1.fb2", "a2.fb2"}));

    // F8 too.
    seen.clear();
    setCurrent(p, "a2.fb2");
    p.selected.clear();
    QTest::keyClick(&p, Qt::Key_F8);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(treeOf(tmp.path() + "/from"), (QStringList{"a1.fb2", "b1.fb2"}));
    QCOMPARE(itemTexts(&p), (QStringList{"..", "a1.fb2"}));
}

void TestPanelFinding::filterEndsWithTheFolder()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"sub/x.fb2", "sub/y.fb2", "sub.fb2", "other.fb2"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    QTest::keyClick(&p, Qt::Key_Slash);
    type(p, "sub");
    QCOMPARE(itemTexts(&p), (QStringList{"..", "sub", "sub.fb2"}));
    // F2 keeps it and shows what came meanwhile.
    makeTree(tmp.path(), {"sub2.fb2"});
    QTest::keyClick(&p, Qt::Key_F2);
    QCOMPARE(itemTexts(&p), (QStringList{"..", "sub", "sub.fb2", "sub2.fb2"}));
    QCOMPARE(filterLine(p)->text(), QString("sub"));
    // Into a folder: the filter is gone, all of the new folder listed.
    setCurrent(p, "sub");
    QTest::keyClick(&p, Qt::Key_Return);
    QCOMPARE(p.currentDir(), QDir(tmp.path() + "/sub").canonicalPath());
    QVERIFY(!p.isFiltered());
    QVERIFY(filterLine(p)->isHidden());
    QCOMPARE(itemTexts(&p), (QStringList{"..", "x.fb2", "y.fb2"}));
}

void TestPanelFinding::orderingSeesTheWholeFolder()
{
    ScriptedQuestions q; // saving the order reports through the seam
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a.fb2", "b.fb2", "c.fb2", "d.epub"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    QTest::keyClick(&p, Qt::Key_Slash);
    type(p, "fb2");
    QTest::keyClick(&p, Qt::Key_Return);
    setCurrent(p, "c.fb2");
    // A move ends the filter first: the order saved is that of every entry.
    QTest::keyClick(&p, Qt::Key_Up, Qt::ShiftModifier);
    QVERIFY(!p.isFiltered());
    QCOMPARE(itemTexts(&p), (QStringList{"..", "a.fb2", "c.fb2", "b.fb2", "d.epub"}));
    QTest::keyClick(&p, Qt::Key_Slash);
    type(p, "b");
    QTest::keyClick(&p, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fileLines(tmp.filePath("index.order")),
             (QStringList{"a.fb2", "c.fb2", "b.fb2", "d.epub"}));
}

void TestPanelFinding::summaryLine()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"dir/inner.fb2", "a.fb2", "b.fb2", "c.epub"},
             {{"a.fb2", QByteArray(100, 'a')},
              {"b.fb2", QByteArray(3000, 'b')},
              {"c.epub", QByteArray(20, 'c')},
              {"dir/inner.fb2", QByteArray(5000, 'i')}});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QLabel* line = p.findChild<QLabel*>("summaryLabel");
    QVERIFY(p.cd(tmp.path()));
    // The sizes are read beside the listing, not before it shows.
    QTRY_COMPARE(line->text(), summary(0, 4, 0, 3120));
    QCOMPARE(p.summaryText(), line->text());

    setCurrent(p, "a.fb2");
    QTest::keyClick(&p, Qt::Key_Insert);
    QTest::keyClick(&p, Qt::Key_Insert); // b.fb2, the cursor moved on
    QCOMPARE(line->text(), summary(2, 4, 3100, 3120));
    // The filter counts what it lists.
    QTest::keyClick(&p, Qt::Key_Slash);
    type(p, "b.");
    QCOMPARE(line->text(), summary(1, 1, 3000, 3000));
    QTest::keyClick(&p, Qt::Key_Escape);
    // Unselected again, a folder counted without what it holds.
    setCurrent(p, "a.fb2");
    QTest::keyClick(&p, Qt::Key_Insert);
    setCurrent(p, "dir");
    QTest::keyClick(&p, Qt::Key_Insert);
    QCOMPARE(line->text(), summary(2, 4, 3000, 3120));
    // A new folder starts with nothing selected.
    QVERIFY(p.cd(tmp.path() + "/dir"));
    QTRY_COMPARE(line->text(), summary(0, 1, 0, 5000));
}

void TestPanelFinding::detailsFromTheCacheOnly()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"dir/", "cached.fb2", "unread.fb2", "stale.fb2"},
             {{"cached.fb2", QByteArray(2048, 'x')}});
    const QDateTime when(QDate(2020, 5, 17), QTime(14, 30));
    setModified(tmp.filePath("cached.fb2"), when);
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    const QString dir = p.currentDir();
    // What the cache says wins over the file, which holds no book at all: it is not read.
    BookInfo known(QStringLiteral("Лев Толстой"), QStringLiteral("Война и мир"));
    p.bookCache.insert(dir + "/cached.fb2", known);
    BookInfo stale(QStringLiteral("Old"), QStringLiteral("Gone"));
    stale.stamp = FileStamp{999, 0, 0, 0, 0};
    p.bookCache.insert(dir + "/stale.fb2", stale);

    QVERIFY(!p.isDetailed());
    QTest::keyClick(&p, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(p.isDetailed());
    auto* details = dynamic_cast<DetailsDelegate*>(p.itemDelegate());
    QVERIFY(details);
    QTRY_VERIFY(!details->columns("cached.fb2").size.isEmpty());
    const DetailsDelegate::Columns cached = details->columns("cached.fb2");
    QCOMPARE(cached.book, QString("Лев Толстой \u2014 Война и мир"));
    QCOMPARE(cached.size, QLocale().formattedDataSize(2048, 1, QLocale::DataSizeTraditionalFormat));
    QCOMPARE(cached.modified, QString("2020-05-17 14:30"));
    QVERIFY(details->columns("unread.fb2").book.isEmpty());
    QVERIFY(details->columns("stale.fb2").book.isEmpty()); // the file changed since
    QVERIFY(!p.bookCache.contains(dir + "/unread.fb2"));
    QVERIFY(details->columns("dir").size.isEmpty());
    QVERIFY(!details->columns("dir").modified.isEmpty());
    QVERIFY(details->columns("..").modified.isEmpty());
    // Drawn without a file read either.
    rig.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig));
    QVERIFY(!p.viewport()->grab().isNull());
    QVERIFY(!p.bookCache.contains(dir + "/unread.fb2"));

    QTest::keyClick(&p, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(!p.isDetailed());
    QVERIFY(!dynamic_cast<DetailsDelegate*>(p.itemDelegate()));
}

void TestPanelFinding::compareMarksBothSides_data()
{
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<bool>("reader");
    QTest::addColumn<QStringList>("leftMarks");
    QTest::addColumn<QStringList>("rightMarks");

    QTest::newRow("this folder") << false << false
                                 << QStringList{"Case.fb2", "changed.fb2", "only here.fb2"}
                                 << QStringList{"case.fb2", "changed.fb2", "only there.epub"};
    QTest::newRow("into subfolders")
        << true << false << QStringList{"Case.fb2", "changed.fb2", "only here.fb2", "series"}
        << QStringList{"case.fb2", "changed.fb2", "only there.epub"};
    QTest::newRow("a reader: one name whatever its case")
        << false << true << QStringList{"changed.fb2", "only here.fb2"}
        << QStringList{"changed.fb2", "only there.epub"};
}

void TestPanelFinding::compareMarksBothSides()
{
    QFETCH(bool, subfolders);
    QFETCH(bool, reader);
    QFETCH(QStringList, leftMarks);
    QFETCH(QStringList, rightMarks);

    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("lib") && QDir(tmp.path()).mkpath("rdr"));
    makeTree(tmp.path() + "/lib", {"same.fb2", "changed.fb2", "only here.fb2", "Case.fb2",
                                   "series/one.fb2", "series/two.fb2"});
    makeTree(tmp.path() + "/rdr", {"same.fb2", "only there.epub", "case.fb2", "series/one.fb2"});
    makeTree(tmp.path() + "/rdr", {"changed.fb2"}, {{"changed.fb2", "longer"}});
    PanelRig rig;
    FPanel& l = *rig.left.panel;
    FPanel& r = *rig.right.panel;
    QVERIFY(l.cd(tmp.path() + "/lib"));
    QVERIFY(r.cd(tmp.path() + "/rdr"));
    if (reader) {
        r.mode = PanelState::SD;
        r.rootPath = r.currentDir();
    }
    setCurrent(l, "same.fb2");
    QTest::keyClick(&l, Qt::Key_Insert); // a selection made before is replaced

    QTest::keyClick(&l, Qt::Key_K,
                    subfolders ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    QCOMPARE(selectedNames(l), leftMarks);
    QCOMPARE(selectedNames(r), rightMarks);
    // Four books of a byte each and a folder.
    QTRY_COMPARE(
        l.summaryText(),
        summary(leftMarks.size(), 5, quint64(leftMarks.size() - leftMarks.count("series")), 4));
}

void TestPanelFinding::compareThenCopy()
{
    // A library and a reader: the books the reader lacks or holds older are marked, F5 copies
    // them, and then the two are the same.
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("lib") && QDir(tmp.path()).mkpath("rdr"));
    makeTree(tmp.path() + "/lib", {"a.fb2", "b.fb2", "series/c.fb2", "series/d.fb2"});
    makeTree(tmp.path() + "/rdr", {"a.fb2", "series/c.fb2"});
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (const char* f :
         {"lib/a.fb2", "lib/b.fb2", "lib/series/c.fb2", "lib/series/d.fb2", "rdr/series/c.fb2"})
        setModified(tmp.filePath(f), old);
    setModified(tmp.filePath("rdr/a.fb2"), old.addSecs(1)); // FAT's rounding: the same
    PanelRig rig;
    FPanel& l = *rig.left.panel;
    FPanel& r = *rig.right.panel;
    QVERIFY(l.cd(tmp.path() + "/lib"));
    QVERIFY(r.cd(tmp.path() + "/rdr"));

    ScriptedQuestions q;
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    q.answers = {Questions::YesToAll};
    CaptureReport report;
    l.compareWithOther(true);
    QCOMPARE(selectedNames(l), (QStringList{"b.fb2", "series"}));
    QCOMPARE(selectedNames(r), QStringList{});
    QVERIFY(q.asked.isEmpty());
    QTest::keyClick(&l, Qt::Key_F5);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(treeOf(tmp.path() + "/rdr"),
             (QStringList{"a.fb2", "b.fb2", "series/", "series/c.fb2", "series/d.fb2"}));

    l.compareWithOther(true);
    QVERIFY(l.selected.isEmpty());
    QVERIFY(r.selected.isEmpty());
    QCOMPARE(q.asked.last().title, QString("Compare"));
    QCOMPARE(q.asked.last().text, QString("Both folders hold the same entries."));
}

QUIREBAY_TEST_MAIN(TestPanelFinding)
#include "tst_panel_finding.moc"
