/*
 * Builds the main window around two file panels and sends menu, tool-bar and function-key commands
 * to the panel that is active at that moment. The constructor wires the parts together, then one
 * of the restore methods shows the window and starts the search for a reader in the left panel,
 * with the stored directory as the fallback. Closing passes through one set of exit questions and
 * stores the geometry, splitter sizes and directories that the next start reads back. The last
 * panel to have the focus is remembered, so that it can be given back after a modal window.
 */
#include "app/quirebay.h"

#include "app/AfterFirstFrame.h"
#include "app/ReaderArrival.h"
#include "common/Questions.h"
#include "dialogs/Info.h"
#include "dialogs/WindowState.h"
#include "panel/FPanel.h"
#include "panel/NameEdit.h"
#include "panel/PanelIcons.h"
#include "settings/Settings.h"
#include "ui_quirebay.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>
#include <QToolBar>

namespace
{
// Settings group written by closeEvent() and read by showRestored() and openReaderPanel(); all
// three must use the same name or the stored state is not found again.
const QString mainGroup = QStringLiteral("MainWindow");

// Shared by the menu and the tool bar, and read only once drawn: most menu images never are.
QIcon icon(const char* name)
{
    return imageIcon(QStringLiteral(":/icons/Graphics/") + QLatin1String(name));
}
} // namespace

// The order of the steps counts: setupUi() creates the panels, buildMenus() creates the actions,
// and only after both can ReaderArrival and setWidgets() be given valid pointers.
quirebay::quirebay(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    initQuirebayResources();
    ui->setupUi(this);
    lFPanel = ui->lFPanel;
    rFPanel = ui->rFPanel;
    info = ui->info;

    setWindowTitle(QStringLiteral("Quirebay"));
    QApplication::setWindowIcon(icon("quirebay.png"));

    // The label follows later reloads through the signal; the direct call after load() sets it
    // now, whether or not load() emits reloaded.
    connect(&settings(), &Settings::reloaded, this, &quirebay::updateF9Label);
    settings().load();
    updateF9Label();
    ui->F9->setToolTip(tr("Copy and convert every FB2 file to EPUB"));

    buildMenus();
    // The action is found by the object name that buildMenus() gives it, so renaming it in one
    // place only would pass a null pointer here. Watching does not begin yet; openReaderPanel()
    // starts it.
    arrival = new ReaderArrival(this, lFPanel, rFPanel,
                                findChild<QAction*>(QStringLiteral("actionOpenArrived")));

    info->setItems({{QStringLiteral("path"), {ui->path_l, ui->path}},
                    {QStringLiteral("name"), {ui->name_l, ui->name}},
                    {QStringLiteral("author"), {ui->author_l, ui->author}},
                    {QStringLiteral("title"), {ui->title_l, ui->title}}});
    info->setCoverLabel(ui->cover);

    // The position in this list decides the key of each button, so the order must stay F2 to F10
    // without gaps.
    fKeys = {ui->F2, ui->F3, ui->F4, ui->F5, ui->F6, ui->F7, ui->F8, ui->F9, ui->F10};
    for (int i = 0; i < fKeys.size(); ++i) {
        QPushButton* button = fKeys.at(i);
        // Qt numbers its function keys consecutively: index 0 gives F2, index 3 gives F5 and index
        // 8 gives F10.
        const int key = Qt::Key_F2 + i;
        // The key is captured by value, but the panel is looked up at each press, so the same
        // button serves whichever panel is active then.
        connect(button, &QPushButton::pressed, this,
                [this, key] { withActivePanel([key](FPanel& panel) { panel.functionKey(key); }); });
        // No panel has the focus yet.
        button->setEnabled(false);
        // Connected to the button, not to this body: the panels see focus events while the
        // window is torn down.
        for (FPanel* panel : {lFPanel, rFPanel})
            connect(panel, &FPanel::activeChanged, button, &QPushButton::setEnabled);
    }

    // Both panels receive the same umount and scan actions, so a change either panel makes to
    // their state shows in the menu and the tool bar alike. They must exist by now, which is why
    // buildMenus() runs earlier.
    rFPanel->setWidgets({.caption = ui->local_label,
                         .location = ui->rFselect,
                         .freeSpace = ui->local_free,
                         .root = ui->rb_root,
                         .up = ui->rb_up,
                         .revert = ui->coll_revertr,
                         .nameLabel = ui->rcname_l,
                         .nameEdit = ui->rcname,
                         .umount = umountAction,
                         .scan = scanAction});
    lFPanel->setWidgets({.caption = ui->ebook_label,
                         .location = ui->lFselect,
                         .freeSpace = ui->ebook_free,
                         .root = ui->lb_root,
                         .up = ui->lb_up,
                         .revert = ui->coll_revertl,
                         .nameLabel = ui->lcname_l,
                         .nameEdit = ui->lcname,
                         .umount = umountAction,
                         .scan = scanAction});
    FPanel::pair(*lFPanel, *rFPanel);
    for (FPanel* panel : {lFPanel, rFPanel})
        connect(panel, &FPanel::exitRequested, this, &quirebay::confExit);
    rFPanel->fillLocationCombo();

    info->clearInfo();
    connect(lFPanel, &FPanel::infoReq, info, &Info::infoReq);
    connect(rFPanel, &FPanel::infoReq, info, &Info::infoReq);

    // Focus moving to any other widget, or to none, leaves lastPanel as it was; that is how the
    // panel used before a dialog is still known afterwards. The cast holds because the pointer was
    // just compared with the two panels.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == lFPanel || now == rFPanel)
            lastPanel = static_cast<FPanel*>(now);
    });
}

quirebay::~quirebay()
{
    // Focus moves while the widgets are torn down; this body is gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Frees only the structure of pointers to the widgets; the widgets themselves are children of
    // the window and go with the base class.
    delete ui;
}

void quirebay::buildMenus()
{
    // The text arrives marked with QT_TR_NOOP and is translated here, at run time. A null icon, an
    // empty key or a null slot skips its step, and the action is returned so that the caller can
    // keep or adjust it.
    auto add = [this](QMenu* menu, const char* text, const char* iconName, const QKeySequence& key,
                      void (quirebay::*slot)(), const char* objectName) {
        QAction* action = menu->addAction(tr(text));
        action->setObjectName(QLatin1String(objectName));
        if (iconName)
            action->setIcon(icon(iconName));
        if (!key.isEmpty())
            action->setShortcut(key);
        // The action for an arrived reader is added with a null slot and so stays unconnected
        // here; the constructor hands it to ReaderArrival.
        if (slot)
            connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // The panel handles these keys itself; in the menu they only show the key.
    auto widgetContext = [](QAction* action) { action->setShortcutContext(Qt::WidgetShortcut); };

    QMenu* file = menuBar()->addMenu(tr("&File"));
    add(file, QT_TR_NOOP("S&elect"), "select.png", QKeySequence(QStringLiteral("+")),
        &quirebay::setSelection, "actionSelect");
    add(file, QT_TR_NOOP("&UnSelect"), "unselect.png", QKeySequence(QStringLiteral("-")),
        &quirebay::clearSelection, "actionUnSelect");
    file->addSeparator();
    add(file, QT_TR_NOOP("&Quit"), "exit.png", QKeySequence(Qt::Key_F10), &quirebay::confExit,
        "actionQuit");

    QMenu* conf = menuBar()->addMenu(tr("&Configuration"));
    add(conf, QT_TR_NOOP("&Configure..."), "config.png", {}, &quirebay::config, "actionConfigure");
    add(conf, QT_TR_NOOP("&Revert to default"), nullptr, {}, &quirebay::config_revert,
        "actionRevert");
    conf->addSeparator();
    add(conf, QT_TR_NOOP("&Import configuration"), nullptr, {}, &quirebay::config_import,
        "actionImport");
    add(conf, QT_TR_NOOP("&Export configuration"), nullptr, {}, &quirebay::config_export,
        "actionExport");

    QMenu* actions = menuBar()->addMenu(tr("&Actions"));
    add(actions, QT_TR_NOOP("Move item &Up"), "up.png", QKeySequence(Qt::SHIFT | Qt::Key_Up),
        &quirebay::moveUp, "actionMoveUp");
    add(actions, QT_TR_NOOP("Move item &Down"), "down.png", QKeySequence(Qt::SHIFT | Qt::Key_Down),
        &quirebay::moveDown, "actionMoveDown");
    widgetContext(add(actions, QT_TR_NOOP("Save &Order"), "save.png",
                      QKeySequence(Qt::CTRL | Qt::Key_S), &quirebay::saveOrder, "actionSaveOrder"));
    actions->addSeparator();
    widgetContext(add(actions, QT_TR_NOOP("Enumerate"), "enum.png",
                      QKeySequence(Qt::CTRL | Qt::Key_E), &quirebay::enumerate, "actionEnumerate"));
    actions->addSeparator();
    widgetContext(add(actions, QT_TR_NOOP("Un enumerate"), "unenum.png",
                      QKeySequence(Qt::CTRL | Qt::Key_W), &quirebay::unEnumerate,
                      "actionUnEnumerate"));
    actions->addSeparator();
    add(actions, QT_TR_NOOP("So&rt"), "sort.png", QKeySequence(Qt::CTRL | Qt::Key_F3),
        &quirebay::sort, "actionSort");
    add(actions, QT_TR_NOOP("Sort by &XML"), "bsort.png", QKeySequence(Qt::CTRL | Qt::Key_F4),
        &quirebay::bsort, "actionSortXml");
    add(actions, QT_TR_NOOP("Sort &all collections"), "asort.png",
        QKeySequence(Qt::CTRL | Qt::Key_F5), &quirebay::asort, "actionSortAll");
    actions->addSeparator();
    // Finding books: commands of the active panel, whose keys it takes itself.
    auto panelCommand = [this, actions, widgetContext](const char* text, const QKeySequence& key,
                                                       const char* objectName, auto command) {
        QAction* action = actions->addAction(tr(text));
        action->setObjectName(QLatin1String(objectName));
        action->setShortcut(key);
        widgetContext(action);
        // The command may be a member function of FPanel or a lambda taking a panel, since
        // withActivePanel() calls it through std::invoke.
        connect(action, &QAction::triggered, this, [this, command] { withActivePanel(command); });
    };
    panelCommand(QT_TR_NOOP("&Filter"), QKeySequence(Qt::CTRL | Qt::Key_F), "actionFilter",
                 &FPanel::openFilter);
    panelCommand(QT_TR_NOOP("Detai&led listing"), QKeySequence(Qt::CTRL | Qt::Key_D),
                 "actionDetails", [](FPanel& panel) { panel.setDetailed(!panel.isDetailed()); });
    panelCommand(QT_TR_NOOP("&Compare panels"), QKeySequence(Qt::CTRL | Qt::Key_K), "actionCompare",
                 [](FPanel& panel) { panel.compareWithOther(false); });
    panelCommand(QT_TR_NOOP("Compare panels with su&bfolders"),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), "actionCompareSubfolders",
                 [](FPanel& panel) { panel.compareWithOther(true); });
    actions->addSeparator();
    findAction = add(actions, QT_TR_NOOP("Look for eBook or SD card"), "bookshelf.png", {},
                     &quirebay::findDevice, "actionFindDevice");
    scanAction = actions->addAction(icon("books.png"), tr("&Scan and create colections"));
    scanAction->setObjectName(QStringLiteral("actionScan"));
    scanAction->setEnabled(false);
    // Works on the left panel whichever one has the focus, unlike the commands that go through
    // withActivePanel(). The left panel is also the connection's context, so the connection ends
    // with it.
    connect(scanAction, &QAction::triggered, lFPanel, [this] { lFPanel->updateColl(); });
    umountAction =
        add(actions, QT_TR_NOOP("U&mount"), "umount.png", {}, &quirebay::umount, "actionUmount");
    umountAction->setEnabled(false);
    add(actions, QT_TR_NOOP("E&ject reader"), "umount.png", QKeySequence(Qt::CTRL | Qt::Key_J),
        &quirebay::ejectReader, "actionEjectReader");
    add(actions, QT_TR_NOOP("&Open the reader that arrived"), "bookshelf.png",
        QKeySequence(Qt::CTRL | Qt::Key_O), nullptr, "actionOpenArrived");

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    add(help, QT_TR_NOOP("&About"), "quirebay.png", {}, &quirebay::about, "actionAbout");
    QAction* aboutQt = help->addAction(icon("qticon.png"), tr("About &Qt"));
    aboutQt->setObjectName(QStringLiteral("actionAboutQt"));
    connect(aboutQt, &QAction::triggered, this, [this] { questions().aboutQt(this); });

    QToolBar* tools = new QToolBar(tr("Tools"), this);
    tools->setObjectName(QStringLiteral("Tools"));
    tools->setMovable(false);
    addToolBar(Qt::TopToolBarArea, tools);
    // These are separate actions without a shortcut. Repeating the menu's key on a second action
    // of the same window would make it ambiguous, and Qt then triggers neither.
    auto tool = [this, tools](const char* text, const char* iconName, void (quirebay::*slot)()) {
        QAction* action = tools->addAction(icon(iconName), tr(text));
        connect(action, &QAction::triggered, this, slot);
    };
    auto gap = [tools] {
        tools->addSeparator();
        tools->addSeparator();
    };
    tool(QT_TR_NOOP("Select"), "select.png", &quirebay::setSelection);
    tool(QT_TR_NOOP("Unselect"), "unselect.png", &quirebay::clearSelection);
    gap();
    tool(QT_TR_NOOP("Configure"), "config.png", &quirebay::config);
    gap();
    tool(QT_TR_NOOP("Move item up"), "up.png", &quirebay::moveUp);
    tool(QT_TR_NOOP("Move item down"), "down.png", &quirebay::moveDown);
    tool(QT_TR_NOOP("Save order"), "save.png", &quirebay::saveOrder);
    tool(QT_TR_NOOP("Enumerate"), "enum.png", &quirebay::enumerate);
    tool(QT_TR_NOOP("Un enumerate"), "unenum.png", &quirebay::unEnumerate);
    gap();
    tool(QT_TR_NOOP("Sort"), "sort.png", &quirebay::sort);
    tool(QT_TR_NOOP("Sort by XML"), "bsort.png", &quirebay::bsort);
    tool(QT_TR_NOOP("Sort all collections"), "asort.png", &quirebay::asort);
    gap();
    // These three are the menu's own actions, not copies, so enabling or disabling one takes
    // effect in both places.
    tools->addAction(findAction);
    tools->addAction(scanAction);
    tools->addAction(umountAction);
}

void quirebay::updateF9Label()
{
    ui->F9->setText(settings().f9Label());
}

// Asks the panels for their present state and ignores lastPanel, so a command does nothing while
// neither is active, even if one was a moment ago.
FPanel* quirebay::activePanel() const
{
    if (lFPanel->isActive())
        return lFPanel;
    if (rFPanel->isActive())
        return rFPanel;
    return nullptr;
}

// Does everything in one go: the search runs before this returns, and its message may come up at
// once.
void quirebay::restoreAndShow()
{
    showRestored();
    openReaderPanel();
}

void quirebay::restoreAndShowFirst()
{
    // Registered before the window is shown, so that the first frame cannot be painted before
    // anyone waits for it.
    afterFirstFrame(this, [this] { openReaderPanel(); });
    showRestored();
}

void quirebay::showRestored()
{
    restoreWindowGeometry(this, mainGroup, 0.8);
    QSettings store;
    store.beginGroup(mainGroup);
    const QVariant splitters = store.value(QStringLiteral("splitters"));
    // Without a stored value, as on a first run, the splitter keeps the sizes of the form.
    // Otherwise sizes saved as 400 and 600 are read as strings and turned back into those numbers,
    // in the same order.
    if (splitters.isValid()) {
        QList<int> sizes;
        for (const QString& part : splitters.toStringList())
            sizes.append(part.toInt()); // not a number: 0
        ui->pSplitter->setSizes(sizes);
    }
    const QString localDir = store.value(QStringLiteral("LocalDir"), QString()).toString();
    store.endGroup();
    show();

    // The right panel gets its directory before any search for a reader, so local files can be
    // listed while the left panel is still to be filled.
    showStartDirectory(rFPanel, localDir);
    rFPanel->setActive(false);
}

void quirebay::openReaderPanel()
{
    // Watching from before the search, so that a reader that comes meanwhile is not missed.
    arrival->start();
    rFPanel->checkLocations();
    // There are three outcomes. A reader that was found and opened keeps the left panel. One that
    // was found but not opened sends the panel to the stored directory without a message. When
    // none was found, the message comes first and the stored directory follows.
    bool opened = false;
    const bool found = lFPanel->findDevice(&opened);
    if (found && opened)
        return;
    if (!found)
        questions().information(this, tr("Not found"), tr("Neither eBook nor SD-card found"));
    // The full key is spelled out because no group is open on this new QSettings; it is the value
    // closeEvent() writes as eBookDir inside the group. Without it the panel starts at the file
    // system's root.
    const QString eBookDir =
        QSettings().value(mainGroup + QStringLiteral("/eBookDir"), QStringLiteral("/")).toString();
    showStartDirectory(lFPanel, eBookDir);
    lFPanel->setActive(false);
}

// A stored directory that is gone, or lies outside a reader whose books directory is missing,
// would leave the panel listing nothing; its root is the nearest place that still works.
void quirebay::showStartDirectory(FPanel* panel, const QString& dir)
{
    // A failed cd() alone is no reason to go to the root: if the panel still has a current
    // directory it stays there. Only a failure that leaves it with none leads on to cdRoot().
    if (panel->cd(dir) || !panel->currentDir().isEmpty())
        return;
    panel->cdRoot();
}

void quirebay::closeEvent(QCloseEvent* event)
{
    // The window manager's close button asks what F10 asks: unsaved book order is lost otherwise.
    if (!exitConfirmed && !mayExit()) {
        event->ignore();
        return;
    }
    // State is stored only once the close is certain, so a refused close leaves the earlier values
    // untouched.
    saveWindowGeometry(this, mainGroup);
    QSettings store;
    store.beginGroup(mainGroup);
    // Written in the splitter's own order, which showRestored() relies on when it applies the
    // sizes.
    QVariantList sizes;
    for (int size : ui->pSplitter->sizes())
        sizes.append(size);
    store.setValue(QStringLiteral("splitters"), sizes);
    store.setValue(QStringLiteral("LocalDir"), rFPanel->currentDir());
    store.setValue(QStringLiteral("eBookDir"), lFPanel->currentDir());
    store.endGroup();
    event->accept();
}

// At most one question is asked. Unsaved order comes first and takes precedence, so answering Yes
// there exits without the general confirmation. With no unsaved order and conf_exit off, the
// window may close without asking.
bool quirebay::mayExit()
{
    // No is the default here, since Yes discards the changed order; the plain confirmation below
    // loses nothing and defaults to Yes.
    if (lFPanel->orderChanged || rFPanel->orderChanged)
        return questions().question(this, tr("Exit confirmation"),
                                    tr("Some changes are exist. Do you\nwant to discard them and "
                                       "exit ?"),
                                    Questions::Yes | Questions::No,
                                    Questions::No) == Questions::Yes;
    if (settings().conf_exit)
        return questions().question(
                   this, tr("Exit confirmation"), tr("Do you really want to quit the Quirebay ?"),
                   Questions::Yes | Questions::No, Questions::Yes) == Questions::Yes;
    return true;
}

bool quirebay::event(QEvent* event)
{
    // A modal window (log, confirmation, question) has gone. The window system may not give
    // the focus back: offered while the window was still blocked, it is lost, and both panels
    // stay inactive with every function key disabled.
    if (event->type() == QEvent::WindowUnblocked)
        QTimer::singleShot(0, this, &quirebay::returnFocus);
    // The event still goes to the base class; only the return of the focus is added, and it runs
    // from the event loop after this handler is done.
    return QMainWindow::event(event);
}

void quirebay::returnFocus()
{
    // The call is delayed, so things may have changed since: the window may be hidden or another
    // modal window may be open. In the latter case the next unblocking tries again. Before a panel
    // has ever had the focus there is nothing to give back.
    if (!lastPanel || !isVisible() || QApplication::activeModalWidget())
        return;
    // Another window of ours (a preview, the style-sheet editor) or a widget of this one that
    // has the focus keeps it.
    const QWidget* activeWindow = QApplication::activeWindow();
    if (activeWindow && (activeWindow != this || QApplication::focusWidget()))
        return;
    // The window is activated first because a focus set in an inactive window takes effect only
    // when that window becomes active.
    activateWindow();
    lastPanel->setFocus(Qt::ActiveWindowFocusReason);
}

void quirebay::confExit()
{
    if (!mayExit())
        return;
    // closeAllWindows() runs closeEvent() before it returns, and the flag keeps that from
    // repeating the question just answered.
    exitConfirmed = true;
    QApplication::closeAllWindows();
    // Another window refused to close: the next close asks again.
    exitConfirmed = false;
}

void quirebay::findDevice()
{
    // Another device would replace what the left panel shows, so its unsaved order needs consent
    // first; the right panel is not touched and not asked about. Any answer but Yes leaves
    // everything as it is.
    if (lFPanel->orderChanged) {
        if (questions().question(this, tr("New device confirmation"),
                                 tr("Some changes are exist. Do you\nwant to discard them and "
                                    "continue\nto work with another device ?"),
                                 Questions::Yes | Questions::No, Questions::No) != Questions::Yes)
            return;
        // Clears the mark before the search, so that the order given up here is not asked about
        // again on exit.
        lFPanel->setChanged(false);
    }
    // The result is not used: unlike at startup, neither a message nor a move to the stored
    // directory follows from here.
    lFPanel->findDevice();
}

void quirebay::about()
{
    const QString text =
        tr("<h3><center>About Quirebay</center></h3><p>Quirebay is a simple file manager for Sony "
           "eBook Reader PRS505. It provides basic two-panel file manager functionality as well "
           "as some Sony eBook Reader specific functions, like collection management</p><p>"
           "Quirebay is aware about .lrf, .fb2 and .fb2.zip formats and shows author/title "
           "information for these types of files</p><center>Version: %1</center>")
            .arg(QStringLiteral(QUIREBAY_VERSION));
    questions().ask(
        {Questions::About, tr("Quirebay"), text, Questions::Ok, Questions::NoButton, this});
}

void quirebay::setSelection()
{
    withActivePanel(&FPanel::askSelect);
}

void quirebay::clearSelection()
{
    withActivePanel(&FPanel::askUnselect);
}

// Reached by Shift+Up as well as by menu and tool bar, because this action keeps the window-wide
// shortcut.
void quirebay::moveUp()
{
    withActivePanel(&FPanel::moveUp);
}

void quirebay::moveDown()
{
    withActivePanel(&FPanel::moveDown);
}

// Reached from the menu and the tool bar; Ctrl+S itself is taken by the panel, as are the keys of
// enumerate() and unEnumerate().
void quirebay::saveOrder()
{
    withActivePanel(&FPanel::saveOrder);
}

void quirebay::enumerate()
{
    withActivePanel(&FPanel::enumerate);
}

void quirebay::unEnumerate()
{
    withActivePanel(&FPanel::unEnumerate);
}

void quirebay::sort()
{
    withActivePanel(&FPanel::sort);
}

void quirebay::bsort()
{
    withActivePanel(&FPanel::bsort);
}

// Although it concerns all collections, this too goes through the active panel and does nothing
// without one.
void quirebay::asort()
{
    withActivePanel(&FPanel::asort);
}
