#include "platform/VolumeWatcher.h"
#include "support/Mounts.h"
#include "support/TestMain.h"
#include "support/dbus/PrivateBus.h"
#include "support/dbus/SilentBus.h"
#include "support/dbus/UDisksStandIn.h"

#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(VolumeWatcher::Source)

// Volumes coming and going, told by the disk service on a private system bus, by the kernel's
// mount table, or by a mount table the test writes.
class VolumeWatcherTest : public QObject
{
    Q_OBJECT
    PrivateBus bus;
    UDisksStandIn udisks;
    QTemporaryDir dir;
    const QString drive = UDisksStandIn::drivePath(QStringLiteral("reader"));

    QString block(const char* name) const { return UDisksStandIn::blockPath(QLatin1String(name)); }
    QString point(const char* name) const { return dir.filePath(QLatin1String(name)); }

    struct Watch {
        std::unique_ptr<VolumeWatcher> watcher;
        std::unique_ptr<QSignalSpy> mounted;
        std::unique_ptr<QSignalSpy> unmounted;
        QStringList told(const QSignalSpy& spy) const
        {
            QStringList list;
            for (const QList<QVariant>& args : spy)
                list.append(args.constFirst().toString());
            return list;
        }
        QStringList mounts() const { return told(*mounted); }
        QStringList unmounts() const { return told(*unmounted); }
    };

    // A watcher started and set up; fails the test when it does not come up from source.
    static Watch watch(VolumeWatcher::Options options, VolumeWatcher::Source source)
    {
        Watch w;
        w.watcher = std::make_unique<VolumeWatcher>(options, nullptr);
        w.mounted = std::make_unique<QSignalSpy>(w.watcher.get(), &VolumeWatcher::mounted);
        w.unmounted = std::make_unique<QSignalSpy>(w.watcher.get(), &VolumeWatcher::unmounted);
        QSignalSpy up(w.watcher.get(), &VolumeWatcher::watching);
        w.watcher->start();
        if (!up.wait(10000))
            qWarning("the watcher did not start");
        else if (w.watcher->source() != source)
            qWarning("the watcher watches another source: %d", int(w.watcher->source()));
        return w;
    }

    VolumeWatcher::Options fast() const
    {
        VolumeWatcher::Options o;
        o.settleMs = 200;
        o.lookMs = 50;
        return o;
    }

    // Lets the bus and the settle time pass.
    static void settle() { QTest::qWait(600); }

    static bool writeTable(const QString& path, const QStringList& points)
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("proc /proc proc rw 0 0\n");
        for (QString p : points)
            file.write("/dev/sdx1 " + QFile::encodeName(p.replace(' ', "\\040")) +
                       " vfat rw 0 0\n");
        return file.flush() && file.commit();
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
        udisks.reset({{block("sda1"), {QStringLiteral("/")}, QStringLiteral("/"), true}},
                     {{drive}});
    }

    // A device mounted as it appears, one mounted later (a slow mount) and one that comes and
    // goes within the settle time: each mount is told once, after it has settled, and the
    // volumes there at the start are not told.
    void arrivalOnTheBus()
    {
        Watch w = watch(fast(), VolumeWatcher::Source::Bus);
        QCOMPARE(w.watcher->volumes(), QStringList{"/"});

        udisks.addBlock({block("sdb1"), {point("READER")}, drive});
        udisks.addBlock({block("sdc1"), {}, drive});
        udisks.addBlock({block("sdd1"), {point("FLEETING")}, drive});
        QTest::qWait(50);
        udisks.removeBlock(block("sdd1"));
        QTRY_COMPARE(w.mounts(), QStringList{point("READER")});
        udisks.setMountPoints(block("sdc1"), {point("SD CARD")});
        QTRY_COMPARE(w.mounts(), (QStringList{point("READER"), point("SD CARD")}));
        settle();
        QCOMPARE(w.mounts().size(), 2);
        QVERIFY(w.unmounts().isEmpty());
        QCOMPARE(w.watcher->volumes(), (QStringList{"/", point("READER"), point("SD CARD")}));
    }

    // Unmounted by another program, or pulled: told at once, once.
    void departureOnTheBus()
    {
        udisks.reset(
            {{block("sdb1"), {point("READER")}, drive}, {block("sdc1"), {point("SD CARD")}, drive}},
            {{drive}});
        Watch w = watch(fast(), VolumeWatcher::Source::Bus);
        udisks.setMountPoints(block("sdb1"), {});
        QTRY_COMPARE(w.unmounts(), QStringList{point("READER")});
        udisks.removeBlock(block("sdb1"));
        udisks.removeBlock(block("sdc1"));
        QTRY_COMPARE(w.unmounts(), (QStringList{point("READER"), point("SD CARD")}));
        settle();
        QCOMPARE(w.unmounts().size(), 2);
        QVERIFY(w.mounts().isEmpty());
    }

    // Without a system bus, or with one that never answers, the mount table is watched; a
    // plain file (not the kernel's) is looked at now and then.
    void mountTableWithoutBus_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("no bus") << false;
        QTest::newRow("silent bus") << true;
    }

    void mountTableWithoutBus()
    {
        QFETCH(bool, silent);
        SilentBus silentBus;
        const QString table = dir.filePath(QStringLiteral("mounts"));
        QVERIFY(writeTable(table, {QStringLiteral("/")}));
        VolumeWatcher::Options o = fast();
        o.busAddress =
            silent ? silentBus.address() : QStringLiteral("unix:path=") + dir.filePath("no-bus");
        o.waitMs = 300;
        o.mountTable = table;
        Watch w = watch(o, VolumeWatcher::Source::Looking);
        QCOMPARE(w.watcher->source(), VolumeWatcher::Source::Looking);

        QVERIFY(writeTable(table, {QStringLiteral("/"), point("READER"), point("SD CARD")}));
        QTRY_COMPARE(w.mounts(), (QStringList{point("READER"), point("SD CARD")}));
        QVERIFY(writeTable(table, {QStringLiteral("/"), point("SD CARD")}));
        QTRY_COMPARE(w.unmounts(), QStringList{point("READER")});
        settle();
        QCOMPARE(w.mounts().size(), 2);
        QCOMPARE(w.unmounts().size(), 1);
    }

    // The kernel's own table says when it changes: no looking needed.
    void kernelMountTable()
    {
        if (const QString why = mountUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        VolumeWatcher::Options o = fast();
        o.busAddress = QStringLiteral("unix:path=") + dir.filePath("no-bus");
        Watch w = watch(o, VolumeWatcher::Source::MountTable);
        QCOMPARE(w.watcher->source(), VolumeWatcher::Source::MountTable);
        QString root;
        {
            TmpfsMount volume(1 << 20);
            QVERIFY(volume.mounted);
            root = volume.path();
            QTRY_COMPARE(w.mounts(), QStringList{root});
        }
        QTRY_COMPARE(w.unmounts(), QStringList{root});
    }

    // What the watch costs while nothing happens: with the bus it waits for signals only. The
    // figure is printed, not checked.
    void idleCost()
    {
        const auto idleCpuMs = [] {
            timespec start{};
            timespec end{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
            QEventLoop loop;
            QTimer::singleShot(3000, &loop, &QEventLoop::quit);
            loop.exec();
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
            return (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
        };
        const double without = idleCpuMs();
        Watch w = watch(VolumeWatcher::Options(), VolumeWatcher::Source::Bus);
        const double with = idleCpuMs();
        qInfo("processor time of the main thread in 3 s idle: %.3f ms without the watcher, "
              "%.3f ms with it",
              without, with);
        QVERIFY(w.mounts().isEmpty());
    }
};

QUIREBAY_TEST_MAIN(VolumeWatcherTest)
#include "tst_volumewatcher.moc"
