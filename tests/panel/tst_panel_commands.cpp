#include "PanelRig.h"
#include "dialogs/Colours.h"
#include "dialogs/Confirm.h"
#include "fileops/OrderFiles.h"
#include "panel/FPanel.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>

// The panel's ordering, selection and sorting commands from its keys and dialogs.
class TestPanelCommands : public QObject
{
    Q_OBJECT

    static QColor captionColour(const PanelSide& s)
    {
        return s.caption->palette().color(QPalette::Active, QPalette::Window);
    }

    static void setCurrent(FPanel& p, const QString& name)
    {
        p.setCurrentItem(p.findItems(name, Qt::MatchExactly).value(0));
    }

private Q_SLOTS:
    void init() { settings().setDefaults(); }

    void moveAndSave();
    void enumerateFromKeys();
    void enumerateListIsCut();
    void otherPanelOnSameFolderFollows_data();
    void otherPanelOnSameFolderFollows();
    void messagesShowNamesAsText();
    void renameInPlace_data();
    void renameInPlace();
    void patternDialogs();
    void sortCommands();
    void panelWithoutDirectory();
};

void TestPanelCommands::moveAndSave()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"books/a", "books/b", "books/c", "other/"});
    PanelRig rig;
    PanelSide& s = rig.left;
    FPanel& p = *s.panel;
    QVERIFY(p.cd(tmp.path() + "/books"));
    QCOMPARE(captionColour(s), toQColor(settings().ord_unchanged_color));

    // Nothing moves above "..", nor below the last row; the state stays as it was.
    setCurrent(p, "a");
    QTest::keyClick(&p, Qt::Key_Up, Qt::ShiftModifier);
    setCurrent(p, "c");
    QTest::keyClick(&p, Qt::Key_Down, Qt::ShiftModifier);
    setCurrent(p, "..");
    QTest::keyClick(&p, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(itemTexts(&p), (QStringList{"..", "a", "b", "c"}));
    QVERIFY(!p.orderChanged);

    setCurrent(p, "a");
    QTest::keyClick(&p, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&p, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(itemTexts(&p), (QStringList{"..", "b", "c", "a"}));
    QCOMPARE(p.currentItem()->text(), QString("a"));
    QVERIFY(p.orderChanged);
    QCOMPARE(captionColour(s), toQColor(settings().ord_changed_color));
    p.moveUp();
    QCOMPARE(itemTexts(&p), (QStringList{"..", "b", "a", "c"}));
    QCOMPARE(p.currentRow(), 2);

    // Leaving asks first; staying keeps the unsaved order.
    ScriptedQuestions q;
    q.answers = {Questions::No};
    QVERIFY(!p.cd(tmp.path() + "/other"));
    QCOMPARE(q.asked.value(0).title, QString("cd confirmation"));

    s.nameEdit->setText("Favourites");
    QTest::keyClick(&p, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!p.orderChanged);
    QCOMPARE(captionColour(s), toQColor(settings().ord_unchanged_color));
    QCOMPARE(fileLines(tmp.path() + "/books/index.order"), (QStringList{"b", "a", "c"}));
    QCOMPARE(collectionNameOf(tmp.path() + "/books"), QString("Favourites"));
    QCOMPARE(q.asked.size(), 1);

    // The saved order is what the next visit shows; the name edit saves through Ctrl+S too.
    QVERIFY(p.cd(tmp.path() + "/other"));
    QVERIFY(p.cd(tmp.path() + "/books"));
    QCOMPARE(itemTexts(&p), (QStringList{"..", "b", "a", "c"}));
    QCOMPARE(s.nameEdit->text(), QString("Favourites"));
    s.nameEdit->clear();
    QVERIFY(p.orderChanged);
    QTest::keyClick(s.nameEdit, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!p.orderChanged);
    QVERIFY(p.cd(tmp.path() + "/other"));
    QVERIFY(p.cd(tmp.path() + "/books"));
    QCOMPARE(s.nameEdit->text(), QString("books"));
    QCOMPARE(q.asked.size(), 1);
}

void TestPanelCommands::enumerateFromKeys()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a.lrf", "b.lrf", "c.lrf", "sub/"});
    makeTree(tmp.path(), {"index.order"}, {{"index.order", "c.lrf\nsub\na.lrf\n"}});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    ScriptedQuestions q;
    QVERIFY(p.cd(tmp.path()));
    QCOMPARE(itemTexts(&p), (QStringList{"..", "c.lrf", "sub", "a.lrf", "b.lrf"}));
    setCurrent(p, "b.lrf");
    QTest::keyClick(&p, Qt::Key_Up, Qt::ShiftModifier); // unsaved moves count too
    QVERIFY(p.orderChanged);

    // Every file renamed and the saved order gone: asked first, and No changes nothing.
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Rejected);
    QTest::keyClick(&p, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].t1, QString("Enumerate: 4 file(s)/dir(s) will be renamed in:"));
    QCOMPARE(seen[0].t3, QString("The book order file index.order will be deleted. Follow "
                                 "file(s)/dir(s) will be renamed:"));
    QCOMPARE(seen[0].flist, QString("    c.lrf \u2192 1-c.lrf\n    sub \u2192 2-sub\n"
                                    "    b.lrf \u2192 3-b.lrf\n    a.lrf \u2192 4-a.lrf\n"));
    QVERIFY(p.orderChanged);
    QVERIFY(QFileInfo::exists(tmp.path() + "/index.order"));
    QCOMPARE(itemTexts(&p), (QStringList{"..", "c.lrf", "sub", "b.lrf", "a.lrf"}));

    answerConfirm(q, seen, QDialog::Accepted);
    QTest::keyClick(&p, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(seen.size(), 2);
    QVERIFY(!p.orderChanged);
    QVERIFY(!QFileInfo::exists(tmp.path() + "/index.order"));
    QCOMPARE(itemTexts(&p), (QStringList{"..", "2-sub", "1-c.lrf", "3-b.lrf", "4-a.lrf"}));

    QTest::keyClick(&p, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[2].t1, QString("Un enumerate: 4 file(s)/dir(s) will be renamed in:"));
    QCOMPARE(seen[2].t3, QString("Follow file(s)/dir(s) will be renamed:"));
    QVERIFY(!p.orderChanged);
    QCOMPARE(itemTexts(&p), (QStringList{"..", "sub", "a.lrf", "b.lrf", "c.lrf"}));

    // Nothing to rename and no order file: nothing to ask.
    QTest::keyClick(&p, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(seen.size(), 3);

    // A failed rename keeps the changed state and the order file, and re-reads the list.
    makeTree(tmp.path(), {"2-a.lrf", "index.order"}, {{"index.order", "a.lrf\n2-a.lrf\n"}});
    p.refresh();
    p.setChanged(true);
    QTest::keyClick(&p, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked.first().text, QString("Can't rename: <b>a.lrf</b> to <b>2-a.lrf</b>"));
    QVERIFY(p.orderChanged);
    QVERIFY(QFileInfo::exists(tmp.path() + "/index.order"));
    QCOMPARE(itemTexts(&p), (QStringList{"..", "1-sub", "a.lrf", "2-a.lrf", "b.lrf", "c.lrf"}));
}

void TestPanelCommands::enumerateListIsCut()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a", "b", "c", "d"});
    settings().conf_max_files = 2;
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    ScriptedQuestions q;
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Rejected);
    QVERIFY(p.cd(tmp.path()));
    p.enumerate();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].t1, QString("Enumerate: 4 file(s)/dir(s) will be renamed in:"));
    QCOMPARE(seen[0].flist,
             QString("    a \u2192 1-a\n    b \u2192 2-b\n... more files/dirs skipped\n"));
}

void TestPanelCommands::otherPanelOnSameFolderFollows_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("rightAfter");
    QTest::addColumn<QString>("rightCursor");
    QTest::newRow("delete") << "delete" << QStringList{"..", "b.lrf", "c.lrf"} << "c.lrf";
    QTest::newRow("make dir") << "make dir" << QStringList{"..", "new", "a.lrf", "b.lrf", "c.lrf"}
                              << "c.lrf";
    QTest::newRow("rename") << "rename" << QStringList{"..", "b.lrf", "c.lrf", "z.lrf"} << "c.lrf";
    QTest::newRow("enumerate") << "enumerate" << QStringList{"..", "1-a.lrf", "2-b.lrf", "3-c.lrf"}
                               << "..";
    // Reading the folder again would drop the order being arranged there.
    QTest::newRow("delete, unsaved order on the right")
        << "delete unsaved" << QStringList{"..", "a.lrf", "c.lrf", "b.lrf"} << "c.lrf";
}

// The other panel showing the same folder lists what a command of this one changed there.
void TestPanelCommands::otherPanelOnSameFolderFollows()
{
    QFETCH(QString, command);
    QFETCH(QStringList, rightAfter);
    QFETCH(QString, rightCursor);
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a.lrf", "b.lrf", "c.lrf"});
    PanelRig rig;
    rig.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig));
    FPanel& p = *rig.left.panel;
    FPanel& other = *rig.right.panel;
    QVERIFY(p.cd(tmp.path()));
    QVERIFY(other.cd(tmp.path()));
    setCurrent(other, "c.lrf");
    if (command == "delete unsaved")
        other.moveUp();
    ScriptedQuestions q;
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    CaptureReport report;
    setCurrent(p, "a.lrf");

    if (command.startsWith("delete")) {
        QTest::keyClick(&p, Qt::Key_F8);
    } else if (command == "make dir") {
        q.textAnswers = {QString("new")};
        QTest::keyClick(&p, Qt::Key_F7);
    } else if (command == "rename") {
        QTest::keyClick(&p, Qt::Key_F4);
        auto* editor = p.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "z.lrf");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!PanelProbe::editingItem(p));
    } else {
        QTest::keyClick(&p, Qt::Key_E, Qt::ControlModifier);
    }
    QCOMPARE(itemTexts(&other), rightAfter);
    QCOMPARE(other.currentItem()->text(), rightCursor);
}

// Names and patterns in the error boxes are shown as they are, never read as markup.
void TestPanelCommands::messagesShowNamesAsText()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"<b>&x.lrf", "1-<b>&x.lrf/"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    ScriptedQuestions q;
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    setCurrent(p, "1-<b>&x.lrf");
    p.moveDown(); // "<b>&x.lrf" becomes the first entry, whose new name is taken
    p.enumerate();
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].title, QString("Rename error"));
    QCOMPARE(q.asked[0].text,
             QString("Can't rename: <b>&lt;b&gt;&amp;x.lrf</b> to <b>1-&lt;b&gt;&amp;x.lrf</b>"));

    q.textAnswers = {QString("[<i>")};
    p.askSelect();
    QCOMPARE(q.asked.size(), 2);
    QCOMPARE(q.asked[1].title, QString("Selection error"));
    QVERIFY2(q.asked[1].text.startsWith("Expression: <b>[&lt;i&gt;</b>"),
             qPrintable(q.asked[1].text));
}

void TestPanelCommands::renameInPlace_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key"); // what closes the editor; 0: the focus moving away
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("new name") << "z.lrf" << int(Qt::Key_Return)
                              << QStringList{"..", "b.lrf", "z.lrf"};
    QTest::newRow("existing name reverts")
        << "b.lrf" << int(Qt::Key_Return) << QStringList{"..", "a.lrf", "b.lrf"};
    QTest::newRow("same name") << "a.lrf" << int(Qt::Key_Return)
                               << QStringList{"..", "a.lrf", "b.lrf"};
    QTest::newRow("focus moves away") << "x.lrf" << 0 << QStringList{"..", "b.lrf", "x.lrf"};
    QTest::newRow("escape cancels")
        << "y.lrf" << int(Qt::Key_Escape) << QStringList{"..", "a.lrf", "b.lrf"};
}

void TestPanelCommands::renameInPlace()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QStringList, expected);

    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a.lrf", "b.lrf"});
    PanelRig rig;
    rig.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig));
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    p.selected = {"a.lrf"};
    setCurrent(p, "..");
    QTest::keyClick(&p, Qt::Key_F4); // not for ".."
    QVERIFY(!PanelProbe::editingItem(p));

    setCurrent(p, "a.lrf");
    QTest::keyClick(&p, Qt::Key_F4);
    QCOMPARE(PanelProbe::editingName(p), QString("a.lrf"));
    auto* editor = p.viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QVERIFY(!(p.currentItem()->flags() & Qt::ItemIsEditable)); // F2 and clicks do not edit
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    if (key != 0)
        QTest::keyClick(editor, Qt::Key(key));
    else
        rig.right.panel->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(!PanelProbe::editingItem(p)); // Return closes the editor from the event loop

    const QString shown = p.currentItem()->text();
    const bool renamed = shown != "a.lrf";
    QCOMPARE(shown, renamed ? typed : QString("a.lrf"));
    QCOMPARE(p.selected, QSet<QString>{shown});
    QCOMPARE(asEntry(p.currentItem())->fileInfo().fileName(), shown);
    QVERIFY(!p.orderChanged);
    p.refresh();
    QCOMPARE(itemTexts(&p), expected);
}

void TestPanelCommands::patternDialogs()
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), {"a.lrf", "BOOK.LRF", "b.fb2", "x.lrf/"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(tmp.path()));
    ScriptedQuestions q;
    q.textAnswers = {"*.lrf", std::nullopt, "[", "*"};

    QTest::keyClick(&p, Qt::Key_Plus);
    QCOMPARE(q.textInputs.value(0), (QStringList{"Select", "Add selection: ", ""}));
    QCOMPARE(p.selected, (QSet<QString>{"a.lrf", "x.lrf"}));
    const QListWidgetItem* a = p.findItems("a.lrf", Qt::MatchExactly).value(0);
    QCOMPARE(a->foreground().color(), toQColor(PanelProbe::selFgColor(p)));
    QCOMPARE(a->background().color(), toQColor(PanelProbe::selBgColor(p)));

    QTest::keyClick(&p, Qt::Key_Minus); // cancelled
    QCOMPARE(q.textInputs.value(1), (QStringList{"UnSelect", "Clear selection: ", "*.lrf"}));
    QCOMPARE(p.selected.size(), 2);

    QTest::keyClick(&p, Qt::Key_Plus, Qt::ShiftModifier);
    QCOMPARE(q.asked.value(0).title, QString("Selection error"));
    QCOMPARE(p.lastPattern, QString("*.lrf"));

    QTest::keyClick(&p, Qt::Key_Minus, Qt::KeypadModifier);
    QCOMPARE(q.textInputs.value(3).value(2), QString("*.lrf"));
    QVERIFY(p.selected.isEmpty());
    QCOMPARE(a->foreground().color(), toQColor(PanelProbe::fgColor(p)));
    QCOMPARE(p.lastPattern, QString("*"));
}

void TestPanelCommands::sortCommands()
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath();
    const QString books = root + "/database/media/books";
    makeTree(root, {"database/media/books/a.lrf", "database/media/books/b.lrf",
                    "database/media/books/sub/"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    p.rootPath = root;
    p.mode = FPanel::PRS505;
    QVERIFY(p.cd(books));
    p.bookCache.insert(books + "/a.lrf", BookInfo("Zed", "T"));
    p.bookCache.insert(books + "/b.lrf", BookInfo("Abe", "T"));

    ScriptedQuestions q;
    p.sort();
    QCOMPARE(itemTexts(&p), (QStringList{"..", "sub", "b.lrf", "a.lrf"}));
    QVERIFY(q.asked.isEmpty());

    // Refused: the list is not re-read; the changed state is never touched.
    p.setChanged(true);
    p.setCurrentRow(2);
    q.answers = {Questions::No};
    p.bsort();
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(p.currentRow(), 2);
    QVERIFY(p.orderChanged);
    q.answers = {Questions::Yes};
    p.bsort(); // no database: the listing order
    QCOMPARE(itemTexts(&p), (QStringList{"..", "sub", "a.lrf", "b.lrf"}));
    QVERIFY(p.orderChanged);
    p.setChanged(false);

    CaptureReport log;
    q.answers = {Questions::Yes};
    p.asort();
    QCOMPARE(q.asked.last().title, QString("Sort confirmation"));
    QCOMPARE(log.opened, 1);
    QCOMPARE(log.plain, QString("Sorting directories:\n    %1\n    %1/sub\n").arg(books));
    QVERIFY(log.finished);
    QVERIFY(!log.clean); // the log waits for OK
    QCOMPARE(fileLines(books + "/index.order"),
             (QStringList{"sub", "index.order", "b.lrf", "a.lrf"}));
    QVERIFY(QFileInfo::exists(books + "/sub/index.order"));
}

void TestPanelCommands::panelWithoutDirectory()
{
    // Before its first directory a panel writes nothing, least of all into "/".
    QVERIFY(!QFileInfo::exists("/index.order") && !QFileInfo::exists("/index.name"));
    FPanel lone;
    ScriptedQuestions q;
    lone.saveOrder();
    lone.enumerate();
    lone.sort();
    lone.bsort();
    QVERIFY(q.asked.isEmpty());
    QVERIFY(!QFileInfo::exists("/index.order") && !QFileInfo::exists("/index.name"));
}

QUIREBAY_TEST_MAIN(TestPanelCommands)
#include "tst_panel_commands.moc"
