/*
 * Starts shell scripts as viewers and checks the message each one leaves when it ends. A Viewer is
 * created with new and not deleted by the test: it deletes itself once its process has ended or
 * failed to start and any message has been given, so the tests wait for a QPointer to turn null
 * before they read the recorded questions.
 */
#include "StandInProgram.h"
#include "convert/Viewer.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QPointer>
#include <QTemporaryDir>

class TestViewer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exitStatusBox_data();
    void exitStatusBox();
    void viewersReportSeparately();
    void startFailureIsReported();
};

void TestViewer::exitStatusBox_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text"); // empty: no box
    // Exit code 0 gives no message, even with text on the error channel.
    QTest::newRow("exit 0 with output") << QByteArray("echo fine; echo noise >&2") << QString();
    QTest::newRow("exit 1, silent") << QByteArray("exit 1") << "Exit code: 1, exit status: FAILED";
    QTest::newRow("crash after output, both channels, the book's path")
        << QByteArray("echo \"opening $1\"\nprintf 'не могу' >&2\nkill -SEGV $$")
        << "Exit code: %1, exit status: CRASHED\n\nProcess output:\n--------------\nopening "
           "%2\nне могу\n--------------";
}

void TestViewer::exitStatusBox()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QTemporaryDir dir;
    ScriptedQuestions questions;
    const QString book = dir.filePath(QStringLiteral("a \"b\" $(c).fb2"));
    const QString program = writeStandIn(dir.filePath(QStringLiteral("viewer")), body);

    QPointer<Viewer> viewer = new Viewer(program, book, questions);
    QTRY_VERIFY(viewer.isNull());
    if (text.isEmpty()) {
        QVERIFY(questions.asked.isEmpty());
        return;
    }
    QCOMPARE(questions.asked.size(), 1);
    const Questions::Message& box = questions.asked.first();
    QCOMPARE(box.icon, Questions::Information);
    QCOMPARE(box.title, QStringLiteral("Viewer status"));
    QCOMPARE(box.buttons, int(Questions::Ok));
    QCOMPARE(box.parent, nullptr);
    // A crash reports the signal's number as its code; only the words around it are fixed.
    if (text.contains("%1"))
        text = text.arg(box.text.section(',', 0, 0).section(' ', -1), book);
    // The number was taken from the box itself: from "Exit code: 11, exit status: CRASHED" the
    // part before the comma, then its last word, "11".
    QCOMPARE(box.text, text);
}

void TestViewer::viewersReportSeparately()
{
    QTemporaryDir dir;
    ScriptedQuestions questions;
    // The pause keeps both viewers running at the same time, so output or exit status mixed
    // between them would show.
    const QString program =
        writeStandIn(dir.filePath(QStringLiteral("viewer")), "sleep 0.2\necho \"$1\"\nexit 3");
    QPointer<Viewer> first = new Viewer(program, QStringLiteral("/one.fb2"), questions);
    QPointer<Viewer> second = new Viewer(program, QStringLiteral("/two.lrf"), questions);
    QTRY_VERIFY(first.isNull() && second.isNull());
    QCOMPARE(questions.asked.size(), 2);
    QStringList texts = {questions.asked[0].text, questions.asked[1].text};
    // Which viewer ends first is not fixed, so the texts are sorted before comparing.
    texts.sort();
    // The blank line before the closing rule is the line end that echo adds to the path.
    const QString form = QStringLiteral("Exit code: 3, exit status: FAILED\n\nProcess output:\n"
                                        "--------------\n%1\n\n--------------");
    QCOMPARE(texts, (QStringList{form.arg("/one.fb2"), form.arg("/two.lrf")}));
}

void TestViewer::startFailureIsReported()
{
    QTemporaryDir dir;
    ScriptedQuestions questions;
    const QString missing = dir.filePath(QStringLiteral("no viewer"));
    QPointer<Viewer> viewer = new Viewer(missing, QStringLiteral("/a.fb2"), questions);
    QTRY_VERIFY(viewer.isNull());
    QCOMPARE(questions.asked.size(), 1);
    QCOMPARE(questions.asked.first().title, QStringLiteral("Viewer status"));
    // The system's reason follows the path, so only the beginning is fixed.
    QVERIFY2(questions.asked.first().text.startsWith("Can't start the viewer " + missing + ": "),
             qPrintable(questions.asked.first().text));
}

QUIREBAY_TEST_MAIN(TestViewer)
#include "tst_viewer.moc"
