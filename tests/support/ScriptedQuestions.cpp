/*
 * Answers the program's questions from queues a test fills beforehand, and records what was asked.
 * Construction installs the object and destruction puts back what was there before, so nested
 * instances must be destroyed in reverse order.
 */
#include "support/ScriptedQuestions.h"

#include <QDialog>

ScriptedQuestions::ScriptedQuestions() : previous(installQuestions(this)) {}

ScriptedQuestions::~ScriptedQuestions()
{
    installQuestions(previous);
}

Questions::Button ScriptedQuestions::ask(const Message& message)
{
    // Recorded even when no scripted answer is left and the default button is returned.
    asked.append(message);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return message.defaultButton;
}

void ScriptedQuestions::aboutQt(QWidget*)
{
    ++aboutQtCount;
}

std::optional<QString> ScriptedQuestions::getText(QWidget*, const QString& title,
                                                  const QString& label, const QString& text)
{
    askedTexts.append(label);
    textInputs.append({title, label, text});
    if (textAnswers.isEmpty())
        return std::nullopt;
    return textAnswers.takeFirst();
}

// The three file choosers share this one queue, so answers must be queued in the order the
// choosers open. An empty queue gives an empty name, as a cancelled file dialog does.
QString ScriptedQuestions::nextFile(const QString& caption)
{
    askedTexts.append(caption);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedQuestions::openFileName(QWidget*, const QString& caption, const QString&,
                                        const QString&)
{
    return nextFile(caption);
}

QString ScriptedQuestions::saveFileName(QWidget*, const QString& caption, const QString&,
                                        const QString&)
{
    return nextFile(caption);
}

QString ScriptedQuestions::existingDirectory(QWidget*, const QString& caption, const QString&)
{
    return nextFile(caption);
}

int ScriptedQuestions::runDialog(QDialog& dialog)
{
    // Without a handler the dialog is not run at all and counts as rejected.
    if (dialogHandler)
        return dialogHandler(dialog);
    return QDialog::Rejected;
}
