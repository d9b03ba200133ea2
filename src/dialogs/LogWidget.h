#pragma once

#include "common/Report.h"

#include <QElapsedTimer>
#include <QMainWindow>

class QDialogButtonBox;
class QProgressBar;
class QGridLayout;
class QTextEdit;
class QTreeWidget;
struct SummaryGroup;
namespace Ui
{
class LogWindow;
}

// The log window of a long operation: a read-only text area with OK and Cancel.
// Operations write into it (plain or HTML by html_report), pump events after each line and poll
// cancelRequested between items; finish() closes it after a clean run or waits for OK.
class LogWidget : public QMainWindow
{
    Q_OBJECT
public:
    explicit LogWidget(QWidget* parent = nullptr);
    ~LogWidget() override;

    virtual void restoreAndShow();

    QTextEdit* txt = nullptr;
    QDialogButtonBox* bbox = nullptr;
    QGridLayout* gridLayout = nullptr; // operations may add their own buttons here
    // Beside the log, hidden until an operation shows what it will change.
    QTreeWidget* summary = nullptr;
    bool cancelRequested = false;

    // The report operations.
    void write(const QString& plain, const QString& html);
    void pump();
    // Outside programs' output, in the default format whatever the lines before it were.
    void writeOutput(const QString& text);
    void replaceLastLine(const QString& text);
    // A gauge of files and bytes done in the status bar, shown from the first call on.
    void progress(const ReportProgress& progress);
    // Shows groups beside the log: each a line with its count, its entries folded below it.
    void showSummary(const QList<SummaryGroup>& groups);
    // Clean run with log_disappears: deletes the window now (do not touch it afterwards).
    // Otherwise: Cancel disabled, OK enabled and default; OK deletes the window later.
    void finish(bool clean);

    // This window seen through the Report seam; it lives as long as the window.
    Report& report();
    // The log window behind a report that openReport() made, or null for any other report.
    static LogWidget* fromReport(Report* report);

protected:
    // The window manager's close button: Cancel while the operation runs; afterwards only OK
    // (or what an operation connected to it) ends the window.
    void closeEvent(QCloseEvent* event) override;
    // A main window has no default button of its own: Enter presses the default button, Escape
    // Cancel while it is enabled (a running operation, a decision to make), else OK.
    void keyPressEvent(QKeyEvent* event) override;

private Q_SLOTS:
    void cancelReq();

private:
    class ReportView : public Report
    {
    public:
        explicit ReportView(LogWidget* owner) : owner(owner) {}
        void write(const QString& plain, const QString& html) override;
        void pump() override;
        void writeOutput(const QString& text) override;
        void replaceLastLine(const QString& text) override;
        bool cancelRequested() const override;
        void progress(const ReportProgress& progress) override;
        void finish(bool clean) override;
        LogWidget* owner;
    };

    void showProgress(const ReportProgress& progress);

    Ui::LogWindow* ui;
    QProgressBar* progressBar = nullptr;
    QElapsedTimer progressShown;
    ReportProgress latestProgress;
    ReportView reportView{this};
};

// Makes openReport() open log windows (shown at once) for the rest of the run.
void installLogWindowReports();
