/*
 * Checks volumeKindOf(), which finds the mount a path lies on and tells its type, its family and
 * whether it is removable. One test feeds it a mount table as text and a small sysfs tree built
 * once in a temporary directory, so the outcome does not depend on the machine's disks. The other
 * mounts real FAT and exFAT volumes and lets the function read the system's own table. It also
 * confirms that those volumes behave as FAT does, so the fixture can stand for a real card.
 */
#include "platform/VolumeKind.h"
#include "support/FatVolume.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

// Lets the enum be stored in a QVariant and so serve as a column of test data.
Q_DECLARE_METATYPE(VolumeFamily)

namespace
{
// The file is closed when f goes out of scope, so the content can be read as soon as this returns.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}
} // namespace

class TestVolumeKind : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fromMountTable_data();
    void fromMountTable();
    void realVolumes_data();
    void realVolumes();

private:
    // Root of the imitated sysfs, filled by initTestCase() and read by the table rows.
    QTemporaryDir sys;
};

// A sysfs with one removable USB stick (sdb, partition sdb1) and one fixed disk (sda, sda1).
void TestVolumeKind::initTestCase()
{
    QDir root(sys.path());
    QVERIFY(root.mkpath(QStringLiteral("class/block")));
    for (const QString& disk : {QStringLiteral("sda"), QStringLiteral("sdb")}) {
        const QString dir = QStringLiteral("devices/usb/") + disk;
        const QString part = disk + QStringLiteral("1");
        QVERIFY(root.mkpath(dir + QLatin1Char('/') + part));
        // The flag belongs to the whole disk and lies one level above the partition, so a lookup
        // that starts at sdb1 has to go up to sdb to find it.
        writeFile(root.filePath(dir + QStringLiteral("/removable")), disk == "sdb" ? "1\n" : "0\n");
        writeFile(root.filePath(dir + QLatin1Char('/') + part + QStringLiteral("/partition")),
                  "1\n");
        // As in sysfs, class/block/sdb1 is a link into the devices tree; its target's parent
        // directory is the disk.
        QVERIFY(QFile::link(root.filePath(dir + QLatin1Char('/') + part),
                            root.filePath(QStringLiteral("class/block/") + part)));
    }
}

void TestVolumeKind::fromMountTable_data()
{
    QTest::addColumn<QByteArray>("mounts");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<VolumeFamily>("family");
    QTest::addColumn<bool>("removable");

    // A root on the fixed disk plus a proc line, shared by the rows that need an ordinary system
    // below the volume they add.
    const QByteArray base = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                            "proc /proc proc rw 0 0\n";
    // The path lies below both "/" and /mnt/card, and the longer mount point is the right one.
    QTest::newRow("deepest mount wins")
        << base + "/dev/sdb1 /mnt/card vfat rw 0 0\n"
        << "/mnt/card/books/a.fb2"
        << "/mnt/card" << QByteArray("vfat") << VolumeFamily::Fat << true;
    // "/mnt/cardboard" starts with the letters of "/mnt/card" but is a sibling, so a match must
    // end at a slash or at the end of the path.
    QTest::newRow("a longer name is not a folder inside")
        << base + "/dev/sdb1 /mnt/card vfat rw 0 0\n"
        << "/mnt/cardboard/a.fb2"
        << "/" << QByteArray("ext4") << VolumeFamily::Other << false;
    // A later mount covers the earlier one, so the last line for a mount point counts. The path
    // here is the mount point itself.
    QTest::newRow("the later of two mounts at one place")
        << base + "/dev/sdb1 /mnt/card ext4 rw 0 0\nfusefat /mnt/card fuse.fusefat rw 0 0\n"
        << "/mnt/card"
        << "/mnt/card" << QByteArray("fuse.fusefat") << VolumeFamily::Fat << true;
    // The table writes a space as the octal escape \040, which must be decoded before comparing
    // with the path.
    QTest::newRow("escaped space in the mount point")
        << base + "/dev/sdc1 /media/u/READER\\040CARD exfat rw 0 0\n"
        << "/media/u/READER CARD/x"
        << "/media/u/READER CARD" << QByteArray("exfat") << VolumeFamily::ExFat << true;
    QTest::newRow("msdos") << base + "/dev/fd0 /floppy msdos rw 0 0\n"
                           << "/floppy/a"
                           << "/floppy" << QByteArray("msdos") << VolumeFamily::Fat << true;
    // sdc1 has no entry in the sysfs tree and ext4 says nothing about removal, so the place under
    // /run/media has to decide.
    QTest::newRow("ext4 under /run/media")
        << base + "/dev/sdc1 /run/media/u/stick ext4 rw 0 0\n"
        << "/run/media/u/stick/a"
        << "/run/media/u/stick" << QByteArray("ext4") << VolumeFamily::Other << true;
    // Here neither the place nor the type hints at a stick; the disk's removable flag of 1 does.
    // The fixed disk's row below differs in having 0.
    QTest::newRow("ext4 on a removable disk's partition")
        << base + "/dev/sdb1 /mnt/stick ext4 rw 0 0\n"
        << "/mnt/stick/a"
        << "/mnt/stick" << QByteArray("ext4") << VolumeFamily::Other << true;
    QTest::newRow("ext4 on a fixed disk")
        << base + "/dev/sda1 /mnt/data ext4 rw 0 0\n"
        << "/mnt/data/a"
        << "/mnt/data" << QByteArray("ext4") << VolumeFamily::Other << false;
    // The proc mount does not contain /home/a, so the result stays empty: no mount point, no type,
    // family Other, not removable.
    QTest::newRow("no mount at all") << QByteArray("proc /proc proc rw 0 0\n") << "/home/a"
                                     << QString() << QByteArray() << VolumeFamily::Other << false;
}

void TestVolumeKind::fromMountTable()
{
    QFETCH(QByteArray, mounts);
    QFETCH(QString, path);
    const VolumeKind kind = volumeKindOf(path, mounts, sys.path());
    QTEST(kind.mountPoint, "mountPoint");
    QTEST(kind.type, "type");
    QTEST(kind.family, "family");
    QTEST(kind.removable, "removable");
    // Both Fat and ExFat count as keeping FAT's rules; Other does not.
    QCOMPARE(kind.keepsFatRules(), kind.family != VolumeFamily::Other);
}

void TestVolumeKind::realVolumes_data()
{
    QTest::addColumn<FatVolume::Format>("format");
    QTest::addColumn<VolumeFamily>("family");
    QTest::newRow("FAT through fusefat") << FatVolume::Format::Fat << VolumeFamily::Fat;
    QTest::newRow("exFAT through exfat-fuse") << FatVolume::Format::ExFat << VolumeFamily::ExFat;
}

// The fixture's volumes keep FAT's rules for real, and the lookup knows them from the system's
// own mount table (exFAT through FUSE shows only as "fuseblk").
void TestVolumeKind::realVolumes()
{
    QFETCH(FatVolume::Format, format);
    // 16 shifted left by 20 is 16777216 bytes, or 16 MiB.
    const FatVolume volume(qint64(16) << 20, format);
    QUIREBAY_SKIP_WITHOUT(volume);

    // Neither the folder nor the file exists yet: the lookup has to work for a path that is still
    // to be created.
    const VolumeKind kind = volumeKindOf(volume.path(QStringLiteral("Books/not yet/a.fb2")));
    QCOMPARE(kind.mountPoint, QFileInfo(volume.path()).canonicalFilePath());
    QTEST(kind.family, "family");
    QVERIFY(kind.removable);

    writeFile(volume.path(QStringLiteral("Book.fb2")), "text");
    // Names are matched without regard to case, so the file written as Book.fb2 is found as
    // BOOK.FB2.
    QVERIFY(QFileInfo::exists(volume.path(QStringLiteral("BOOK.FB2"))));
    // FAT has no symbolic links, so creating one must fail.
    QVERIFY(!QFile::link(QStringLiteral("Book.fb2"), volume.path(QStringLiteral("link"))));
    if (format == FatVolume::Format::Fat) {
        // Modification times are kept in 2-second steps (fusefat takes them only together with
        // the access time).
        const QString book = volume.path(QStringLiteral("Book.fb2"));
        // The access time comes first, then the modification time. The odd second 1600000001 does
        // not fit a 2-second step and is read back as 1600000000.
        const timespec times[2] = {{1600000001, 0}, {1600000001, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(book).constData(), times, 0), 0);
        QCOMPARE(QFileInfo(book).lastModified().toSecsSinceEpoch(), 1600000000);
    }
}

QUIREBAY_TEST_MAIN(TestVolumeKind)
#include "tst_volume_kind.moc"
