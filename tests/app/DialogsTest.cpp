/*
 * Tests the log window, the device and confirmation dialogs and the message boxes by driving real
 * widgets with simulated keys and clicks, then reading back their text, state, geometry and
 * results. init() gives every test and every data row an empty settings store and default
 * settings, so what a test finds stored it has written itself. Functions ending in _data supply
 * the rows for the test of the same name. The log window may delete itself, at once or through a
 * deferred delete; tests that expect this hold it in a QPointer and deliver the deferred deletes
 * themselves.
 */
#include "dialogs/Confirm.h"
#include "dialogs/DeviceSelect.h"
#include "dialogs/LogWidget.h"
#include "dialogs/QtQuestions.h"
#include "settings/Settings.h"
#include "support/TestMain.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QTimer>

class DialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and each data row. The settings() object
    // outlives a single test, so changes such as log_disappears or html_report must be undone here
    // as well as in the store.
    void init()
    {
        QSettings().clear();
        settings().setDefaults();
    }

    // The window closes by itself in one case of four: the run was clean and log_disappears is on.
    // After errors it stays, whatever the setting.
    void logFinish_data()
    {
        QTest::addColumn<bool>("clean");
        QTest::addColumn<bool>("disappears");
        QTest::addColumn<bool>("closesAtOnce");
        QTest::newRow("clean, log_disappears") << true << true << true;
        QTest::newRow("clean, log stays") << true << false << false;
        QTest::newRow("errors, log_disappears") << false << true << false;
        QTest::newRow("errors, log stays") << false << false << false;
    }

    void logFinish()
    {
        QFETCH(bool, clean);
        QFETCH(bool, disappears);
        QFETCH(bool, closesAtOnce);
        settings().log_disappears = disappears;
        // QPointer becomes null when the widget is destroyed, which is how the test can tell a
        // closed window from a deleted one.
        QPointer<LogWidget> log = new LogWidget;
        log->restoreAndShow();
        QPushButton* ok = log->bbox->button(QDialogButtonBox::Ok);
        QPushButton* cancel = log->bbox->button(QDialogButtonBox::Cancel);
        // While the run lasts, only Cancel can be pressed; finish() swaps the two buttons.
        QVERIFY(!ok->isEnabled());
        QVERIFY(cancel->isEnabled());
        log->write(QStringLiteral("one\n"), QStringLiteral("one<br>"));
        log->pump();

        log->report().finish(clean);
        if (closesAtOnce) {
            // The window is already gone when finish() returns, so neither the log nor its buttons
            // may be touched after this.
            QVERIFY(log.isNull());
            return;
        }
        QVERIFY(!log.isNull());
        QVERIFY(!cancel->isEnabled());
        QVERIFY(ok->isEnabled());
        QVERIFY(ok->isDefault());
        QCOMPARE(log->txt->toPlainText(), QStringLiteral("one\n"));

        // OK removes the window, but only once control is back in the event loop.
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!log.isNull());
        // The test function does not return to the event loop here, so the pending deletion has to
        // be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(log.isNull());
    }

    // A cancel request must show both in the window's own flag and through the Report interface,
    // which is where a running job would ask for it.
    void logCancel()
    {
        auto* log = new LogWidget;
        log->restoreAndShow();
        QCOMPARE(log->windowModality(), Qt::ApplicationModal);
        Report& report = log->report();
        QVERIFY(!report.cancelRequested());
        QTest::mouseClick(log->bbox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QVERIFY(log->cancelRequested);
        QVERIFY(report.cancelRequested());
        // A cancelled run is not clean: the window waits for OK, the request stays.
        report.finish(false);
        QVERIFY(log->bbox->button(QDialogButtonBox::Ok)->isEnabled());
        QVERIFY(report.cancelRequested());
        // OK was not pressed, so the window still exists and the test has to delete it.
        delete log;
    }

    // Closing the window during a run counts as a cancel request and leaves it on screen. The log
    // can live on the stack because neither close() nor finish(false) deletes it.
    void logCloseButtonCancels()
    {
        LogWidget log;
        log.restoreAndShow();
        log.close();
        QVERIFY(log.isVisible());
        QVERIFY(log.cancelRequested);
        log.finish(false);
        log.close(); // finished: only OK ends it
        QVERIFY(log.isVisible());
    }

    // Escape changes its meaning with the state: it requests a cancel during the run and closes
    // the window afterwards. Enter does nothing until OK is enabled.
    void logKeys_data()
    {
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("cancels");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Escape while running cancels")
            << false << int(Qt::Key_Escape) << true << false;
        QTest::newRow("Enter while running: OK is disabled")
            << false << int(Qt::Key_Return) << false << false;
        QTest::newRow("Enter when finished presses OK")
            << true << int(Qt::Key_Return) << false << true;
        QTest::newRow("keypad Enter when finished") << true << int(Qt::Key_Enter) << false << true;
        QTest::newRow("Escape when finished closes")
            << true << int(Qt::Key_Escape) << false << true;
    }

    // Keys reach the window wherever its focus is, as the user presses them.
    void logKeys()
    {
        QFETCH(bool, finished);
        QFETCH(int, key);
        QFETCH(bool, cancels);
        QFETCH(bool, closes);
        QPointer<LogWidget> log = new LogWidget;
        log->restoreAndShow();
        // Waits until the window is active, so that its focus is settled before the key is sent.
        QVERIFY(QTest::qWaitForWindowActive(log));
        if (finished)
            log->finish(false);
        // If no child has the focus, the key goes to the window itself.
        QWidget* target = log->focusWidget() ? log->focusWidget() : log.data();
        QTest::keyClick(target, Qt::Key(key));
        // Read before the deferred delete is delivered, since log may be null after that.
        QCOMPARE(log->cancelRequested, cancels);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(log.isNull(), closes);
        // Removes the window in the rows where it stays open; deleting a null pointer does nothing
        // in the others.
        delete log;
    }

    void logWritesOneVariant_data()
    {
        QTest::addColumn<bool>("html");
        QTest::newRow("plain") << false;
        QTest::newRow("html") << true;
    }

    // write() takes the same message as plain text and as HTML, and html_report decides which one
    // is shown. The setting is made before the window is created.
    void logWritesOneVariant()
    {
        QFETCH(bool, html);
        settings().html_report = html;
        LogWidget log;
        log.write(QStringLiteral("Copy a<b> to x\n"),
                  QStringLiteral("Copy <b><font color=#0000ff>a&lt;b&gt;</font></b> to "
                                 "&nbsp;x<br>"));
        const QString shown = log.txt->toPlainText();
        const QString markup = log.txt->toHtml();
        if (html) {
            // Only a part is compared, because the HTML variant has an extra &nbsp; before the x
            // and so does not read back exactly like the plain text.
            QVERIFY(shown.contains(QStringLiteral("a<b>")));
            QVERIFY(markup.contains(QStringLiteral("#0000ff")));
        } else {
            QCOMPARE(shown, QStringLiteral("Copy a<b> to x\n"));
            QVERIFY(!markup.contains(QStringLiteral("#0000ff")));
            // toHtml() writes bold text as font-weight:700, so this finds bold that leaked into
            // the plain variant.
            QVERIFY(!markup.contains(QStringLiteral("font-weight:700")));
        }
    }

    // Text is added at the end of the log even when the visible cursor is elsewhere.
    void logAppendsAtTheEnd()
    {
        LogWidget log;
        log.write(QStringLiteral("first\n"), QString());
        QTextCursor cursor = log.txt->textCursor();
        cursor.movePosition(QTextCursor::Start);
        log.txt->setTextCursor(cursor); // as if the user clicked into the text
        log.write(QStringLiteral("second\n"), QString());
        QCOMPARE(log.txt->toPlainText(), QStringLiteral("first\nsecond\n"));
    }

    // A converter's output stands as written, never in the colour of the line before it, and
    // a carriage return rewrites only the last line.
    void logShowsProgramOutput_data()
    {
        QTest::addColumn<bool>("html");
        QTest::newRow("plain") << false;
        QTest::newRow("html") << true;
    }

    void logShowsProgramOutput()
    {
        QFETCH(bool, html);
        settings().html_report = html;
        LogWidget log;
        // The bold and font tags are left open on purpose: the output that follows must not
        // inherit them.
        log.write(QStringLiteral("book.fb2 "), QStringLiteral("<b><font color=#ff0000>book.fb2 "));
        Report& report = log.report();
        // The tags in this output have to appear literally and the double spaces must survive, in
        // the HTML variant too.
        report.writeOutput(QStringLiteral("\n<b>  two  spaces</b>\n10%"));
        // Replaces what follows the last newline: "10%" becomes "100%" and the two lines above it
        // stay.
        report.replaceLastLine(QStringLiteral("100%"));
        QCOMPARE(log.txt->toPlainText(), QStringLiteral("book.fb2 \n<b>  two  spaces</b>\n100%"));
        QTextCursor cursor(log.txt->document());
        // At the end of the document, charFormat() gives the format of the last character written,
        // here the one of "100%".
        cursor.movePosition(QTextCursor::End);
        QVERIFY(cursor.charFormat().foreground().color() != QColor(0xff, 0, 0));
        QVERIFY(cursor.charFormat().fontWeight() != QFont::Bold);
    }

    // The bar does not exist until the first progress() call. The values passed are files done,
    // files in all, bytes done and bytes in all.
    void logProgressGauge()
    {
        LogWidget log;
        QVERIFY(!log.findChild<QProgressBar*>());
        log.report().progress({1, 4, 5 << 20, 10 << 20});
        auto* bar = log.findChild<QProgressBar*>();
        QVERIFY(bar);
        // The bar runs to 1000 and follows the bytes: 5 of 10 MiB gives 500, while 1 of 4 files
        // would give 250.
        QCOMPARE(bar->value(), 500);
        QCOMPARE(bar->text(), QStringLiteral("1 of 4 files, 5.00 MiB of 10.00 MiB"));
        // Steps in quick succession may be skipped, the last one never.
        log.report().progress({2, 4, 6 << 20, 10 << 20});
        // The step before this one is not checked, as it may have been skipped. This one completes
        // the run and must be shown.
        log.report().progress({4, 4, 10 << 20, 10 << 20});
        QCOMPARE(bar->value(), 1000);
        QCOMPARE(bar->text(), QStringLiteral("4 of 4 files, 10.00 MiB of 10.00 MiB"));
        log.report().progress({3, 3, 0, 0}); // a delete counts files alone
        // With a byte total of 0 the text leaves out the MiB part.
        QCOMPARE(bar->text(), QStringLiteral("3 of 3 files"));
    }

    // The first window starts at its default size because init() emptied the store. Its new size
    // and position must be stored by the time it is deleted, for the second window to pick up.
    void logGeometrySurvives()
    {
        auto* first = new LogWidget;
        first->restoreAndShow();
        QCOMPARE(first->size(), QSize(503, 416));
        first->resize(420, 310);
        first->move(33, 44);
        delete first;

        LogWidget second;
        second.restoreAndShow();
        QCOMPARE(second.size(), QSize(420, 310));
        QCOMPARE(second.pos(), QPoint(33, 44));
        // Reads the store directly as well, which pins the key under which the size is kept.
        QSettings store;
        QCOMPARE(store.value(QStringLiteral("LogWidget/size")).toSize(), QSize(420, 310));
    }

    void reportFactoryOpensLogWindows()
    {
        // Installing a factory returns the one it replaces. It is kept so that the last line can
        // put it back for the tests that follow.
        const ReportFactory previous = installReportFactory({});
        installLogWindowReports();
        Report* report = openReport(nullptr);
        // openReport() returns just the interface; fromReport() finds the window behind it.
        QPointer<LogWidget> log = LogWidget::fromReport(report);
        QVERIFY(!log.isNull());
        QVERIFY(log->isVisible());
        report->writeAndPump(QStringLiteral("line\n"), QStringLiteral("line<br>"));
        QCOMPARE(log->txt->toPlainText(), QStringLiteral("line\n"));
        report->finish(true); // log_disappears is on by default
        QVERIFY(log.isNull());
        installReportFactory(previous);
    }

    void deviceSelectRejected_data()
    {
        QTest::addColumn<bool>("byCloseButton");
        QTest::newRow("Cancel") << false;
        QTest::newRow("window closed") << true;
    }

    // Cancel and the window's close button must give the same outcome: Rejected, with no device
    // selected.
    void deviceSelectRejected()
    {
        QFETCH(bool, byCloseButton);
        DeviceSelect dialog;
        dialog.addDevice(QIcon(), QStringLiteral("/media/reader"));
        dialog.addDevice(QIcon(), QStringLiteral("/media/card"));
        // open() shows the dialog and returns at once, unlike exec(), so the test can go on to
        // press its buttons.
        dialog.open();
        if (byCloseButton) {
            dialog.close();
        } else {
            QPushButton* cancel = nullptr;
            // The dialog may have several button boxes, so each is asked for a Cancel button.
            for (auto* box : dialog.findChildren<QDialogButtonBox*>())
                if (box->button(QDialogButtonBox::Cancel))
                    cancel = box->button(QDialogButtonBox::Cancel);
            QVERIFY(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.selection.isEmpty());
    }

    void deviceSelectChosen()
    {
        DeviceSelect dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select device"));
        QVERIFY(dialog.selection.isEmpty());
        dialog.addDevice(QIcon(), QStringLiteral("/media/reader"));
        dialog.addDevice(QIcon(), QStringLiteral("/media/my card"));
        QStringList texts;
        QPushButton* card = nullptr;
        for (auto* button : dialog.findChildren<QPushButton*>()) {
            auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget());
            // The device buttons have the action role in their box, which tells them apart from
            // Cancel.
            if (box && box->buttonRole(button) == QDialogButtonBox::ActionRole) {
                texts.append(button->text());
                if (button->text() == QStringLiteral("/media/my card"))
                    card = button;
            }
        }
        // Devices are listed in the order in which they were added.
        QCOMPARE(texts,
                 QStringList({QStringLiteral("/media/reader"), QStringLiteral("/media/my card")}));
        dialog.open();
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The chosen path comes back whole, including its space.
        QCOMPARE(dialog.selection, QStringLiteral("/media/my card"));
    }

    void confirmForm()
    {
        Confirm dialog;
        QCOMPARE(dialog.size(), QSize(464, 352));
        // Checks the pointers first, since the lines below dereference them.
        QVERIFY(dialog.t1 && dialog.t2 && dialog.t3 && dialog.flist && dialog.buttonBox);
        QVERIFY(dialog.t1->text().isEmpty());
        QVERIFY(dialog.flist->isReadOnly());
        QCOMPARE(dialog.flist->lineWrapMode(), QTextEdit::NoWrap);
        QVERIFY(dialog.buttonBox->button(QDialogButtonBox::Ok));
        QVERIFY(dialog.buttonBox->button(QDialogButtonBox::Cancel));
    }

    void confirmGeometrySurvives_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    // Size and position are remembered whichever button ends the dialog, so both rows expect the
    // same values in the next one.
    void confirmGeometrySurvives()
    {
        QFETCH(bool, accepted);
        {
            // The inner block destroys this dialog before the next one reads the stored geometry.
            Confirm dialog;
            dialog.restoreStoredGeometry();
            QCOMPARE(dialog.size(), QSize(464, 352)); // empty store: the form's size
            dialog.open();
            dialog.resize(500, 410);
            dialog.move(21, 32);
            QTest::mouseClick(dialog.buttonBox->button(accepted ? QDialogButtonBox::Ok
                                                                : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
            QCOMPARE(dialog.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
        }
        Confirm next;
        next.restoreStoredGeometry();
        QCOMPARE(next.size(), QSize(500, 410));
        QCOMPARE(next.pos(), QPoint(21, 32));
    }

    // Each row names the buttons, the default, the key pressed and the expected answer.
    void qtQuestionsAsk_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter takes the default No")
            << int(Questions::Yes | Questions::No) << int(Questions::No) << int(Qt::Key_Return)
            << int(Questions::No);
        QTest::newRow("Enter takes the default Yes")
            << int(Questions::Yes | Questions::No) << int(Questions::Yes) << int(Qt::Key_Return)
            << int(Questions::Yes);
        // The default here is Yes, so the answer No shows that Escape does not simply take the
        // default.
        QTest::newRow("Escape answers No")
            << int(Questions::Yes | Questions::No) << int(Questions::Yes) << int(Qt::Key_Escape)
            << int(Questions::No);
        QTest::newRow("information box") << int(Questions::Ok) << int(Questions::NoButton)
                                         << int(Qt::Key_Return) << int(Questions::Ok);
    }

    void qtQuestionsAsk()
    {
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, key);
        QFETCH(int, answer);
        QtQuestions real;
        QString seenTitle;
        QString seenText;
        // question() blocks in an event loop of its own, so the key press is queued beforehand and
        // runs inside that loop, once the box is up.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Title and text are copied before the key is sent, because the key ends the box. They
            // are compared after question() has returned.
            seenTitle = box->windowTitle();
            seenText = box->text();
            QTest::keyClick(box, Qt::Key(key));
        });
        const Questions::Button got =
            real.question(nullptr, QStringLiteral("Title"), QStringLiteral("Really?"), buttons,
                          Questions::Button(defaultButton));
        QCOMPARE(int(got), answer);
        QCOMPARE(seenTitle, QStringLiteral("Title"));
        QCOMPARE(seenText, QStringLiteral("Really?"));
    }
};

// The Q_OBJECT class is defined in this .cpp file, so the moc output for it is included right
// after.
QUIREBAY_TEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
