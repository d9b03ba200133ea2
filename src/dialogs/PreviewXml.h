#pragma once

#include <QMainWindow>

class QPushButton;
class QTextEdit;

// The changed database as text, before it is written: the user may stop the filling, edit the
// text and decide that the log window's Ok writes the edited text instead of the document.
// Saving here writes nothing to the device.
class PreviewXml : public QMainWindow
{
    Q_OBJECT
public:
    // targetText and editedFlag receive the result; they must outlive the window.
    PreviewXml(QWidget* parent, QString* targetText, bool* editedFlag);
    ~PreviewXml() override;

    virtual void restoreAndShow();

    // Appends text line by line, letting events through so that Stop is heard; ends early once
    // stopped. Then the text is the target's, unedited, and the window offers Save and Edit.
    void fill(const QString& text);

    QTextEdit* textArea = nullptr;
    QPushButton* firstButton = nullptr;  // Stop, then Save
    QPushButton* secondButton = nullptr; // Edit, then Revert
    QPushButton* thirdButton = nullptr;  // Cancel
    bool stopped = false;

protected:
    // Closing the window, by Cancel or by the window manager, drops an edit that was not saved.
    void closeEvent(QCloseEvent* event) override;

private Q_SLOTS:
    void stopReq();
    void textChanged();
    void saveReq();
    void editReq();
    void revertReq();

private:
    QString* target;
    bool* edited;
    bool saved = false;
};
