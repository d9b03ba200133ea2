#include "app/ReaderArrival.h"
#include "app/quirebay.h"
#include "dialogs/LogWidget.h"
#include "panel/FPanel.h"
#include "platform/Volumes.h"
#include "settings/Settings.h"
#include "support/ReaderFixtures.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"
#include "support/dbus/PrivateBus.h"
#include "support/dbus/UDisksStandIn.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <memory>

using namespace ReaderFixtures;

// The reader plugged in and pulled while the window is open, and ejected from it, against the
// stand-in disk service on a private system bus.
class ArrivalTest : public QObject
{
    Q_OBJECT
    PrivateBus bus;
    UDisksStandIn udisks;
    std::unique_ptr<QTemporaryDir> dir;
    const QString drive = UDisksStandIn::drivePath(QStringLiteral("reader"));
    const QString memoryBlock = UDisksStandIn::blockPath(QStringLiteral("sdb"));
    const QString cardBlock = UDisksStandIn::blockPath(QStringLiteral("sdc"));

    QString path(const char* name) const
    {
        return QDir(dir->path()).canonicalPath() + QLatin1Char('/') + QLatin1String(name);
    }
    QString memory() const { return path("READER"); }
    QString card() const { return path("SD CARD"); }
    QString booksOf(const QString& root, Volume kind) const
    {
        return root + QLatin1Char('/') + booksRelativePath(kind);
    }

    // A window started with no reader mounted, watching the disk service.
    std::unique_ptr<quirebay> start(ScriptedQuestions& q)
    {
        auto w = std::make_unique<quirebay>();
        ReaderArrival* arrival = w->findChild<ReaderArrival*>();
        QSignalSpy up(&arrival->watcher(), &VolumeWatcher::watching);
        w->restoreAndShow();
        if (!up.wait(10000) || arrival->watcher().source() != VolumeWatcher::Source::Bus)
            qWarning("the window does not watch the disk service");
        q.asked.clear();
        return w;
    }

    static ReaderArrival& arrivalOf(const quirebay& w) { return *w.findChild<ReaderArrival*>(); }
    static QAction* action(const quirebay& w, const char* name)
    {
        return w.findChild<QAction*>(QLatin1String(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(bus.start(), qPrintable(bus.error()));
        QString error;
        QVERIFY2(udisks.start(bus.address(), &error), qPrintable(error));
    }

    void init()
    {
        QSettings().clear();
        settings().setDefaults();
        settings().store();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(!makeVolume(memory(), Volume::Internal, generatedDatabase(3, 1)).isEmpty());
        QVERIFY(!makeVolume(card(), Volume::Card, generatedDatabase(2, 1)).isEmpty());
        udisks.reset({{UDisksStandIn::blockPath(QStringLiteral("sda1")),
                       {QStringLiteral("/")},
                       QStringLiteral("/"),
                       true}},
                     {{drive}});
        QSettings().setValue(QStringLiteral("MainWindow/LocalDir"), path("local"));
        QDir().mkpath(path("local"));
    }

    // Plugged in after the start: the memory opens by itself; the card beside it is offered,
    // and its key opens it. The time from the mount to the books folder is printed.
    void arrival()
    {
        ScriptedQuestions q;
        auto w = start(q);
        ReaderArrival& arrival = arrivalOf(*w);

        QElapsedTimer clock;
        clock.start();
        udisks.addBlock({memoryBlock, {}, drive});
        udisks.setMountPoints(memoryBlock, {memory()});
        QTRY_COMPARE(w->lFPanel->currentDir(), booksOf(memory(), Volume::Internal));
        qInfo("from the mount signal to the books folder: %lld ms", clock.elapsed());
        QVERIFY(w->lFPanel->readerMode());
        QCOMPARE(q.asked.size(), 1);
        QCOMPARE(q.asked[0].title, QStringLiteral("Found"));
        QVERIFY(arrival.notice().isEmpty());

        udisks.addBlock({cardBlock, {card()}, drive});
        QTRY_COMPARE(arrival.offered(), card());
        QVERIFY2(arrival.notice().contains(card()), qPrintable(arrival.notice()));
        QCOMPARE(w->lFPanel->currentDir(), booksOf(memory(), Volume::Internal));
        QVERIFY(action(*w, "actionOpenArrived")->isEnabled());
        action(*w, "actionOpenArrived")->trigger();
        QCOMPARE(w->lFPanel->currentDir(), booksOf(card(), Volume::Card));
        QVERIFY(arrival.notice().isEmpty());
        QVERIFY(!action(*w, "actionOpenArrived")->isEnabled());
    }

    // A card with the reader's folder and no database: offered to be prepared, then opened
    // with an empty database that the update can fill.
    void freshCard()
    {
        const QString fresh = path("NEW CARD");
        QVERIFY(QDir().mkpath(booksOf(fresh, Volume::Card)));
        QVERIFY(QDir().mkpath(path("plain stick")));
        ScriptedQuestions q;
        auto w = start(q);
        ReaderArrival& arrival = arrivalOf(*w);
        udisks.addBlock(
            {UDisksStandIn::blockPath(QStringLiteral("sdd")), {path("plain stick")}, drive});
        udisks.addBlock({cardBlock, {fresh}, drive});
        QTRY_COMPARE(arrival.offered(), fresh);
        QVERIFY(!w->lFPanel->readerMode());
        arrival.openOffered();
        QVERIFY(QFileInfo(fresh + QStringLiteral("/Sony Reader/database/cache.xml")).isFile());
        QCOMPARE(w->lFPanel->currentDir(), booksOf(fresh, Volume::Card));
        QVERIFY(action(*w, "actionScan")->isEnabled());
    }

    // Pulled while shown: the panel goes home with one note naming the volume, no box.
    void departure()
    {
        udisks.reset({{memoryBlock, {memory()}, drive}}, {{drive}});
        ScriptedQuestions q;
        auto w = start(q);
        w->lFPanel->findDevice(nullptr, {memory()});
        q.asked.clear();
        udisks.removeBlock(memoryBlock);
        QTRY_COMPARE(w->lFPanel->currentDir(), QDir::homePath());
        QVERIFY(!w->lFPanel->readerMode());
        QVERIFY2(arrivalOf(*w).notice().contains(memory()), qPrintable(arrivalOf(*w).notice()));
        QCOMPARE(q.asked.size(), 0);
        QVERIFY(onGoneVolume(booksOf(memory(), Volume::Internal)));
    }

    // Pulled while books are moved onto it: the move ends with FAIL lines, every book not
    // moved stays where it was, nothing is written there afterwards, and no box is shown;
    // the panel goes home once the operation is over and its log closed.
    void departureDuringMove()
    {
        udisks.reset({{memoryBlock, {memory()}, drive}}, {{drive}});
        const int books = 200;
        for (int i = 0; i < books; ++i)
            QVERIFY(writeFile(path("local") +
                                  QStringLiteral("/book%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                              QByteArray(2000, 'x')));
        ScriptedQuestions q;
        q.dialogHandler = [](QDialog&) { return int(QDialog::Accepted); };
        auto w = start(q);
        w->lFPanel->findDevice(nullptr, {memory()});
        installLogWindowReports();
        q.asked.clear();

        const QString target = booksOf(memory(), Volume::Internal);
        const QDir targetDir(target);
        const int before = targetDir.entryList(QDir::Files).size();
        QStringList whenGone;
        bool pulled = false;
        QTimer pull;
        connect(&pull, &QTimer::timeout, this, [&] {
            if (!pulled && targetDir.entryList(QDir::Files).size() >= before + 5) {
                pulled = true;
                udisks.removeBlock(memoryBlock);
            }
            if (pulled && whenGone.isEmpty() && onGoneVolume(target))
                whenGone = targetDir.entryList(QDir::Files);
        });
        pull.start(0);
        w->rFPanel->selectByPattern(QStringLiteral("*"), true);
        w->rFPanel->copyItems(true, false);
        pull.stop();

        QVERIFY(!whenGone.isEmpty());
        QCOMPARE(targetDir.entryList(QDir::Files), whenGone);
        const int moved = int(whenGone.size()) - before;
        QVERIFY2(moved < books, qPrintable(QString::number(moved)));
        QCOMPARE(QDir(path("local")).entryList(QDir::Files).size(), books - moved);
        LogWidget* log = w->findChild<LogWidget*>();
        QVERIFY(log);
        QVERIFY(log->txt->toPlainText().contains(QLatin1String("FAIL")));
        QCOMPARE(q.asked.size(), 0);
        // The panel moves once the log window is closed.
        QCOMPARE(w->lFPanel->currentDir(), target);
        delete log;
        QTRY_COMPARE(w->lFPanel->currentDir(), QDir::homePath());
        QCOMPARE(q.asked.size(), 0);
    }

    // "Eject reader": the memory and the card unmounted, the drive powered off, one report.
    // A card in use stays, named with the program that holds it, and the drive stays on.
    void ejectReader_data()
    {
        QTest::addColumn<bool>("cardBusy");
        QTest::newRow("released") << false;
        QTest::newRow("card in use") << true;
    }

    void ejectReader()
    {
        QFETCH(bool, cardBusy);
        udisks.reset({{memoryBlock, {memory()}, drive}, {cardBlock, {card()}, drive}}, {{drive}});
        ScriptedQuestions q;
        auto w = start(q);
        w->lFPanel->findDevice(nullptr, {memory()});
        w->rFPanel->cd(booksOf(card(), Volume::Card), true);
        QProcess holder;
        qint64 holderPid = 0;
        if (cardBusy) {
            udisks.failOn(cardBlock, QStringLiteral("Unmount"),
                          QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"));
            holder.setWorkingDirectory(card());
            holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            QVERIFY(holder.waitForStarted());
            holderPid = holder.processId();
        }
        q.asked.clear();
        action(*w, "actionEjectReader")->trigger();
        holder.kill();
        holder.waitForFinished();

        QCOMPARE(q.asked.size(), 1);
        QCOMPARE(q.asked[0].title, QStringLiteral("Eject reader"));
        const QString report = q.asked[0].text;
        QVERIFY2(report.contains(memory() + QStringLiteral(": unmounted.")), qPrintable(report));
        QCOMPARE(udisks.mountPointsOf(memoryBlock), QStringList());
        QVERIFY(!w->lFPanel->readerMode());
        QCOMPARE(w->rFPanel->currentDir(), QDir::homePath());
        if (cardBusy) {
            QVERIFY2(report.contains(card() + QStringLiteral(": still mounted.")) &&
                         report.contains(QStringLiteral("sleep (%1)").arg(holderPid)),
                     qPrintable(report));
            QCOMPARE(udisks.poweredOffDrives(), QStringList());
        } else {
            QVERIFY2(report.contains(card() + QStringLiteral(": unmounted.")), qPrintable(report));
            QVERIFY2(report.contains(QStringLiteral("switched off")), qPrintable(report));
            QCOMPARE(udisks.mountPointsOf(cardBlock), QStringList());
            QCOMPARE(udisks.poweredOffDrives(), QStringList{drive});
        }
        // The departures were ours: no note about them.
        QTest::qWait(300);
        QVERIFY2(arrivalOf(*w).notice().isEmpty(), qPrintable(arrivalOf(*w).notice()));
    }
};

QUIREBAY_TEST_MAIN(ArrivalTest)
#include "tst_arrival.moc"
