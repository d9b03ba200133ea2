/*
 * Shows the report of a running operation in a window that the operation sees only as a Report.
 * installLogWindowReports registers a factory that creates and shows the window and hands out its
 * ReportView, which forwards each call to the window. During the run, pump lets the event loop
 * work, so a press on Cancel can arrive and set a flag that the operation reads through
 * cancelRequested. finish ends the run: it either deletes the window at once or enables OK, which
 * deletes it when pressed.
 */
#include "dialogs/LogWidget.h"

#include "dialogs/WindowState.h"
#include "readerdb/UpdateSummary.h"
#include "settings/Settings.h"
#include "ui_LogWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>

namespace
{
const QString group = QStringLiteral("LogWidget");
}

LogWidget::LogWidget(QWidget* parent) : QMainWindow(parent), ui(new Ui::LogWindow)
{
    ui->setupUi(this);
    txt = ui->txt;
    bbox = ui->bbox;
    gridLayout = ui->gridLayout;
    summary = ui->summary;
    summary->hide();
    setWindowTitle(tr("Log"));
    // pump handles user input in the middle of an operation; modality keeps that input from
    // reaching the application's other windows.
    setWindowModality(Qt::ApplicationModal);

    QFont font(QStringLiteral("Courier 10 Pitch"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    txt->setFont(font);

    QPushButton* ok = bbox->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    ok->setDefault(true);
    connect(bbox->button(QDialogButtonBox::Cancel), &QPushButton::pressed, this,
            &LogWidget::cancelReq);
    // Deletion is deferred because the signal comes from a child button that is still handling its
    // event.
    connect(ok, &QPushButton::pressed, this, &QObject::deleteLater);
}

LogWidget::~LogWidget()
{
    saveWindowGeometry(this, group);
    // Frees only the structure of pointers; the widgets themselves are children of the window.
    delete ui;
}

void LogWidget::restoreAndShow()
{
    restoreWindowGeometry(this, group);
    show();
}

void LogWidget::showSummary(const QList<SummaryGroup>& groups)
{
    summary->clear();
    for (const SummaryGroup& group : groups) {
        // The heading carries the count: a group labelled "Added" with three entries reads "Added:
        // 3".
        auto* line =
            new QTreeWidgetItem(summary, {tr("%1: %2").arg(group.label).arg(group.entries.size())});
        QList<QTreeWidgetItem*> entries;
        entries.reserve(group.entries.size());
        for (const QString& entry : group.entries)
            entries.append(new QTreeWidgetItem({entry}));
        line->addChildren(entries);
    }
    summary->show();
    // The log keeps the larger part of the window.
    ui->splitter->setSizes({2 * width() / 3, width() / 3});
}

void LogWidget::closeEvent(QCloseEvent* event)
{
    // Hiding the window would leave a running operation invisible and the window orphaned.
    QPushButton* cancel = bbox->button(QDialogButtonBox::Cancel);
    // click() also emits pressed, the signal that cancelReq is connected to. After finish the
    // button is disabled, and a close request then has no effect.
    if (cancel && cancel->isEnabled())
        cancel->click();
    event->ignore();
}

void LogWidget::keyPressEvent(QKeyEvent* event)
{
    const auto press = [](QPushButton* button) {
        // False tells the caller that the key did nothing, so it can try another button or pass
        // the event on.
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    };
    QPushButton* ok = bbox->button(QDialogButtonBox::Ok);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the number pad carries KeypadModifier and is accepted; with Shift or Ctrl held
        // the key goes to the base class.
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (button->isDefault() && press(button))
                return;
        }
        break;
    case Qt::Key_Escape:
        // Cancel is tried first. Once finish has disabled it, the same key falls through to OK and
        // dismisses the window.
        if (event->modifiers() == Qt::NoModifier &&
            (press(bbox->button(QDialogButtonBox::Cancel)) || press(ok)))
            return;
        break;
    default:
        break;
    }
    QMainWindow::keyPressEvent(event);
}

void LogWidget::cancelReq()
{
    // Nothing is interrupted here; the operation goes on until it next asks for the flag.
    cancelRequested = true;
}

void LogWidget::write(const QString& plain, const QString& html)
{
    // The user may have clicked into the text; new lines always go to the end.
    txt->moveCursor(QTextCursor::End);
    if (settings().html_report)
        txt->insertHtml(html);
    else
        txt->insertPlainText(plain);
}

void LogWidget::writeOutput(const QString& text)
{
    // A cursor of its own leaves the user's cursor and selection alone, and the empty format keeps
    // the style of earlier HTML from spreading to this text.
    QTextCursor cursor(txt->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, QTextCharFormat());
}

void LogWidget::replaceLastLine(const QString& text)
{
    // An HTML <br> breaks the line inside its paragraph; the last line starts after it.
    const QTextBlock last = txt->document()->lastBlock();
    // Without a separator lastIndexOf gives -1 and the line starts at 0. In "copy", separator,
    // "10%" the separator is at 4, so the line starts at 5 and only "10%" is replaced.
    const qsizetype lineStart = last.text().lastIndexOf(QChar::LineSeparator) + 1;
    QTextCursor cursor(txt->document());
    cursor.movePosition(QTextCursor::End);
    // Keeping the anchor at the end selects the line backwards, and the insertion then takes the
    // place of the selection.
    cursor.setPosition(last.position() + int(lineStart), QTextCursor::KeepAnchor);
    cursor.insertText(text, QTextCharFormat());
}

void LogWidget::pump()
{
    QCoreApplication::processEvents();
    // The maximum is read after the events have run, so changes they make to the layout are
    // counted.
    QScrollBar* bar = txt->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void LogWidget::progress(const ReportProgress& p)
{
    // Kept even when the step is not drawn, so that finish can show the final numbers.
    latestProgress = p;
    // The last step is exempt from the 100 ms limit; a total of 0 files counts as last as well.
    const bool last = p.filesDone >= p.filesTotal;
    // Repainting the gauge for each of thousands of small files would cost more than the copy;
    // a step left out here is shown at the latest when the operation finishes.
    if (progressBar && !last && progressShown.isValid() && progressShown.elapsed() < 100)
        return;
    showProgress(p);
}

void LogWidget::showProgress(const ReportProgress& p)
{
    // Restarted at each drawing, so the limit runs from the last visible update, not from the last
    // call.
    progressShown.start();
    if (!progressBar) {
        progressBar = new QProgressBar(this);
        progressBar->setRange(0, 1000);
        statusBar()->addPermanentWidget(progressBar, 1);
    }
    // Bytes decide when their total is known, then files; with neither the bar is full. 250 of
    // 1000 bytes give 0.25 and the value 250, as does 1 of 4 files without a byte total. The bound
    // below catches counts that overrun their total.
    const double done = p.bytesTotal > 0   ? double(p.bytesDone) / double(p.bytesTotal)
                        : p.filesTotal > 0 ? double(p.filesDone) / double(p.filesTotal)
                                           : 1.0;
    progressBar->setValue(qBound(0, int(done * 1000), 1000));
    const QLocale locale;
    QString text = tr("%1 of %2 files").arg(p.filesDone).arg(p.filesTotal);
    if (p.bytesTotal > 0)
        text +=
            tr(", %1 of %2")
                .arg(locale.formattedDataSize(p.bytesDone), locale.formattedDataSize(p.bytesTotal));
    progressBar->setFormat(text);
}

void LogWidget::finish(bool clean)
{
    if (clean && settings().log_disappears) {
        // No member may be touched after this. The caller must also drop the report, since its
        // calls would go to the deleted window.
        delete this;
        return;
    }
    if (progressBar)
        showProgress(latestProgress);
    bbox->button(QDialogButtonBox::Cancel)->setEnabled(false);
    QPushButton* ok = bbox->button(QDialogButtonBox::Ok);
    ok->setEnabled(true);
    ok->setDefault(true);
}

Report& LogWidget::report()
{
    return reportView;
}

LogWidget* LogWidget::fromReport(Report* report)
{
    // A null pointer or a report of another class gives null, so callers have to test the result.
    auto* view = dynamic_cast<ReportView*>(report);
    return view ? view->owner : nullptr;
}

void LogWidget::ReportView::write(const QString& plain, const QString& html)
{
    owner->write(plain, html);
}

void LogWidget::ReportView::pump()
{
    owner->pump();
}

void LogWidget::ReportView::writeOutput(const QString& text)
{
    owner->writeOutput(text);
}

void LogWidget::ReportView::replaceLastLine(const QString& text)
{
    owner->replaceLastLine(text);
}

bool LogWidget::ReportView::cancelRequested() const
{
    return owner->cancelRequested;
}

void LogWidget::ReportView::progress(const ReportProgress& progress)
{
    owner->progress(progress);
}

void LogWidget::ReportView::finish(bool clean)
{
    owner->finish(clean);
}

void installLogWindowReports()
{
    installReportFactory([](QWidget* parent) -> Report* {
        // The caller does not own the window: finish, the OK button or the parent deletes it.
        auto* log = new LogWidget(parent);
        log->restoreAndShow();
        return &log->report();
    });
}
