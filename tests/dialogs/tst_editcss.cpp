/*
 * Drives the style sheet editor with real key and mouse events and checks what ends up in
 * settings().EPUB_styles. init() puts a known sheet into that setting, open() shows a window
 * loaded from it, and closed() runs the pending deletion before a test looks at the result. The
 * tests share one guarded pointer, editor, which turns null when the window deletes itself;
 * cleanup() removes a window that is still there.
 */
#include "dialogs/EditCSS.h"
#include "settings/Settings.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>

class TestEditCSS : public QObject
{
    Q_OBJECT

    const QString stored = QStringLiteral("p.p {\n    font-size: 9pt;\n}\n");
    QPointer<EditCSS> editor;

    void open()
    {
        // Replaces the pointer without deleting anything, so an earlier window must have gone
        // through closed() first.
        editor = new EditCSS;
        editor->restoreAndShow();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
    }

    // Save and Cancel delete the window once control is back in the event loop.
    bool closed()
    {
        // Deferred deletions are requested by type, because the test has not returned to an event
        // loop that would deliver them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return editor.isNull();
    }

    // Save, revertCurrent and the modified flag must change together. A failed check returns from
    // this helper only; the calling test goes on.
    void verifyEditing(bool on)
    {
        QCOMPARE(editor->save->isEnabled(), on);
        QCOMPARE(editor->revertCurrent->isEnabled(), on);
        QCOMPARE(editor->modified, on);
    }

private Q_SLOTS:
    void init()
    {
        QSettings().clear();
        settings().setDefaults();
        settings().EPUB_styles = stored;
    }

    void cleanup() { delete editor; }

    void cancelLeavesTheRecord()
    {
        open();
        QCOMPARE(editor->text->toPlainText(), stored);
        verifyEditing(false);
        QVERIFY(editor->revertDefault->isEnabled());
        QVERIFY(editor->cancel->isEnabled());

        QTest::keyClicks(editor->text, QStringLiteral("/* x */"));
        verifyEditing(true);
        QTest::mouseClick(editor->cancel, Qt::LeftButton);
        QVERIFY(closed());
        QCOMPARE(settings().EPUB_styles, stored);
    }

    void saveWritesTheEdit()
    {
        open();
        // Keys insert at the cursor. The stored sheet ends with a newline, so the new rule gets
        // its own line, and Return supplies the final "\n" expected below.
        editor->text->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor->text, QStringLiteral("body { margin: 1em; }"));
        QTest::keyClick(editor->text, Qt::Key_Return);
        QTest::mouseClick(editor->save, Qt::LeftButton);
        QVERIFY(closed());
        QCOMPARE(settings().EPUB_styles, stored + QStringLiteral("body { margin: 1em; }\n"));
    }

    void revertToDefault_data()
    {
        QTest::addColumn<bool>("holdsDefault");
        QTest::newRow("record holds another sheet") << false;
        QTest::newRow("record holds the default already") << true;
    }

    void revertToDefault()
    {
        QFETCH(bool, holdsDefault);
        // The record has to change before open(), which loads the text from it.
        if (holdsDefault)
            settings().EPUB_styles = defaultStyleSheet();
        open();
        QTest::mouseClick(editor->revertDefault, Qt::LeftButton);
        QCOMPARE(editor->text->toPlainText(), defaultStyleSheet());
        verifyEditing(true);
        // Changes the record behind the open window. In the second row the text equals what was
        // loaded, so a Save that skipped unchanged text would leave this string in place.
        settings().EPUB_styles = QStringLiteral("changed meanwhile");
        QTest::mouseClick(editor->save, Qt::LeftButton);
        QVERIFY(closed());
        QCOMPARE(settings().EPUB_styles, defaultStyleSheet());
    }

    void revertCurrentEditing()
    {
        open();
        QTest::keyClicks(editor->text, QStringLiteral("h1 {}"));
        QTest::keyClick(editor->text, Qt::Key_Return);
        QTest::mouseClick(editor->revertCurrent, Qt::LeftButton);
        QCOMPARE(editor->text->toPlainText(), stored);
        verifyEditing(false);
        // The space adds one undo step after the revert: the first Ctrl+Z removes it, the second
        // brings back "h1 {}\n". The revert therefore has to be an undoable edit;
        // QTextEdit::setPlainText() would clear the history.
        QTest::keyClick(editor->text, Qt::Key_Space);
        verifyEditing(true);
        // Undo reaches back over the revert.
        QTest::keyClick(editor->text, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(editor->text, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->text->toPlainText(), QStringLiteral("h1 {}\n") + stored);
    }

    void closeButtonAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Save") << int(Questions::Save) << true << true;
        QTest::newRow("Discard") << int(Questions::Discard) << true << false;
        QTest::newRow("Cancel") << int(Questions::Cancel) << false << false;
    }

    // The window manager's close button does not drop an edit unasked.
    void closeButtonAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, kept);
        ScriptedQuestions q;
        open();
        editor->close(); // nothing edited: nothing asked
        QVERIFY(closed());
        QVERIFY(q.asked.isEmpty());

        open();
        QTest::keyClicks(editor->text, QStringLiteral("h1 {}"));
        const QString edited = editor->text->toPlainText();
        // The answer must be queued before close(), which asks at once.
        q.answers = {Questions::Button(answer)};
        editor->close();
        QCOMPARE(q.asked.size(), 1);
        QCOMPARE(q.asked[0].title, QStringLiteral("EPUB style sheet"));
        QCOMPARE(q.asked[0].defaultButton, Questions::Save);
        QCOMPARE(closed(), closes);
        QCOMPARE(settings().EPUB_styles, kept ? edited : stored);
    }

    void geometrySurvives()
    {
        open();
        QVERIFY(editor->isWindow());
        QCOMPARE(editor->text->lineWrapMode(), QTextEdit::NoWrap);
        editor->resize(520, 300);
        editor->move(30, 40);
        // The size has to be remembered even when the window is left through Cancel.
        QTest::mouseClick(editor->cancel, Qt::LeftButton);
        QVERIFY(closed());
        open();
        QCOMPARE(editor->size(), QSize(520, 300));
    }
};

QUIREBAY_TEST_MAIN(TestEditCSS)
#include "tst_editcss.moc"
