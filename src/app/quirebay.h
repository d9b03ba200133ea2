#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class FPanel;
class Info;
class QAction;
class QPushButton;
class ReaderArrival;
namespace Ui
{
class MainWindow;
}

// The main window: two file panels, the information frame, the function-key row, menus and a
// tool bar. It does no file work itself; panel commands go to the panel that has the focus.
class quirebay : public QMainWindow
{
    Q_OBJECT
public:
    explicit quirebay(QWidget* parent = nullptr);
    ~quirebay() override;

    // Restores the stored window state, shows the window, places the panels and looks for a reader.
    virtual void restoreAndShow();
    // The same, with the reader looked for once the window's first frame is painted: the window
    // comes up without waiting for the volumes, a reader's database or the message that follows.
    void restoreAndShowFirst();

    FPanel* lFPanel = nullptr;
    FPanel* rFPanel = nullptr;
    Info* info = nullptr;
    // Shared between the Actions menu and the tool bar.
    QAction* findAction = nullptr;
    QAction* scanAction = nullptr;
    QAction* umountAction = nullptr;
    // F2 ... F10: a press runs the key in the active panel; enabled while a panel is active.
    QList<QPushButton*> fKeys;

public Q_SLOTS:
    void confExit();
    void setSelection();
    void clearSelection();
    void config();
    void config_revert();
    void config_import();
    void config_export();
    void about();
    void umount();
    // Writes what is pending, then unmounts the reader's memory and card and switches it off.
    void ejectReader();

private Q_SLOTS:
    void findDevice();
    void moveUp();
    void moveDown();
    void saveOrder();
    void enumerate();
    void unEnumerate();
    void sort();
    void bsort();
    void asort();
    void updateF9Label();
    void returnFocus();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The panel that has the keyboard focus, or null.
    FPanel* activePanel() const;
    // Panel commands go to the active panel; with neither panel active they do nothing.
    template <typename Command> void withActivePanel(Command command)
    {
        if (FPanel* panel = activePanel())
            std::invoke(command, *panel);
    }
    // What device discovery reads of the settings.
    static QStringList discoverySettings();
    // After the settings changed (dialog, import, revert): discovery again when what it reads
    // changed, else the panels take the new colours and hidden files where they are.
    void settingsApplied(const QStringList& discoveryBefore);
    // The exit questions; true when the window may close.
    bool mayExit();
    void buildMenus();
    void showStartDirectory(FPanel* panel, const QString& dir);
    // The window at its stored place and size, with the local panel.
    void showRestored();
    // Follows the volumes from now on; the left panel on the reader when one is found, else on
    // the stored directory.
    void openReaderPanel();

    Ui::MainWindow* ui;
    // Follows the reader plugged in and pulled while the window is open.
    ReaderArrival* arrival = nullptr;
    // The panel that had the keyboard focus last; it gets it back after a dialog.
    QPointer<FPanel> lastPanel;
    // Set once the exit was confirmed, so that closing the windows asks nothing more.
    bool exitConfirmed = false;
};
