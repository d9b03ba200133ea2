/*
 * Takes a real main window through finding a reader at start-up, looking for it again after a
 * settings change, and unmounting it. Volumes are directories in a temporary folder registered as
 * extra volumes, and they must exist before restoreAndShow() because that call does the search.
 * Boxes and dialogs go to a scripted object that records the messages, so tests compare the
 * recorded titles and then the left panel's state. The bus and HOME are set once for the run,
 * while the settings, volumes, questions and window are renewed for each test row. A test that
 * stores settings before start-up must then rebuild the window or reload the settings record.
 */
#include "app/quirebay.h"
#include "dialogs/DeviceSelect.h"
#include "panel/FPanel.h"
#include "platform/Volumes.h"
#include "readerdb/Media.h"
#include "settings/Settings.h"
#include "support/ReaderFixtures.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"
#include "support/dbus/PrivateBus.h"
#include "support/dbus/SilentBus.h"
#include "support/dbus/UDisksStandIn.h"

#include <QAction>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

using ReaderFixtures::Volume;

// The main window's side of device discovery (start-up) and of unmounting the reader, the
// latter against a stand-in UDisks2 on a private system bus.
class TestDeviceStartup : public QObject
{
    Q_OBJECT

    PrivateBus bus;
    UDisksStandIn udisks;
    // The home directory for the whole run, and the place where the left panel must land after a
    // successful unmount.
    QTemporaryDir home;
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<ScriptedQuestions> asked;
    // Declared last, so it is also destroyed before the members above it.
    std::unique_ptr<quirebay> window;

    // Resolves symbolic links, so a temporary directory reached through a link still compares
    // equal to the panel's path. The result is empty for a path that does not exist, so create the
    // path first.
    QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

    // Makes a volume under tmp, registers it for discovery and returns its canonical root. An
    // empty database argument keeps the generated one. Call it before the window looks for the
    // reader.
    QString volume(const QString& name, Volume kind, const QByteArray& database = {})
    {
        const QString root = tmp->filePath(name);
        ReaderFixtures::Database db;
        db.nextId = 1;
        const QString dbFile = ReaderFixtures::makeVolume(root, kind, db);
        // Written over the generated file, so the volume keeps its normal layout and differs only
        // in what the database holds.
        if (!database.isEmpty())
            ReaderFixtures::writeFile(dbFile, database);
        addExtraVolume(root);
        return canonical(root);
    }

    // Titles of the messages recorded since the list was last cleared, in order. Comparing the
    // whole list also catches a box too many.
    QStringList titles() const
    {
        QStringList out;
        for (const Questions::Message& m : asked->asked)
            out.append(m.title);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Before anything touches the system bus.
        QVERIFY2(bus.start(), qPrintable(bus.error()));
        QString error;
        QVERIFY2(udisks.start(bus.address(), &error), qPrintable(error));
        QVERIFY(home.isValid());
        // QDir::homePath() takes its answer from HOME on Unix, so this must be set before any
        // window can send a panel home.
        qputenv("HOME", QFile::encodeName(home.path()));
    }

    // Qt Test runs this before each data row. Both the stored settings and the process-wide record
    // are reset, as values left in either would reach the next window. The window comes last
    // because it is built from them.
    void init()
    {
        QSettings().clear();
        settings().setDefaults();
        clearExtraVolumes();
        tmp = std::make_unique<QTemporaryDir>();
        asked = std::make_unique<ScriptedQuestions>();
        window = std::make_unique<quirebay>();
    }

    void cleanup()
    {
        // The window goes first, while the scripted questions and the volume directories still
        // exist.
        window.reset();
        asked.reset();
        clearExtraVolumes();
    }

    void startup_data()
    {
        QTest::addColumn<QStringList>("volumes"); // I: internal memory, S: card, X: bad media.xml
        QTest::addColumn<QString>("rootPrs");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("opened");

        const QString books = QStringLiteral("database/media/books");
        QTest::newRow("opened") << QStringList{"I"} << books << QStringList{"Found"} << true;
        // Two candidates bring up a choice, which is a dialog and not a message, so no title is
        // recorded. The test sets no dialog handler, and the choice ends as cancelled.
        QTest::newRow("found, choice cancelled")
            << QStringList{"I", "S"} << books << QStringList{} << false;
        // "Found" speaks of the volume and not of its database, so the box is expected although
        // nothing opens.
        QTest::newRow("found, database unreadable")
            << QStringList{"X"} << books << QStringList{"Found"} << false;
        QTest::newRow("not found") << QStringList{} << books << QStringList{"Not found"} << false;
        QTest::newRow("books directory missing")
            << QStringList{"I"} << "nowhere" << QStringList{"Directory not found", "Not found"}
            << false;
    }

    // Opened: the panel shows the reader. Otherwise it goes to the stored reader directory.
    void startup()
    {
        QFETCH(QStringList, volumes);
        QFETCH(QString, rootPrs);
        QFETCH(QStringList, boxes);
        QFETCH(bool, opened);

        // Root of the first volume, empty if the row has none. For {"I", "S"} it is V0, and the
        // card becomes V1.
        QString first;
        for (int i = 0; i < volumes.size(); ++i) {
            const QString& v = volumes.at(i);
            const QString root =
                v == QLatin1String("S")
                    ? volume(QStringLiteral("V%1").arg(i), Volume::Card)
                    : volume(QStringLiteral("V%1").arg(i), Volume::Internal,
                             v == QLatin1String("X") ? QByteArray("<xdbLite/>") : QByteArray());
            if (first.isEmpty())
                first = root;
        }
        // The stored reader directory normally lies on the reader: a volume that was taken but
        // not opened confines the panel to itself.
        const QString eBookDir = first.isEmpty() ? tmp->filePath(QStringLiteral("stored"))
                                                 : first + QStringLiteral("/database");
        // canonical() below would give an empty string for a missing directory. With a volume this
        // is V0/database, which already exists, and mkpath() accepts that.
        QVERIFY(QDir().mkpath(eBookDir));
        QSettings store;
        store.setValue(QStringLiteral("MainWindow/eBookDir"), eBookDir);
        store.setValue(QStringLiteral("Config/root_prs"), rootPrs);
        store.sync();
        // The window from init() was built before these values were stored. The comparison below
        // checks that building a new one has loaded them.
        window = std::make_unique<quirebay>();
        QCOMPARE(settings().root_prs, rootPrs);

        window->restoreAndShow();
        QCOMPARE(titles(), boxes);
        FPanel* left = window->lFPanel;
        if (boxes.contains(QLatin1String("Not found"))) {
            // In both rows that expect it, "Not found" comes last: alone, or after "Directory not
            // found".
            const Questions::Message& box = asked->asked.constLast();
            QCOMPARE(box.text, QStringLiteral("Neither eBook nor SD-card found"));
            QCOMPARE(box.buttons, int(Questions::Ok));
        }
        if (opened) {
            QCOMPARE(left->currentDir(), first + QStringLiteral("/database/media/books"));
            QVERIFY(window->umountAction->isEnabled());
            QVERIFY(window->scanAction->isEnabled());
            QCOMPARE(window->umountAction->text(), QStringLiteral("U&mount Sony eBook PRS505"));
        } else {
            QCOMPARE(left->currentDir(), canonical(eBookDir));
            QVERIFY(!left->isActive());
            QVERIFY(!window->umountAction->isEnabled());
            QVERIFY(!window->scanAction->isEnabled());
        }
    }

    // A missing books directory confines the panel to the reader; a stored reader directory
    // elsewhere must not leave it listing nothing.
    void startupWithoutBooksDirectoryShowsReaderRoot()
    {
        const QString root = volume(QStringLiteral("V"), Volume::Internal);
        QSettings store;
        store.setValue(QStringLiteral("Config/root_prs"), QStringLiteral("nowhere"));
        store.sync();
        window = std::make_unique<quirebay>();

        window->restoreAndShow();
        QCOMPARE(titles(), (QStringList{"Directory not found", "Not found"}));
        QCOMPARE(window->lFPanel->currentDir(), root);
        // The root holds at least the database directory, so a panel that really lists it cannot
        // be empty.
        QVERIFY(window->lFPanel->count() > 0);
    }

    // The program's own start: the window is painted before the reader is looked for, and the
    // reader then opens as it does when everything happens at once.
    void startupLooksForTheReaderAfterTheFirstFrame()
    {
        const QString root = volume(QStringLiteral("V"), Volume::Internal);
        window = std::make_unique<quirebay>();

        window->restoreAndShowFirst();
        // These two checks must come before anything runs the event loop, since the search may
        // start as soon as it turns.
        QVERIFY(asked->asked.isEmpty());
        QVERIFY(window->lFPanel->currentDir().isEmpty());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Only the title is waited for. The directory is then compared at once, so the box and the
        // move to the books must belong to the same turn of the event loop.
        QTRY_COMPARE(titles(), QStringList{"Found"});
        QCOMPARE(window->lFPanel->currentDir(), root + QStringLiteral("/database/media/books"));
        QVERIFY(window->umountAction->isEnabled());
    }

    void settingsLookAgainOnlyForDiscovery_data()
    {
        QTest::addColumn<QString>("how"); // dialog, import or revert
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // the other value; revert goes back from it
        QTest::addColumn<bool>("looks");
        const QString report = QStringLiteral("html_report");
        const QString books = QStringLiteral("root_prs");
        // A parent of the default books directory. It exists on the volume, so a second search
        // ends in "Found" and not in "Directory not found".
        const QString media = QStringLiteral("database/media");
        // Three ways to change a setting times two keys give six rows. Only the books directory is
        // read by discovery.
        for (const char* how : {"dialog", "import", "revert"}) {
            QTest::addRow("%s, report style", how) << how << report << "true" << false;
            QTest::addRow("%s, books directory", how) << how << books << media << true;
        }
    }

    // A change of the settings looks for the reader again, asking and moving the left panel to
    // the books, only when what discovery reads has changed.
    void settingsLookAgainOnlyForDiscovery()
    {
        QFETCH(QString, how);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, looks);
        const QString root = volume(QStringLiteral("V"), Volume::Internal);
        QVERIFY(QDir(root).mkpath(QStringLiteral("database/media/books/deep")));
        const QString setting = QStringLiteral("Config/") + key;
        const bool reverting = how == QLatin1String("revert");
        if (reverting) {
            // Reverting needs something to go back from, so the other value is loaded before the
            // window is shown. With root_prs the panel starts from database/media and ends in
            // database/media/books.
            QSettings().setValue(setting, value);
            settings().load();
        }
        window->restoreAndShow();
        QCOMPARE(titles(), QStringList{"Found"});
        FPanel* left = window->lFPanel;
        const QString deep = root + QStringLiteral("/database/media/books/deep");
        // One level below the books, so a second search shows itself by moving the panel, and its
        // absence by leaving it here.
        QVERIFY(left->cd(deep));
        asked->asked.clear();

        if (how == QLatin1String("dialog")) {
            // The handler captures locals by reference, so it may run only during the trigger
            // below.
            asked->dialogHandler = [&](QDialog&) {
                QSettings store; // as if typed: the dialog writes into the record
                // Stored just long enough for loadValues() to copy it into the record. With the
                // key removed, only the record carries the change when the dialog is accepted.
                store.setValue(setting, value);
                settings().loadValues();
                store.remove(setting);
                return int(QDialog::Accepted);
            };
            window->findChild<QAction*>(QStringLiteral("actionConfigure"))->trigger();
        } else if (how == QLatin1String("import")) {
            const QString file = tmp->filePath(QStringLiteral("one.ini"));
            // The temporary QSettings writes its file when destroyed at the end of this statement,
            // so the file is complete before the import reads it.
            QSettings(file, QSettings::IniFormat).setValue(setting, value);
            asked->fileAnswers = {file};
            window->findChild<QAction*>(QStringLiteral("actionImport"))->trigger();
        } else {
            asked->answers = {Questions::Yes};
            window->findChild<QAction*>(QStringLiteral("actionRevert"))->trigger();
        }

        // Reverting asks for confirmation first, so its title precedes any "Found". A revert of
        // root_prs expects both, a dialog change of html_report none.
        QStringList expected = reverting ? QStringList{"Revert to default"} : QStringList{};
        if (looks)
            expected.append(QStringLiteral("Found"));
        QCOMPARE(titles(), expected);
        const QString booksNow = root + QLatin1Char('/') + settings().root_prs;
        QCOMPARE(left->currentDir(), looks ? booksNow : deep);
    }

    void umount_data()
    {
        // "Unmount" refused as busy, "unlisted": no mount point, "fixed": on a fixed disk,
        // "silent": the system bus takes the connection and says nothing.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("reason"); // the line added to the failure's text
        // An empty failing column is what umount() takes as success.
        QTest::newRow("ejected") << ""
                                 << "";
        QTest::newRow("unmount refused") << "Unmount"
                                         << "The volume is busy: a program still uses files on it.";
        QTest::newRow("directory that is no mount point")
            << "unlisted"
            << "The disk service knows no volume mounted there.";
        QTest::newRow("fixed disk") << "fixed"
                                    << "It is on a fixed disk; fixed disks are never ejected.";
        QTest::newRow("silent system bus") << "silent"
                                           << "The system did not answer in time.";
    }

    // Opens a card, goes two levels down, triggers the unmount once and checks either a full
    // release or a panel left as it was.
    void umount()
    {
        QFETCH(QString, failing);
        QFETCH(QString, reason);
        const bool released = failing.isEmpty();

        const QString root = volume(QStringLiteral("READER"), Volume::Card);
        QVERIFY(QDir(root).mkpath(QStringLiteral("books/deep")));
        const QString block = UDisksStandIn::blockPath(QStringLiteral("sdc1"));
        const QString drive = UDisksStandIn::drivePath(QStringLiteral("reader"));
        const bool fixed = failing == QLatin1String("fixed");
        // "unlisted" keeps the block but gives it no mount point, so discovery finds the directory
        // while the disk service has nothing mounted there. "fixed" turns all four drive flags off
        // together.
        udisks.reset(
            {{block, failing == QLatin1String("unlisted") ? QStringList{} : QStringList{root},
              drive}},
            {{drive, !fixed, !fixed, !fixed, !fixed}});
        if (failing == QLatin1String("Unmount"))
            udisks.failOn(block, failing,
                          QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"));

        window->restoreAndShow();
        QCOMPARE(titles(), QStringList{"Found"});
        FPanel* left = window->lFPanel;
        QCOMPARE(left->rootPath, root);
        QCOMPARE(left->mode, int(FPanel::SD));
        QVERIFY(window->umountAction->isEnabled());
        QCOMPARE(window->umountAction->text(), QStringLiteral("U&mount SD card"));
        // Becomes null when the object is deleted. This tells a destroyed Media from one the panel
        // has merely let go of.
        QPointer<Media> media = left->media;
        QVERIFY(media);
        QVERIFY(left->cd(root + "/books/deep"));
        asked->asked.clear();

        SilentBus silent;
        // Swapped only now, so start-up still ran against the working bus.
        const QByteArray realBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (failing == QLatin1String("silent"))
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", silent.address().toUtf8());
        window->umountAction->trigger();
        // Put back before the first check, because a failing check leaves the function and the
        // next row would inherit the silent bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", realBus);

        QCOMPARE(asked->asked.size(), 1);
        const Questions::Message& box = asked->asked.constFirst();
        QVERIFY(!box.parent);
        QCOMPARE(box.buttons, int(Questions::Ok));
        if (released) {
            QCOMPARE(left->currentDir(), canonical(home.path()));
            QCOMPARE(box.title, QStringLiteral("umount complete"));
            QCOMPARE(box.text, QStringLiteral("eBook on %1 successfully unmounted.").arg(root));
            // The window's volume watch asks for the objects too, whenever they change.
            QStringList calls = udisks.calls();
            QVERIFY(calls.indexOf("GetManagedObjects /org/freedesktop/UDisks2") <
                    calls.indexOf("Unmount " + block));
            // With the lookups gone, the comparison fixes the rest exactly: one Unmount, then one
            // Eject, and no other call.
            calls.removeAll("GetManagedObjects /org/freedesktop/UDisks2");
            QCOMPARE(calls, (QStringList{"Unmount " + block, "Eject " + drive}));
            QVERIFY(!media);
            QVERIFY(!left->media);
            QVERIFY(left->mediaFile.isEmpty());
            QCOMPARE(left->mode, int(FPanel::Filesystem));
            QCOMPARE(left->rootPath, QStringLiteral("/"));
            QCOMPARE(window->umountAction->text(), QStringLiteral("U&mount"));
            QVERIFY(!window->umountAction->isEnabled());
            QVERIFY(!window->scanAction->isEnabled());
            // Navigation is no longer confined to the reader.
            QVERIFY(left->cd(tmp->path()));
        } else {
            // The failures share one title and one text, whose second line is the row's reason.
            QCOMPARE(box.title, QStringLiteral("umount failure"));
            QCOMPARE(box.text, QStringLiteral("Can't umnount eBook on %1\n%2").arg(root, reason));
            QVERIFY(!udisks.calls().contains("Eject " + drive));
            // Still set, so the same Media object has survived the failed attempt and was not
            // replaced by a new one.
            QVERIFY(media);
            QCOMPARE(left->rootPath, root);
            QCOMPARE(left->mode, int(FPanel::SD));
            QVERIFY(window->umountAction->isEnabled());
            // The panel is back where it was and moves as before, within the reader only.
            QCOMPARE(left->currentDir(), root + "/books/deep");
            QTest::keyClick(left, Qt::Key_Backspace);
            QCOMPARE(left->currentDir(), root + "/books");
            QVERIFY(!left->cd(tmp->path()));
        }
    }
};

// The .moc include after it is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
QUIREBAY_TEST_MAIN(TestDeviceStartup)
#include "tst_device_startup.moc"
