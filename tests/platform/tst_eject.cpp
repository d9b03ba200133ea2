#include "platform/BusProbe.h"
#include "platform/Eject.h"
#include "support/TestMain.h"
#include "support/dbus/PrivateBus.h"
#include "support/dbus/SilentBus.h"
#include "support/dbus/UDisksStandIn.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Lets the enum travel through QVariant, which the failure column of eject_data() and its QFETCH
// need.
Q_DECLARE_METATYPE(EjectFailure)

// The eject path against a stand-in UDisks2 on a private system bus.
class EjectTest : public QObject
{
    Q_OBJECT
    PrivateBus bus;
    // Declared after bus, so it is destroyed first, while the bus still exists.
    UDisksStandIn udisks;
    QTemporaryDir volumes;

    QString volume() const { return volumes.filePath(QStringLiteral("READER")); }

    // The reader's volume on drive, beside the machine's own disk.
    void offer(const UDisksStandIn::Block& reader, const UDisksStandIn::Drive& drive)
    {
        // The system disk is mounted on "/", which is above every directory used here. A lookup
        // that accepted a parent mount point would therefore land on this disk.
        const QString system = UDisksStandIn::drivePath(QStringLiteral("system"));
        // The flags stand in the order ejectable, poweroff, removable, media, as in eject(); all
        // false makes a fixed disk.
        UDisksStandIn::Drive fixed{system, false, false, false, false};
        // The reader comes last and one block has no mount point at all, so the right block has to
        // be found by its mount point, not its position. A drive path of "/" means that the block
        // has no drive.
        udisks.reset({{UDisksStandIn::blockPath(QStringLiteral("sda1")),
                       {QStringLiteral("/")},
                       system,
                       true},
                      {UDisksStandIn::blockPath(QStringLiteral("sda")), {}, QStringLiteral("/")},
                      reader},
                     {fixed, drive});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(bus.start(), qPrintable(bus.error()));
        QVERIFY(QDir().mkpath(volume()));
        QVERIFY(QDir().mkpath(volumes.filePath(QStringLiteral("plain dir"))));
        QVERIFY(QFile::link(volume(), volumes.filePath(QStringLiteral("link"))));

        // Before the service has started, the bus knows no UDisks2.
        const EjectResult before = ejectDrive(volume());
        // The bus itself answers here, so the failure is NoService and not NoBus as in
        // unreachableBus().
        QCOMPARE(before.failure, EjectFailure::NoService);
        QVERIFY2(before.detail.contains(QLatin1String("UDisks2 is not available")),
                 qPrintable(before.detail));

        QString error;
        QVERIFY2(udisks.start(bus.address(), &error), qPrintable(error));
    }

    // Each row gives the drive's abilities, the answers that fail and the calls that must follow.
    // "ejected" reads: the drive can do everything, nothing fails, so sdb1 is unmounted and then
    // the drive ejected, with no PowerOff after it.
    void eject_data()
    {
        QTest::addColumn<QString>("root");        // relative to the volumes directory
        QTest::addColumn<QString>("drive");       // what the drive is: ejectable, poweroff,
                                                  // removable, media; "" for a block without drive
        QTest::addColumn<bool>("system");         // the block's system hint
        QTest::addColumn<QStringList>("failing"); // "Method=Error" answers, "Method=" none
        QTest::addColumn<EjectFailure>("failure");
        QTest::addColumn<QStringList>("calls"); // after GetManagedObjects; s = sdb1, d = drive

        const QString usb = QStringLiteral("ejectable poweroff removable media");
        const QString busy = QStringLiteral("Unmount=org.freedesktop.UDisks2.Error.DeviceBusy");
        const QStringList none;
        const EjectFailure ok = EjectFailure::None;
        QTest::newRow("ejected") << "READER" << usb << false << none << ok
                                 << QStringList{"Unmount s", "Eject d"};
        QTest::newRow("root with trailing slash")
            << "READER/" << usb << false << none << ok << QStringList{"Unmount s", "Eject d"};
        // The mount point is listed under its real path, so the link has to be resolved before the
        // two are compared.
        QTest::newRow("root through a link")
            << "link" << usb << false << none << ok << QStringList{"Unmount s", "Eject d"};
        QTest::newRow("not ejectable: power off") << "READER"
                                                  << "poweroff removable" << false << none << ok
                                                  << QStringList{"Unmount s", "PowerOff d"};
        QTest::newRow("eject refused: power off")
            << "READER" << usb << false
            << QStringList{"Eject=org.freedesktop.UDisks2.Error.DeviceBusy"} << ok
            << QStringList{"Unmount s", "Eject d", "PowerOff d"};
        // Without poweroff there is no second way to release the drive. The unmount has succeeded
        // by then, so the result is still a success.
        QTest::newRow("drive cannot be released: still unmounted")
            << "READER"
            << "ejectable removable" << false
            << QStringList{"Eject=org.freedesktop.UDisks2.Error.Failed"} << ok
            << QStringList{"Unmount s", "Eject d"};
        // Removable media alone is enough not to count as a fixed disk, though the drive can
        // neither eject nor power off.
        QTest::newRow("removable media only")
            << "READER"
            << "media" << false << none << ok << QStringList{"Unmount s"};
        QTest::newRow("no drive") << "READER"
                                  << "" << false << none << ok << QStringList{"Unmount s"};
        // Being able to power off does not make a drive removable. The refusal comes before any
        // Unmount, so the disk stays mounted.
        QTest::newRow("fixed disk")
            << "READER"
            << "poweroff" << false << none << EjectFailure::FixedDisk << QStringList{};
        // The system hint outweighs every flag of the drive.
        QTest::newRow("system device on a removable drive")
            << "READER" << usb << true << none << EjectFailure::FixedDisk << QStringList{};
        QTest::newRow("system device without drive")
            << "READER"
            << "" << true << none << EjectFailure::FixedDisk << QStringList{};
        // A failed Unmount ends the sequence: the drive must not be ejected or powered off under a
        // mounted volume.
        QTest::newRow("unmount: busy") << "READER" << usb << false << QStringList{busy}
                                       << EjectFailure::Busy << QStringList{"Unmount s"};
        QTest::newRow("unmount: not authorised")
            << "READER" << usb << false
            << QStringList{"Unmount=org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"}
            << EjectFailure::Refused << QStringList{"Unmount s"};
        QTest::newRow("unmount: no answer") << "READER" << usb << false << QStringList{"Unmount="}
                                            << EjectFailure::TimedOut << QStringList{"Unmount s"};
        // The directory lies below "/", where sda1 is mounted, yet the answer is NotMounted and
        // not FixedDisk: only an exact mount point counts.
        QTest::newRow("directory that is no mount point")
            << "plain dir" << usb << false << none << EjectFailure::NotMounted << QStringList{};
    }

    void eject()
    {
        QFETCH(QString, root);
        QFETCH(QString, drive);
        QFETCH(bool, system);
        QFETCH(QStringList, failing);
        QFETCH(EjectFailure, failure);
        QFETCH(QStringList, calls);

        const QString sdb1 = UDisksStandIn::blockPath(QStringLiteral("sdb1"));
        const QString drivePath =
            drive.isEmpty() ? QStringLiteral("/") : UDisksStandIn::drivePath(QStringLiteral("r"));
        // An empty string splits into one empty item, so none of the flags is set for the row
        // without a drive.
        const QStringList is = drive.split(QLatin1Char(' '));
        offer({sdb1, {volume()}, drivePath, system},
              {UDisksStandIn::drivePath(QStringLiteral("r")), is.contains("ejectable"),
               is.contains("poweroff"), is.contains("removable"), is.contains("media")});
        // "Eject=X" splits at "=" into the method Eject and the error X; "Unmount=" leaves the
        // error empty, which stands for no answer. Unmount is called on the block, the other
        // methods on the drive, so the failure is set on the matching object.
        for (const QString& f : failing) {
            const QString method = f.section(QLatin1Char('='), 0, 0);
            udisks.failOn(method == QLatin1String("Unmount") ? sdb1 : drivePath, method,
                          f.section(QLatin1Char('='), 1));
        }

        EjectLimits limits;
        // Keeps the row whose Unmount is never answered short.
        limits.unmountMs = 300;
        const EjectResult result = ejectDrive(volumes.filePath(root), limits);
        QCOMPARE(result.failure, failure);
        // The objects are listed exactly once, also in the rows that are refused before anything
        // is unmounted.
        QStringList expected{QStringLiteral("GetManagedObjects /org/freedesktop/UDisks2")};
        for (QString call : calls) {
            // "Unmount s" becomes "Unmount " and the path of sdb1: only the last letter is
            // replaced.
            if (call.endsWith(QLatin1String(" s")))
                call.replace(call.size() - 1, 1, sdb1);
            else if (call.endsWith(QLatin1String(" d")))
                call.replace(call.size() - 1, 1, drivePath);
            expected.append(call);
        }
        QCOMPARE(udisks.calls(), expected);
        // The volume is gone from the mount points exactly when success is reported, so a refused
        // eject must leave it mounted.
        QCOMPARE(udisks.mountPointsOf(sdb1).isEmpty(), result.ok());
        if (!result.ok())
            QVERIFY(!result.detail.isEmpty());
    }

    // The reader's memory and card: both flushed and unmounted, then their drive powered off.
    // A busy card keeps the drive on, and the report names the program that holds it.
    void ejectReader_data()
    {
        QTest::addColumn<bool>("cardBusy");
        QTest::newRow("both released") << false;
        QTest::newRow("card busy") << true;
    }

    void ejectReader()
    {
        QFETCH(bool, cardBusy);
        const QString card = volumes.filePath(QStringLiteral("SD CARD"));
        QVERIFY(QDir().mkpath(card));
        const QString memory = UDisksStandIn::blockPath(QStringLiteral("sdb"));
        const QString sd = UDisksStandIn::blockPath(QStringLiteral("sdc"));
        const QString drive = UDisksStandIn::drivePath(QStringLiteral("r"));
        // Both blocks name the same drive, which is why one volume still in use has to hold back
        // the power-off for both.
        udisks.reset({{memory, {volume()}, drive}, {sd, {card}, drive}}, {{drive}});
        QProcess holder;
        qint64 holderPid = 0;
        if (cardBusy) {
            // The refusal is scripted, but the holder is a real process: its working directory in
            // the card's folder is what ties it to the card.
            udisks.failOn(sd, QStringLiteral("Unmount"),
                          QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"));
            holder.setWorkingDirectory(card);
            holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            QVERIFY(holder.waitForStarted());
            holderPid = holder.processId();
        }

        // The "::" is needed because the test method of the same name hides the free function
        // inside the class.
        const ReaderEject result = ::ejectReader({volume(), card});
        // Ends the helper before the checks, since a failed QCOMPARE returns from the test at
        // once. If it was never started, both calls do nothing.
        holder.kill();
        holder.waitForFinished();

        QCOMPARE(result.volumes.size(), 2);
        QCOMPARE(result.volumes[0].root, volume());
        QVERIFY(result.volumes[0].result.ok());
        QCOMPARE(result.volumes[1].root, card);
        QCOMPARE(result.ok(), !cardBusy);
        // The memory is released even when the card is busy; only the power-off is withheld.
        QCOMPARE(udisks.mountPointsOf(memory), QStringList());
        if (cardBusy) {
            QCOMPARE(result.volumes[1].result.failure, EjectFailure::Busy);
            QCOMPARE(result.volumes[1].holders,
                     QStringList{QStringLiteral("sleep (%1)").arg(holderPid)});
            QCOMPARE(udisks.poweredOffDrives(), QStringList());
            QCOMPARE(result.releasedDrives, QStringList());
        } else {
            QCOMPARE(udisks.mountPointsOf(sd), QStringList());
            QCOMPARE(udisks.poweredOffDrives(), QStringList{drive});
            QCOMPARE(result.releasedDrives, QStringList{drive});
        }
    }

    // A bus that takes the connection and then says nothing costs the time limit, not the
    // window: its events go on meanwhile, and later calls on the real bus still work.
    void silentBus()
    {
        SilentBus silent;
        QVERIFY(!silent.address().isEmpty());
        // The private bus's address is put back right after the call, ahead of the checks, so a
        // failing check cannot leave later tests on the silent bus.
        const QByteArray real = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", silent.address().toUtf8());

        // Ticks can only grow if the event loop runs inside ejectDrive(). At 20 ms each, about 30
        // fit into the 600 ms limit; asking for 5 leaves room for a slow machine.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(20);
        EjectLimits limits;
        limits.connectMs = 600;
        QElapsedTimer clock;
        clock.start();
        const EjectResult result = ejectDrive(volume(), limits);
        const qint64 took = clock.elapsed();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", real);

        QCOMPARE(result.failure, EjectFailure::TimedOut);
        QVERIFY2(took < 60000, qPrintable(QString::number(took)));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));

        const QString sdb1 = UDisksStandIn::blockPath(QStringLiteral("sdb1"));
        // This block has no drive, so the unmount alone makes a success.
        offer({sdb1, {volume()}, QStringLiteral("/")},
              {UDisksStandIn::drivePath(QStringLiteral("r"))});
        QCOMPARE(ejectDrive(volume()).failure, EjectFailure::None);
    }

    void unreachableBus_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no socket") << "unix:path=" + volumes.filePath("no-such-socket");
        QTest::newRow("not a socket") << "unix:path=" + volume();
        QTest::newRow("nothing usable") << "";
    }

    void unreachableBus()
    {
        QFETCH(QString, address);
        // This overload takes the address directly, so the environment stays as it is.
        const EjectResult result = ejectDrive(address, volume(), {});
        QCOMPARE(result.failure, EjectFailure::NoBus);
    }

    // The next address of a list is tried when one has no bus.
    void addressList()
    {
        // The semicolon separates the addresses of a D-Bus list. The probe reports the one that
        // answered, not the whole list.
        const BusProbe probe =
            probeBus("unix:path=" + volumes.filePath("no-such-socket") + ";" + bus.address(), 5000);
        QCOMPARE(probe.outcome, BusProbe::Answers);
        QCOMPARE(probe.address, bus.address());
    }

    // The calls go to the system bus that DBUS_SYSTEM_BUS_ADDRESS names.
    void usesSystemBus()
    {
        QCOMPARE(systemBusAddress(), bus.address());
        QCOMPARE(QDBusConnection::systemBus().isConnected(), true);
        QVERIFY(QDBusConnection::systemBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.UDisks2")));
    }
};

QUIREBAY_TEST_MAIN(EjectTest)
#include "tst_eject.moc"
