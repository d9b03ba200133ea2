#include "PanelRig.h"
#include "dialogs/Colours.h"
#include "dialogs/Confirm.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QTemporaryDir>
#include <QTextEdit>

// The file commands as the keys reach them: confirmation, log, selection and both listings.
class TestPanelFileOps : public QObject
{
    Q_OBJECT

    // Accepts (or rejects) each confirmation and keeps what it showed.
    struct ConfirmSeen {
        QString t1, t3, flist;
    };
    static void answerConfirm(ScriptedQuestions& q, QList<ConfirmSeen>& seen, int result)
    {
        q.dialogHandler = [&seen, result](QDialog& dialog) {
            auto* confirm = qobject_cast<Confirm*>(&dialog);
            if (!confirm)
                return int(QDialog::Rejected);
            seen.append({confirm->t1->text(), confirm->t3->text(), confirm->flist->toPlainText()});
            return result;
        };
    }

private Q_SLOTS:
    void init() { settings().setDefaults(); }

    void copySelectionToOtherPanel();
    void moveRefreshesBothPanels();
    void rejectedConfirmationDoesNothing();
    void sameDirectoryRefused();
    void deleteOnParentEntryAlone();
    void makeDir_data();
    void makeDir();
};

void TestPanelFileOps::copySelectionToOtherPanel()
{
    QTemporaryDir from, to;
    makeTree(from.path(), {"a", "b", "c", "sub/x"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(from.path()));
    QVERIFY(rig.right.panel->cd(to.path()));
    p.selectItem(p.findItems("c", Qt::MatchExactly).first());
    p.selectItem(p.findItems("sub", Qt::MatchExactly).first());
    p.selectItem(p.findItems("a", Qt::MatchExactly).first());
    ScriptedQuestions q;
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    CaptureReport report;

    QTest::keyClick(&p, Qt::Key_F5);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().t1, QStringLiteral("Copy 3 files/dirs from:"));
    QCOMPARE(seen.first().t3, QStringLiteral("Follow file(s)/dir(s) will be copied:"));
    QCOMPARE(seen.first().flist, QStringLiteral("    sub\n    a\n    c\n"));
    QVERIFY(report.finished && report.clean);
    QCOMPARE(itemTexts(rig.right.panel), (QStringList{"..", "sub", "a", "c"}));
    QVERIFY(p.selected.isEmpty());
    QCOMPARE(p.findItems("a", Qt::MatchExactly).first()->foreground().color(),
             toQColor(settings().reg_fg_color));
    QCOMPARE(itemTexts(&p), (QStringList{"..", "sub", "a", "b", "c"}));
}

void TestPanelFileOps::moveRefreshesBothPanels()
{
    QTemporaryDir from, to;
    makeTree(from.path(), {"a", "b"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(from.path()));
    QVERIFY(rig.right.panel->cd(to.path()));
    p.setCurrentItem(p.findItems("b", Qt::MatchExactly).first());
    ScriptedQuestions q;
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    CaptureReport report;

    QTest::keyClick(&p, Qt::Key_F6);
    QCOMPARE(seen.first().t1, QStringLiteral("Move 1 files/dirs from:"));
    QCOMPARE(itemTexts(&p), (QStringList{"..", "a"}));
    QCOMPARE(itemTexts(rig.right.panel), (QStringList{"..", "b"}));
}

void TestPanelFileOps::rejectedConfirmationDoesNothing()
{
    QTemporaryDir from, to;
    makeTree(from.path(), {"a"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(from.path()));
    QVERIFY(rig.right.panel->cd(to.path()));
    p.setCurrentItem(p.findItems("a", Qt::MatchExactly).first());
    ScriptedQuestions q;
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Rejected);
    CaptureReport report;

    for (int key : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F9, Qt::Key_F8, Qt::Key_Delete})
        QTest::keyClick(&p, Qt::Key(key));
    QCOMPARE(seen.size(), 5);
    QCOMPARE(report.opened, 0);
    QCOMPARE(treeOf(from.path()), QStringList{"a"});
    QCOMPARE(treeOf(to.path()), QStringList());
}

void TestPanelFileOps::sameDirectoryRefused()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"a"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(dir.path()));
    QVERIFY(rig.right.panel->cd(dir.path()));
    p.setCurrentItem(p.findItems("a", Qt::MatchExactly).first());
    ScriptedQuestions q;
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    CaptureReport report;

    QTest::keyClick(&p, Qt::Key_F6);
    QCOMPARE(seen.size(), 0);
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked.first().title, QStringLiteral("Move error"));
    QCOMPARE(report.opened, 0);
    QCOMPARE(treeOf(dir.path()), QStringList{"a"});
}

void TestPanelFileOps::deleteOnParentEntryAlone()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"a", "sub/"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(dir.path() + "/sub"));
    QCOMPARE(p.currentItem()->text(), QStringLiteral(".."));
    ScriptedQuestions q;
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    CaptureReport report;

    QTest::keyClick(&p, Qt::Key_F8);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().t3, QStringLiteral("Delete 0 file(s)/dir(s):"));
    QVERIFY(report.finished && report.clean);
    QCOMPARE(treeOf(dir.path()), (QStringList{"a", "sub/"}));
}

void TestPanelFileOps::makeDir_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<bool>("error");
    QTest::newRow("made") << std::optional<QString>("new") << QStringList{"new/", "old/"} << false;
    QTest::newRow("cancelled") << std::optional<QString>() << QStringList{"old/"} << false;
    QTest::newRow("empty name") << std::optional<QString>("") << QStringList{"old/"} << true;
    QTest::newRow("exists") << std::optional<QString>("old") << QStringList{"old/"} << true;
    QTest::newRow("a path") << std::optional<QString>("old/deeper") << QStringList{"old/"} << true;
}

void TestPanelFileOps::makeDir()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(QStringList, tree);
    QFETCH(bool, error);
    QTemporaryDir dir;
    makeTree(dir.path(), {"old/"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(dir.path()));
    ScriptedQuestions q;
    q.textAnswers = {answer};

    QTest::keyClick(&p, Qt::Key_F7);
    QCOMPARE(q.askedTexts, QStringList{"Enter new directory: "});
    QCOMPARE(treeOf(dir.path()), tree);
    QCOMPARE(q.asked.size(), error ? 1 : 0);
    if (error) {
        QCOMPARE(q.asked.first().title, QStringLiteral("Directory error"));
        QCOMPARE(q.asked.first().text,
                 QStringLiteral("Can't create directory: <b><font color=#0000ff>%1</font></b>")
                     .arg(*answer));
    }
    QCOMPARE(itemTexts(&p).size(), tree.size() + 1);
}

QUIREBAY_TEST_MAIN(TestPanelFileOps)
#include "tst_panel_fileops.moc"
