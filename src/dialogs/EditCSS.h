#pragma once

#include <QMainWindow>

class QPushButton;
class QTextEdit;

// Editor of the style sheet that every converted EPUB carries. It writes only into the
// settings record; the record reaches the store when the configuration dialog is accepted.
class EditCSS : public QMainWindow
{
    Q_OBJECT
public:
    explicit EditCSS(QWidget* parent = nullptr);
    ~EditCSS() override;

    // Size and position from the store group "EditCSS", then show.
    virtual void restoreAndShow();

    QTextEdit* text = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* revertCurrent = nullptr;
    QPushButton* revertDefault = nullptr;
    bool modified = false;

    // Puts the edited text into the record, as Save does, and leaves the window open.
    void keepText();
    // Whether unsaved edits are kept: Save, Discard or Cancel (stay).
    static int askToKeep(QWidget* parent);

protected:
    // The window manager's close button asks before an edit is lost.
    void closeEvent(QCloseEvent* event) override;

private Q_SLOTS:
    void textChanged();
    void saveReq();
    void revertCReq();
    void revertDReq();

private:
    void setEditing(bool on);
    void replaceText(const QString& replacement);
};
