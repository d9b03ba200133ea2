#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

// Every message box, question, text input, file dialog and modal dialog goes through this seam,
// so that tests can check what was asked and answer it.
class Questions
{
public:
    // Values equal QMessageBox::StandardButton so the real implementation can cast.
    enum Button : int {
        NoButton = 0x00000000,
        Ok = 0x00000400,
        Save = 0x00000800,
        SaveAll = 0x00001000,
        Open = 0x00002000,
        Yes = 0x00004000,
        YesToAll = 0x00008000,
        No = 0x00010000,
        NoToAll = 0x00020000,
        Abort = 0x00040000,
        Retry = 0x00080000,
        Ignore = 0x00100000,
        Close = 0x00200000,
        Cancel = 0x00400000,
        Discard = 0x00800000,
    };
    enum Icon { NoIcon, Information, Warning, Critical, Question, About };

    struct Message {
        Icon icon = Information;
        QString title;
        QString text;
        int buttons = Ok; // an OR of Button values
        Button defaultButton = NoButton;
        QWidget* parent = nullptr;
    };

    virtual ~Questions() = default;

    // A message box; returns the button pressed (Cancel/No/Escape answer as the box gives them).
    virtual Button ask(const Message& message) = 0;
    // The application's standard "about Qt" box.
    virtual void aboutQt(QWidget* parent) = 0;
    // A one-line text input; nullopt when cancelled.
    virtual std::optional<QString> getText(QWidget* parent, const QString& title,
                                           const QString& label, const QString& text) = 0;
    // File dialogs; an empty result means nothing was chosen.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString existingDirectory(QWidget* parent, const QString& caption,
                                      const QString& dir) = 0;
    // Runs a modal dialog (QDialog::exec for the real one); returns its result code.
    virtual int runDialog(QDialog& dialog) = 0;

    // Shorthands for the common shapes.
    Button information(QWidget* parent, const QString& title, const QString& text);
    Button warning(QWidget* parent, const QString& title, const QString& text);
    Button critical(QWidget* parent, const QString& title, const QString& text);
    Button question(QWidget* parent, const QString& title, const QString& text, int buttons,
                    Button defaultButton);
};

// The installed implementation. The application installs the Qt one at start; tests install
// a scripted one. Calling it with nothing installed is a programming error.
Questions& questions();
// Installs q (not owned) and returns the one it replaces.
Questions* installQuestions(Questions* q);
