/*
 * Runs the built program as a separate process with --update and its companion options, and judges
 * it by exit code, by both output streams and by the bytes left on disk. The tests that need a
 * reader volume build one in a temporary folder, and most of them note its state before the run to
 * compare it afterwards. The expected exit codes are 0 for success, 1 for an update that could not
 * be done and 2 for a wrong command line. Where a test runs the program several times on one
 * volume, the order counts: a dry run comes first, and later runs start from what the earlier ones
 * wrote.
 */
#include "readerdb/ReaderVolume.h"
#include "support/BookWriters.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"

#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>

using namespace ReaderFixtures;

// Lets the enum travel through the test data columns and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(ReaderFixtures::Volume)

namespace
{

// Result of one run. A code of -1 means that the program did not start or did not finish in time,
// and -2 that it crashed, so a test that expects 0, 1 or 2 fails on either.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// The real program, as a script would run it; it shares the test's private settings store.
Run quirebay(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUIREBAY_PROGRAM), arguments);
    Run run;
    // One minute at most. On this early return the destructor of QProcess kills a program that is
    // still running.
    if (!process.waitForFinished(60000))
        return run;
    // After a crash the exit code has no meaning, hence the value of its own.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The marker text tells a missing file from an empty one. Two missing files compare equal, which
// suits a check that a run created nothing.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Paths relative to root, hidden entries included, so that a leftover lock or backup file shows
// up. Only names are listed; a change of content has to be found with bytesOf.
QStringList entriesBelow(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next().mid(root.size()));
    // The iterator promises no order, and the lists are compared element by element.
    found.sort();
    return found;
}

} // namespace

// Each test with a volume makes its own, so the tests do not affect one another. The shared tmp
// serves for what lies outside those volumes: the folder named on wrong command lines and the file
// that a link points to.
class TestUpdateCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

private Q_SLOTS:
    void help();
    void wrongCommandLine_data();
    void wrongCommandLine();
    void failuresWriteNothing_data();
    void failuresWriteNothing();
    void updatesAVolume_data();
    void updatesAVolume();
    void configForOneRun();
    void restoreBackup_data();
    void restoreBackup();
    void keepsCollectionsMadeElsewhere();
};

void TestUpdateCommand::help()
{
    const Run run = quirebay({"--help"});
    QCOMPARE(run.code, 0);
    // The option itself is the failure message, so a failing run names what the help text lacks.
    for (const char* option : {"--update <DIR>", "--dry-run", "--config <FILE>", "--restore-backup",
                               "--keep-other-collections"})
        QVERIFY2(run.out.contains(option), option);
}

void TestUpdateCommand::wrongCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // An existing folder that holds no reader database. A plain update of such a folder ends with
    // code 1, as the row "no database" below shows, so code 2 proves that the arguments themselves
    // were refused.
    const QString dir = tmp.path();
    QTest::newRow("no such volume") << QStringList{"--update", dir + "/none"} << "--update: \"";
    QTest::newRow("dry run alone") << QStringList{"--dry-run"} << "only taken with --update";
    QTest::newRow("keep alone") << QStringList{"--keep-other-collections"}
                                << "only taken with --update";
    QTest::newRow("config alone") << QStringList{"--config", "x.ini"} << "only taken with --update";
    QTest::newRow("restore alone") << QStringList{"--restore-backup"} << "only taken with --update";
    QTest::newRow("with --info") << QStringList{"--update", dir, "--info", "a.fb2"}
                                 << "cannot be combined";
    QTest::newRow("two volumes") << QStringList{"--update", dir, "--update", dir}
                                 << "one reader volume";
    QTest::newRow("stray file") << QStringList{"--update", dir, "book.fb2"} << "FILE arguments";
}

void TestUpdateCommand::wrongCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = quirebay(arguments);
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A script that reads standard output must not take an error for a result.
    QVERIFY(run.out.isEmpty());
}

// setup names the state that the test builds, extra holds arguments added after --update, and
// message is a part of the expected error text.
void TestUpdateCommand::failuresWriteNothing_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("message");
    QTest::newRow("no database") << "empty" << QStringList{} << "no reader database";
    QTest::newRow("no books directory")
        << "no books" << QStringList{} << "books directory not found";
    // The damaged database breaks off in its second line, which is where the parser has to report
    // the error.
    QTest::newRow("damaged database") << "damaged" << QStringList{} << "Line: 2, Column:";
    QTest::newRow("missing config") << "volume" << QStringList{"--config", "/nonexistent.ini"}
                                    << "no readable configuration file";
    // The volume's path is not known while the rows are made, so @notes stands in for a file that
    // the test writes and then names.
    QTest::newRow("not a config") << "volume" << QStringList{"--config", "@notes"}
                                  << "holds no [Config] settings";
    QTest::newRow("dry run, damaged") << "damaged" << QStringList{"--dry-run"} << "Line: 2";
    QTest::newRow("backup links out of the volume")
        << "backup out" << QStringList{} << "media.xml.bak: it is a link that leads out of";
    QTest::newRow("another update running") << "locked" << QStringList{} << "is running";
}

// Builds one broken state, runs the update on it and checks that the volume is the same
// afterwards, both in its list of entries and in the bytes of its database.
void TestUpdateCommand::failuresWriteNothing()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, extra);
    QFETCH(QString, message);
    QTemporaryDir root;
    Database db;
    db.nextId = 3;
    db.books = {book("database/media/books/a.lrf", 1)};
    // The setup "empty" keeps a bare folder; the others start from a complete volume and then
    // spoil one thing.
    if (setup != "empty")
        QVERIFY(!makeVolume(root.path(), Volume::Internal, db).isEmpty());
    if (setup == "no books")
        QVERIFY(QDir(root.path() + "/database/media/books").removeRecursively());
    // Well-formed up to the second line, where the root tag is never closed.
    if (setup == "damaged")
        QVERIFY(writeFile(root.path() + "/database/cache/media.xml",
                          "<?xml version=\"1.0\"?>\n<xdbLite"));
    // Lies outside root, so a link to it leads out of the volume. The list of entries below root
    // does not cover it, hence its own check at the end.
    const QString victim = tmp.path() + "/victim";
    if (setup == "backup out") {
        // A new book: the update has something to write.
        QVERIFY(writeFile(root.path() + "/database/media/books/b.fb2",
                          fb2Bytes({{"Лев", "", "Толстой"}}, "Война и мир")));
        QVERIFY(writeFile(victim, "the user's own"));
        QVERIFY(QFile::link(victim, root.path() + "/database/cache/media.xml.bak"));
    }
    // Declared outside the condition so that the lock is held until the test ends, and so during
    // the whole run of the program.
    DatabaseLock otherUpdate;
    QString error;
    if (setup == "locked")
        QVERIFY(otherUpdate.acquire(root.path() + "/database/cache/media.xml", root.path(), error));
    for (QString& argument : extra) {
        if (argument == "@notes") {
            argument = root.path() + "/notes.ini";
            QVERIFY(writeFile(argument, "[Other]\nkey=1\n"));
        }
    }
    // Taken after all preparation, so that the link, the lock and notes.ini belong to the state
    // before the run and only the program's own changes count.
    const QStringList before = entriesBelow(root.path());
    const QByteArray database = bytesOf(root.path() + "/database/cache/media.xml");

    const Run run = quirebay(QStringList{"--update", root.path()} + extra);
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.startsWith("quirebay: ") && run.err.contains(message), qPrintable(run.err));
    // The text goes to a terminal, so it must hold no rich-text markup.
    QVERIFY(!run.err.contains("<b>"));
    // Also fails if the run leaves a lock, a backup or a temporary file behind.
    QCOMPARE(entriesBelow(root.path()), before);
    QCOMPARE(bytesOf(root.path() + "/database/cache/media.xml"), database);
    if (setup == "backup out")
        QCOMPARE(bytesOf(victim), QByteArray("the user's own"));
}

void TestUpdateCommand::updatesAVolume_data()
{
    QTest::addColumn<Volume>("kind");
    QTest::newRow("internal memory") << Volume::Internal;
    QTest::newRow("SD card") << Volume::Card;
}

void TestUpdateCommand::updatesAVolume()
{
    QFETCH(Volume, kind);
    QTemporaryDir root;
    const QString books = booksRelativePath(kind);
    Database db;
    db.nextId = 600;
    // Only old.fb2 is in the database, while both files are on disk, so new.fb2 is the one book
    // the update has to add.
    db.books = {book(books + "/Classics/old.fb2", 501, "Пушкин", "Онегин")};
    const QString file = makeVolume(
        root.path(), kind, db,
        {{books + "/Classics/old.fb2", fb2Bytes({{"Александр", "", "Пушкин"}}, "Онегин")},
         {books + "/Classics/new.fb2", fb2Bytes({{"Лев", "", "Толстой"}}, "Война и мир")}});
    QVERIFY(!file.isEmpty());
    const QByteArray before = bytesOf(file);
    const QStringList entries = entriesBelow(root.path());

    // A dry run prints the log and writes nothing.
    Run run = quirebay({"--update", root.path(), "--dry-run"});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.contains("Classics/new.fb2"), qPrintable(run.out));
    QVERIFY(run.out.contains("Dry run: nothing written to " + file));
    // The log must arrive as plain text, without any tag.
    QVERIFY(!run.out.contains("<"));
    QCOMPARE(entriesBelow(root.path()), entries);
    QCOMPARE(bytesOf(file), before);

    run = quirebay({"--update", root.path()});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    // The backup is the database as it was before this run, byte for byte.
    QCOMPARE(bytesOf(file + ".bak"), before);
    QVERIFY(!QFileInfo::exists(file + ".lock")); // the lock went with the run
    const QString written = QString::fromUtf8(bytesOf(file));
    QVERIFY(written.contains("title=\"Classics\""));
    // Exactly one: zero would mean that the new book was missed, two that it was added twice. The
    // same goes for the known book in the next line.
    QCOMPARE(written.count("Classics/new.fb2"), 1);
    QCOMPARE(written.count("Classics/old.fb2"), 1);

    // Run again on what it wrote: nothing is added twice.
    run = quirebay({"--update", root.path()});
    QCOMPARE(run.code, 0);
    const QString again = QString::fromUtf8(bytesOf(file));
    QCOMPARE(again.count("Classics/new.fb2"), 1);
    QCOMPARE(again.count("title=\"Classics\""), 1);
}

// The title shows which settings were used: for the folder My_Classics the rule of the file gives
// My-Classics and the stored rule gives My+Classics.
void TestUpdateCommand::configForOneRun()
{
    QTemporaryDir root;
    const QString books = booksRelativePath(Volume::Internal);
    Database db;
    db.nextId = 2;
    db.books = {book(books + "/My_Classics/a.fb2", 1)};
    const QString file =
        makeVolume(root.path(), Volume::Internal, db,
                   {{books + "/My_Classics/a.fb2", fb2Bytes({{"A", "", "B"}}, "C")}});
    // The rule of the file, not the stored default, names the collection.
    const QString ini = root.path() + "/trial.ini";
    {
        // The inner block matters: QSettings writes its pending values at the latest when it is
        // destroyed, and the file has to be complete before the program reads it.
        QSettings exported(ini, QSettings::IniFormat);
        exported.setValue("Config/coll_names_replacement", "s/_/-/");
        exported.setValue("MainWindow/size", QSize(800, 600));
    }
    QSettings store;
    store.setValue("Config/coll_names_replacement", "s/_/+/");
    // The program is another process and reads the store from disk, and so does bytesOf in the
    // next line; values still held in memory would reach neither.
    store.sync();
    const QByteArray storeBefore = bytesOf(store.fileName());

    const Run run = quirebay({"--update", root.path(), "--config", ini});
    QCOMPARE(run.code, 0);
    QVERIFY2(bytesOf(file).contains("title=\"My-Classics\""), bytesOf(file).constData());
    // Settings taken from a file count for that run only and must not end up in the store.
    QCOMPARE(bytesOf(store.fileName()), storeBefore);

    // Without the file the stored settings apply.
    QCOMPARE(quirebay({"--update", root.path()}).code, 0);
    QVERIFY(bytesOf(file).contains("title=\"My+Classics\""));
}

// In message, %1 stands for the path of the database, which the test fills in. restored tells
// whether the volume may change: the dry run ends with code 0 and still has to leave everything as
// it was.
void TestUpdateCommand::restoreBackup_data()
{
    QTest::addColumn<Volume>("kind");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<bool>("backupLoads");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // on standard output for 0, on standard error for 1
    QTest::addColumn<bool>("restored");
    const QStringList restore{"--restore-backup"};
    // The backup would load, but without the option the program only points to it and fails.
    QTest::newRow("without the option")
        << Volume::Internal << QStringList{} << true << 1
        << "loads: --restore-backup puts it back, keeping this file as %1.damaged." << false;
    QTest::newRow("internal memory") << Volume::Internal << restore << true << 0
                                     << "Restored %1 from its backup %1.bak; the file that did "
                                        "not load is kept as %1.damaged."
                                     << true;
    QTest::newRow("SD card") << Volume::Card << restore << true << 0 << "Restored %1" << true;
    QTest::newRow("dry run") << Volume::Internal << restore + QStringList{"--dry-run"} << true << 0
                             << "Dry run: %1 does not load; the update runs on its backup %1.bak"
                             << false;
    // With neither file readable the run has to fail, and the error is about the backup, not the
    // database.
    QTest::newRow("backup damaged too") << Volume::Card << restore << false << 1
                                        << "Nothing restored: File: %1.bak Line: 2" << false;
}

void TestUpdateCommand::restoreBackup()
{
    QFETCH(Volume, kind);
    QFETCH(QStringList, extra);
    QFETCH(bool, backupLoads);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, restored);
    QTemporaryDir root;
    const QString books = booksRelativePath(kind);
    Database db;
    db.nextId = 600;
    db.books = {book(books + "/old.fb2", 501, "Пушкин", "Онегин")};
    const QString file =
        makeVolume(root.path(), kind, db,
                   {{books + "/old.fb2", fb2Bytes({{"Александр", "", "Пушкин"}}, "Онегин")},
                    {books + "/new.fb2", fb2Bytes({{"Лев", "", "Толстой"}}, "Война и мир")}});
    // The good backup is the database as makeVolume wrote it, so it has to be read before that
    // file is overwritten below. The bad one is cut off at another place than the damaged
    // database, so that the two files can be told apart by their bytes.
    const QByteArray backup =
        backupLoads ? bytesOf(file) : QByteArray("<?xml version=\"1.0\"?>\n<c");
    const QByteArray damaged("<?xml version=\"1.0\"?>\n<cache");
    QVERIFY(writeFile(file + ".bak", backup));
    QVERIFY(writeFile(file, damaged));
    const QStringList entries = entriesBelow(root.path());

    const Run run = quirebay(QStringList{"--update", root.path()} + extra);
    QCOMPARE(run.code, code);
    // Success is reported on standard output and failure on standard error.
    const QString& said = code == 0 ? run.out : run.err;
    // replace changes the string it is called on, hence the copy.
    QVERIFY2(said.contains(QString(message).replace("%1", file)), qPrintable(said));
    // Nothing restored: no .damaged file has appeared, and the database still holds the damaged
    // bytes.
    if (!restored) {
        QCOMPARE(entriesBelow(root.path()), entries);
        QCOMPARE(bytesOf(file), damaged);
        if (code == 0) // the dry run's log is the update of the backup's books
            QVERIFY2(run.out.contains(books + "/new.fb2"), qPrintable(run.out));
        return;
    }
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    // The file that did not load is kept unchanged under the new name.
    QCOMPARE(bytesOf(file + ".damaged"), damaged);
    // The update ran on the backup and wrote back as always: the backup is the new .bak.
    QCOMPARE(bytesOf(file + ".bak"), backup);
    const QString written = QString::fromUtf8(bytesOf(file));
    // The old book can only come from the backup and the new one from the folder, so both together
    // show that the update ran after the restore.
    QCOMPARE(written.count(books + "/old.fb2"), 1);
    QCOMPARE(written.count(books + "/new.fb2"), 1);
}

// A playlist the folders do not make stays with --keep-other-collections and goes without it;
// the summary after the log says which.
void TestUpdateCommand::keepsCollectionsMadeElsewhere()
{
    QTemporaryDir root;
    const QString books = booksRelativePath(Volume::Internal);
    Database db;
    db.nextId = 10;
    // b.fb2 is in the database but not on disk, and new.fb2 is on disk but not in the database:
    // one book to remove and one to add.
    db.books = {book(books + "/Shelf/a.fb2", 1), book(books + "/Shelf/b.fb2", 2)};
    db.playlists = {{"Favourites", 3, {2}}};
    const QString file = makeVolume(root.path(), Volume::Internal, db,
                                    {{books + "/Shelf/a.fb2", fb2Bytes({{"A", "", "B"}}, "C")},
                                     {books + "/Shelf/new.fb2", fb2Bytes({{"D", "", "E"}}, "F")}});
    const QByteArray before = bytesOf(file);

    Run run = quirebay({"--update", root.path(), "--dry-run", "--keep-other-collections"});
    QCOMPARE(run.code, 0);
    // Compared as one block, so the order of the lines counts as well. Shelf is added because its
    // folder has no playlist yet, Favourites is kept because no folder of that name exists, and
    // each count is followed by as many names.
    QVERIFY2(run.out.contains("\nSummary\n    Collections added: 1\n        Shelf\n"
                              "    Collections removed: 0\n    Collections renamed: 0\n"
                              "    Collections kept: 0\n"
                              "    Collections made elsewhere, kept: 1\n        Favourites\n"
                              "    Books added: 1\n        " +
                              books + "/Shelf/new.fb2\n    Books removed: 1\n        " + books +
                              "/Shelf/b.fb2\n    Books moved: 0\n"),
             qPrintable(run.out));
    QCOMPARE(bytesOf(file), before);

    // The real run with the option comes before the one without it: Favourites has to survive the
    // first to be there for the second to remove.
    run = quirebay({"--update", root.path(), "--keep-other-collections"});
    QCOMPARE(run.code, 0);
    QVERIFY(bytesOf(file).contains("title=\"Favourites\""));
    run = quirebay({"--update", root.path()});
    QCOMPARE(run.code, 0);
    QVERIFY(run.out.contains("    Collections removed: 1\n        Favourites\n"));
    QVERIFY(!bytesOf(file).contains("title=\"Favourites\""));
}

QUIREBAY_TEST_MAIN(TestUpdateCommand)
#include "tst_update_command.moc"
