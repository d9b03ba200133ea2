/*
 * Declares the Qt implementation of the Questions interface. It holds no state, so the calls are
 * independent of one another and need no order.
 */
#pragma once

#include "common/Questions.h"

// The questions shown to the user: Qt's message boxes, input and file dialogs.
class QtQuestions : public Questions
{
public:
    Button ask(const Message& message) override;
    void aboutQt(QWidget* parent) override;
    std::optional<QString> getText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& text) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
    // Returns the dialog's own result code; the dialog is only borrowed and stays with the caller.
    int runDialog(QDialog& dialog) override;
};
