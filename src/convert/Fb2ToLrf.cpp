/*
 * Runs an external converter on one book and reports its progress, output and outcome. The
 * settings are checked first, then private temporary folders are made where needed, and the
 * process is started and polled in short slices while OutputSink passes its text to the report.
 * The output path decides the rest: the converter writes straight to target, or into a temporary
 * folder from which placeResult brings the finished book over. Failures go through one of the
 * reporting helpers, which write the FAIL text before false is returned.
 */
#include "convert/Fb2ToLrf.h"

#include "common/Report.h"
#include "convert/BookPlacement.h"
#include "convert/ConverterCommand.h"
#include "platform/FileCopy.h"
#include "platform/ProcessGroup.h"
#include "settings/ConfigChecks.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <optional>

namespace
{
// How often the window is serviced and Cancel looked at while the converter runs.
constexpr int sliceMs = 50;
// How long a stopped converter may take to end before it is killed.
constexpr int graceMs = 2000;

// The context under which the catalogue keeps these texts; a class, so that its tools find
// them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Fb2ToLrf)
};

// Paths, error texts and converter output may hold <, > or &, which would be read as tags in the
// HTML form of a report line.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// Takes the same message twice, as plain text and as HTML; the caller must already have escaped
// foreign text in html. The pump makes the line visible at once.
void failLine(Report& report, const QString& plain, const QString& html)
{
    report.write(plain, html);
    report.pump();
}

void fail(Report& report)
{
    failLine(report, Text::tr("FAIL\n"), Text::tr("<b><font color=#ff0000>FAIL</font></b><br>"));
}

// Finished only means that the process ended by itself; it may still have crashed or returned a
// non-zero code, which fb2ToLrf checks afterwards.
enum class Ending { Finished, Cancelled, TimedOut };

// Shows the converter's output as it comes, or keeps it for a failure.
class OutputSink
{
public:
    // The report is kept by reference and must outlive the sink.
    OutputSink(Report& report, bool collect) : report(report), collect(collect) {}

    // Holds back a trailing carriage return until the next read. After "50%\r" only "50%" is
    // shown; if "\n" follows, the two join to "\r\n", a plain line end, instead of a restart that
    // would wipe the 50%.
    void take(const QByteArray& bytes)
    {
        // Converters speak the system's encoding; a character may be split between two reads.
        QString text = pending + decoder(bytes);
        pending.clear();
        if (text.endsWith(QLatin1Char('\r'))) {
            // Could be the first half of a CR LF pair.
            pending = text.right(1);
            text.chop(1);
        }
        show(text);
    }

    // To be called once after the last take: it releases a held carriage return and closes an
    // unfinished line, so that the next report text starts on its own line.
    void end()
    {
        show(pending);
        pending.clear();
        if (!collect && !atLineStart)
            report.writeOutput(QStringLiteral("\n"));
    }

    // Filled only when collect is set, with carriage returns left as they came; converterFailed
    // reads it.
    QString collected;

private:
    void show(QString text)
    {
        // An empty text must not reach the end of this method, where it would set atLineStart to
        // false although nothing was written.
        if (text.isEmpty())
            return;
        if (collect) {
            collected += text;
            return;
        }
        // Must come before the split, or each CR LF would count as a restart of the line.
        // "10%\r20%\r\n" becomes "10%\r20%\n" and splits into "10%", which is written, and
        // "20%\n", which replaces it.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // Progress output: each carriage return starts the last line afresh.
        const QStringList pieces = text.split(QLatin1Char('\r'));
        report.writeOutput(pieces.first());
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            report.replaceLastLine(pieces.at(i));
            report.pump();
        }
        atLineStart = text.endsWith(QLatin1Char('\n'));
        report.pump();
    }

    Report& report;
    const bool collect;
    QStringDecoder decoder{QStringDecoder::System};
    QString pending;
    // Starts true so that a converter that prints nothing gets no extra line break from end().
    bool atLineStart = true;
};

// Asks the converter and its helpers to end, then ends them.
void stop(QProcess& process)
{
    signalGroup(process, false);
    // These waits block without pumping the report, so the window can stand still for up to 2 x
    // 2000 ms = 4 s.
    if (!process.waitForFinished(graceMs)) {
        signalGroup(process, true);
        process.waitForFinished(graceMs);
    }
}

// Waits for the converter in short slices so that the window stays responsive.
Ending runToEnd(QProcess& process, OutputSink& output, Report& report,
                std::chrono::milliseconds timeLimit)
{
    // Counts from here, after the process has started, so the time taken by starting it is not
    // part of the limit.
    const QDeadlineTimer deadline(timeLimit);
    for (;;) {
        // Read before the state is checked: output that came in together with the process's end is
        // still shown before the loop returns. The state check in turn precedes Cancel and the
        // limit, so a converter that has already ended counts as Finished.
        output.take(process.readAll());
        if (process.state() == QProcess::NotRunning)
            return Ending::Finished;
        if (report.cancelRequested() || deadline.hasExpired()) {
            stop(process);
            // Picks up what the converter wrote while it was being stopped.
            output.take(process.readAll());
            // Cancel is asked again, so it wins when both it and the time limit apply.
            return report.cancelRequested() ? Ending::Cancelled : Ending::TimedOut;
        }
        // Measures how much of the slice the wait used. If it returns after 3 ms without data, the
        // remaining 47 ms are spent waiting for the end; without that the loop would spin at full
        // speed.
        QElapsedTimer waited;
        waited.start();
        // A converter that closed its output returns at once; wait for its end instead.
        if (!process.waitForReadyRead(sliceMs) && process.state() != QProcess::NotRunning &&
            waited.elapsed() < sliceMs)
            process.waitForFinished(int(sliceMs - waited.elapsed()));
        report.pump();
    }
}

void startFailed(Report& report, const ConverterCommand& command, const QString& reason)
{
    report.write(Text::tr("\n    Can't start process: %1").arg(reason),
                 Text::tr("<br>&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#ff0000>Can't start "
                          "process</font></b>: %1")
                     .arg(esc(reason)));
    report.write(
        Text::tr("\n    Command: %1").arg(command.program),
        Text::tr("<br>&nbsp;&nbsp;&nbsp;&nbsp;Command: <b>%1</b>").arg(esc(command.program)));
    for (qsizetype i = 0; i < command.arguments.size(); ++i) {
        const QString& argument = command.arguments.at(i);
        // The number is filled in first and the argument last, so a %1 or %2 inside the argument
        // itself stays as it is. Numbering starts at 0.
        report.write(
            Text::tr("\n    Param #%1: %2").arg(i).arg(argument),
            Text::tr("<br>&nbsp;&nbsp;&nbsp;&nbsp;Param #%1: <b>%2</b>").arg(i).arg(esc(argument)));
    }
    report.write(QStringLiteral("\n"), QStringLiteral("<br>"));
    report.pump();
    fail(report);
}

// The converter's failure: its kept output, then why.
void converterFailed(Report& report, const OutputSink& output, const QString& why)
{
    // Ends the report line that is still open when the converter fails. In the mode that shows
    // output at once, collected is empty and only the reason follows.
    report.write(QStringLiteral("\n"), QStringLiteral("<br>"));
    if (!output.collected.isEmpty()) {
        QString text = output.collected;
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        report.writeOutput(text);
    }
    report.pump();
    failLine(report, why + QLatin1Char('\n'),
             QStringLiteral("<b><font color=#ff0000>%1</font></b><br>").arg(esc(why)));
}

// Puts the converter's result at target: an existing target (replace) only by the complete new
// book, a new one never over a file that appeared meanwhile.
QString placeResult(Report& report, const QString& output, const QString& target, bool replace)
{
    // exists() follows links and is false for a link whose destination is gone, so isSymLink() is
    // needed to see that the name is taken.
    const QFileInfo targetInfo(target);
    if (!replace && (targetInfo.exists() || targetInfo.isSymLink()))
        return Text::tr("Destination file exists");
    const CopyResult placed = placeBook(output, target, replace, [&report](qint64) {
        report.pump();
        return !report.cancelRequested();
    });
    // An empty string means success; callers treat other text as the reason for the failure.
    return placed.ok ? QString() : placed.cancelled ? Text::tr("Cancelled") : placed.error;
}

// Moves the result out of the temporary folder.
bool moveResult(Report& report, const QString& output, const QString& target, bool replace)
{
    // Both paths go into one arg call, which fills the places in a single pass: a source path
    // containing "%2" is not mistaken for the second place.
    report.write(Text::tr(", move %1 to %2\n").arg(output, target),
                 Text::tr(", move <b><font color=#0000ff>%1</font></b> to <b><font "
                          "color=#0000ff>%2</font></b><br>")
                     .arg(esc(output), esc(target)));
    report.pump();
    const QString error = placeResult(report, output, target, replace);
    if (!error.isEmpty()) {
        failLine(report, Text::tr("Copy failed: %1\n").arg(error),
                 Text::tr("Copy failed: <font color=#ff0000>%1</font><br>").arg(esc(error)));
        fail(report);
        return false;
    }
    // The output may or may not still exist after placing; only a remaining one has to be removed.
    QFile left(output);
    if (left.exists() && !left.remove()) {
        failLine(report, Text::tr("Remove failed: %1\n").arg(left.errorString()),
                 Text::tr("Remove failed: <font color=#ff0000>%1</font><br>")
                     .arg(esc(left.errorString())));
        fail(report);
        return false;
    }
    report.write(QStringLiteral("OK\n"),
                 QStringLiteral("<b><font color=#00ff00>OK</font></b><br>"));
    return true;
}
} // namespace

bool fb2ToLrf(const QString& source, const QString& target, Report& report,
              const Settings& settings, bool replace, std::chrono::milliseconds timeLimit)
{
    if (!isConverterCommandValid(settings.fb2lrf_cmd)) {
        report.write(
            Text::tr("\n    Invalid FB2LRF command line: both %INP and %OUT should be present\n"),
            Text::tr("&nbsp;&nbsp;&nbsp;&nbsp;<br><b><font color=#ff0000>Invalid FB2LRF "
                     "command line:</font> both %INP and %OUT should be present</b><br>"));
        fail(report);
        return false;
    }
    // A trial build, used only to see whether a program is set. The real command needs the output
    // path and temporary folder, which are settled further down.
    if (buildConverterCommand(settings, source, target, settings.fb2lrf_tmp_dir)
            .program.isEmpty()) {
        report.write(Text::tr("\n    No FB2LRF converter is set: choose it as \"FB2LRF "
                              "convertor\" on the tab \"FB2LRF 1\" of the configuration\n"),
                     Text::tr("<br>&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#ff0000>No FB2LRF "
                              "converter is set:</font></b> choose it as \"FB2LRF convertor\" "
                              "on the tab \"FB2LRF 1\" of the configuration<br>"));
        fail(report);
        return false;
    }

    // A private folder per conversion: two conversions never meet, and nothing is left behind.
    std::optional<QTemporaryDir> work;
    QString tempDir = settings.fb2lrf_tmp_dir;
    // A command that mentions %TEMP gets its own folder even when the result is not written there.
    if (settings.fb2lrf_usetmp || settings.fb2lrf_cmd.contains(QLatin1String("%TEMP"))) {
        work.emplace(settings.fb2lrf_tmp_dir + QStringLiteral("/quirebay-lrf-XXXXXX"));
        if (!work->isValid()) {
            const QString reason = work->errorString();
            report.write(
                Text::tr("\n    Can't create a temporary folder in %1: %2\n")
                    .arg(settings.fb2lrf_tmp_dir, reason),
                Text::tr("<br>&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#ff0000>Can't create a "
                         "temporary folder in %1:</font> %2</b><br>")
                    .arg(esc(settings.fb2lrf_tmp_dir), esc(reason)));
            fail(report);
            return false;
        }
        tempDir = work->path();
    }
    // An existing book is replaced only by a complete new one: written beside it first.
    std::optional<QTemporaryDir> beside;
    // Not needed with fb2lrf_usetmp, where the converter already writes away from target.
    if (replace && !settings.fb2lrf_usetmp) {
        beside.emplace(QFileInfo(target).absolutePath() + QStringLiteral("/.quirebay-lrf-XXXXXX"));
        if (!beside->isValid()) {
            const QString reason = beside->errorString();
            report.write(Text::tr("\n    Can't create a temporary folder in %1: %2\n")
                             .arg(QFileInfo(target).absolutePath(), reason),
                         Text::tr("<br>&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#ff0000>Can't "
                                  "create a temporary folder in %1:</font> %2</b><br>")
                             .arg(esc(QFileInfo(target).absolutePath()), esc(reason)));
            fail(report);
            return false;
        }
    }
    // For target /books/a.lrf the converter writes to a.lrf in the work folder, to a.lrf in the
    // hidden folder inside /books when replacing, or else directly to /books/a.lrf. The file name
    // stays the same in each case.
    const QString output = settings.fb2lrf_usetmp
                               ? tempDir + QLatin1Char('/') + QFileInfo(target).fileName()
                           : beside ? beside->filePath(QFileInfo(target).fileName())
                                    : target;
    const ConverterCommand command = buildConverterCommand(settings, source, output, tempDir);

    // Declared after work and beside, so it is destroyed before their folders are removed.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(converterEnvironment(QProcessEnvironment::systemEnvironment(),
                                                       settings.fb2lrf_env,
                                                       settings.fb2lrf_override_env));
    startInOwnGroup(process);
    process.start(command.program, command.arguments, QIODevice::ReadOnly);

    if (settings.fb2lrf_show_cmd) {
        report.write(
            Text::tr("\n    %1\n").arg(command.shown()),
            Text::tr("<br>&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>%1</font></b><br>")
                .arg(esc(command.shown())));
        report.pump();
    }
    if (!process.waitForStarted()) {
        startFailed(report, command, process.errorString());
        return false;
    }

    OutputSink sink(report, settings.fb2lrf_show_on_error);
    const Ending ending = runToEnd(process, sink, report, timeLimit);
    // Has to come before the result is judged, so that the held rest is part of what
    // converterFailed prints.
    sink.end();

    // The exit code is only meaningful after a normal exit, hence all three conditions.
    const bool succeeded = ending == Ending::Finished &&
                           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // With replace set, output lies in one of the temporary folders and differs from target, so
    // the removal below cannot hit the old book.
    if (!succeeded) {
        // A half-written book must not reach the reader.
        if (output == target)
            QFile::remove(target);
        if (ending == Ending::Cancelled)
            converterFailed(report, sink, Text::tr("FAIL - Cancelled"));
        else if (ending == Ending::TimedOut)
            converterFailed(
                report, sink,
                Text::tr("FAIL - No end after %1 s, stopped")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count()));
        else if (process.exitStatus() == QProcess::CrashExit)
            converterFailed(report, sink, Text::tr("FAIL - Crashed"));
        else
            converterFailed(report, sink, Text::tr("FAIL, exit code=%1").arg(process.exitCode()));
        return false;
    }

    // Left without a line break: either moveResult continues the line with ", move ...", or a
    // break is written below.
    report.write(QStringLiteral("OK"), QStringLiteral("<b><font color=#00ff00>OK</font></b>"));
    if (beside) {
        const QString error = placeResult(report, output, target, true);
        if (!error.isEmpty()) {
            report.write(QStringLiteral("\n"), QStringLiteral("<br>"));
            failLine(report, Text::tr("Copy failed: %1\n").arg(error),
                     Text::tr("Copy failed: <font color=#ff0000>%1</font><br>").arg(esc(error)));
            fail(report);
            return false;
        }
    }
    if (!settings.fb2lrf_usetmp) {
        report.write(QStringLiteral("\n"), QStringLiteral("<br>"));
        report.pump();
        return true;
    }
    // Reached only with fb2lrf_usetmp set, so work is sure to hold a folder here.
    const bool moved = moveResult(report, output, target, replace);
    // A result that could not be moved stays where the log says it is.
    work->setAutoRemove(moved);
    report.pump();
    return moved;
}
