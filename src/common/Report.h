#pragma once

#include <QString>

#include <functional>

class QWidget;

// How far an operation has come; the totals are counted before it starts.
struct ReportProgress {
    qint64 filesDone = 0;
    qint64 filesTotal = 0;
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
};

// What a long operation writes into (the log window in the application, a capture in tests).
// Every message has a plain and an HTML variant; the implementation picks one by html_report.
class Report
{
public:
    virtual ~Report() = default;

    virtual void write(const QString& plain, const QString& html) = 0;
    // Lets the GUI process pending events and keeps the last line visible.
    virtual void pump() = 0;
    virtual bool cancelRequested() const = 0;
    // Called as work is done, also within a large file; a report without a gauge ignores it.
    virtual void progress(const ReportProgress&) {}
    // Text from an outside program: shown as it stands in either form of the log.
    virtual void writeOutput(const QString& text)
    {
        write(text, text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")));
    }
    // Progress output after a carriage return: the text takes the place of the last line.
    // A report that cannot rewrite a line starts a new one.
    virtual void replaceLastLine(const QString& text) { writeOutput(QLatin1Char('\n') + text); }
    // End of the operation. A clean run with log_disappears closes the report at once;
    // otherwise it waits for the user's OK. The caller must not use the report afterwards.
    virtual void finish(bool clean) = 0;

    void writeAndPump(const QString& plain, const QString& html)
    {
        write(plain, html);
        pump();
    }
};

// A report that keeps nothing and is never cancelled, for runs whose lines nobody reads.
class SilentReport : public Report
{
public:
    void write(const QString&, const QString&) override {}
    void pump() override {}
    bool cancelRequested() const override { return false; }
    void finish(bool) override {}
};

using ReportFactory = std::function<Report*(QWidget* parent)>;

// Opens a report shown to the user; it owns itself and ends with finish().
Report* openReport(QWidget* parent);
// Installs the factory that openReport uses and returns the previous one.
ReportFactory installReportFactory(ReportFactory factory);
