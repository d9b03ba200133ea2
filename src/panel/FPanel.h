#pragma once

#include "bookinfo/BookInfo.h"
#include "fileops/ListingFilter.h"
#include "fileops/ListingSummary.h"
#include "fileops/PanelListing.h"
#include "fileops/PanelState.h"
#include "settings/Rgb.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

struct ConfirmText;
class DetailsDelegate;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class LogWidget;
class NameEdit;

// One entry of a panel listing. It keeps its name and kind only: its icon and colours are
// worked out when it is drawn, so that a huge listing is quick to build and moving the cursor
// or the focus changes no item.
class FPanelItem : public QListWidgetItem
{
public:
    static constexpr int Type = QListWidgetItem::UserType + 1;

    FPanelItem(QString name, bool isDir);
    bool isDir;
    // The entry in the directory its panel shows.
    QFileInfo fileInfo() const;
    QVariant data(int role) const override;
    void setData(int role, const QVariant& value) override;

private:
    friend class FPanel;
    // Makes the item list another entry, as if new.
    void refill(QString&& newName, bool dir);
    QString name;
    // Set once anything is stored in the item itself; such an item is not refilled.
    bool stored = false;
    // The full paint of the panel after which a cursor move last drew this item in the active
    // colours; 0 when the panel's own colours apply.
    quint32 cursorPaint = 0;
};

// The item as an entry of a listing, or null for any other item.
inline FPanelItem* asEntry(QListWidgetItem* item)
{
    return item && item->type() == FPanelItem::Type ? static_cast<FPanelItem*>(item) : nullptr;
}

// The widgets around a panel that it drives; any of them may be missing.
struct PanelWidgets {
    // Coloured by whether the book order has unsaved changes.
    QLabel* caption = nullptr;
    QComboBox* location = nullptr;
    QLabel* freeSpace = nullptr;
    QPushButton* root = nullptr;
    QPushButton* up = nullptr;
    QPushButton* revert = nullptr;
    QLabel* nameLabel = nullptr;
    NameEdit* nameEdit = nullptr;
    // The window's device actions: the panel that finds or leaves a reader sets them.
    QAction* umount = nullptr;
    QAction* scan = nullptr;
};

// One of the two file panels: a directory listing in book order with its own cursor, selection
// and colours, and the companion widgets around it. In reader mode it owns the volume's Media.
class FPanel : public QListWidget, public PanelState
{
    Q_OBJECT
public:
    explicit FPanel(QWidget* parent = nullptr);
    ~FPanel() override;

    void setWidgets(const PanelWidgets& around);
    // The two panels of a window side by side: each copies and moves to the other, and
    // Ctrl with the arrow toward the other one sends the entry under the cursor across.
    static void pair(FPanel& left, FPanel& right);
    // The location combo gets the mount points at once, read from the mount table alone;
    // checkLocations then drops, on a worker, those that do not answer as volumes.
    void fillLocationCombo();
    void checkLocations();
    static QStringList driveList();
    QString currentDir() const { return currentPath; }
    QString root() const { return rootPath; }

    void refresh();
    // The listing read again with the cursor kept on its entry. A list whose order has unsaved
    // changes is left as it is: reading it again would drop them.
    void refreshKeepingCursor();
    // The colours and hidden files of the settings now.
    void reapplySettings();
    void setActive(bool on);
    // Whether the panel has the keyboard and with it the window's commands.
    bool isActive() const { return active; }
    void setChanged(bool on);
    void paintItem(QListWidgetItem* item);
    void paintRow(int row); // -1 paints every row
    void resetToFilesystem();
    void updateFreeSpace();
    void viewItem();
    // Why the directory shown could not be read in full; empty when it could.
    QString listingError() const { return listError; }
    static QString formatSize(quint64 bytes);

    // Starts an external viewer on a book (program, full path of the book), or the desktop's
    // default application when program is empty. Installed once by the viewer launcher and
    // replaced by tests; returns the previous one.
    using ViewerLauncher = std::function<void(const QString& program, const QString& path)>;
    static ViewerLauncher installViewerLauncher(ViewerLauncher launcher);

    // Selection.
    void toggleItem(QListWidgetItem* item);
    void selectItem(QListWidgetItem* item);
    void unselectItem(QListWidgetItem* item);
    void selectByPattern(const QString& pattern, bool select);
    void askSelect();
    void askUnselect();

    // Order files and in-place rename.
    void renameItem();

    // File operations.
    void copyItems(bool move, bool convert);
    void makeDir();
    void deleteItems();

    // Device unmount: back to file-system mode, confined below systemRoot.
    void unmountReset(const QString& systemRoot);

    // Finding (FPanelFinding.cpp). The filter line under the list: what is typed after it opens
    // narrows the listing to the names that hold it; Return leaves the keys to the list again.
    void openFilter();
    // The whole listing back and the filter line closed; also when the folder changes.
    void endFilter();
    bool isFiltered() const { return filtering; }
    // Size and modification date beside each name, and author and title of the books known.
    void setDetailed(bool on);
    bool isDetailed() const { return detailed; }
    // Marks in both panels the entries one side lacks or holds different, so that F5 copies
    // them; into subfolders when asked.
    void compareWithOther(bool subfolders);
    // The line under the list: what is selected and what is listed.
    QString summaryText() const;

    // Runs the command of a function key (Qt::Key_F2 ... Qt::Key_F10), pressed in the panel or
    // on the window's row of buttons; false for any other key.
    bool functionKey(int key);

Q_SIGNALS:
    void infoReq(BookCache* cache, const QString& dirname, const QString& fname);
    void activeChanged(bool active);
    // F10: the window asks whether to quit.
    void exitRequested();

public Q_SLOTS:
    // among: the volumes to look at, every one when empty.
    bool findDevice(bool* ok, const QStringList& among = {});
    bool findDevice() { return findDevice(nullptr); }
    void saveOrder();
    void enumerate();
    void unEnumerate();
    void moveUp();
    void moveDown();
    void sort();
    void asort();
    void bsort();
    bool updateColl();
    bool cd(const QString& dir, bool force);
    bool cd(const QString& dir) { return cd(dir, false); }
    void cdRoot();
    void cdUp();
    void cname_changed();

private Q_SLOTS:
    void collRevert();
    void action(QListWidgetItem* item);
    void newCurent(QListWidgetItem* curr, QListWidgetItem* prev);
    void entered(const QModelIndex& ind);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class FPanelItem;
    // Tests look at the renaming in progress and the colours in use.
    friend struct PanelProbe;
    // The brush of an entry for the foreground or background role.
    QBrush entryBrush(const FPanelItem& item, int role) const;
    // The location combo: each typed text is tried at once, Return settles it.
    QString typedTarget(const QString& text);
    void followTypedLocation(const QString& text);
    void goToTypedLocation();
    void makeCurrentByName(const QString& name);
    // The texts of every row, top to bottom.
    QStringList rowTexts() const;
    void renumber(bool enumerate);
    // After a change in this directory: the other panel, when it shows the same one, reads it
    // again too.
    void refreshOtherIfSame();
    // The confirmation dialog with text; true when accepted.
    bool confirm(const ConfirmText& text);
    void moveCurrent(int step);
    void sortHere(bool byDatabase);
    // Puts the arranged entries into the rows, reusing the items there, unseen by the view; the
    // names move out of entries. The names of the rows, top to bottom.
    QStringList fillRows(Listing& entries, const ListingBlocks& blocks);

    PanelWidgets widgets;
    FPanel* otherPanel = nullptr;
    // Ctrl with this arrow sends the entry under the cursor to the other panel; with the other
    // arrow it brings the other panel's directory here.
    int towardKey = 0;
    int awayKey = 0;
    bool active = false;
    QDir* panelDir = nullptr;
    const Rgb* fgColor = nullptr;
    const Rgb* bgColor = nullptr;
    const Rgb* selFgColor = nullptr;
    const Rgb* selBgColor = nullptr;
    QListWidgetItem* editingItem = nullptr;
    QString editingName;
    // The log of the last sort of all collections; it closes itself.
    QPointer<LogWidget> sortLog;

    // Finding: the keys it takes (true when taken), the widgets below the list, rows shown
    // without reading the folder, and what follows each reading of it.
    bool findingKey(QKeyEvent* event);
    void setupFinding();
    void placeFooter();
    void applyFilter(const QString& text);
    // The filter's state dropped and its line hidden, the rows left as they are; the filter
    // as it was, with the whole listing.
    ListingFilter closeFilter();
    void showRows(Listing rows, const QString& current);
    // After a reading of the folder, with the names of its rows.
    void listingShown(const QStringList& names);
    // The facts of the rows, read on a worker thread: a stat of every entry would double the
    // time of a refresh in a large folder.
    void readFactsLater(const QStringList& names);
    void updateSummary();
    void markDifferences(const QSet<QString>& names);
    QWidget* footer = nullptr;
    QLineEdit* filterLine = nullptr;
    QLabel* summaryLabel = nullptr;
    DetailsDelegate* detailsDelegate = nullptr;
    QAbstractItemDelegate* briefDelegate = nullptr;
    ListingFilter filter;
    bool filtering = false;
    // Set while typed characters go to the filter line.
    bool typingFilter = false;
    QString filteredPath;
    bool detailed = false;
    FactsByName facts;     // of every entry the folder lists, once read
    ListingSummary listed; // of those the filter leaves; nothing selected
    QObject* factsReading = nullptr;

    // Counts full paints; see FPanelItem::cursorPaint.
    quint32 fullPaints = 1;
    QString listError;
    // Set while the panel follows text typed into the location combo.
    bool followingCombo = false;
    // Where the panel was when the typing began; empty when nothing is being typed.
    QString typingFrom;
};
