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
    QTemporaryDir home;
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<ScriptedQuestions> asked;
    std::unique_ptr<quirebay> window;

    QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

    QString volume(const QString& name, Volume kind, const QByteArray& database = {})
    {
        const QString root = tmp->filePath(name);
        ReaderFixtures::Database db;
        db.nextId = 1;
        const QString dbFile = ReaderFixtures::makeVolume(root, kind, db);
        if (!database.isEmpty())
            ReaderFixtures::writeFile(dbFile, database);
        addExtraVolume(root);
        return canonical(root);
    }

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
        qputenv("HOME", QFile::encodeName(home.path()));
    }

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
        QTest::newRow("found, choice cancelled")
            << QStringList{"I", "S"} << books << QStringList{} << false;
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
        QVERIFY(QDir().mkpath(eBookDir));
        QSettings store;
        store.setValue(QStringLiteral("MainWindow/eBookDir"), eBookDir);
        store.setValue(QStringLiteral("Config/root_prs"), rootPrs);
        store.sync();
        window = std::make_unique<quirebay>();
        QCOMPARE(settings().root_prs, rootPrs);

        window->restoreAndShow();
        QCOMPARE(titles(), boxes);
        FPanel* left = window->lFPanel;
        if (boxes.contains(QLatin1String("Not found"))) {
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
            QVERIFY(!left->active);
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
        QVERIFY(window->lFPanel->count() > 0);
    }

    void umount_data()
    {
        QTest::addColumn<QString>("failing"); // "Unmount" refused, "unlisted": no mount point
        QTest::addColumn<bool>("released");
        QTest::newRow("ejected") << "" << true;
        QTest::newRow("unmount refused") << "Unmount" << false;
        QTest::newRow("directory that is no mount point") << "unlisted" << false;
    }

    void umount()
    {
        QFETCH(QString, failing);
        QFETCH(bool, released);

        const QString root = volume(QStringLiteral("READER"), Volume::Card);
        const QString block = UDisksStandIn::blockPath(QStringLiteral("sdc1"));
        const QString drive = UDisksStandIn::drivePath(QStringLiteral("reader"));
        udisks.reset(
            {{block, failing == QLatin1String("unlisted") ? QStringList{} : QStringList{root},
              drive}},
            {{drive, true, true}});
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
        QPointer<Media> media = left->media;
        QVERIFY(media);
        asked->asked.clear();

        window->umountAction->trigger();

        // Whatever the outcome, the panel has left the reader for the home directory.
        QCOMPARE(left->currentDir(), canonical(home.path()));
        QCOMPARE(asked->asked.size(), 1);
        const Questions::Message& box = asked->asked.constFirst();
        QVERIFY(!box.parent);
        QCOMPARE(box.buttons, int(Questions::Ok));
        if (released) {
            QCOMPARE(box.title, QStringLiteral("umount complete"));
            QCOMPARE(box.text, QStringLiteral("eBook on %1 successfully unmounted.").arg(root));
            QCOMPARE(udisks.calls(), (QStringList{"GetManagedObjects /org/freedesktop/UDisks2",
                                                  "Unmount " + block, "Eject " + drive}));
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
            QCOMPARE(box.title, QStringLiteral("umount failure"));
            QCOMPARE(box.text, QStringLiteral("Can't umnount eBook on %1").arg(root));
            QVERIFY(!udisks.calls().contains("Eject " + drive));
            QVERIFY(media);
            QCOMPARE(left->rootPath, root);
            QCOMPARE(left->mode, int(FPanel::SD));
            QVERIFY(window->umountAction->isEnabled());
            QVERIFY(!left->cd(tmp->path()));
        }
    }
};

QUIREBAY_TEST_MAIN(TestDeviceStartup)
#include "tst_device_startup.moc"
