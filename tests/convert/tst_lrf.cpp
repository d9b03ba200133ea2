/*
 * Runs FB2 to LRF conversions with small shell scripts as the converter and checks the log text,
 * the files left behind and the processes left running. A test that converts builds a Rig, which
 * resets the shared settings() and points it at private folders, then adjusts settings, installs a
 * script through converter() and calls run() or goes through FileOps. The reset in the Rig
 * constructor means that a setting changed before it is lost, so the order matters. Command line
 * and environment building are tested directly, without a process.
 */
#include "StandInProgram.h"
#include "convert/ConverterCommand.h"
#include "convert/Fb2ToLrf.h"
#include "fileops/FileOps.h"
#include "fileops/PanelState.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/FileTree.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace
{
using namespace std::chrono_literals;

// A book, a stand-in converter, an output folder and a private temporary folder.
struct Rig {
    QTemporaryDir dir;
    QTemporaryDir tmp;
    CaptureReport report;
    QString source;
    QString target;

    // Names are relative to dir. The target is only a path here: its folder is made but not the
    // file, because an existing destination changes the outcome, and tests that want one create it
    // themselves.
    explicit Rig(const QString& bookName = QStringLiteral("book.fb2"),
                 const QString& targetName = QStringLiteral("out/book.lrf"))
    {
        Settings& s = settings();
        s.setDefaults();
        s.fb2lrf_cmd = QStringLiteral("%FB2LRF %INP %OUT");
        s.fb2lrf_env.clear();
        s.fb2lrf_tmp_dir = tmp.path();
        source = dir.filePath(bookName);
        target = dir.filePath(targetName);
        // Cuts the file name off the target and leaves a trailing slash for a folder:
        // "out/book.lrf" gives "out/".
        makeTree(dir.path(), {bookName, targetName.section(QLatin1Char('/'), 0, -2) + "/"});
    }
    // The script lands at a fixed name in dir, so a second call replaces the first script. Scripts
    // build the names of their side files from $0, which is why tests look for them at
    // settings().fb2lrf plus a suffix.
    void converter(const QByteArray& body)
    {
        settings().fb2lrf = writeStandIn(dir.filePath(QStringLiteral("conv.sh")), body);
    }
    // Settings are read when this is called, so a test may change them up to that point. By
    // default an existing target is not replaced.
    bool run(std::chrono::milliseconds limit = converterTimeLimit, bool replace = false)
    {
        return fb2ToLrf(source, target, report, settings(), replace, limit);
    }
    QString shownCommand() const { return settings().fb2lrf + ' ' + source + ' ' + target; }
};

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Presses Cancel once the converter has said it is working.
class CancelWhenWorking : public CaptureReport
{
public:
    bool cancelRequested() const override { return plain.contains(QStringLiteral("working")); }
};

// Gone, or a zombie waiting for its parent: either way no longer running.
bool isRunning(const QByteArray& pid)
{
    // Linux puts the state letter after the command name in brackets: in "42 (sleep) S 1" the last
    // bracket is at 9 and the letter at 11. The last bracket is searched for because the name may
    // hold brackets itself. A process that is gone gives empty content, so close is -1 and the
    // answer is false.
    const QByteArray stat = contentOf("/proc/" + pid.trimmed() + "/stat");
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}
} // namespace

class TestLrf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandLine_data();
    void commandLine();
    void environment_data();
    void environment();
    void succeeds_data();
    void succeeds();
    void converterFails_data();
    void converterFails();
    void refusedOrNotStarted();
    void hangStopped_data();
    void hangStopped();
    void existingDestinationKeepsResult();
    void replacesOnlyWhenComplete_data();
    void replacesOnlyWhenComplete();
    void hostileNamesStayArguments();
    void progressOutputRewritesLine();
    void copyWithConversion();
};

void TestLrf::commandLine_data()
{
    QTest::addColumn<QString>("commandTemplate");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("expected");
    const QString conv = QStringLiteral("/opt/fb2 lrf/conv");
    const QString out = QStringLiteral("/o/x.lrf");
    // The template is cut at spaces before the paths go in; the other way round "/b/my book.fb2"
    // would become two arguments.
    QTest::newRow("default template, spaces in paths")
        << "%FB2LRF -p -x %INP %OUT"
        << "/b/my book.fb2" << QStringList{conv, "-p", "-x", "/b/my book.fb2", out};
    QTest::newRow("runs of spaces, every placeholder, inside pieces")
        << "  %FB2LRF  -s %STYLES   --tmp=%TEMP/w %INP %OUT "
        << "/b/a.fb2" << QStringList{conv, "-s", "/s s.css", "--tmp=/t/w", "/b/a.fb2", out};
    // Inserted text must not be searched for placeholders again, or the %OUT in the book's name
    // would turn into "/o/x.lrf".
    QTest::newRow("a name holding placeholders stays text")
        << "%FB2LRF %INP %OUT"
        << "/b/%OUT%TEMP%INP.fb2" << QStringList{conv, "/b/%OUT%TEMP%INP.fb2", out};
    QTest::newRow("lower case is not a placeholder")
        << "%FB2LRF %inp %out %INP %OUT"
        << "/b/a.fb2" << QStringList{conv, "%inp", "%out", "/b/a.fb2", out};
}

void TestLrf::commandLine()
{
    QFETCH(QString, commandTemplate);
    QFETCH(QString, source);
    QFETCH(QStringList, expected);
    Settings s;
    s.fb2lrf = QStringLiteral("/opt/fb2 lrf/conv");
    s.fb2lrf_styles_file = QStringLiteral("/s s.css");
    s.fb2lrf_cmd = commandTemplate;
    const ConverterCommand command =
        buildConverterCommand(s, source, QStringLiteral("/o/x.lrf"), QStringLiteral("/t"));
    QCOMPARE(QStringList{command.program} + command.arguments, expected);
    QCOMPARE(command.shown(), expected.join(' '));
}

void TestLrf::environment_data()
{
    QTest::addColumn<QStringList>("own");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<bool>("override");
    QTest::addColumn<QStringList>("expected");
    // The name ends at the first "=", so D keeps the value "x=y", while the empty line and the
    // bare "C" add nothing.
    QTest::newRow("missing names added, lines without = dropped")
        << QStringList{"A=1"} << "B=2\n\nC\nD=x=y\n"
        << false << QStringList{"A=1", "B=2", "D=x=y"};
    QTest::newRow("own value kept") << QStringList{"A=1"} << "A=2" << false << QStringList{"A=1"};
    QTest::newRow("own value replaced")
        << QStringList{"A=1"} << "A=2" << true << QStringList{"A=2"};
    QTest::newRow("names are case-sensitive")
        << QStringList{"path=1"} << "PATH=2" << false << QStringList{"PATH=2", "path=1"};
}

void TestLrf::environment()
{
    QFETCH(QStringList, own);
    QFETCH(QString, configured);
    QFETCH(bool, override);
    QFETCH(QStringList, expected);
    QProcessEnvironment ownEnvironment;
    for (const QString& entry : own)
        ownEnvironment.insert(entry.section('=', 0, 0), entry.section('=', 1));
    QStringList merged = converterEnvironment(ownEnvironment, configured, override).toStringList();
    // The order of toStringList() is not fixed, so the result is sorted; the expected lists are
    // written in that order, with "PATH=2" before "path=1" because capitals sort first.
    merged.sort();
    QCOMPARE(merged, expected);
}

void TestLrf::succeeds_data()
{
    QTest::addColumn<bool>("usetmp");
    QTest::addColumn<bool>("showOnError");
    QTest::newRow("into the destination, output live") << false << false;
    QTest::newRow("into the destination, output kept") << false << true;
    QTest::newRow("through the temporary folder, output live") << true << false;
    QTest::newRow("through the temporary folder, output kept") << true << true;
}

void TestLrf::succeeds()
{
    QFETCH(bool, usetmp);
    QFETCH(bool, showOnError);
    Rig rig;
    settings().fb2lrf_usetmp = usetmp;
    settings().fb2lrf_show_on_error = showOnError;
    // HOME is normally inherited, so "replaced" in the output shows a configured value winning
    // over the inherited one under the default settings, while QB_MARK is a name that is merely
    // added.
    settings().fb2lrf_env = QStringLiteral("QB_MARK=configured\nHOME=replaced");
    rig.converter("echo \"out $QB_MARK $HOME\"\necho err >&2\nprintf LRF > \"$2\"");

    QVERIFY(rig.run());
    QCOMPARE(contentOf(rig.target), QByteArray("LRF"));
    QCOMPARE(treeOf(rig.tmp.path()), QStringList());

    const QString& log = rig.report.plain;
    QVERIFY2(log.startsWith("\n    " + settings().fb2lrf + ' ' + rig.source + ' '),
             qPrintable(log));
    const QString output = QStringLiteral("out configured replaced\nerr\n");
    // Output held back for a failure is dropped after a success, so it is in the log exactly when
    // showOnError is off.
    QCOMPARE(log.contains(output), !showOnError);
    if (usetmp) {
        // The first OK ends the conversion and the second the move. The folder name carries a part
        // that differs from run to run, so the path is matched by pattern and its start is then
        // checked against rig.tmp.
        static const QRegularExpression moved(
            QStringLiteral("OK, move (.*/quirebay-lrf-\\w+/book\\.lrf) to (.*)\nOK\n$"));
        const QRegularExpressionMatch m = moved.match(log);
        QVERIFY2(m.hasMatch(), qPrintable(log));
        QVERIFY(m.captured(1).startsWith(rig.tmp.path()));
        QCOMPARE(m.captured(2), rig.target);
        QVERIFY(rig.report.html.endsWith("<b><font color=#00ff00>OK</font></b><br>"));
    } else {
        QCOMPARE(log, "\n    " + rig.shownCommand() + "\n" + (showOnError ? "" : output) + "OK\n");
        QVERIFY(rig.report.html.endsWith("<b><font color=#00ff00>OK</font></b><br>"));
    }
}

void TestLrf::converterFails_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("showOnError");
    QTest::addColumn<bool>("usetmp");
    QTest::addColumn<QString>("ending");
    const QByteArray exit2 = "echo 'bad book'\nprintf half > \"$2\"\nexit 2";
    // Live output is already in the log when the exit code is known, and a blank line parts it
    // from the verdict; output held back is printed first and the verdict follows directly.
    QTest::newRow("exit code 2, output live")
        << exit2 << false << false << "bad book\n\nFAIL, exit code=2\n";
    QTest::newRow("exit code 2, output kept for the failure")
        << exit2 << true << true << "\nbad book\nFAIL, exit code=2\n";
    // The shell kills itself with a signal, so there is no exit code to report and the verdict is
    // "Crashed".
    QTest::newRow("crash") << QByteArray("printf dying >&2\nprintf half > \"$2\"\nkill -SEGV $$")
                           << true << false << "\ndying\nFAIL - Crashed\n";
}

void TestLrf::converterFails()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, showOnError);
    QFETCH(bool, usetmp);
    QFETCH(QString, ending);
    Rig rig;
    settings().fb2lrf_show_on_error = showOnError;
    settings().fb2lrf_usetmp = usetmp;
    rig.converter(body);

    QVERIFY(!rig.run());
    QVERIFY2(rig.report.plain.endsWith(ending), qPrintable(rig.report.plain));
    QVERIFY(rig.report.html.endsWith("</font></b><br>"));
    // Whatever the converter half wrote is gone.
    QVERIFY(!QFileInfo::exists(rig.target));
    QCOMPARE(treeOf(rig.tmp.path()), QStringList());
}

void TestLrf::refusedOrNotStarted()
{
    Rig rig;
    // The script leaves a marker named after itself, so the missing conv.sh.ran proves that it was
    // never started.
    rig.converter("touch \"$0.ran\"");
    settings().fb2lrf_cmd = QStringLiteral("%FB2LRF %INP %out");
    QVERIFY(!rig.run());
    QCOMPARE(rig.report.plain, QStringLiteral("\n    Invalid FB2LRF command line: both %INP and "
                                              "%OUT should be present\nFAIL\n"));
    QVERIFY(!QFileInfo::exists(settings().fb2lrf + ".ran"));

    // A fresh Rig resets the shared settings, so from here on settings() describes this one and
    // the changes made for the first are gone.
    Rig missing;
    settings().fb2lrf = missing.dir.filePath("no such/conv");
    settings().fb2lrf_usetmp = false;
    settings().fb2lrf_show_cmd = false;
    QVERIFY(!missing.run());
    const QString expected = QStringLiteral("\n    Command: %1\n    Param #0: %2\n    Param "
                                            "#1: %3\nFAIL\n")
                                 .arg(settings().fb2lrf, missing.source, missing.target);
    QVERIFY2(missing.report.plain.startsWith("\n    Can't start process: "),
             qPrintable(missing.report.plain));
    QVERIFY2(missing.report.plain.endsWith(expected), qPrintable(missing.report.plain));
    QVERIFY(missing.report.html.contains("Param #1: <b>" + missing.target.toHtmlEscaped()));

    Rig noTemp;
    noTemp.converter("touch \"$0.ran\"");
    // Relies on the defaults sending the output through the temporary folder; the failure to make
    // a folder in "gone" must come before the converter starts.
    settings().fb2lrf_tmp_dir = noTemp.dir.filePath("gone");
    QVERIFY(!noTemp.run());
    QVERIFY2(noTemp.report.plain.startsWith("\n    Can't create a temporary folder in " +
                                            settings().fb2lrf_tmp_dir + ": "),
             qPrintable(noTemp.report.plain));
    QVERIFY(noTemp.report.plain.endsWith("\nFAIL\n"));
    QVERIFY(!QFileInfo::exists(settings().fb2lrf + ".ran"));

    // No converter chosen: said so, with where to choose one, and nothing is started.
    Rig unset;
    settings().fb2lrf.clear();
    settings().fb2lrf_show_cmd = true;
    QVERIFY(!unset.run());
    QCOMPARE(unset.report.plain,
             QStringLiteral("\n    No FB2LRF converter is set: choose it as \"FB2LRF convertor\" "
                            "on the tab \"FB2LRF 1\" of the configuration\nFAIL\n"));
    QVERIFY(!unset.report.html.contains("Command:"));
}

void TestLrf::hangStopped_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("cancelAfterWrites");
    QTest::addColumn<bool>("usetmp");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<QString>("ending");
    // $0.pids gets the converter's own id and that of a helper it started; the second write to
    // the log is the converter's "working".
    const QByteArray hang = "printf half > \"$2\"\nsleep 60 &\necho $$ $! > \"$0.pids\"\n"
                            "echo working\nwait";
    // The ignored TERM signal is inherited by the sleep started after the trap, so neither process
    // ends on a polite request and both have to be killed by force.
    const QByteArray deaf = "trap '' TERM\nprintf half > \"$2\"\nsleep 60 &\necho $$ $! > "
                            "\"$0.pids\"\necho working\nwhile :; do sleep 1; done";
    // The first write is the command line, so Cancel at the second comes when the script is
    // running. The limit of 600000 ms, ten minutes, cannot be what ended it; the last row does the
    // opposite, with no Cancel and 1000 ms, reported as 1 s.
    QTest::newRow("Cancel") << hang << 2 << false << 600000 << "FAIL - Cancelled\n";
    QTest::newRow("Cancel, deaf to the request")
        << deaf << 2 << true << 600000 << "FAIL - Cancelled\n";
    QTest::newRow("time limit") << hang << -1 << true << 1000
                                << "FAIL - No end after 1 s, stopped\n";
}

void TestLrf::hangStopped()
{
    QFETCH(QByteArray, body);
    QFETCH(int, cancelAfterWrites);
    QFETCH(bool, usetmp);
    QFETCH(int, limitMs);
    QFETCH(QString, ending);
    Rig rig;
    settings().fb2lrf_usetmp = usetmp;
    rig.converter(body);
    rig.report.cancelAfterWrites = cancelAfterWrites;

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!rig.run(std::chrono::milliseconds(limitMs)));
    QVERIFY(clock.elapsed() < 15000);
    QVERIFY2(rig.report.plain.contains("working\n"), qPrintable(rig.report.plain));
    QVERIFY2(rig.report.plain.endsWith(ending), qPrintable(rig.report.plain));
    QVERIFY(!QFileInfo::exists(rig.target));
    QCOMPARE(treeOf(rig.tmp.path()), QStringList());
    const QList<QByteArray> pids = contentOf(settings().fb2lrf + ".pids").simplified().split(' ');
    // Guards the loop: a missing file would give a single empty id, and the loop would check no
    // real process.
    QCOMPARE(pids.size(), 2);
    for (const QByteArray& pid : pids)
        QTRY_VERIFY2(!isRunning(pid), pid.constData());
}

void TestLrf::existingDestinationKeepsResult()
{
    Rig rig;
    rig.converter("printf LRF > \"$2\"");
    makeTree(rig.dir.path(), {"out/book.lrf"}, {{"out/book.lrf", "old"}});

    QVERIFY(!rig.run());
    QVERIFY2(rig.report.plain.endsWith("\nCopy failed: Destination file exists\nFAIL\n"),
             qPrintable(rig.report.plain));
    QCOMPARE(contentOf(rig.target), QByteArray("old"));
    // The result stays where the log said it would be moved from.
    const QStringList left = treeOf(rig.tmp.path());
    QCOMPARE(left.size(), 2);
    const QString result = rig.tmp.filePath(left.last());
    QVERIFY(rig.report.plain.contains(", move " + result + " to "));
    QCOMPARE(contentOf(result), QByteArray("LRF"));
}

// F9 onto an existing book: the converter writes beside it or in the temporary folder, and the
// old book goes only when the new one is complete.
void TestLrf::replacesOnlyWhenComplete_data()
{
    QTest::addColumn<bool>("usetmp");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("book"); // at the destination afterwards
    const QByteArray fails = "printf half > \"$2\"\nexit 2";
    // Exit 3 if the output path already exists: the converter must be given a fresh name and not
    // the old book, even when it writes beside it.
    const QByteArray works = "test -e \"$2\" && exit 3\nprintf LRF > \"$2\"";
    QTest::newRow("converter fails, writing beside") << false << fails << QByteArray("old");
    QTest::newRow("converter fails, temporary folder") << true << fails << QByteArray("old");
    QTest::newRow("converter works, writing beside") << false << works << QByteArray("LRF");
    QTest::newRow("converter works, temporary folder") << true << works << QByteArray("LRF");
}

void TestLrf::replacesOnlyWhenComplete()
{
    QFETCH(bool, usetmp);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, book);
    Rig rig;
    settings().fb2lrf_usetmp = usetmp;
    settings().f9_lrf = true;
    // conf_overwrite makes the copy ask before replacing; the single Yes scripted below is that
    // answer, and asked.size() checks that nothing more was asked.
    settings().conf_overwrite = true;
    rig.converter(body);
    makeTree(rig.dir.path(), {"books/book.fb2", "out/book.lrf"}, {{"out/book.lrf", "old"}});
    PanelState panel;
    panel.currentPath = rig.dir.filePath("books");
    ScriptedQuestions questions;
    questions.answers = {Questions::Yes};
    const bool done = FileOps(panel, questions, rig.report, settings())
                          .copyEntries({"book.fb2"}, rig.dir.filePath("out"), false, true);
    QCOMPARE(done, book == "LRF");
    QCOMPARE(questions.asked.size(), 1);
    QCOMPARE(contentOf(rig.dir.filePath("out/book.lrf")), book);
    // One name in the folder: a partial file written beside the old book is gone after a failure,
    // and after a success the new book has taken the old name.
    QCOMPARE(treeOf(rig.dir.filePath("out")), QStringList{"book.lrf"});
    QCOMPARE(treeOf(rig.tmp.path()), QStringList());
    if (!done)
        QVERIFY2(rig.report.plain.endsWith("FAIL, exit code=2\n"), qPrintable(rig.report.plain));
}

void TestLrf::hostileNamesStayArguments()
{
    const QString book = QStringLiteral("it's a \"book\" $(touch pwned); `touch pwned2` *.fb2");
    Rig rig(book, QStringLiteral("out dir/a  b;.lrf"));
    settings().fb2lrf_usetmp = false;
    // The placeholder sits inside an argument, so $1 is "--in=" with the whole path and $2 is
    // still the output.
    settings().fb2lrf_cmd = QStringLiteral("%FB2LRF --in=%INP %OUT");
    // Prints one argument per line, so a name split at its spaces or expanded by a shell would
    // show up as extra or changed lines.
    rig.converter("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                  "printf LRF > \"$2\"");

    QVERIFY(rig.run());
    QCOMPARE(QString::fromUtf8(contentOf(settings().fb2lrf + ".args")),
             "--in=" + rig.source + '\n' + rig.target + '\n');
    QCOMPARE(contentOf(rig.target), QByteArray("LRF"));
    for (const QString name : {"pwned", "pwned2"})
        QVERIFY(!QFileInfo::exists(name) && !QFileInfo::exists(rig.dir.filePath(name)));
}

void TestLrf::progressOutputRewritesLine()
{
    Rig rig;
    settings().fb2lrf_usetmp = false;
    // A carriage return starts the line again: "reading" gives way to "10%", and that to "100%",
    // which the return and line feed then end. The pause makes the two parts likely to arrive
    // separately. "last" has no line end, so one is added before the verdict.
    rig.converter("printf 'reading\\r10%%\\r'\nsleep 0.1\nprintf '100%%\\r\\nготово\\r\\nlast'\n"
                  "printf LRF > \"$2\"");
    QVERIFY(rig.run());
    QCOMPARE(rig.report.plain, "\n    " + rig.shownCommand() + "\n100%\nготово\nlast\nOK\n");
}

// F9 with LRF chosen: every FB2 book goes through the converter; Cancel during one conversion
// ends the whole copy.
void TestLrf::copyWithConversion()
{
    Rig rig;
    settings().f9_lrf = true;
    makeTree(rig.dir.path(), {"books/a.fb2", "books/b.fb2.zip", "books/c.txt", "out/", "out2/"});
    rig.converter("printf \"LRF $1\" > \"$2\"");
    PanelState panel;
    panel.currentPath = rig.dir.filePath("books");
    ScriptedQuestions questions;
    QVERIFY(
        FileOps(panel, questions, rig.report, settings())
            .copyEntries({"a.fb2", "b.fb2.zip", "c.txt"}, rig.dir.filePath("out"), false, true));
    QCOMPARE(treeOf(rig.dir.filePath("out")), (QStringList{"a.lrf", "b.lrf", "c.txt"}));
    QCOMPARE(contentOf(rig.dir.filePath("out/b.lrf")),
             "LRF " + panel.currentPath.toUtf8() + "/b.fb2.zip");
    QCOMPARE(treeOf(rig.tmp.path()), QStringList());

    rig.converter("echo working\nexec sleep 60");
    CancelWhenWorking cancelling;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!FileOps(panel, questions, cancelling, settings())
                 .copyEntries({"a.fb2", "b.fb2.zip"}, rig.dir.filePath("out2"), false, true));
    QVERIFY(clock.elapsed() < 10000);
    // One "working" for two books: after the cancelled conversion the second one is not started.
    QCOMPARE(cancelling.plain.count("working"), 1);
    QVERIFY2(cancelling.plain.contains("FAIL - Cancelled\n"), qPrintable(cancelling.plain));
    QCOMPARE(treeOf(rig.dir.filePath("out2")), QStringList());
    QCOMPARE(treeOf(rig.tmp.path()), QStringList());
}

QUIREBAY_TEST_MAIN(TestLrf)
#include "tst_lrf.moc"
