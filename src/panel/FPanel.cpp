/*
 * Shows one directory as a list and keeps its cursor, selection, colours and the widgets around it
 * in step. Moves between directories go through cd, which checks the target, sets currentPath and
 * calls refresh; that reads and arranges the listing, refills the items and drops selected names
 * that are gone. Items hold little more than a name and a kind and ask the panel for their brushes
 * when painted, so a change of colour or selection needs a repaint, not an update of items. While
 * orderChanged is set, cd asks before it discards the order, and refreshKeepingCursor does
 * nothing.
 */
#include "panel/FPanel.h"

#include "bookinfo/ReadBookInfo.h"
#include "common/Paths.h"
#include "common/Questions.h"
#include "convert/Viewer.h"
#include "dialogs/Colours.h"
#include "fileops/OrderFiles.h"
#include "fileops/PanelListing.h"
#include "panel/NameEdit.h"
#include "panel/PanelIcons.h"
#include "panel/PanelLog.h"
#include "platform/Volumes.h"
#include "readerdb/Media.h"
#include "settings/Settings.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThreadPool>
#include <QToolTip>

#include <utility>

Q_LOGGING_CATEGORY(lcPanel, "quirebay.panel")

namespace
{
// Without a launcher (tests of the panel alone) the choice of viewer goes to the debug channel.
void noViewer(const QString& program, const QString& path)
{
    qCDebug(lcPanel) << "no viewer launcher for" << program << path;
}

FPanel::ViewerLauncher& viewerLauncher()
{
    // Returned by reference, so that installViewerLauncher can exchange it in place.
    static FPanel::ViewerLauncher launcher = noViewer;
    return launcher;
}

// The hide patterns, compiled once for each text of the setting.
const WildcardSet& hidePatterns()
{
    static QString text;
    static WildcardSet compiled;
    // Text starts out empty, so without this flag an empty setting would look already compiled on
    // the first call.
    static bool made = false;
    const QString& now = settings().hide_files;
    if (!made || now != text) {
        compiled = WildcardSet(now, Qt::CaseInsensitive);
        text = now;
        made = true;
    }
    return compiled;
}
} // namespace

FPanelItem::FPanelItem(QString name, bool isDir)
    : QListWidgetItem(nullptr, Type), isDir(isDir), name(std::move(name))
{
}

QFileInfo FPanelItem::fileInfo() const
{
    // An item outside a list has no directory to complete its name, which then stands alone as a
    // relative path. The cast relies on these items being put into an FPanel and no other list.
    const auto* panel = static_cast<const FPanel*>(listWidget());
    return QFileInfo(panel ? childPath(panel->currentPath, text()) : text());
}

// Name, icon and colours are worked out on request and not stored in the base item. The brushes
// depend on the cursor, the selection and the panel's state, so an item in a panel takes them from
// entryBrush even if setData has stored others.
QVariant FPanelItem::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return name;
    case Qt::DecorationRole:
        return isDir ? folderIcon() : fileIcon();
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
        if (const auto* panel = static_cast<const FPanel*>(listWidget()))
            return panel->entryBrush(*this, role);
        break;
    default:
        break;
    }
    return QListWidgetItem::data(role);
}

// Turns an item of the old listing into one of the new. It clears nothing the base class has
// stored, so it may be used only while stored is false; fillRows replaces the other items.
void FPanelItem::refill(QString&& newName, bool dir)
{
    static const Qt::ItemFlags freshFlags = QListWidgetItem().flags();
    // The old name goes here, while it is in the cache the fill has fetched it into.
    const QString oldName = std::exchange(name, std::move(newName));
    isDir = dir;
    cursorPaint = 0;
    // setFlags tells the model of a change even when the flags are the same, so it is called only
    // for a real difference.
    if (flags() != freshFlags)
        setFlags(freshFlags);
}

void FPanelItem::setData(int role, const QVariant& value)
{
    // Marks the item as holding data in the base class, which refill would carry over to another
    // entry. The name is set before the base call, so that whoever hears of the change already
    // reads the new one.
    stored = true;
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        name = value.toString();
    // Stored there too, so that the list hears of the change.
    QListWidgetItem::setData(role, value);
}

FPanel::FPanel(QWidget* parent) : QListWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSortingEnabled(false);
    // Every row is one line with an icon: the layout of a huge directory then costs one item's
    // measure, not one per row.
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemActivated, this, &FPanel::action);
    connect(this, &QListWidget::currentItemChanged, this, &FPanel::newCurent);
    connect(this, &QAbstractItemView::entered, this, &FPanel::entered);
    panelDir = new QDir(QString());
    mode = Filesystem;
    const Settings& s = settings();
    // Pointers into the settings, not copies: an edited colour is seen at the next paint, and
    // setActive switches between the focused and unfocused sets by moving the four pointers.
    fgColor = &s.reg_fg_color;
    bgColor = &s.reg_bg_color;
    selFgColor = &s.sel_fg_color;
    selBgColor = &s.sel_bg_color;
    setupFinding();
}

FPanel::~FPanel()
{
    // Media refers to the book cache and list of PanelState, which go before QObject's children.
    delete media;
    media = nullptr;
    delete panelDir;
}

void FPanel::setWidgets(const PanelWidgets& around)
{
    // Each widget may be null; the code below and the later users test for that before touching
    // one.
    widgets = around;
    if (widgets.caption)
        widgets.caption->setAutoFillBackground(true);
    setChanged(false);
    if (widgets.location)
        widgets.location->setInsertPolicy(QComboBox::NoInsert);
    if (widgets.revert)
        widgets.revert->setIcon(imageIcon(QStringLiteral(":/icons/Graphics/revert.png")));
    resetToFilesystem();

    if (widgets.revert)
        connect(widgets.revert, &QPushButton::pressed, this, &FPanel::collRevert);
    if (widgets.root)
        connect(widgets.root, &QPushButton::pressed, this, &FPanel::cdRoot);
    if (widgets.up)
        connect(widgets.up, &QPushButton::pressed, this, &FPanel::cdUp);
    if (QComboBox* combo = widgets.location) {
        // Tab goes between the panels only; a click gives the combo the keys.
        combo->setFocusPolicy(Qt::ClickFocus);
        // The paths it collects would otherwise widen the window.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(12);
        combo->installEventFilter(this);
        // Typed keys reach the line edit and not the combo itself, so it must be watched too for
        // Escape to work in eventFilter.
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
        connect(combo, &QComboBox::textActivated, this,
                [this](const QString& text) { cd(text, false); });
        // Typing a directory into the combo moves the panel there at once.
        connect(combo, &QComboBox::editTextChanged, this, &FPanel::followTypedLocation);
        if (QLineEdit* edit = combo->lineEdit())
            connect(edit, &QLineEdit::returnPressed, this, &FPanel::goToTypedLocation);
    }
    if (widgets.nameEdit) {
        connect(widgets.nameEdit, &QLineEdit::textChanged, this, &FPanel::cname_changed);
        connect(widgets.nameEdit, &NameEdit::saveName, this, &FPanel::saveOrder);
    }
}

// With Ctrl, the key pointing at the other panel sends a directory there, and the key pointing
// away brings the other panel's directory here. For the left panel these are Right and Left, for
// the right panel the reverse.
void FPanel::pair(FPanel& left, FPanel& right)
{
    left.otherPanel = &right;
    left.towardKey = Qt::Key_Right;
    left.awayKey = Qt::Key_Left;
    right.otherPanel = &left;
    right.towardKey = Qt::Key_Left;
    right.awayKey = Qt::Key_Right;
}

void FPanel::resetToFilesystem()
{
    if (widgets.caption)
        widgets.caption->setText(QStringLiteral("Local Files"));
    mode = Filesystem;
}

QStringList FPanel::driveList()
{
    return volumeRoots();
}

void FPanel::fillLocationCombo()
{
    if (!widgets.location)
        return;
    // The first item added to an empty editable combo becomes its text; unblocked, that would
    // reach followTypedLocation and move the panel.
    const QSignalBlocker blocker(widgets.location);
    for (const QString& drive : mountedRoots())
        widgets.location->addItem(drive);
}

// Asks for the usable volumes on a pool thread, so that a slow one does not hold up the window,
// and then takes the others out of the combo. Only roots in listed can go; directories added by
// refresh stay.
void FPanel::checkLocations()
{
    if (!widgets.location)
        return;
    const QStringList listed = mountedRoots();
    // Shared because a QPromise can only be moved, while the pool needs a copyable function; the
    // copy in the lambda also keeps it alive after this method returns.
    auto promise = std::make_shared<QPromise<QStringList>>();
    // Owned by the panel: a panel gone before the answer hears nothing.
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, listed] {
        watcher->deleteLater();
        // A future that ended without a result has nothing to read, and result() must not be
        // called on it.
        if (watcher->future().resultCount() == 0 || !widgets.location)
            return;
        const QStringList usable = watcher->result();
        const QSignalBlocker blocker(widgets.location);
        for (const QString& root : listed) {
            const int index =
                widgets.location->findText(root, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0 && !usable.contains(root) && root != currentPath)
                widgets.location->removeItem(index);
        }
    });
    // Set after the connect, so that the finished signal cannot be missed.
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise] {
        promise->start();
        promise->addResult(volumeRoots());
        promise->finish();
    });
}

void FPanel::refresh()
{
    listError.clear();
    Listing entries = readListing(panelDir->absolutePath(), &listError);
    if (!listError.isEmpty())
        qCDebug(lcPanel).noquote() << "listing" << currentPath << "failed:" << listError;
    const bool atRoot = panelDir->isRoot();
    const ListingBlocks blocks =
        arrangeListing(entries, readOrderLines(currentPath, volume()), hidePatterns(), atRoot);

    // The items of the old listing are refilled in place: making and deleting one per entry,
    // and telling the view of each, was most of a refresh in a large directory. A reset of the
    // list serves better when the row counts are far apart, since it drops the rows at once
    // and leaves nothing for the model to keep track of while rows are added; and a press in
    // progress belongs to a row of the old listing, which only a reset forgets.
    const qsizetype rows = blocks.rows();
    // Halves are rounded down: a list of 100 items is refilled for 50 to 201 rows and cleared for
    // 49 or 202.
    if (count() < rows / 2 || count() > rows * 2 || QGuiApplication::mouseButtons() != Qt::NoButton)
        clear();
    else
        selectionModel()->clear();
    editingItem = nullptr;
    ++fullPaints;

    // fillRows moves the names out of entries into the items, so from here on names is the list to
    // use.
    const QStringList names = fillRows(entries, blocks);
    // The view forgets its rows, editors and cursor, as after a reset of the list, and told the
    // mouse has left, reports the row it is on at its next move.
    reset();
    QEvent left(QEvent::Leave);
    QCoreApplication::sendEvent(viewport(), &left);

    // Runs newCurent, which requests the information for the first row and marks it for the active
    // colours; the paintRow further down takes that mark off again.
    if (count() > 0)
        setCurrentRow(0);

    // Outside Filesystem mode the top is rootPath, since cd without force does not go above it.
    const bool top = mode == Filesystem ? atRoot : currentPath == QDir::cleanPath(rootPath);
    if (widgets.root)
        widgets.root->setEnabled(!top);
    if (widgets.up)
        widgets.up->setEnabled(!top);

    if (widgets.location) {
        // The combo's own signals would feed this path straight back into cd.
        const QSignalBlocker blocker(widgets.location);
        if (widgets.location->findText(currentPath, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            widgets.location->addItem(currentPath);
        // What is being typed stays as typed.
        if (!followingCombo)
            widgets.location->setEditText(currentPath);
    }

    // The selection is kept by name and so survives a refresh; names no longer listed are dropped,
    // so that later commands do not meet them.
    if (!selected.isEmpty()) {
        const QSet<QString> listed(names.cbegin(), names.cend());
        for (auto it = selected.begin(); it != selected.end();) {
            if (listed.contains(*it))
                ++it;
            else
                it = selected.erase(it);
        }
    }

    // The cursor in the panel's own colours, not in those of a cursor move.
    paintRow(currentRow());
    updateFreeSpace();
    listingShown(names);
}

void FPanel::refreshKeepingCursor()
{
    // A refresh lays the rows out by the stored order and would lose moves not yet saved. Before
    // the first cd there is no directory to read.
    if (currentPath.isEmpty() || orderChanged)
        return;
    const QListWidgetItem* cur = currentItem();
    const QString name = cur ? cur->text() : QString();
    refresh();
    if (!name.isEmpty())
        makeCurrentByName(name);
}

// Handing both setters their present state makes them read the colours again without changing
// anything; setActive then emits no signal.
void FPanel::reapplySettings()
{
    refreshKeepingCursor();
    setActive(active);
    setChanged(orderChanged);
}

// Gives the list exactly the rows of blocks, directories first, then ordered entries, then other
// files, and returns their names in that order. The model's signals are blocked, so the view knows
// nothing of the change until the caller calls reset().
QStringList FPanel::fillRows(Listing& entries, const ListingBlocks& blocks)
{
    const QSignalBlocker quiet(model());
    const int rows = int(blocks.rows());
    while (count() > rows)
        delete takeItem(count() - 1);
    const int reusable = count();
    QStringList names;
    names.reserve(rows);
    // The names being replaced were made by the last refresh and have long left the cache;
    // fetching them a few rows ahead lets their release in refill overlap. Each item is looked
    // up once, on its way into this ring.
    constexpr int ahead = 8;
    QListWidgetItem* ring[ahead] = {};
    for (int r = 0; r < qMin(ahead, reusable); ++r)
        ring[r] = item(r);
    int row = 0;
    auto put = [&](qsizetype index) {
        ListingEntry& e = entries[index];
        // Copied now, because the name is moved into the item below.
        names.append(e.name);
        // Each slot serves every eighth row: put for row 3 takes its item from slot 3 and leaves
        // the item of row 11 there, which row 11 finds again since 11 % 8 is 3.
        QListWidgetItem*& slot = ring[row % ahead];
        FPanelItem* old = row < reusable ? asEntry(slot) : nullptr;
        slot = row + ahead < reusable ? item(row + ahead) : nullptr;
        if (const FPanelItem* next = asEntry(slot))
            __builtin_prefetch(next->name.constData());
        if (old && !old->stored) {
            old->refill(std::move(e.name), e.isDir);
        } else if (row < reusable) {
            // One item out and one in at the same row, so the rows after it keep their numbers and
            // the pointers in the ring stay right.
            delete takeItem(row);
            insertItem(row, new FPanelItem(std::move(e.name), e.isDir));
        } else {
            addItem(new FPanelItem(std::move(e.name), e.isDir));
        }
        ++row;
    };
    for (qsizetype i : blocks.directories)
        put(i);
    for (qsizetype i : blocks.ordered)
        put(i);
    for (qsizetype i : blocks.files)
        put(i);
    return names;
}

// Returns true when the panel is in dir at the end, also when it was there already, in which case
// nothing is read again. Relative paths start from panelDir. With force, the target may lie
// outside rootPath.
bool FPanel::cd(const QString& dir, bool force)
{
    if (orderChanged) {
        const QString text =
            tr("Trying to cd from <br><b><font color=#0000ff>%1</font></b><br>to "
               "<br><b><font color=#0000ff>%2</font></b><br><br>Some changes in the old "
               "directory are exist.<br>Do you want to discard them and continue ?")
                .arg(panelDir->canonicalPath(), dir);
        if (questions().question(nullptr, tr("cd confirmation"), text,
                                 Questions::Yes | Questions::No, Questions::No) != Questions::Yes)
            return false;
        orderChanged = false;
    }

    // The checks run on a copy, so that a refused target leaves panelDir where it was.
    QDir target(*panelDir);
    if (!target.cd(dir))
        return false;
    // Resolving links gives a directory one path however it was reached, which the comparison with
    // currentPath and the root check rely on. An empty result means it could not be resolved.
    QString newPath = target.canonicalPath();
    if (newPath.isEmpty())
        newPath = target.absolutePath();
    if (newPath == currentPath)
        return true;
    if (!force && !isWithinRoot(newPath, rootPath))
        return false;
    if (!panelDir->cd(dir))
        return false;

    // A move made by typing in the combo must leave the keys there, and must keep the directory
    // the typing began from.
    if (!followingCombo) {
        setFocus(Qt::TabFocusReason);
        typingFrom.clear();
    }
    // Set before refresh, which reads the order, the combo entry and the free space by this path.
    // The selected names belonged to the directory being left.
    currentPath = newPath;
    selected.clear();
    refresh();

    if (widgets.nameEdit)
        widgets.nameEdit->setText(collectionNameOf(currentPath, volume()));
    const bool writable = QFileInfo(currentPath).isWritable();
    if (widgets.nameLabel)
        widgets.nameLabel->setEnabled(writable);
    if (widgets.nameEdit)
        widgets.nameEdit->setEnabled(writable);
    // Must come after the setText above: that fires cname_changed, which marks the order as
    // changed.
    setChanged(false);
    return true;
}

// Matches the exact text and leaves the cursor alone if no row has it. paintItem removes the mark
// set by the cursor move, so that a panel without focus keeps its own colours.
void FPanel::makeCurrentByName(const QString& name)
{
    for (int r = 0; r < count(); ++r) {
        QListWidgetItem* it = item(r);
        if (it->text() == name) {
            setCurrentItem(it);
            paintItem(it);
            return;
        }
    }
}

void FPanel::cdUp()
{
    // Taken before the move, so that the cursor lands on the directory just left: from /a/b the
    // panel goes to /a with the cursor on b.
    const QString left = QFileInfo(currentPath).fileName();
    cd(QStringLiteral(".."), false);
    makeCurrentByName(left);
}

void FPanel::cdRoot()
{
    if (mode == Filesystem)
        cd(QStringLiteral("/"), false);
    else
        cd(rootPath, false);
}

void FPanel::action(QListWidgetItem* item)
{
    if (!item)
        return;
    // Both names are copied first, since a successful cd refills or deletes the items and item
    // must not be used after it. For a plain file cd fails and the panel stays where it is.
    const QString left = QFileInfo(currentPath).fileName();
    const QString name = item->text();
    if (cd(panelDir->absoluteFilePath(name), false) && name == QLatin1String(".."))
        makeCurrentByName(left);
}

QBrush FPanel::entryBrush(const FPanelItem& item, int role) const
{
    // A cursor move draws its two items in the active colours until the next full paint.
    const Settings& s = settings();
    // newCurent stamps items with the present fullPaints. Raising that counter outdates all the
    // stamps at once, with no need to visit the items.
    const bool activeSet = item.cursorPaint == fullPaints;
    const bool sel = selected.contains(item.text());
    const Rgb& f =
        sel ? (activeSet ? s.sel_fg_color : *selFgColor) : (activeSet ? s.reg_fg_color : *fgColor);
    const Rgb& b =
        sel ? (activeSet ? s.sel_bg_color : *selBgColor) : (activeSet ? s.reg_bg_color : *bgColor);
    // The cursor is drawn inverted.
    const bool cursor = &item == currentItem();
    // For the cursor row the test turns round: the foreground role gets the background colour b,
    // and the background role gets f.
    return QBrush(toQColor((role == Qt::ForegroundRole) != cursor ? f : b));
}

void FPanel::paintItem(QListWidgetItem* item)
{
    if (FPanelItem* entry = asEntry(item))
        entry->cursorPaint = 0;
    if (item)
        viewport()->update();
    // A change of the selection repaints its rows: the summary follows them.
    updateSummary();
}

// A negative row stands for the whole list, as setActive uses it and as refresh passes it for an
// empty one. Raising fullPaints ends the active colours of earlier cursor moves.
void FPanel::paintRow(int row)
{
    if (row >= 0) {
        paintItem(item(row));
        return;
    }
    ++fullPaints;
    viewport()->update();
    updateSummary();
}

void FPanel::setActive(bool on)
{
    const bool changed = on != active;
    active = on;
    const Settings& s = settings();
    QPalette p = palette();
    if (on) {
        p.setColor(QPalette::Base, toQColor(s.reg_bg_color));
        fgColor = &s.reg_fg_color;
        bgColor = &s.reg_bg_color;
        selFgColor = &s.sel_fg_color;
        selBgColor = &s.sel_bg_color;
    } else {
        p.setColor(QPalette::Base, toQColor(s.nf_reg_bg_color));
        fgColor = &s.nf_reg_fg_color;
        bgColor = &s.nf_reg_bg_color;
        selFgColor = &s.nf_sel_fg_color;
        selBgColor = &s.nf_sel_bg_color;
    }
    setPalette(p);
    paintRow(-1);
    // Calls that only renew the colours, as from reapplySettings, stay silent.
    if (changed)
        Q_EMIT activeChanged(on);
}

void FPanel::setChanged(bool on)
{
    const QColor c = toQColor(on ? settings().ord_changed_color : settings().ord_unchanged_color);
    if (widgets.caption) {
        QPalette p = widgets.caption->palette();
        // Both groups are set, or the caption would change colour whenever its window lost the
        // focus.
        p.setBrush(QPalette::Active, QPalette::Window, QBrush(c));
        p.setBrush(QPalette::Inactive, QPalette::Window, QBrush(c));
        widgets.caption->setPalette(p);
    }
    orderChanged = on;
}

void FPanel::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    setActive(true);
}

void FPanel::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    setActive(false);
}

void FPanel::newCurent(QListWidgetItem* curr, QListWidgetItem* prev)
{
    // The view redraws both rows itself.
    if (curr != prev) {
        // The row being left is stamped too, so that both rows of a move are drawn from the same
        // colour set. Either item may be null, as when the list is emptied.
        if (FPanelItem* entry = asEntry(prev))
            entry->cursorPaint = fullPaints;
        if (FPanelItem* entry = asEntry(curr))
            entry->cursorPaint = fullPaints;
    }
    if (curr)
        Q_EMIT infoReq(&bookCache, currentPath, curr->text());
}

void FPanel::entered(const QModelIndex& ind)
{
    // The old tip goes first, so that a row without book information shows none instead of its
    // neighbour's.
    setToolTip(QString());
    QToolTip::hideText();
    QListWidgetItem* it = item(ind.row());
    if (!it)
        return;
    BookInfo info;
    if (!readPanelBookInfo(it->text(), bookCache, currentPath, settings().fb2_pattern, info))
        return;
    if (info.page != 0 && info.pages != 0)
        // One substitution: a "%1" inside the title is text, not a place for the next value.
        setToolTip(tr("%1\n%2\nPage: %3/%4")
                       .arg(info.author, info.title, QString::number(info.page),
                            QString::number(info.pages)));
    else
        setToolTip(QStringLiteral("%1\n%2").arg(info.author, info.title));
}

void FPanel::leaveEvent(QEvent* event)
{
    QListWidget::leaveEvent(event);
    setToolTip(QString());
    QToolTip::hideText();
}

void FPanel::keyPressEvent(QKeyEvent* event)
{
    // The search sees each key first; what it takes does not reach the commands below.
    if (findingKey(event))
        return;
    FPanelItem* cur = asEntry(currentItem());
    const int key = event->key();
    // Without the keypad flag, keys of the numeric pad match like the others. The comparisons are
    // exact: Ctrl+Shift+S counts neither as ctrl nor as shift.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool shift = mods == Qt::ShiftModifier;

    if (key == Qt::Key_Insert && settings().insert_selects && cur) {
        toggleItem(cur);
        // Moving the cursor down repaints the rows; on the last row there is no move, so the
        // repaint is asked for directly.
        const int r = row(cur);
        if (r < count() - 1)
            setCurrentRow(r + 1);
        else
            paintItem(cur);
        return;
    }
    if (key == Qt::Key_Backspace && cur) {
        if (!panelDir->isRoot())
            cdUp();
        QListWidget::keyPressEvent(event);
        return;
    }
    if (shift && key == Qt::Key_Up && cur) {
        moveUp();
        return;
    }
    if (shift && key == Qt::Key_Down && cur) {
        moveDown();
        return;
    }
    if (ctrl && key == Qt::Key_S) {
        saveOrder();
        return;
    }
    if (ctrl && key == Qt::Key_E) {
        enumerate();
        return;
    }
    if (ctrl && key == Qt::Key_W) {
        unEnumerate();
        return;
    }
    switch (key) {
    case Qt::Key_Plus:
        askSelect();
        return;
    case Qt::Key_Minus:
        askUnselect();
        return;
    case Qt::Key_Delete:
        deleteItems();
        return;
    default:
        break;
    }
    if (functionKey(key))
        return;
    if (ctrl && key == Qt::Key_R) {
        refresh();
        return;
    }
    // A directory under the cursor opens in the other panel; on a file the other panel comes to
    // this directory.
    if (ctrl && key == towardKey && towardKey != 0 && cur) {
        if (otherPanel) {
            if (cur->isDir)
                otherPanel->cd(childPath(currentPath, cur->text()), false);
            else
                otherPanel->cd(currentPath, false);
        }
        // The other panel's cd takes the focus when it moves, so it is fetched back here.
        setFocus(Qt::OtherFocusReason);
        QListWidget::keyPressEvent(event);
        return;
    }
    if (ctrl && key == awayKey && awayKey != 0) {
        if (otherPanel)
            cd(otherPanel->currentDir(), false);
        QListWidget::keyPressEvent(event);
        return;
    }
    QListWidget::keyPressEvent(event);
}

// Each way of selecting works only if its setting is on; otherwise the press goes to the base
// class. A handled press stops here, so the right button toggles a row without moving the cursor.
void FPanel::mousePressEvent(QMouseEvent* event)
{
    const Settings& s = settings();
    QListWidgetItem* under = itemAt(event->position().toPoint());
    const bool left = event->button() == Qt::LeftButton;
    const Qt::KeyboardModifiers mods = event->modifiers();

    if (s.rmouse_selects && event->button() == Qt::RightButton) {
        if (under)
            toggleItem(under);
        event->accept();
        return;
    }
    if (s.cmouse_selects && left && (mods & Qt::ControlModifier)) {
        if (under) {
            toggleItem(under);
            setCurrentItem(under);
        }
        event->accept();
        return;
    }
    if (s.smouse_selects && left && (mods & Qt::ShiftModifier)) {
        const int a = under ? row(under) : -1;
        // Read once before the loop, because setCurrentItem changes the current row on every pass.
        // With the cursor on row 2 and a click on row 5, rows 2 to 5 are selected and the cursor
        // ends on 5. item() gives null for -1, which the loop skips.
        const int c = currentRow();
        for (int r = qMin(a, c); r <= qMax(a, c); ++r) {
            if (QListWidgetItem* it = item(r)) {
                selectItem(it);
                setCurrentItem(it);
            }
        }
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

// True means the key was taken, whether or not the command did anything. Modifiers are not looked
// at.
bool FPanel::functionKey(int key)
{
    switch (key) {
    case Qt::Key_F2:
        refresh();
        return true;
    case Qt::Key_F3:
        viewItem();
        return true;
    case Qt::Key_F4:
        renameItem();
        return true;
    case Qt::Key_F5:
        copyItems(false, false);
        return true;
    case Qt::Key_F6:
        copyItems(true, false);
        return true;
    case Qt::Key_F7:
        makeDir();
        return true;
    case Qt::Key_F8:
        deleteItems();
        return true;
    case Qt::Key_F9:
        copyItems(false, true);
        return true;
    case Qt::Key_F10:
        Q_EMIT exitRequested();
        return true;
    default:
        return false;
    }
}

// Returns the launcher it replaces, so that the caller can put it back. An empty one turns viewing
// off, since viewItem tests it before the call.
FPanel::ViewerLauncher FPanel::installViewerLauncher(ViewerLauncher launcher)
{
    return std::exchange(viewerLauncher(), std::move(launcher));
}

// Directories and files that bookKindOf does not recognise are passed over without a message.
void FPanel::viewItem()
{
    FPanelItem* cur = asEntry(currentItem());
    if (!cur || cur->isDir)
        return;
    const QString path = childPath(currentPath, cur->text());
    if (bookKindOf(path, settings().fb2_pattern) == KindNone)
        return;
    // A book without a viewer of its own goes to the desktop's default application.
    if (const ViewerLauncher& launch = viewerLauncher())
        launch(viewerFor(path, settings()), path);
}

void FPanel::updateFreeSpace()
{
    if (!widgets.freeSpace)
        return;
    const SpaceInfo space = spaceOf(currentPath);
    // When the space cannot be read, the label shows no name and 0B/0B instead of the figures of
    // the previous directory.
    const QString drive = space.ok ? space.name : QString();
    const quint64 available = space.ok ? space.available : 0;
    const quint64 total = space.ok ? space.total : 0;
    widgets.freeSpace->setText(
        QStringLiteral("%1 %2/%3").arg(drive, formatSize(available), formatSize(total)));
}

// The limits are exclusive: 1024 gives 1024B, 1536 gives 1.5K and 1048576 gives 1024.0K. The
// result carries font markup, so it needs a label that shows rich text.
QString FPanel::formatSize(quint64 n)
{
    static const char open[] = "<font color=#0000ff>";
    static const char close[] = "</font>";
    constexpr quint64 kilo = 1024;
    constexpr quint64 mega = kilo * 1024;
    constexpr quint64 giga = mega * 1024;
    constexpr quint64 tera = giga * 1024;
    const double d = static_cast<double>(n);
    if (n > tera)
        return QString::asprintf("%s%.1f%sT", open, d / static_cast<double>(tera), close);
    if (n > giga)
        return QString::asprintf("%s%.1f%sG", open, d / static_cast<double>(giga), close);
    if (n > mega)
        return QString::asprintf("%s%.1f%sM", open, d / static_cast<double>(mega), close);
    if (n > kilo)
        return QString::asprintf("%s%.1f%sK", open, d / static_cast<double>(kilo), close);
    return QString::asprintf("%s%llu%sB", open, static_cast<unsigned long long>(n), close);
}

void FPanel::cname_changed()
{
    setChanged(true);
}

void FPanel::collRevert() {}

void FPanel::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    if (listError.isEmpty())
        return;
    // Below the rows: why the directory shows nothing of its own.
    QRect area = viewport()->rect().adjusted(6, 4, -6, -4);
    if (count() > 0)
        area.setTop(visualItemRect(item(count() - 1)).bottom() + 8);
    // Created after the base class has finished, as only one painter may be active on the viewport
    // at a time.
    QPainter painter(viewport());
    QFont italic = font();
    italic.setItalic(true);
    painter.setFont(italic);
    painter.setPen(toQColor(*fgColor));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     tr("This folder cannot be read: %1").arg(listError));
}

QString FPanel::typedTarget(const QString& text)
{
    // A relative path is taken from where the typing began, not from where it has led.
    if (typingFrom.isEmpty())
        typingFrom = currentPath;
    // Typing b/c in /a first leads to /a/b; taken from there, the full text would mean /a/b/b/c.
    // filePath returns an absolute text unchanged.
    return QDir(typingFrom).filePath(text);
}

void FPanel::followTypedLocation(const QString& text)
{
    // While this is set, cd and refresh leave the focus, the typed text and typingFrom alone. A
    // half-typed name that leads nowhere just makes cd return false.
    followingCombo = true;
    cd(typedTarget(text), false);
    followingCombo = false;
}

void FPanel::goToTypedLocation()
{
    if (!widgets.location)
        return;
    // A text that names no directory stays to be mended.
    if (!cd(typedTarget(widgets.location->currentText()), false))
        return;
    // Done here and not left to cd, which returns early when the typing has already brought the
    // panel to this directory. Unblocked, setEditText would start following again and set
    // typingFrom anew.
    typingFrom.clear();
    const QSignalBlocker blocker(widgets.location);
    widgets.location->setEditText(currentPath);
    setFocus(Qt::OtherFocusReason);
}

bool FPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in the combo gives up the typing: the path shown comes back, the keys go home.
    // Pointers only, no call on the combo: the filter also sees events while it is destroyed.
    const bool combo =
        widgets.location && (watched == widgets.location || watched->parent() == widgets.location);
    if (combo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        const QSignalBlocker blocker(widgets.location);
        // The panel stays where the typing has led it; only the text and the starting point are
        // reset. Returning true keeps Escape from the combo.
        widgets.location->setEditText(currentPath);
        typingFrom.clear();
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QListWidget::eventFilter(watched, event);
}
