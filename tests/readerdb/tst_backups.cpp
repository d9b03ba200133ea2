/*
 * Checks the ways back to an earlier database: restoring the volume's .bak over a damaged file,
 * and the dated copies that write-backs leave in a folder on the computer. The tests work in
 * temporary directories, act through backupOffer and restoreBackup, keepDatabaseCopy or
 * Media::writeBack, and then compare whole files byte by byte. The folder for a volume's copies is
 * named by volumeFolderName, which the last test checks against a made-up mount table and disk
 * tree. Two tests use the default copies folder and so share that state.
 */
#include "readerdb/DatabaseBackups.h"
#include "readerdb/Media.h"
#include "readerdb/RestoreBackup.h"
#include "support/ReaderFixtures.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QDir>
#include <QTemporaryDir>

using namespace ReaderFixtures;

namespace
{

// Gives a marker instead of an empty array when the file cannot be opened, so a comparison tells a
// missing file from an empty one.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Sorted by name, which for names that start with date and time means oldest first; the tests rely
// on that when they take the last entry as the newest. Names ending in .xml.txt do not match the
// filter.
QStringList copiesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

// Breaks off inside records, so it is not well-formed XML and cannot be parsed as a database.
const QByteArray kDamaged("<?xml version=\"1.0\"?>\n<xdbLite nextID=\"3\"><records>");

Database sample()
{
    Database db;
    db.nextId = 3;
    db.books = {book(QStringLiteral("database/media/books/a.lrf"), 1)};
    return db;
}

} // namespace

// The way back to a database: its backup on the volume restored, and the copies that
// write-backs leave on the computer.
class TestBackups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restoreKeepsToTheVolume_data();
    void restoreKeepsToTheVolume();
    void copiesRotate_data();
    void copiesRotate();
    void writeBacksKeepTheOriginal();
    void copyFailureIsAWarning();
    void volumeFolderNames_data();
    void volumeFolderNames();
};

// An offer is made for "refused" as well as for "restored"; the two part later, in restoreBackup.
// "outside/new" leads to a file that does not exist, so a write through that link would create
// one.
void TestBackups::restoreKeepsToTheVolume_data()
{
    QTest::addColumn<QString>("entry");   // made a link, relative to the database's folder
    QTest::addColumn<QString>("target");  // where it leads, relative to the test's folder
    QTest::addColumn<QString>("outcome"); // "no offer", "refused" or "restored"
    QTest::newRow("backup links out of the volume") << "media.xml.bak"
                                                    << "outside/victim"
                                                    << "no offer";
    QTest::newRow("database links out of the volume") << "media.xml"
                                                      << "outside/victim"
                                                      << "no offer";
    QTest::newRow("damaged copy links out of the volume") << "media.xml.damaged"
                                                          << "outside/victim"
                                                          << "refused";
    QTest::newRow("damaged copy to a file yet to be made outside") << "media.xml.damaged"
                                                                   << "outside/new"
                                                                   << "refused";
    QTest::newRow("damaged copy links within the volume") << "media.xml.damaged"
                                                          << "vol/keep/old"
                                                          << "restored";
}

// Nothing outside the volume is read or written, and a link within it is replaced, never
// written through.
void TestBackups::restoreKeepsToTheVolume()
{
    QFETCH(QString, entry);
    QFETCH(QString, target);
    QFETCH(QString, outcome);
    QTemporaryDir tmp;
    const QString top = tmp.path();
    const QString volume = top + "/vol";
    const QString file = makeVolume(volume, Volume::Internal, sample());
    QVERIFY(!file.isEmpty());
    const QByteArray good = bytesOf(file);
    QVERIFY(writeFile(file + ".bak", good));
    QVERIFY(writeFile(file, kDamaged));
    QVERIFY(QDir().mkpath(top + "/outside") && QDir().mkpath(volume + "/keep"));
    const QString link = QFileInfo(file).path() + "/" + entry;
    const QString to = top + "/" + target;
    // For media.xml and its .bak the entry exists and moves to the target, so the link leads to
    // the same bytes as before. There is no media.xml.damaged yet, so the rename fails and a
    // user's file is written instead. A target ending in /new is left unmade.
    if (!target.endsWith("/new"))
        QVERIFY(QFile::rename(link, to) || writeFile(to, "the user's own"));
    QVERIFY(QFile::link(to, link));
    // For the dangling link this is "<missing>", and the comparison at the end then proves that no
    // file was made there.
    const QByteArray targetBytes = bytesOf(to);
    const QByteArray fileBytes = bytesOf(file);

    QString whyNot;
    const std::optional<BackupOffer> offer =
        backupOffer(file, false, volume, volume + "/database/media/books", "damaged", &whyNot);
    QCOMPARE(offer.has_value(), outcome != "no offer");
    if (!offer) {
        QVERIFY2(whyNot.contains("leads out of the volume"), qPrintable(whyNot));
    } else {
        QCOMPARE(offer->backup, good);
        QString error;
        // A link out of the volume at the damaged copy's name does not stop the offer. It shows
        // here, and a refusal must leave the damaged database as it was.
        QCOMPARE(restoreBackup(*offer, error), outcome == "restored");
        if (outcome == "refused") {
            QVERIFY2(error.startsWith(link + ": ") && error.contains("leads out of the volume"),
                     qPrintable(error));
            QCOMPARE(bytesOf(file), kDamaged);
        } else {
            QCOMPARE(bytesOf(file), good);
            // The link itself has given way to a plain file with the damaged bytes; the file it
            // led to keeps its own content, as the comparison after the branches shows.
            QVERIFY(!QFileInfo(link).isSymLink());
            QCOMPARE(bytesOf(link), kDamaged);
        }
    }
    QVERIFY(QFileInfo(link).isSymLink() == (outcome != "restored"));
    QCOMPARE(bytesOf(to), targetBytes);
    if (outcome != "restored")
        QCOMPARE(bytesOf(file), fileBytes);
}

// Ten copies are kept: nine and the new one make ten, ten and one lose the oldest, and fifteen and
// one lose six at once.
void TestBackups::copiesRotate_data()
{
    QTest::addColumn<int>("before"); // copies in the volume's folder already
    QTest::addColumn<int>("after");
    QTest::newRow("first") << 0 << 1;
    QTest::newRow("second") << 1 << 2;
    QTest::newRow("tenth") << 9 << 10;
    QTest::newRow("eleventh") << 10 << 10;
    QTest::newRow("after a change of the count") << 15 << 10;
}

// The newest copies stay, the oldest go; what is not a copy stays too.
void TestBackups::copiesRotate()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QTemporaryDir tmp;
    const QString volume = tmp.path() + "/vol";
    const QString file = makeVolume(volume, Volume::Internal, sample());
    const QString folder = tmp.path() + "/copies";
    const QString own = folder + "/" + volumeFolderName(volume);
    QStringList old;
    for (int i = 0; i < before; ++i) {
        // Pads to five digits, so i = 14 gives 20240305-090714000-media.xml and the names sort in
        // the order of i.
        old.append(
            QStringLiteral("20240305-0907%1-media.xml").arg(i * 1000, 5, 10, QLatin1Char('0')));
        QVERIFY(writeFile(own + "/" + old.last(), QByteArray::number(i)));
    }
    QVERIFY(writeFile(own + "/notes.txt", "mine"));
    // Starts like a copy but ends in .txt, so a rotation that went by the start of the name alone
    // would take it.
    QVERIFY(writeFile(own + "/20240305-090700000-media.xml.txt", "mine too"));

    QString error;
    QVERIFY2(keepDatabaseCopy("the replaced database", file, volume, error, folder),
             qPrintable(error));
    const QStringList copies = copiesIn(own);
    QCOMPARE(copies.size(), after);
    // With 15 before and 10 after, the first nine left must equal old.mid(6), the copies 6 to 14;
    // the tenth is the new one.
    QCOMPARE(copies.mid(0, after - 1), old.mid(before - (after - 1)));
    QVERIFY(copies.last().endsWith("-media.xml"));
    QCOMPARE(bytesOf(own + "/" + copies.last()), QByteArray("the replaced database"));
    QCOMPARE(bytesOf(own + "/notes.txt"), QByteArray("mine"));
    QCOMPARE(bytesOf(own + "/20240305-090700000-media.xml.txt"), QByteArray("mine too"));
}

// Two updates in a row: the volume's .bak holds the first one's result, the computer the
// original too.
void TestBackups::writeBacksKeepTheOriginal()
{
    QTemporaryDir tmp;
    BookCache cache;
    QList<BookInfo> books;
    Media media(cache, books);
    const QString volume = tmp.path() + "/vol";
    const QString file = makeVolume(volume, Volume::Card, sample());
    QString error;
    QVERIFY(
        media.readCacheXml(volume, volume + "/" + booksRelativePath(Volume::Card), file, error));
    const QByteArray original = bytesOf(file);
    QString title;
    QByteArray first;
    for (int run = 0; run < 2; ++run) {
        media.records.append_child("playlist").append_attribute("id") = 100 + run;
        QVERIFY2(media.writeBack(title, error), qPrintable(error));
        if (run == 0)
            first = bytesOf(file);
    }
    QCOMPARE(bytesOf(file + ".bak"), first);
    // No folder is passed to writeBack, so the copies land in the default one. The temporary path
    // is new, and so is the folder named after it, which is why exactly two copies are expected.
    const QString own = databaseCopiesFolder() + "/" + volumeFolderName(volume);
    const QStringList copies = copiesIn(own);
    QCOMPARE(copies.size(), 2);
    QVERIFY(copies.constFirst().endsWith("-cache.xml"));
    QCOMPARE(bytesOf(own + "/" + copies.at(0)), original);
    QCOMPARE(bytesOf(own + "/" + copies.at(1)), first);
}

void TestBackups::copyFailureIsAWarning()
{
    QTemporaryDir tmp;
    BookCache cache;
    QList<BookInfo> books;
    Media media(cache, books);
    const QString volume = tmp.path() + "/vol";
    const QString file = makeVolume(volume, Volume::Internal, sample());
    QString error;
    QVERIFY(media.readMediaXml(volume, volume + "/database/media/books", file, error));
    // A file where the folder of the copies belongs.
    QDir(databaseCopiesFolder()).removeRecursively();
    // A plain file at this path makes it impossible to create the folder, even for a user whom
    // permissions would not stop.
    QVERIFY(writeFile(databaseCopiesFolder(), "in the way"));
    media.records.append_child("xs1:playlist").append_attribute("id") = 100;
    // Has to be set before the write-back. QTest also fails the test when the announced message
    // does not come, so this checks the warning as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^No copy of " + QRegularExpression::escape(file) +
                                            " kept on the computer: cannot create the folder"));
    QString title;
    const bool written = media.writeBack(title, error);
    // Taken away before the checks, since a failing QVERIFY2 returns at once and would leave the
    // file in the way of later tests.
    QFile::remove(databaseCopiesFolder());
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(bytesOf(file), media.serialized());
}

void TestBackups::volumeFolderNames_data()
{
    QTest::addColumn<QString>("volume");   // below the test's folder; "@" is a fresh one
    QTest::addColumn<QString>("mounted");  // the mount table's device for it: "" none
    QTest::addColumn<QString>("expected"); // "path" for a name made from the path
    QTest::newRow("UUID") << "READER"
                          << "dev/sdz1"
                          << "uuid-1234-ABCD";
    QTest::newRow("mount point with a space") << "my reader"
                                              << "dev/sdz1"
                                              << "uuid-1234-ABCD";
    QTest::newRow("label only") << "CARD"
                                << "dev/sdz2"
                                << "label-READER_CARD";
    QTest::newRow("Cyrillic label") << "CARD"
                                    << "dev/sdz3"
                                    << "label-Книги";
    QTest::newRow("device known by neither") << "mnt/READER"
                                             << "dev/sdz4"
                                             << "path";
    QTest::newRow("folder on a mounted disk") << "READER/copy"
                                              << ""
                                              << "path";
    QTest::newRow("this machine's tables") << "@"
                                           << ""
                                           << "path";
}

// A volume is known by its file system wherever it is mounted; a folder by its path.
void TestBackups::volumeFolderNames()
{
    QFETCH(QString, volume);
    QFETCH(QString, mounted);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    const QString top = tmp.path();
    for (const char* device : {"sdz1", "sdz2", "sdz3", "sdz4"})
        QVERIFY(writeFile(top + "/dev/" + device, QByteArray()));
    QVERIFY(QDir().mkpath(top + "/disk/by-uuid") && QDir().mkpath(top + "/disk/by-label"));
    // As udev makes them: relative links, unsafe characters of a label as \xHH.
    QVERIFY(QFile::link("../../dev/sdz1", top + "/disk/by-uuid/1234-ABCD"));
    QVERIFY(QFile::link("../../dev/sdz2", top + "/disk/by-label/READER\\x20CARD"));
    QVERIFY(QFile::link("../../dev/sdz3", top + "/disk/by-label/Книги"));
    const QString path = volume == "@" ? top + "/fresh/vol" : top + "/" + volume;
    QVERIFY(QDir().mkpath(path));
    QString table = QStringLiteral("/dev/sda1 / ext4 rw 0 0\n");
    const QString mountedDir = top + "/" + volume.section('/', 0, 0);
    // The first folder is a disk of its own, with a UUID.
    table += QStringLiteral("%1/dev/sdz1 %2 vfat rw 0 0\n")
                 .arg(top, QString(mountedDir).replace(' ', "\\040"));
    // Comes after the line for the first folder, so for CARD the table names sdz1 and then sdz2 at
    // one mount point, and the later line must count. READER/copy gets no line of its own, and the
    // UUID of the disk around it must not be used for it.
    if (!mounted.isEmpty())
        table += QStringLiteral("%1/%2 %3 vfat rw 0 0\n")
                     .arg(top, mounted, QString(path).replace(' ', "\\040"));
    QVERIFY(writeFile(top + "/mounts", table.toUtf8()));

    const QString name = volume == "@" ? volumeFolderName(path)
                                       : volumeFolderName(path, top + "/mounts", top + "/disk");
    if (expected != "path") {
        QCOMPARE(name, expected);
        return;
    }
    QVERIFY2(name.startsWith("path-") && !name.contains('/'), qPrintable(name));
    // The last nine characters are set apart, since they are what keeps two paths that read alike
    // distinct. The rest is the path without its leading slash: /a/b gives path-a_b.
    QCOMPARE(name.left(name.size() - 9), "path-" + QString(path.mid(1)).replace('/', '_'));
    // A path that reads the same once made safe has a name of its own.
    const QString alike = QString(path).replace(path.lastIndexOf('/'), 1, '_');
    // The first condition makes sure that the replaced slash lay below the test's folder; for a
    // volume directly under it the new folder would land outside.
    QVERIFY(alike.startsWith(top + "/") && QDir().mkpath(alike));
    const QString other = volume == "@" ? volumeFolderName(alike)
                                        : volumeFolderName(alike, top + "/mounts", top + "/disk");
    QVERIFY(other != name);
    QCOMPARE(other.left(other.size() - 9), name.left(name.size() - 9));
}

QUIREBAY_TEST_MAIN(TestBackups)
#include "tst_backups.moc"
