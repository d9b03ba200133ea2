#include "dialogs/PreviewXml.h"

#include "dialogs/WindowState.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace
{
const QString group = QStringLiteral("PreviewXml");

QPushButton* boldButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}
} // namespace

PreviewXml::PreviewXml(QWidget* parent, QString* targetText, bool* editedFlag)
    : QMainWindow(parent), target(targetText), edited(editedFlag)
{
    setObjectName(QStringLiteral("PreviewXml"));
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    firstButton = boldButton(tr("Stop"), central);
    secondButton = new QPushButton(tr("Edit"), central);
    secondButton->setEnabled(false);
    thirdButton = boldButton(tr("Cancel"), central);
    thirdButton->setEnabled(false);

    textArea = new QTextEdit(central);
    textArea->setReadOnly(true);
    textArea->setUndoRedoEnabled(false);
    textArea->setLineWrapMode(QTextEdit::NoWrap);
    textArea->setAcceptRichText(false);
    connect(textArea, &QTextEdit::textChanged, this, &PreviewXml::textChanged);

    grid->addWidget(textArea, 0, 0, 1, 3);
    grid->addWidget(thirdButton, 1, 0, Qt::AlignHCenter);
    grid->addWidget(secondButton, 1, 1, Qt::AlignHCenter);
    grid->addWidget(firstButton, 1, 2, Qt::AlignHCenter);
    setCentralWidget(central);

    connect(firstButton, &QPushButton::pressed, this, &PreviewXml::stopReq);
    connect(secondButton, &QPushButton::pressed, this, &PreviewXml::editReq);
    connect(thirdButton, &QPushButton::pressed, this, &QWidget::close);
    setWindowTitle(tr("media.xml file preview"));
}

PreviewXml::~PreviewXml()
{
    saveWindowGeometry(this, group);
}

void PreviewXml::restoreAndShow()
{
    // A document of thousands of lines is read in a window of some size.
    restoreWindowGeometry(this, group, 0.7);
    show();
}

void PreviewXml::fill(const QString& text)
{
    const QPointer<PreviewXml> alive(this);
    QTextCursor cursor(textArea->document());
    cursor.movePosition(QTextCursor::End);
    // A line at a time with events between is what makes Stop work, but tens of thousands of
    // lines that way take minutes; lines go in batches of a few milliseconds instead.
    QElapsedTimer batch;
    batch.start();
    QString pending;
    qsizetype start = 0;
    while (start < text.size() && !stopped) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        pending += QStringView(text).mid(start, end - start);
        pending += QLatin1Char('\n');
        start = end + 1;
        if (batch.elapsed() >= 20 || start >= text.size()) {
            cursor.insertText(pending);
            pending.clear();
            QCoreApplication::processEvents();
            if (!alive)
                return;
            batch.restart();
        }
    }
    if (!pending.isEmpty())
        cursor.insertText(pending);

    // The filling itself counted as a change.
    *edited = false;
    *target = textArea->toPlainText();
    firstButton->setText(QCoreApplication::translate("Media", "Save"));
    disconnect(firstButton, &QPushButton::pressed, nullptr, nullptr);
    connect(firstButton, &QPushButton::pressed, this, &PreviewXml::saveReq);
    secondButton->setEnabled(true);
    thirdButton->setEnabled(true);
}

void PreviewXml::closeEvent(QCloseEvent* event)
{
    // The text area's changes mark the text edited as they happen; what Ok writes is decided
    // only by Save. Before the filling ended nothing is decided yet.
    if (!saved && thirdButton->isEnabled())
        *edited = false;
    stopped = true;
    deleteLater();
    QMainWindow::closeEvent(event);
}

void PreviewXml::stopReq()
{
    stopped = true;
}

void PreviewXml::textChanged()
{
    *edited = true;
}

void PreviewXml::editReq()
{
    textArea->setReadOnly(false);
    textArea->setUndoRedoEnabled(true);
    secondButton->setText(tr("Revert"));
    disconnect(secondButton, &QPushButton::pressed, nullptr, nullptr);
    connect(secondButton, &QPushButton::pressed, this, &PreviewXml::revertReq);
}

void PreviewXml::revertReq()
{
    textArea->setPlainText(*target);
    *edited = false;
}

void PreviewXml::saveReq()
{
    if (*edited)
        *target = textArea->toPlainText();
    saved = true;
    close();
}
