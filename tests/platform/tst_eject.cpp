#include "platform/Eject.h"
#include "support/TestMain.h"
#include "support/dbus/PrivateBus.h"
#include "support/dbus/UDisksStandIn.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The eject path against a stand-in UDisks2 on a private system bus.
class EjectTest : public QObject
{
    Q_OBJECT
    PrivateBus bus;
    UDisksStandIn udisks;
    QTemporaryDir volumes;

    QString volume() const { return volumes.filePath(QStringLiteral("READER")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(bus.start(), qPrintable(bus.error()));
        QVERIFY(QDir().mkpath(volume()));
        QVERIFY(QDir().mkpath(volumes.filePath(QStringLiteral("plain dir"))));
        QVERIFY(QFile::link(volume(), volumes.filePath(QStringLiteral("link"))));

        // Before the service has started, the bus knows no UDisks2.
        QString reason;
        QVERIFY(!ejectDrive(volume(), &reason));
        QVERIFY2(reason.contains(QLatin1String("UDisks2 is not available")), qPrintable(reason));

        QString error;
        QVERIFY2(udisks.start(bus.address(), &error), qPrintable(error));
    }

    void eject_data()
    {
        QTest::addColumn<QString>("root"); // relative to the volumes directory
        QTest::addColumn<bool>("ejectable");
        QTest::addColumn<bool>("canPowerOff");
        QTest::addColumn<QString>("drive");       // drive name, "" for a block without drive
        QTest::addColumn<QStringList>("failing"); // "Method" calls answered with an error
        QTest::addColumn<bool>("released");
        QTest::addColumn<QStringList>("calls"); // after GetManagedObjects; s = sdb1, d = drive
        QTest::addColumn<QString>("reason");    // part of the reason of a failure

        const QStringList none;
        QTest::newRow("ejected") << "READER" << true << true << "reader" << none << true
                                 << QStringList{"Unmount s", "Eject d"} << "";
        QTest::newRow("root with trailing slash")
            << "READER/" << true << true << "reader" << none << true
            << QStringList{"Unmount s", "Eject d"} << "";
        QTest::newRow("root through a link") << "link" << true << false << "reader" << none << true
                                             << QStringList{"Unmount s", "Eject d"} << "";
        QTest::newRow("not ejectable: power off")
            << "READER" << false << true << "reader" << none << true
            << QStringList{"Unmount s", "PowerOff d"} << "";
        QTest::newRow("eject refused: power off")
            << "READER" << true << true << "reader" << QStringList{"Eject"} << true
            << QStringList{"Unmount s", "Eject d", "PowerOff d"} << "";
        QTest::newRow("drive cannot be released: still unmounted")
            << "READER" << true << false << "reader" << QStringList{"Eject"} << true
            << QStringList{"Unmount s", "Eject d"} << "";
        QTest::newRow("no drive") << "READER" << true << true << "" << none << true
                                  << QStringList{"Unmount s"} << "";
        QTest::newRow("unmount refused")
            << "READER" << true << true << "reader" << QStringList{"Unmount"} << false
            << QStringList{"Unmount s"} << "org.freedesktop.UDisks2.Error.DeviceBusy";
        QTest::newRow("directory that is no mount point")
            << "plain dir" << true << true << "reader" << none << false << QStringList{}
            << "is not the mount point";
    }

    void eject()
    {
        QFETCH(QString, root);
        QFETCH(bool, ejectable);
        QFETCH(bool, canPowerOff);
        QFETCH(QString, drive);
        QFETCH(QStringList, failing);
        QFETCH(bool, released);
        QFETCH(QStringList, calls);
        QFETCH(QString, reason);

        const QString sdb1 = UDisksStandIn::blockPath(QStringLiteral("sdb1"));
        const QString drivePath =
            drive.isEmpty() ? QStringLiteral("/") : UDisksStandIn::drivePath(drive);
        udisks.reset(
            {
                {UDisksStandIn::blockPath(QStringLiteral("sda1")),
                 {QStringLiteral("/")},
                 UDisksStandIn::drivePath(QStringLiteral("system"))},
                {UDisksStandIn::blockPath(QStringLiteral("sda")), {}, QStringLiteral("/")},
                {sdb1, {volume()}, drivePath},
            },
            {
                {UDisksStandIn::drivePath(QStringLiteral("system")), false, false},
                {UDisksStandIn::drivePath(QStringLiteral("reader")), ejectable, canPowerOff},
            });
        for (const QString& method : failing)
            udisks.failOn(method == QLatin1String("Unmount") ? sdb1 : drivePath, method,
                          QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"));

        QString why;
        QCOMPARE(ejectDrive(volumes.filePath(root), &why), released);
        QStringList expected{QStringLiteral("GetManagedObjects /org/freedesktop/UDisks2")};
        for (QString call : calls) {
            if (call.endsWith(QLatin1String(" s")))
                call.replace(call.size() - 1, 1, sdb1);
            else if (call.endsWith(QLatin1String(" d")))
                call.replace(call.size() - 1, 1, drivePath);
            expected.append(call);
        }
        QCOMPARE(udisks.calls(), expected);
        QCOMPARE(udisks.mountPointsOf(sdb1).isEmpty(), released);
        if (!released)
            QVERIFY2(why.contains(reason), qPrintable(why));
    }

    // The calls go to the system bus that DBUS_SYSTEM_BUS_ADDRESS names.
    void usesSystemBus()
    {
        QCOMPARE(QDBusConnection::systemBus().isConnected(), true);
        QVERIFY(QDBusConnection::systemBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.UDisks2")));
    }
};

QUIREBAY_TEST_MAIN(EjectTest)
#include "tst_eject.moc"
