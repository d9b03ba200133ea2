#pragma once

#include "common/Questions.h"

#include <QList>
#include <QString>

#include <functional>

// Questions for tests: records everything that was asked and answers from a script.
// An unscripted message box answers its default button (or NoButton); an unscripted dialog
// is rejected. Installs itself for its lifetime.
class ScriptedQuestions : public Questions
{
public:
    ScriptedQuestions();
    ~ScriptedQuestions() override;

    // Everything asked, in order.
    QList<Message> asked;
    QStringList askedTexts;        // getText labels and file-dialog captions, in order
    QList<QStringList> textInputs; // each getText as its title, label and initial text
    int aboutQtCount = 0;

    // Scripted answers, consumed in order by ask().
    QList<Button> answers;
    // Scripted answers for getText (nullopt = cancelled) and file dialogs.
    QList<std::optional<QString>> textAnswers;
    QStringList fileAnswers;
    // Called with each dialog passed to runDialog; returns the result code.
    std::function<int(QDialog&)> dialogHandler;

    Button ask(const Message& message) override;
    void aboutQt(QWidget* parent) override;
    std::optional<QString> getText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& text) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
    int runDialog(QDialog& dialog) override;

private:
    Questions* previous;
    QString nextFile(const QString& caption);
};
