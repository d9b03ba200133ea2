/*
 * Drives copy, move, delete and make-directory through simulated key presses in a two-panel
 * window, then checks the disk, the dialogs and the listings. A test fills temporary folders with
 * makeTree, points the panels at them with cd and chooses entries by selection or by the current
 * row. The scripted answers must be in place before the key is pressed, because the command asks
 * while keyClick is still running. By the time keyClick returns the command has ended, so the
 * checks follow without waiting. Tests that need a FAT volume or a mount are skipped where none
 * can be had.
 */
#include "PanelRig.h"
#include "dialogs/Colours.h"
#include "dialogs/Confirm.h"
#include "dialogs/LogWidget.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/FatVolume.h"
#include "support/FullDisk.h"
#include "support/Mounts.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

#include <sys/mount.h>

// The file commands as the keys reach them: confirmation, log, selection and both listings.
class TestPanelFileOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so one starts from default
    // settings whatever ran before it, including the colours compared after a copy.
    void init() { settings().setDefaults(); }

    void copySelectionToOtherPanel();
    void moveRefreshesBothPanels();
    void rejectedConfirmationDoesNothing();
    // A slot ending in _data is not run as a test: Qt Test calls it first to fill the rows, then
    // runs the slot of the same name once per row.
    void sameDirectoryRefused_data();
    void sameDirectoryRefused();
    void progressEndsOnFinalState();
    void ontoFatConfirmShowsRenames();
    void ontoFatRefusalAsksNothingMore();
    void targetChangedSinceConfirmation_data();
    void targetChangedSinceConfirmation();
    void deleteOnParentEntryAlone();
    void makeDir_data();
    void makeDir();
};

// Copies a selection made out of order, with one entry left unselected, so that order, count and
// leftovers can all be told apart.
void TestPanelFileOps::copySelectionToOtherPanel()
{
    QTemporaryDir from, to;
    makeTree(from.path(), {"a", "b", "c", "sub/x"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(from.path()));
    QVERIFY(rig.right.panel->cd(to.path()));
    // Picked as c, sub, a on purpose: neither the listing order nor its reverse, so the
    // confirmation cannot match by accident.
    p.selectItem(p.findItems("c", Qt::MatchExactly).first());
    p.selectItem(p.findItems("sub", Qt::MatchExactly).first());
    p.selectItem(p.findItems("a", Qt::MatchExactly).first());
    ScriptedQuestions q;
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    CaptureReport report;

    QTest::keyClick(&p, Qt::Key_F5);
    QCOMPARE(seen.size(), 1);
    // The count is of chosen entries, not of files found below them: sub, a and c make 3, and
    // sub/x adds nothing.
    QCOMPARE(seen.first().t1, QStringLiteral("Copy 3 files/dirs from:"));
    QCOMPARE(seen.first().t3, QStringLiteral("Follow file(s)/dir(s) will be copied:"));
    // Listing order with the directory first, not the order of picking. The target panel is
    // expected in the same order after its ".." row.
    QCOMPARE(seen.first().flist, QStringLiteral("    sub\n    a\n    c\n"));
    QVERIFY(report.finished && report.clean);
    QCOMPARE(itemTexts(rig.right.panel), (QStringList{"..", "sub", "a", "c"}));
    QVERIFY(p.selected.isEmpty());
    // The colour is kept on the row, apart from the selected set, so an emptied set alone would
    // not prove that the row is drawn as unselected again.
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
    // Nothing is selected here, so the command falls back to the current row: "Move 1 files/dirs"
    // counts b alone and a stays behind.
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
    // Five keys, five confirmations. Without this count a key that did nothing at all would also
    // pass the checks below, which only show that no log opened and neither folder changed.
    QCOMPARE(seen.size(), 5);
    QCOMPARE(report.opened, 0);
    QCOMPARE(treeOf(from.path()), QStringList{"a"});
    QCOMPARE(treeOf(to.path()), QStringList());
}

// Names FAT cannot store are listed with what they become, and written so once confirmed.
void TestPanelFileOps::ontoFatConfirmShowsRenames()
{
    const FatVolume volume;
    // Has to come before anything uses the volume's path; the test ends here when there is no
    // volume to write to.
    QUIREBAY_SKIP_WITHOUT(volume);
    QTemporaryDir from;
    // One entry for each case: a bad character at the top level, one inside a directory, a "._"
    // file that is dropped, and a name that is kept as it is.
    makeTree(from.path(), {"a:b.fb2", "d/x?", "d/._x", "plain.fb2"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(from.path()));
    QVERIFY(rig.right.panel->cd(volume.path()));
    for (const char* name : {"a:b.fb2", "d", "plain.fb2"})
        p.selectItem(p.findItems(name, Qt::MatchExactly).first());
    ScriptedQuestions q;
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    CaptureReport report;

    QTest::keyClick(&p, Qt::Key_F5);
    QCOMPARE(seen.size(), 1);
    // Three parts: the chosen entries, the renames, the number left out. A rename gives the source
    // path relative to the folder but only the new last name, so d/x? is followed by x_ and not by
    // d/x_. Only d/._x is left out, hence 1.
    QCOMPARE(seen.first().flist,
             QStringLiteral("    d\n    a:b.fb2\n    plain.fb2\n\n"
                            "The target cannot store these names; they will be written as:\n"
                            "    d/x? → x_\n    a:b.fb2 → a_b.fb2\n\n"
                            "1 files that other systems leave (._*, .DS_Store, Thumbs.db) will be "
                            "left out.\n"));
    QVERIFY2(report.finished && report.clean, qPrintable(report.plain));
    QVERIFY(report.plain.contains(from.filePath("a:b.fb2") + " is written as a_b.fb2\n"));
    QCOMPARE(treeOf(volume.path()), QStringList({"a_b.fb2", "d/", "d/x_", "plain.fb2"}));
    // The listing expected for the volume's top folder has no ".." row, unlike those of the
    // temporary folders in the other tests.
    QCOMPARE(itemTexts(rig.right.panel), (QStringList{"d", "a_b.fb2", "plain.fb2"}));
}

// Two spellings of one name are refused before the confirmation, naming both.
void TestPanelFileOps::ontoFatRefusalAsksNothingMore()
{
    const FatVolume volume;
    QUIREBAY_SKIP_WITHOUT(volume);
    QTemporaryDir from;
    // The names differ only in case, which the source folder keeps apart and FAT does not. The
    // target is empty, so the clash is between the two sources and not with a file already there.
    makeTree(from.path(), {"Book.fb2", "book.fb2"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(from.path()));
    QVERIFY(rig.right.panel->cd(volume.path()));
    for (const char* name : {"Book.fb2", "book.fb2"})
        p.selectItem(p.findItems(name, Qt::MatchExactly).first());
    ScriptedQuestions q;
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    CaptureReport report;

    QTest::keyClick(&p, Qt::Key_F6);
    QCOMPARE(seen.size(), 0);
    QCOMPARE(report.opened, 0);
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked.first().title, QStringLiteral("Move error"));
    // Both %1 are filled by the single arg call, since QString::arg replaces every occurrence of
    // the lowest-numbered marker.
    QCOMPARE(q.asked.first().text,
             QStringLiteral("<b><font color=#0000ff>%1/Book.fb2</font></b> and <b><font "
                            "color=#0000ff>%1/book.fb2</font></b> would both be written as "
                            "<b><font color=#0000ff>book.fb2</font></b>")
                 .arg(from.path()));
    QCOMPARE(treeOf(volume.path()), QStringList());
    // The command was a move, so the sources are checked too: a refusal must not remove either of
    // them.
    QCOMPARE(treeOf(from.path()), QStringList({"Book.fb2", "book.fb2"}));
}

void TestPanelFileOps::targetChangedSinceConfirmation_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason"); // a pattern; %1 the target folder
    // This row has no %1 and is used as a regular expression as it stands, hence the escaped
    // parentheses. The rows with %1 are escaped after the folder is filled in, so their text is
    // matched literally.
    QTest::newRow("disk filled") << "fill"
                                 << "Not enough free space on the target: 100.00 KiB \\(102,400 "
                                    "bytes\\) needed, 0 bytes free";
    QTest::newRow("folder gone") << "remove"
                                 << "The target folder %1 is no longer there";
    QTest::newRow("another volume mounted there")
        << "mount"
        << "The target folder %1 now lies on another volume than the one the copy was planned for";
}

// The disk changes while the confirmation is open: the run looks again before its first byte and
// refuses with what it found, writing and removing nothing.
void TestPanelFileOps::targetChangedSinceConfirmation()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    if (const QString why = mountUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // The expected byte count is grouped as 102,400, which depends on the default locale and not
    // on the machine's settings once this is set.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir from;
    // 100 << 10 is 102400 bytes, the 100.00 KiB of the message. It fits the 1 MiB volume below, so
    // space is short only after the handler has filled the disk.
    makeTree(from.path(), {"book.fb2"}, {{"book.fb2", QByteArray(100 << 10, 'b')}});
    const TmpfsMount volume(1 << 20);
    QVERIFY(volume.mounted);
    // A folder below the mount point, so one row can remove it and another can mount over it while
    // the volume itself stays. The filler goes beside it, which keeps this folder empty for the
    // later check.
    const QString to = volume.path() + "/books";
    QVERIFY(QDir().mkpath(to));
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(from.path()));
    QVERIFY(rig.right.panel->cd(to));
    p.setCurrentItem(p.findItems("book.fb2", Qt::MatchExactly).first());
    ScriptedQuestions q;
    bool changed = false;
    bool mounted = false;
    // Runs in place of the confirmation, after the command has planned the copy and before it
    // starts, then accepts. The new mount is also 1 MiB, so that row cannot be refused for lack of
    // space.
    q.dialogHandler = [&](QDialog&) {
        if (change == "fill")
            changed = fillDisk(volume.path() + "/filler");
        else if (change == "remove")
            changed = QDir(to).removeRecursively();
        else
            changed = mounted =
                ::mount("tmpfs", QFile::encodeName(to).constData(), "tmpfs", 0, "size=1m") == 0;
        return int(QDialog::Accepted);
    };
    CaptureReport report;

    QTest::keyClick(&p, Qt::Key_F6);
    // Read before unmounting: afterwards the path shows the folder underneath, and a file written
    // to the new volume would go unnoticed. A folder that has been removed is expected to give an
    // empty list as well.
    QStringList there = treeOf(to);
    // Unmounted before the first check, because a failing QVERIFY returns at once and would leave
    // this mount on top of the outer volume. MNT_DETACH takes it off the path even if something
    // still holds it open.
    if (mounted)
        ::umount2(QFile::encodeName(to).constData(), MNT_DETACH);
    QVERIFY(changed);
    QVERIFY(report.finished && !report.clean);
    // Anchored at both ends, so the report may hold the heading and the reason but no line about a
    // file being copied before or after them.
    const QString expected =
        "^Nothing is written to " + QRegularExpression::escape(to) + ":\n" +
        (reason.contains("%1") ? QRegularExpression::escape(reason.arg(to)) : reason) + "\n$";
    QVERIFY2(report.plain.contains(QRegularExpression(expected)), qPrintable(report.plain));
    QCOMPARE(there, QStringList());
    QCOMPARE(treeOf(from.path()), QStringList{"book.fb2"});
    QCOMPARE(itemTexts(&p), (QStringList{"..", "book.fb2"}));
}

void TestPanelFileOps::sameDirectoryRefused_data()
{
    // The right panel's path: the left one's, or another path to the same directory (the panel
    // resolves links, so a bind mount is what gives it a path text of its own).
    QTest::addColumn<QString>("way");
    // The title follows the key: F6 must report a move error and F5 a copy error for the same pair
    // of folders.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("title");
    QTest::newRow("same path, F6") << "same" << int(Qt::Key_F6) << "Move error";
    QTest::newRow("bind mount, F6") << "bind" << int(Qt::Key_F6) << "Move error";
    QTest::newRow("bind mount, F5") << "bind" << int(Qt::Key_F5) << "Copy error";
}

void TestPanelFileOps::sameDirectoryRefused()
{
    QFETCH(QString, way);
    QFETCH(int, key);
    QFETCH(QString, title);
    QTemporaryDir dir;
    makeTree(dir.path(), {"a"});
    QTemporaryDir second;
    // Declared after both directories so that it is destroyed before them, and still empty in the
    // row that uses one path twice.
    std::unique_ptr<BindMount> bound;
    QString other = dir.path();
    if (way == "bind") {
        if (const QString why = mountUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        bound = std::make_unique<BindMount>(dir.path(), second.path());
        QVERIFY(bound->mounted);
        other = second.path();
    }
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(dir.path()));
    QVERIFY(rig.right.panel->cd(other));
    p.setCurrentItem(p.findItems("a", Qt::MatchExactly).first());
    ScriptedQuestions q;
    // With Yes ready, the refusal cannot come from a negative answer: a command that merely asked
    // whether to go on would go on, and the checks would show it.
    q.answers = {Questions::Yes};
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    CaptureReport report;

    QTest::keyClick(&p, Qt::Key(key));
    QCOMPARE(seen.size(), 0);
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked.first().title, title);
    QCOMPARE(report.opened, 0);
    QCOMPARE(treeOf(dir.path()), QStringList{"a"});
}

void TestPanelFileOps::progressEndsOnFinalState()
{
    // Two of four files skipped: the gauge ends on what was done, not on a step it passed over.
    QTemporaryDir from, to;
    makeTree(from.path(), {"a", "b", "c", "d"});
    makeTree(to.path(), {"b", "d"});
    PanelRig rig;
    FPanel& p = *rig.left.panel;
    QVERIFY(p.cd(from.path()));
    QVERIFY(rig.right.panel->cd(to.path()));
    for (const char* name : {"a", "b", "c", "d"})
        p.selectItem(p.findItems(name, Qt::MatchExactly).first());
    ScriptedQuestions q;
    // One No for each file already in the target, b and d; a and c are copied without a question.
    q.answers = {Questions::No, Questions::No};
    QList<ConfirmSeen> seen;
    answerConfirm(q, seen, QDialog::Accepted);
    LogWidget* log = nullptr;
    // Uses the real log widget, since the test reads its progress bar. The lambda refers to a
    // local variable, so the previous factory is put back right after the key press, before any
    // check can return early.
    const ReportFactory previous = installReportFactory([&log](QWidget* parent) -> Report* {
        log = new LogWidget(parent);
        return &log->report();
    });

    QTest::keyClick(&p, Qt::Key_F5);
    installReportFactory(previous);
    QVERIFY(log);
    // Deletes the widget when the test ends, ahead of the rig declared earlier. A QObject leaves
    // its parent when destroyed, so it is not deleted twice.
    const std::unique_ptr<LogWidget> owned(log);
    auto* bar = log->findChild<QProgressBar*>();
    QVERIFY(bar);
    // Each file is one byte, so a and c give 2 of 4 in both units, and half way is 500 on the bar.
    // The last file, d, is skipped, so a gauge that counted files passed over would end full.
    QCOMPARE(bar->text(), QStringLiteral("2 of 4 files, 2 bytes of 4 bytes"));
    QCOMPARE(bar->value(), 500);
}

// In an empty folder the only row is "..", which is never a thing to delete: the confirmation
// counts 0, and accepting it must leave the parent's a and sub alone.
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
    // An optional tells a cancelled dialog, which holds no value and ends silently, from an empty
    // name that was accepted and is an error.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<bool>("error");
    QTest::newRow("made") << std::optional<QString>("new") << QStringList{"new/", "old/"} << false;
    QTest::newRow("cancelled") << std::optional<QString>() << QStringList{"old/"} << false;
    QTest::newRow("empty name") << std::optional<QString>("") << QStringList{"old/"} << true;
    QTest::newRow("exists") << std::optional<QString>("old") << QStringList{"old/"} << true;
    // Refused although old exists and the directory could be made there: the answer has to be a
    // plain name, not a path.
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
    // The rows that expect an error all carry an answer, so *answer has a value here; the
    // cancelled row does not get this far.
    if (error) {
        QCOMPARE(q.asked.first().title, QStringLiteral("Directory error"));
        QCOMPARE(q.asked.first().text,
                 QStringLiteral("Can't create directory: <b><font color=#0000ff>%1</font></b>")
                     .arg(*answer));
    }
    // One more than the tree, for "..": "made" gives 2 + 1 = 3, which also shows that the panel
    // listed the new directory. It holds because these trees have top-level entries only; treeOf
    // lists nested ones too.
    QCOMPARE(itemTexts(&p).size(), tree.size() + 1);
}

QUIREBAY_TEST_MAIN(TestPanelFileOps)
#include "tst_panel_fileops.moc"
