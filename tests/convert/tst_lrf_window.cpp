/*
 * Converts a book with a script that would run for a minute while a timer plays the user and
 * clicks Cancel in the real log window.
 */
#include "StandInProgram.h"
#include "convert/Fb2ToLrf.h"
#include "dialogs/LogWidget.h"
#include "settings/Settings.h"
#include "support/TestMain.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

// The converter in the real log window: the window keeps handling events while the converter
// runs, so its Cancel button reaches a converter that would otherwise never end.
class TestLrfWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cancelButtonStopsConverter();
};

void TestLrfWindow::cancelButtonStopsConverter()
{
    QTemporaryDir dir;
    Settings& s = settings();
    s.setDefaults();
    s.html_report = true;
    s.fb2lrf_usetmp = false;
    s.fb2lrf_env.clear();
    s.fb2lrf_cmd = QStringLiteral("%FB2LRF %INP %OUT");
    // "step 1" is overwritten by "step 2" and that by the last line, whose <b> must appear as text
    // in the HTML log. The half-written book gives the clean-up something to remove.
    s.fb2lrf = writeStandIn(dir.filePath(QStringLiteral("conv")),
                            "printf 'step 1\\r'\nsleep 0.2\nprintf 'step 2\\rworking <b>\\n'\n"
                            "printf half > \"$2\"\nexec sleep 60");
    const QString target = dir.filePath(QStringLiteral("book.lrf"));

    LogWidget log;
    log.restoreAndShow();
    QTimer user;
    // Runs from the event loop, so it fires only if fb2ToLrf() keeps handling events; otherwise
    // the call below would last the full minute and fail the time check.
    connect(&user, &QTimer::timeout, &log, [&] {
        if (log.txt->toPlainText().contains(QStringLiteral("working")))
            log.bbox->button(QDialogButtonBox::Cancel)->click();
    });
    user.start(20);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!fb2ToLrf(dir.filePath(QStringLiteral("book.fb2")), target, log.report(), s));
    QVERIFY(clock.elapsed() < 10000);
    const QString shown = log.txt->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("\nworking <b>\n")), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("step")), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("FAIL - Cancelled\n")), qPrintable(shown));
    QVERIFY(!QFileInfo::exists(target));
}

QUIREBAY_TEST_MAIN(TestLrfWindow)
#include "tst_lrf_window.moc"
