/*
 * Drives the main window as a user would, through its actions, buttons, keys and close box, and
 * checks the outcome in the two panels, the settings record, the QSettings store and the files on
 * disk. Before each test init() puts the record and the store back to defaults and points the
 * panels at two empty folders, so a test that needs other settings changes and stores them before
 * it builds a window. Questions, file choosers and dialogs go to a ScriptedQuestions object, which
 * must exist before the window; tests queue replies in it and read back what was asked. Tests that
 * depend on layout, focus or start-up messages use start(), while others construct the window
 * without showing it.
 */
#include "app/quirebay.h"
#include "common/Report.h"
#include "dialogs/EditCSS.h"
#include "dialogs/LogWidget.h"
#include "panel/FPanel.h"
#include "panel/NameEdit.h"
#include "settings/Settings.h"
#include "support/FullDisk.h"
#include "support/Mounts.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace
{
// The texts below are compared whole, so wording, line breaks and even the space before a question
// mark have to match the window's own strings.
const QString notFoundText = QStringLiteral("Neither eBook nor SD-card found");
const QString changesExitText =
    QStringLiteral("Some changes are exist. Do you\nwant to discard them and exit ?");
const QString quitText = QStringLiteral("Do you really want to quit the Quirebay ?");
// The two literals join into one string with two line breaks, after "you" and after "continue".
const QString newDeviceText = QStringLiteral("Some changes are exist. Do you\nwant to discard "
                                             "them and continue\nto work with another device ?");
// The tool tip stays the same whichever converter the F9 label names; f9Label() checks it in both
// states.
const QString f9Tip = QStringLiteral("Copy and convert every FB2 file to EPUB");

// Finds the buttons by object name, F2 to F10, giving nine entries in key order. A name that is
// not found leaves a null pointer in its place, which functionKeyTexts() checks for.
QList<QPushButton*> functionKeys(const quirebay& w)
{
    QList<QPushButton*> keys;
    for (int i = 2; i <= 10; ++i)
        keys.append(w.findChild<QPushButton*>(QStringLiteral("F%1").arg(i)));
    return keys;
}
} // namespace

// Qt Test runs the private slots one after another on a single instance, so the members carry over
// between tests unless init() replaces them. A slot ending in _data supplies the rows for the test
// of the same name, which then runs once per row.
class MainWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dirs;
    // Folder shown by the right panel; eBookDir is the one shown by the left panel. Tests put
    // their files here directly on disk.
    QString localDir;
    QString eBookDir;

    // A window started as the application starts it (a ScriptedQuestions must be installed).
    static std::unique_ptr<quirebay> start()
    {
        auto w = std::make_unique<quirebay>();
        // The "Not found" message comes from this call and not from the constructor, so tests that
        // use start() and count questions clear q.asked afterwards, while those with a bare window
        // need not.
        w->restoreAndShow();
        return w;
    }

    // Finds an action by its object name and gives null if there is none, so a renamed action has
    // to be renamed in the tests too.
    QAction* action(const quirebay& w, const char* name)
    {
        return w.findChild<QAction*>(QLatin1String(name));
    }

private Q_SLOTS:
    // Runs before each test function and again before each data row, so rows cannot influence one
    // another through the settings or the folders.
    void init()
    {
        // Clearing comes first because store() writes just the settings record; window positions
        // or dialog sizes left by an earlier test would otherwise stay in the store.
        QSettings().clear();
        settings().setDefaults();
        settings().store();
        // Assigning a new object destroys the previous QTemporaryDir, which removes the folder of
        // the test before.
        dirs = std::make_unique<QTemporaryDir>();
        // The canonical path has symbolic links resolved, so the later comparisons with
        // currentDir() do not fail merely because the system's temporary folder is reached through
        // a link.
        localDir = QDir(dirs->path()).canonicalPath() + QStringLiteral("/local");
        eBookDir = QDir(dirs->path()).canonicalPath() + QStringLiteral("/ebook");
        // Both folders have to exist before a window is started, since the panels are expected to
        // open in them.
        QDir().mkpath(localDir);
        QDir().mkpath(eBookDir);
        QSettings store;
        // These keys are written after the clear above, which would have removed them.
        store.setValue(QStringLiteral("MainWindow/LocalDir"), localDir);
        store.setValue(QStringLiteral("MainWindow/eBookDir"), eBookDir);
    }

    void startWithoutReader()
    {
        ScriptedQuestions q;
        auto w = start();
        QCOMPARE(w->windowTitle(), QStringLiteral("Quirebay"));
        // Exactly one message is expected at start; a second one would mean that the search for a
        // device reports twice.
        QCOMPARE(q.asked.size(), 1);
        QCOMPARE(q.asked[0].icon, Questions::Information);
        QCOMPARE(q.asked[0].title, QStringLiteral("Not found"));
        QCOMPARE(q.asked[0].text, notFoundText);
        QCOMPARE(q.asked[0].buttons, int(Questions::Ok));
        // The right panel belongs to the local folder and the left one to the reader; other tests
        // rely on this when they place files in localDir and look at rFPanel.
        QCOMPARE(w->rFPanel->currentDir(), localDir);
        QCOMPARE(w->lFPanel->currentDir(), eBookDir);
        // Scanning and unmounting need a device, so both actions stay disabled when none is found.
        QVERIFY(!action(*w, "actionScan")->isEnabled());
        QVERIFY(!action(*w, "actionUmount")->isEnabled());
    }

    void firstStartLeftPanelAtRoot()
    {
        // Removes the folders and window state that init() has just prepared, so the window finds
        // nothing saved.
        QSettings().clear();
        ScriptedQuestions q;
        auto w = start();
        // The window takes a good part of the screen, and no more than there is unless it cannot
        // be smaller (the test screen is 800 pixels wide).
        const QRect available = w->screen()->availableGeometry();
        // The layout can demand more room than a small screen has, so the upper limit below allows
        // for this size.
        const QSize least = w->minimumSizeHint();
        // The text is for the failure message and shows position, size and available screen at one
        // glance.
        const QString shown = QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                  .arg(w->x())
                                  .arg(w->y())
                                  .arg(w->width())
                                  .arg(w->height())
                                  .arg(available.width())
                                  .arg(available.height());
        // With 800 pixels of available width the window must be at least 800 * 3 / 4 = 600 wide;
        // the same share holds for the height.
        QVERIFY2(w->width() >= available.width() * 3 / 4 &&
                     w->height() >= available.height() * 3 / 4,
                 qPrintable(shown));
        // The limit is the larger of the screen and the smallest possible window: on a screen 800
        // wide a layout that needs 900 may be 900 wide, but one that needs 700 may not exceed 800.
        // The top left corner must lie on the screen in either case.
        QVERIFY2(w->width() <= qMax(available.width(), least.width()) &&
                     w->height() <= qMax(available.height(), least.height()) &&
                     available.contains(w->geometry().topLeft()),
                 qPrintable(shown));
        // With no stored folder for the reader the left panel falls back to the root folder.
        QCOMPARE(w->lFPanel->currentDir(), QStringLiteral("/"));
    }

    // Long texts in the information frame and the location combo are fitted into the window;
    // they never widen it.
    void longTextsKeepTheWindowSize()
    {
        ScriptedQuestions q;
        auto w = start();
        w->resize(900, 560);
        // Lets the resize and the layout take effect before the size is read.
        QCoreApplication::processEvents();
        // The size is read back instead of assuming 900 by 560, because the layout's minimum may
        // have kept the window larger.
        const QSize size = w->size();

        // Builds twelve nested folders named with 60 equal letters, from a to l. Each level adds
        // 61 characters with its slash, 732 in all, while each single name stays below the usual
        // limit of 255.
        QString deep = localDir;
        for (int i = 0; i < 12; ++i)
            deep += QLatin1Char('/') + QString(60, QChar('a' + i));
        QVERIFY(QDir().mkpath(deep));
        // The name has 204 characters, 200 letters and the suffix, so it is too long for the label
        // but still valid on common file systems.
        const QString book = QString(200, QLatin1Char('n')) + QStringLiteral(".fb2");
        QFile file(deep + QLatin1Char('/') + book);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QVERIFY(w->rFPanel->cd(deep));
        // The file is the only thing in the folder, so the last row is the book; selecting it puts
        // its name into the information frame.
        w->rFPanel->setCurrentRow(w->rFPanel->count() - 1);
        // A layout change caused by the new texts is carried out through the event loop, so
        // without this step the size check could pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(w->size(), size);
        // The minimum is checked as well as the size: a long text that raised it would keep the
        // user from making the window narrower again.
        QVERIFY(w->minimumSizeHint().width() <= size.width());

        // What does not fit is cut short; the whole text is in the tool tip.
        auto* path = w->findChild<QLabel*>(QStringLiteral("path"));
        auto* name = w->findChild<QLabel*>(QStringLiteral("name"));
        QCOMPARE(path->toolTip(), deep);
        // U+2026 is the ellipsis character that marks shortened text; three plain dots would not
        // satisfy this check.
        QVERIFY(path->text().contains(QChar(0x2026)));
        QCOMPARE(name->toolTip(), book);
        QVERIFY(name->text().contains(QChar(0x2026)));
        QVERIFY(name->width() <= size.width());
    }

    // Unsaved changes in either panel bring up the changes question whatever conf_exit says, and
    // it replaces the plain quit question. The changes question has No as its default button, the
    // quit question Yes, so pressing Enter does not throw away an order that was not saved.
    void exitQuestions_data()
    {
        QTest::addColumn<bool>("leftChanged");
        QTest::addColumn<bool>("rightChanged");
        QTest::addColumn<bool>("confExit");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("text"); // empty: no question
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("closeButton"); // the window manager's close instead of Quit

        // The columns are declared as int and QFETCH needs the exact type, so the buttons are
        // converted here and turned back in the test.
        const int yes = Questions::Yes;
        const int no = Questions::No;
        QTest::newRow("right changes, No")
            << false << true << true << no << changesExitText << no << false << false;
        QTest::newRow("right changes, Yes ends despite conf_exit")
            << false << true << true << yes << changesExitText << no << true << false;
        QTest::newRow("left changes, conf_exit off, Yes")
            << true << false << false << yes << changesExitText << no << true << false;
        QTest::newRow("no changes, conf_exit, No")
            << false << false << true << no << quitText << yes << false << false;
        QTest::newRow("no changes, conf_exit, Yes")
            << false << false << true << yes << quitText << yes << true << false;
        // With nothing changed and conf_exit off the window closes without asking; the answer and
        // the default button in this row play no part.
        QTest::newRow("no changes, conf_exit off")
            << false << false << false << no << QString() << 0 << true << false;
        // The remaining rows repeat earlier cases through the close button, which must not get
        // round the questions.
        QTest::newRow("close button, left changes, No")
            << true << false << false << no << changesExitText << no << false << true;
        QTest::newRow("close button, right changes, Yes")
            << false << true << true << yes << changesExitText << no << true << true;
        QTest::newRow("close button, no changes, conf_exit, No")
            << false << false << true << no << quitText << yes << false << true;
    }

    void exitQuestions()
    {
        QFETCH(bool, leftChanged);
        QFETCH(bool, rightChanged);
        QFETCH(bool, confExit);
        QFETCH(int, answer);
        QFETCH(QString, text);
        QFETCH(int, defaultButton);
        QFETCH(bool, ends);
        QFETCH(bool, closeButton);
        // The value is stored as well as set, so a load of the record while the window starts
        // gives the same result.
        settings().conf_exit = confExit;
        settings().store();
        ScriptedQuestions q;
        auto w = start();
        // Drops the message shown at start, so that asked[0] below is the exit question.
        q.asked.clear();
        // The flags are set directly; the panels do not need any files to count as changed.
        w->lFPanel->setChanged(leftChanged);
        w->rFPanel->setChanged(rightChanged);
        // If the row expects no question this answer is simply left over, and the empty q.asked is
        // what gets checked.
        q.answers = {Questions::Button(answer)};

        if (closeButton)
            w->close();
        else
            action(*w, "actionQuit")->trigger();

        if (text.isEmpty()) {
            QVERIFY(q.asked.isEmpty());
        } else {
            QCOMPARE(q.asked.size(), 1); // Yes to the changes question asks nothing more
            QCOMPARE(q.asked[0].title, QStringLiteral("Exit confirmation"));
            QCOMPARE(q.asked[0].text, text);
            QCOMPARE(q.asked[0].buttons, int(Questions::Yes | Questions::No));
            QCOMPARE(int(q.asked[0].defaultButton), defaultButton);
        }
        // Ending shows as a hidden window; answering No must leave it open.
        QCOMPARE(w->isVisible(), !ends);
        QCOMPARE(w->lFPanel->orderChanged, leftChanged); // staying keeps the unsaved order
        if (ends)                                        // the close stored the window state
            QCOMPARE(QSettings().value(QStringLiteral("MainWindow/LocalDir")).toString(), localDir);
    }

    // Only the left panel, which shows the reader, matters when the device changes. Changes on the
    // right neither raise the question nor get lost, and answering No on the left keeps the flag
    // set.
    void newDeviceQuestion_data()
    {
        QTest::addColumn<bool>("leftChanged");
        QTest::addColumn<bool>("rightChanged");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("leftChangedAfter");
        QTest::newRow("right changes only")
            << false << true << int(Questions::No) << false << false;
        QTest::newRow("left changes, No") << true << false << int(Questions::No) << true << true;
        QTest::newRow("left changes, Yes") << true << true << int(Questions::Yes) << true << false;
    }

    void newDeviceQuestion()
    {
        QFETCH(bool, leftChanged);
        QFETCH(bool, rightChanged);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, leftChangedAfter);
        ScriptedQuestions q;
        auto w = start();
        q.asked.clear();
        w->lFPanel->setChanged(leftChanged);
        w->rFPanel->setChanged(rightChanged);
        // Queued before the trigger, because the question is asked and answered while the trigger
        // is still running.
        q.answers = {Questions::Button(answer)};

        w->findAction->trigger();

        if (asked) {
            // Just the first question is pinned down here; the test leaves open whether the search
            // that follows a Yes has more to say.
            QVERIFY(!q.asked.isEmpty());
            QCOMPARE(q.asked[0].title, QStringLiteral("New device confirmation"));
            QCOMPARE(q.asked[0].text, newDeviceText);
            QCOMPARE(q.asked[0].defaultButton, Questions::No);
        } else {
            QVERIFY(q.asked.isEmpty()); // discovery without a reader is silent
        }
        QCOMPARE(w->lFPanel->orderChanged, leftChangedAfter);
        // The flag of the right panel must survive in every row, also when the left one is given
        // up with Yes.
        QCOMPARE(w->rFPanel->orderChanged, rightChanged);
    }

    void f9Label_data()
    {
        QTest::addColumn<bool>("lrf");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("otherLabel");
        QTest::newRow("EPUB") << false << QStringLiteral("F9 - FB2/EPUB")
                              << QStringLiteral("F9 - FB2LRF");
        QTest::newRow("LRF") << true << QStringLiteral("F9 - FB2LRF")
                             << QStringLiteral("F9 - FB2/EPUB");
    }

    void f9Label()
    {
        QFETCH(bool, lrf);
        QFETCH(QString, label);
        QFETCH(QString, otherLabel);
        // Set before the window is built, because the first check is about the label the
        // constructor gives the button.
        settings().f9_lrf = lrf;
        settings().store();
        ScriptedQuestions q;
        quirebay w;
        auto* f9 = w.findChild<QPushButton*>(QStringLiteral("F9"));
        QCOMPARE(f9->text(), label);
        QCOMPARE(f9->toolTip(), f9Tip);

        // Every load of the record refreshes the label.
        settings().f9_lrf = !lrf;
        // The flipped value has to be in the store before load(), or load() would read the old
        // value back and the label would not change.
        settings().store();
        settings().load();
        QCOMPARE(f9->text(), otherLabel);
        QCOMPARE(f9->toolTip(), f9Tip);
    }

    void menusAndShortcuts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("widgetContext");
        QTest::addColumn<bool>("hasIcon");
        // Turns the plain literals of a row into the QString columns. The order of the values must
        // follow the addColumn() calls, and the action's object name also serves as the name of
        // the row.
        const auto row = [](const char* name, const char* menu, const char* text,
                            const char* shortcut, bool widget, bool icon) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(menu)
                                << QString::fromLatin1(text) << QString::fromLatin1(shortcut)
                                << widget << icon;
        };
        row("actionSelect", "&File", "S&elect", "+", false, true);
        row("actionUnSelect", "&File", "&UnSelect", "-", false, true);
        row("actionQuit", "&File", "&Quit", "F10", false, true);
        // An empty shortcut means that the action must have none, not that the check is left out.
        row("actionConfigure", "&Configuration", "&Configure...", "", false, true);
        row("actionRevert", "&Configuration", "&Revert to default", "", false, false);
        row("actionImport", "&Configuration", "&Import configuration", "", false, false);
        row("actionExport", "&Configuration", "&Export configuration", "", false, false);
        row("actionMoveUp", "&Actions", "Move item &Up", "Shift+Up", false, true);
        row("actionMoveDown", "&Actions", "Move item &Down", "Shift+Down", false, true);
        // The three actions with a widget context do not fire from the keyboard while a panel has
        // the focus, so the key press reaches the panel itself; panelKeysPassWidgetShortcuts()
        // checks this.
        row("actionSaveOrder", "&Actions", "Save &Order", "Ctrl+S", true, true);
        row("actionEnumerate", "&Actions", "Enumerate", "Ctrl+E", true, true);
        row("actionUnEnumerate", "&Actions", "Un enumerate", "Ctrl+W", true, true);
        row("actionSort", "&Actions", "So&rt", "Ctrl+F3", false, true);
        row("actionSortXml", "&Actions", "Sort by &XML", "Ctrl+F4", false, true);
        row("actionSortAll", "&Actions", "Sort &all collections", "Ctrl+F5", false, true);
        row("actionFindDevice", "&Actions", "Look for eBook or SD card", "", false, true);
        row("actionScan", "&Actions", "&Scan and create colections", "", false, true);
        row("actionUmount", "&Actions", "U&mount", "", false, true);
        row("actionAbout", "&Help", "&About", "", false, true);
        row("actionAboutQt", "&Help", "About &Qt", "", false, true);
    }

    void menusAndShortcuts()
    {
        QFETCH(QString, name);
        QFETCH(QString, menu);
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        QFETCH(bool, widgetContext);
        QFETCH(bool, hasIcon);
        ScriptedQuestions q;
        quirebay w;
        QStringList titles;
        QMenu* found = nullptr;
        // Collects the titles of the top level menus and remembers the one the row names; the
        // complete list and its order are then checked again for each row.
        for (QAction* top : w.menuBar()->actions()) {
            titles.append(top->text());
            if (top->text() == menu)
                found = top->menu();
        }
        QCOMPARE(titles, QStringList({QStringLiteral("&File"), QStringLiteral("&Configuration"),
                                      QStringLiteral("&Actions"), QStringLiteral("&Help")}));
        QVERIFY(found);
        // The search covers the whole window, so membership in the expected menu is checked
        // separately below.
        QAction* a = w.findChild<QAction*>(name);
        QVERIFY(a);
        QVERIFY(found->actions().contains(a));
        QCOMPARE(a->text(), text);
        // PortableText spells modifiers the same way on every platform and in every language, as
        // in "Ctrl+S", whereas NativeText would follow the system.
        QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), shortcut);
        QCOMPARE(a->shortcutContext(), widgetContext ? Qt::WidgetShortcut : Qt::WindowShortcut);
        // An action without an icon gives a null QIcon, so the negation matches the hasIcon
        // column.
        QCOMPARE(!a->icon().isNull(), hasIcon);
    }

    void toolBar()
    {
        ScriptedQuestions q;
        quirebay w;
        auto* tools = w.findChild<QToolBar*>(QStringLiteral("Tools"));
        QVERIFY(tools);
        QCOMPARE(tools->windowTitle(), QStringLiteral("Tools"));
        QVERIFY(!tools->isMovable());
        QCOMPARE(w.toolBarArea(tools), Qt::TopToolBarArea);
        QStringList texts;
        for (QAction* a : tools->actions()) {
            // Each separator becomes a bar, so two in a row read as "|,|" in the joined text and
            // the grouping is checked along with the order.
            texts.append(a->isSeparator() ? QStringLiteral("|") : a->text());
            // Actions that belong to the tool bar alone repeat menu commands. A shortcut on both
            // would be ambiguous to Qt, and the key would then trigger neither.
            if (!a->isSeparator() && !a->objectName().startsWith(QStringLiteral("action")))
                QVERIFY(a->shortcut().isEmpty());
        }
        // The last two entries keep the ampersand of their menu texts because they are the menu's
        // own objects.
        QCOMPARE(texts.join(QLatin1Char(',')),
                 QStringLiteral("Select,Unselect,|,|,Configure,|,|,Move item up,Move item down,"
                                "Save order,Enumerate,Un enumerate,|,|,Sort,Sort by XML,"
                                "Sort all collections,|,|,Look for eBook or SD card,"
                                "&Scan and create colections,U&mount"));
        // The shared actions are the menu's objects: enabling one shows in both places.
        QVERIFY(tools->actions().contains(w.findAction));
        QVERIFY(tools->actions().contains(w.scanAction));
        QVERIFY(tools->actions().contains(w.umountAction));
        QVERIFY(!w.scanAction->isEnabled());
        QVERIFY(!w.umountAction->isEnabled());
    }

    void functionKeyTexts()
    {
        ScriptedQuestions q;
        quirebay w;
        QStringList texts;
        for (QPushButton* key : functionKeys(w)) {
            QVERIFY(key);
            // A button that took the focus on a click would make the panel inactive, and the
            // command goes to the active panel.
            QCOMPARE(key->focusPolicy(), Qt::NoFocus);
            texts.append(key->text());
        }
        QCOMPARE(texts,
                 QStringList({"F2 - Refresh", "F3 - View", "F4 - Rename", "F5 - Copy", "F6 - Move",
                              "F7 - Make dir", "F8 - Delete", "F9 - FB2/EPUB", "F10 - Exit"}));
        // The window's own list must hold the same nine buttons in the same order, not just
        // buttons with the same texts.
        QCOMPARE(w.fKeys, functionKeys(w));
    }

    void commandsGoToTheActivePanelOnly()
    {
        ScriptedQuestions q;
        auto w = start();
        // Focus takes effect only in the active window, so the focus checks below would fail if
        // they ran before activation.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        q.asked.clear();

        // Focus in the collection-name edit: no panel is active.
        w->findChild<NameEdit*>(QStringLiteral("rcname"))->setFocus();
        // A name edit is part of the panel area without being a panel, so focus in it must leave
        // both panels inactive and the function keys disabled.
        QVERIFY(!w->lFPanel->isActive() && !w->rFPanel->isActive());
        for (QPushButton* key : functionKeys(*w))
            QVERIFY(!key->isEnabled());

        // The new file is made behind the panel's back. A refresh would add a row, so an unchanged
        // count shows that F2 had no effect.
        const int rowsBefore = w->rFPanel->count();
        QFile newFile(localDir + QStringLiteral("/new.txt"));
        QVERIFY(newFile.open(QIODevice::WriteOnly));
        newFile.close();
        for (QPushButton* key : functionKeys(*w))
            Q_EMIT key->pressed(); // a disabled button takes no click
        // The menu actions are triggered directly as well, since they can be reached while no
        // panel is active.
        for (const char* name : {"actionSelect", "actionUnSelect", "actionMoveUp", "actionMoveDown",
                                 "actionSaveOrder", "actionEnumerate", "actionUnEnumerate",
                                 "actionSort", "actionSortXml", "actionSortAll"})
            action(*w, name)->trigger();
        // Neither a question nor a request for a text or file may have come up; the two lists
        // record different kinds of prompts.
        QVERIFY(q.asked.isEmpty());
        QVERIFY(q.askedTexts.isEmpty());
        QVERIFY(w->isVisible()); // F10 without an active panel does not exit
        QCOMPARE(w->rFPanel->count(), rowsBefore);

        // The right panel takes the focus: F2 refreshes it.
        w->rFPanel->setFocus();
        QVERIFY(w->rFPanel->isActive());
        for (QPushButton* key : functionKeys(*w))
            QVERIFY(key->isEnabled());
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("F2")), Qt::LeftButton);
        // The one row more is new.txt, created while no panel was active.
        QCOMPARE(w->rFPanel->count(), rowsBefore + 1);
        QVERIFY(w->rFPanel->isActive()); // the button took no focus

        // F10 on the button reaches the exit question through the active panel.
        q.answers = {Questions::No};
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("F10")), Qt::LeftButton);
        // No question came up since the list was cleared, so this is the only one, although F10
        // was also sent earlier without an active panel.
        QCOMPARE(q.asked.size(), 1);
        QCOMPARE(q.asked[0].text, quitText);
        QVERIFY(w->isVisible());
    }

    // The two rows cover both ways the log window ends, since each hands the focus back by a
    // different path.
    void focusReturnsAfterDialogs_data()
    {
        QTest::addColumn<bool>("logStays"); // the log window waits for OK
        QTest::newRow("log closes by itself") << false;
        QTest::newRow("log closed by OK") << true;
    }

    // After a move through the confirmation and the log window the panel that had the focus has
    // it again: its colours are the active ones and the function keys work.
    void focusReturnsAfterDialogs()
    {
        QFETCH(bool, logStays);
        // The setting has the opposite sense of the column: a log that stays is one that does not
        // disappear.
        settings().log_disappears = !logStays;
        settings().store();
        // An empty file is enough for a move; it is made before the window starts so that the
        // panel lists it.
        QFile book(localDir + QStringLiteral("/book.lrf"));
        QVERIFY(book.open(QIODevice::WriteOnly));
        book.close();
        ScriptedQuestions q;
        // The confirmation is shown and accepted, as the user does.
        q.dialogHandler = [](QDialog& dialog) {
            // The timer is set before exec() blocks and fires inside the dialog's own event loop.
            // With the dialog as its context, the call is dropped if the dialog is gone by then.
            QTimer::singleShot(0, &dialog, &QDialog::accept);
            return dialog.exec();
        };
        // The pointer turns null by itself once the log window is deleted, which is how the test
        // notices that it has closed.
        QPointer<LogWidget> log;
        // Supplies a real log window for the report of the move. The function captures the local
        // pointer by reference, so it must not stay installed after this test; the previous
        // factory is kept for that reason.
        const ReportFactory previous = installReportFactory([&log](QWidget* parent) {
            log = new LogWidget(parent);
            log->restoreAndShow();
            return &log->report();
        });
        auto w = start();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->rFPanel->setFocus();
        // The file is the only item in localDir, so the last row is the book.
        w->rFPanel->setCurrentRow(w->rFPanel->count() - 1);
        QVERIFY(w->rFPanel->isActive());

        // The key is delivered within this call, including the confirmation with its nested event
        // loop, so the dialog has been accepted when it returns.
        QTest::keyClick(w->rFPanel, Qt::Key_F6);
        if (logStays) {
            QVERIFY(log);
            // The log window has to be active before it gets the Return key that presses OK, and
            // while it is active the panel must not count as active.
            QVERIFY(QTest::qWaitForWindowActive(log));
            QVERIFY(!w->rFPanel->isActive());
            QTest::keyClick(log, Qt::Key_Return);
        }
        // Closing and deleting the log window may need further turns of the event loop, so the
        // test waits for it instead of checking once.
        QTRY_VERIFY(!log);
        // The move went from the right panel's folder to that of the left one.
        QVERIFY(QFileInfo::exists(eBookDir + QStringLiteral("/book.lrf")));
        // Activation returns from the window system with a delay, so this too is waited for; the
        // focus and the buttons are checked once it is back.
        QTRY_VERIFY(w->rFPanel->isActive());
        QVERIFY(w->rFPanel->hasFocus());
        for (QPushButton* key : functionKeys(*w))
            QVERIFY(key->isEnabled());
        // Puts the earlier factory back before the captured pointer goes out of scope.
        installReportFactory(previous);
    }

    // With a panel focused, the first three shortcuts have a widget context and must not fire
    // their menu actions. Ctrl+F3 has the window context and serves as the counter-check that the
    // key press does reach the shortcuts.
    void panelKeysPassWidgetShortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<bool>("menuFires");
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << "actionSaveOrder" << false;
        QTest::newRow("Ctrl+E") << int(Qt::Key_E) << "actionEnumerate" << false;
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << "actionUnEnumerate" << false;
        QTest::newRow("Ctrl+F3") << int(Qt::Key_F3) << "actionSort" << true;
    }

    void panelKeysPassWidgetShortcuts()
    {
        QFETCH(int, key);
        QFETCH(QString, actionName);
        QFETCH(bool, menuFires);
        ScriptedQuestions q;
        auto w = start();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->rFPanel->setFocus();
        // The spy is connected before the key is sent and counts how often the action fires, so a
        // double trigger would fail the last row too.
        QSignalSpy fired(w->findChild<QAction*>(actionName), &QAction::triggered);
        QTest::keyClick(w->rFPanel, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(fired.size(), menuFires ? 1 : 0);
    }

    // Compares the complete text, version number included, so a new version has to be entered here
    // as well.
    void about()
    {
        ScriptedQuestions q;
        quirebay w;
        action(w, "actionAbout")->trigger();
        // A window that was only constructed has asked nothing yet, so the about box is the first
        // entry.
        QCOMPARE(q.asked.size(), 1);
        QCOMPARE(q.asked[0].icon, Questions::About);
        QCOMPARE(q.asked[0].title, QStringLiteral("Quirebay"));
        QCOMPARE(
            q.asked[0].text,
            QStringLiteral("<h3><center>About Quirebay</center></h3><p>Quirebay is a simple file "
                           "manager for Sony eBook Reader PRS505. It provides basic two-panel file "
                           "manager functionality as well as some Sony eBook Reader specific "
                           "functions, like collection management</p><p>Quirebay is aware about "
                           ".lrf, .fb2 and .fb2.zip formats and shows author/title information for "
                           "these types of files</p><center>Version: 1.12</center>"));
        action(w, "actionAboutQt")->trigger();
        // The Qt box is counted apart from the questions, as it has no text of ours to compare.
        QCOMPARE(q.aboutQtCount, 1);
    }

    void windowStateSurvivesRestart()
    {
        ScriptedQuestions q;
        // Declared outside the inner block, so the sizes outlive the first window and can be
        // compared with the second.
        QList<int> splitSizes;
        {
            // The block ends before the second start, so the first window is destroyed and the
            // state can come only from the store.
            auto w = start();
            w->resize(900, 640);
            w->move(25, 35);
            auto* splitter = w->findChild<QSplitter*>(QStringLiteral("pSplitter"));
            const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
            // Splits one third to two thirds, which an even division would not match by chance.
            // The second part is the remainder, so rounding loses no pixel: a total of 890 gives
            // 296 and 594.
            splitter->setSizes({total / 3, total - total / 3});
            // Read back because the splitter may adjust the wanted sizes to the minimum sizes of
            // the panels.
            splitSizes = splitter->sizes();
            // Closing writes the window state; the checks below read it from the store.
            w->close();
        }
        QSettings store;
        QCOMPARE(store.value(QStringLiteral("MainWindow/size")).toSize(), QSize(900, 640));
        QCOMPARE(store.value(QStringLiteral("MainWindow/LocalDir")).toString(), localDir);
        QCOMPARE(store.value(QStringLiteral("MainWindow/eBookDir")).toString(), eBookDir);

        auto again = start();
        QCOMPARE(again->size(), QSize(900, 640));
        QCOMPARE(again->pos(), QPoint(25, 35));
        QCOMPARE(again->findChild<QSplitter*>(QStringLiteral("pSplitter"))->sizes(), splitSizes);
        QCOMPARE(again->rFPanel->currentDir(), localDir);
    }

    // An export that cannot be written says so, with the file and the reason, and leaves an
    // earlier export as it was: nobody counts on a backup that is not there.
    void exportOntoFullDisk()
    {
        // Mounting depends on the rights and the system the test runs with, so the test is skipped
        // with the reason where it is not possible.
        if (const QString why = mountUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // The disk has 64 KiB, small enough to fill quickly. It is declared first and therefore
        // destroyed last, after the window and the files that use it.
        TmpfsMount disk(64 * 1024);
        QVERIFY(disk.mounted);
        const QString target = disk.path() + QStringLiteral("/backup.ini");
        const QByteArray old = "[old]\nkept=1\n";
        {
            QFile f(target);
            // The number of bytes written is checked, because the comparison at the end would mean
            // nothing if the earlier export were incomplete. The block closes the file before the
            // disk is filled.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        const QString filler = disk.path() + QStringLiteral("/filler");
        QVERIFY(fillDisk(filler));

        ScriptedQuestions q;
        auto w = start();
        q.asked.clear();
        // This is the path the export's file chooser returns.
        q.fileAnswers = {target};
        action(*w, "actionExport")->trigger();
        QCOMPARE(q.asked.size(), 1);
        QCOMPARE(q.asked[0].icon, Questions::Warning);
        // The message has to name the file; the row below looks for the system's own reason, which
        // is expected in English.
        QVERIFY2(q.asked[0].text.contains(target), qPrintable(q.asked[0].text));
        QVERIFY2(q.asked[0].text.contains(QStringLiteral("No space left on device")),
                 qPrintable(q.asked[0].text));
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The old content must be there byte for byte, so the export may not empty the target
        // before the new data is written.
        QCOMPARE(kept.readAll(), old);
        kept.close();

        // With room again the same export is written whole and says nothing.
        QVERIFY(QFile::remove(filler));
        q.asked.clear();
        q.fileAnswers = {target};
        action(*w, "actionExport")->trigger();
        QVERIFY(q.asked.isEmpty());
        const QSettings exported(target, QSettings::IniFormat);
        // A complete export holds the same keys as the store, which also shows that nothing of the
        // earlier file is left.
        QCOMPARE(exported.allKeys(), QSettings().allKeys());
        QCOMPARE(exported.value(QStringLiteral("MainWindow/LocalDir")).toString(), localDir);
    }

    // The suffix is added unless the name already ends in it, in either case of letters. Another
    // suffix is kept and extended: conf.bak becomes conf.bak.ini, not conf.ini.
    void exportAddsTheSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("answer"); // to "exists, replace?"; 0: not asked
        QTest::newRow("no suffix") << "conf"
                                   << "conf.ini" << 0;
        QTest::newRow("suffix typed") << "conf.ini"
                                      << "conf.ini" << 0;
        QTest::newRow("upper-case suffix") << "conf.INI"
                                           << "conf.INI" << 0;
        QTest::newRow("other suffix") << "conf.bak"
                                      << "conf.bak.ini" << 0;
        // The chooser returned "old", so the clash with old.ini arises only after the suffix is
        // added, and the window has to ask about replacing it.
        QTest::newRow("suffixed name exists, Yes") << "old"
                                                   << "old.ini" << int(Questions::Yes);
        // An empty second column means that no file may be written.
        QTest::newRow("suffixed name exists, No") << "old"
                                                  << "" << int(Questions::No);
    }

    // The import dialog lists *.ini only: what export writes must be found there.
    void exportAddsTheSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(int, answer);
        ScriptedQuestions q;
        quirebay w;
        // The folder lies within the test's temporary folder and holds nothing but the export and
        // old.ini, so its complete listing can be compared.
        QDir folder(dirs->filePath(QStringLiteral("export")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QByteArray old = "[old]\nkept=1\n";
        {
            QFile f(folder.filePath(QStringLiteral("old.ini")));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        q.fileAnswers = {folder.filePath(typed)};
        // For rows with 0 nothing is asked and this entry stays unused.
        q.answers = {Questions::Button(answer)};
        action(w, "actionExport")->trigger();

        QCOMPARE(q.asked.size(), answer ? 1 : 0);
        if (answer) {
            QCOMPARE(q.asked[0].defaultButton, Questions::No);
            QVERIFY(q.asked[0].text.contains(folder.filePath(QStringLiteral("old.ini"))));
        }
        // old.ini exists in each row; a written file comes on top unless it is old.ini itself. For
        // "conf.bak" the list is conf.bak.ini and old.ini, and a temporary file left behind would
        // fail the comparison.
        QStringList expected = {QStringLiteral("old.ini")};
        if (!written.isEmpty() && written != QLatin1String("old.ini"))
            expected.append(written);
        expected.sort();
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name), expected);
        QFile kept(folder.filePath(QStringLiteral("old.ini")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The old content must survive in all rows but the one where old.ini was replaced: with
        // Yes both sides are false, with No and with other names both are true.
        QCOMPARE(kept.readAll() == old, written != QLatin1String("old.ini"));
        if (!written.isEmpty())
            QCOMPARE(QSettings(folder.filePath(written), QSettings::IniFormat).allKeys(),
                     QSettings().allKeys());
    }

    void nonNumericSplitterPartIsZero()
    {
        // Stores a pair of splitter sizes of which the second is not a number, as a settings file
        // edited by hand could hold.
        QSettings().setValue(QStringLiteral("MainWindow/splitters"),
                             QStringList({QStringLiteral("300"), QStringLiteral("wide")}));
        ScriptedQuestions q;
        auto w = start();
        const QList<int> sizes = w->findChild<QSplitter*>(QStringLiteral("pSplitter"))->sizes();
        QCOMPARE(sizes.size(), 2);
        // The visible part takes the width the window gives it and not exactly 300, so only its
        // being open is checked, while the other part must be closed.
        QVERIFY(sizes[0] > 0);
        QCOMPARE(sizes[1], 0);
    }

    void exportThenImportKeepsTheStore()
    {
        ScriptedQuestions q;
        quirebay w;
        // Adds a key outside the Config group, so the export has to carry the whole store and not
        // just the settings record.
        QSettings().setValue(QStringLiteral("Confirm/size"), QSize(300, 200));
        const QString file = dirs->filePath(QStringLiteral("conf.ini"));
        {
            // Something left in the file from before must not survive the export.
            QSettings old(file, QSettings::IniFormat);
            old.setValue(QStringLiteral("Stale/key"), 1);
        }
        // Copy of the store from before the export, to be compared after the import.
        QMap<QString, QVariant> before;
        {
            const QSettings store;
            for (const QString& key : store.allKeys())
                before.insert(key, store.value(key));
        }
        q.fileAnswers = {file};
        action(w, "actionExport")->trigger();
        QCOMPARE(q.askedTexts,
                 QStringList({QStringLiteral("Select configuration file for export")}));
        {
            const QSettings exported(file, QSettings::IniFormat);
            QVERIFY(!exported.contains(QStringLiteral("Stale/key")));
            QCOMPARE(exported.value(QStringLiteral("Config/html_report")).toBool(), false);
        }

        {
            // Changes two stored values, so an import that did nothing would be noticed:
            // html_report goes from false to true and conf_max_files from 100 to 7.
            QSettings store;
            store.setValue(QStringLiteral("Config/html_report"), true);
            store.setValue(QStringLiteral("Config/conf_max_files"), 7);
        }
        q.fileAnswers = {file};
        action(w, "actionImport")->trigger();
        QCOMPARE(q.askedTexts.last(), QStringLiteral("Select configuration file for import"));
        const QSettings store;
        QMap<QString, QVariant> after;
        for (const QString& key : store.allKeys())
            after.insert(key, store.value(key));
        // QMap keeps its keys sorted, so the lists are equal exactly when the same keys exist,
        // regardless of the order in which the store names them.
        QCOMPARE(after.keys(), before.keys());
        // Values are compared as text, because an INI file gives back strings where the store in
        // memory may still hold a bool or a number.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()).toString(), it.value().toString());
        // The record in memory has to follow the import as well, not just the store.
        QCOMPARE(settings().html_report, false);
        QCOMPARE(settings().conf_max_files, 100);
    }

    // Here the chosen file is the store's own. An export that cleared its target before copying
    // would wipe the settings it is about to read.
    void exportOntoTheStoreKeepsIt()
    {
        ScriptedQuestions q;
        quirebay w;
        // Lists the store as "key=value" lines, so one comparison covers both keys and values.
        const auto snapshot = [] {
            const QSettings store;
            QStringList all;
            for (const QString& key : store.allKeys())
                all.append(key + QLatin1Char('=') + store.value(key).toString());
            return all;
        };
        const QStringList before = snapshot();
        // Two empty lists would also be equal, so the store must hold something for the final
        // comparison to prove anything.
        QVERIFY(before.size() > 10);
        q.fileAnswers = {QSettings().fileName()};
        action(w, "actionExport")->trigger();
        QCOMPARE(snapshot(), before);
    }

    void importOneKey()
    {
        ScriptedQuestions q;
        quirebay w;
        const QString file = dirs->filePath(QStringLiteral("one.ini"));
        {
            QSettings ini(file, QSettings::IniFormat);
            ini.setValue(QStringLiteral("Config/html_report"), true);
        }
        // Written to the store after the window was built, while the record still has the default
        // of 100. The 5 expected below therefore shows that the import kept the stored key and
        // then loaded the record anew.
        QSettings().setValue(QStringLiteral("Config/conf_max_files"), 5);
        q.fileAnswers = {file};
        action(w, "actionImport")->trigger();
        QCOMPARE(settings().html_report, true);
        QCOMPARE(settings().conf_max_files, 5); // untouched by the import
        QCOMPARE(QSettings().value(QStringLiteral("MainWindow/LocalDir")).toString(), localDir);

        // No file chosen: nothing happens.
        settings().html_report = false;
        // html_report was switched off in memory only and the store still says true, so a needless
        // reload after a cancelled chooser would turn it on again.
        action(w, "actionImport")->trigger();
        QCOMPARE(settings().html_report, false);
    }

    void revertToDefault()
    {
        // Two settings are moved away from their defaults, which is the number the question has to
        // name.
        settings().f9_lrf = true;
        settings().conf_max_files = 3;
        settings().store();
        ScriptedQuestions q;
        quirebay w;
        auto* f9 = w.findChild<QPushButton*>(QStringLiteral("F9"));
        QCOMPARE(f9->text(), QStringLiteral("F9 - FB2LRF"));

        // Every setting is wiped: asked first, naming how many change; No keeps them.
        q.answers = {Questions::No};
        action(w, "actionRevert")->trigger();
        QCOMPARE(q.asked.size(), 1);
        QCOMPARE(q.asked[0].title, QStringLiteral("Revert to default"));
        QVERIFY2(q.asked[0].text.startsWith(QStringLiteral("2 setting(s) differ")),
                 qPrintable(q.asked[0].text));
        QCOMPARE(q.asked[0].defaultButton, Questions::No);
        // After No both the record and the store must keep the changed value.
        QCOMPARE(settings().conf_max_files, 3);
        QCOMPARE(QSettings().value(QStringLiteral("Config/conf_max_files")).toInt(), 3);

        q.answers = {Questions::Yes};
        action(w, "actionRevert")->trigger();
        // The list is not cleared in between, so the count includes the question answered with No.
        QCOMPARE(q.asked.size(), 2);
        QCOMPARE(f9->text(), QStringLiteral("F9 - FB2/EPUB"));
        QCOMPARE(settings().conf_max_files, 100);
        const QSettings store;
        QCOMPARE(store.value(QStringLiteral("Config/conf_max_files")).toInt(), 100);
        // The folders of the window are not part of the defaults and must survive the revert.
        QCOMPARE(store.value(QStringLiteral("MainWindow/LocalDir")).toString(), localDir);

        // Nothing differs any more: nothing to ask.
        action(w, "actionRevert")->trigger();
        // The count stays at two, so the third trigger passed without a question.
        QCOMPARE(q.asked.size(), 2);
    }

    void configDialog_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK stores") << true;
        QTest::newRow("Cancel restores") << false;
    }

    // Edits in the dialog and its style-sheet editor, then OK or Cancel.
    void configDialog()
    {
        QFETCH(bool, ok);
        ScriptedQuestions q;
        quirebay w;
        auto* f9 = w.findChild<QPushButton*>(QStringLiteral("F9"));
        // Takes a copy of the Config group for the comparison after Cancel.
        const auto configKeys = [] {
            QSettings store;
            store.beginGroup(QStringLiteral("Config"));
            QMap<QString, QVariant> values;
            for (const QString& key : store.allKeys())
                values.insert(key, store.value(key));
            // The dialog's own window state and tab are written either way.
            for (const char* own : {"size", "pos", "current_index"})
                values.remove(QLatin1String(own));
            return values;
        };
        const auto before = configKeys();
        const QString edited = QStringLiteral("p { margin: 0 }");

        QString labelWhileOpen;
        // Stands in for the dialog's exec(): it shows the dialog, works its controls and returns
        // the result. It captures locals by reference, which is possible because the dialog is
        // over before the action's trigger returns.
        q.dialogHandler = [&](QDialog& dialog) {
            dialog.show();
            const auto click = [&](const char* name) {
                auto* b = dialog.findChild<QAbstractButton*>(QLatin1String(name));
                // Check boxes and radio buttons react on the indicator and its label only, and the
                // centre of a wide one may lie beside them, so these are clicked near the left
                // edge. Other buttons are clicked in the middle.
                const bool box = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
                QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier,
                                  box ? QPoint(6, b->height() / 2) : b->rect().center());
            };
            click("html_rep");
            click("dir_case");
            click("f9_lrf");
            // The label has to change while the dialog is still open, before OK or Cancel. It is
            // kept in a variable because QCOMPARE returns without a value on failure and does not
            // fit a function that returns an int.
            labelWhileOpen = f9->text();
            auto* rule = dialog.findChild<QLineEdit*>(QStringLiteral("dir_rules"));
            // Selecting everything makes the typed rule replace the old one instead of being added
            // to it.
            rule->selectAll();
            QTest::keyClicks(rule, QStringLiteral("s/a/b/"));
            click("epub_editstyles");
            // The editor exists as a child of the dialog once the click above has returned, so it
            // can be worked from here without a handler of its own.
            auto* editor = dialog.findChild<EditCSS*>();
            editor->text->selectAll();
            QTest::keyClicks(editor->text, edited);
            // Saves the style sheet into the dialog's settings; whether it lasts is decided by the
            // button clicked next, and the Cancel row expects it to be undone.
            QTest::mouseClick(editor->save, Qt::LeftButton);
            click(ok ? "ok_b" : "cancel_b");
            return dialog.result();
        };
        action(w, "actionConfigure")->trigger();
        QCOMPARE(labelWhileOpen, QStringLiteral("F9 - FB2LRF"));

        const Settings& s = settings();
        if (ok) {
            const QSettings store;
            QCOMPARE(store.value(QStringLiteral("Config/html_report")).toBool(), true);
            QCOMPARE(store.value(QStringLiteral("Config/coll_names_replacement")).toString(),
                     QStringLiteral("s/a/b/"));
            // The style sheet is kept in the store in encoded form, so it is decoded before the
            // comparison.
            QCOMPARE(decodeStyles(store.value(QStringLiteral("Config/EPUB_styles")).toString()),
                     edited);
            QCOMPARE(f9->text(), QStringLiteral("F9 - FB2LRF"));
            // The case flag reaches the compiled rule at once.
            QCOMPARE(s.collNamesRule.pattern.pattern(), QStringLiteral("a"));
            QVERIFY(s.collNamesRule.pattern.patternOptions() &
                    QRegularExpression::CaseInsensitiveOption);
        } else {
            // Cancel must leave every stored key of the group as it was. The record is checked
            // too, since the edits had already reached it while the dialog was open, as the F9
            // label showed.
            QCOMPARE(configKeys(), before);
            QVERIFY(!s.html_report);
            QVERIFY(!s.f9_lrf);
            QCOMPARE(s.EPUB_styles, defaultStyleSheet());
            QCOMPARE(f9->text(), QStringLiteral("F9 - FB2/EPUB"));
            // The compiled rule must be back as well, not just its text: the default replaces an
            // underscore with a space and has no case option.
            QCOMPARE(s.collNamesRule.pattern.pattern(), QStringLiteral("_"));
            QCOMPARE(s.collNamesRule.replacement, QStringLiteral(" "));
            QCOMPARE(s.collNamesRule.pattern.patternOptions(), QRegularExpression::NoPatternOption);
        }
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it, or the code
// generated for Q_OBJECT would not see the class.
QUIREBAY_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
