/*
 * Shows each question as a modal Qt dialog and turns the result into the types of the Questions
 * interface. Nothing is kept between calls: a method blocks until its dialog closes, then returns
 * the answer. ask() is the one that translates, mapping the icon case by case and the buttons by
 * their number; the others hand their arguments to Qt's ready-made dialogs.
 */
#include "dialogs/QtQuestions.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

Questions::Button QtQuestions::ask(const Message& message)
{
    // Qt's about box reports no button, so this case answers Ok however the box was closed and
    // ignores the message's button settings.
    if (message.icon == About) {
        QMessageBox::about(message.parent, message.title, message.text);
        return Ok;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (message.icon) {
    case Information:
        icon = QMessageBox::Information;
        break;
    case Warning:
        icon = QMessageBox::Warning;
        break;
    case Critical:
        icon = QMessageBox::Critical;
        break;
    case Question:
        icon = QMessageBox::Question;
        break;
    case NoIcon:
    case About:
        break;
    }
    // The buttons are cast, not mapped, here and on the way back, so the values of Button must
    // equal those of QMessageBox::StandardButton.
    QMessageBox box(icon, message.title, message.text,
                    QMessageBox::StandardButtons(message.buttons), message.parent);
    if (message.defaultButton != NoButton)
        box.setDefaultButton(QMessageBox::StandardButton(message.defaultButton));
    // For standard buttons exec() answers the button pressed (Escape gives the escape button).
    return Button(box.exec());
}

void QtQuestions::aboutQt(QWidget* parent)
{
    QMessageBox::aboutQt(parent);
}

std::optional<QString> QtQuestions::getText(QWidget* parent, const QString& title,
                                            const QString& label, const QString& text)
{
    // Tells a cancelled dialog (no value) from an empty text that was accepted (an empty string).
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

QString QtQuestions::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtQuestions::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString QtQuestions::existingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

int QtQuestions::runDialog(QDialog& dialog)
{
    return dialog.exec();
}
