#include "support/ReaderFixtures.h"
#include "support/TestMain.h"

#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

using namespace ReaderFixtures;

namespace
{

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
    if (!process.waitForFinished(60000))
        return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entriesBelow(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next().mid(root.size()));
    found.sort();
    return found;
}

} // namespace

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
};

void TestUpdateCommand::help()
{
    const Run run = quirebay({"--help"});
    QCOMPARE(run.code, 0);
    for (const char* option : {"--update <DIR>", "--dry-run", "--config <FILE>"})
        QVERIFY2(run.out.contains(option), option);
}

void TestUpdateCommand::wrongCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString dir = tmp.path();
    QTest::newRow("no such volume") << QStringList{"--update", dir + "/none"} << "--update: \"";
    QTest::newRow("dry run alone") << QStringList{"--dry-run"} << "only taken with --update";
    QTest::newRow("config alone") << QStringList{"--config", "x.ini"} << "only taken with --update";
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
    QVERIFY(run.out.isEmpty());
}

void TestUpdateCommand::failuresWriteNothing_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("message");
    QTest::newRow("no database") << "empty" << QStringList{} << "no reader database";
    QTest::newRow("no books directory")
        << "no books" << QStringList{} << "books directory not found";
    QTest::newRow("damaged database") << "damaged" << QStringList{} << "Line: 2, Column:";
    QTest::newRow("missing config") << "volume" << QStringList{"--config", "/nonexistent.ini"}
                                    << "no readable configuration file";
    QTest::newRow("not a config") << "volume" << QStringList{"--config", "@notes"}
                                  << "holds no [Config] settings";
    QTest::newRow("dry run, damaged") << "damaged" << QStringList{"--dry-run"} << "Line: 2";
}

void TestUpdateCommand::failuresWriteNothing()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, extra);
    QFETCH(QString, message);
    QTemporaryDir root;
    Database db;
    db.nextId = 3;
    db.books = {book("database/media/books/a.lrf", 1)};
    if (setup != "empty")
        QVERIFY(!makeVolume(root.path(), Volume::Internal, db).isEmpty());
    if (setup == "no books")
        QVERIFY(QDir(root.path() + "/database/media/books").removeRecursively());
    if (setup == "damaged")
        QVERIFY(writeFile(root.path() + "/database/cache/media.xml",
                          "<?xml version=\"1.0\"?>\n<xdbLite"));
    for (QString& argument : extra) {
        if (argument == "@notes") {
            argument = root.path() + "/notes.ini";
            QVERIFY(writeFile(argument, "[Other]\nkey=1\n"));
        }
    }
    const QStringList before = entriesBelow(root.path());
    const QByteArray database = bytesOf(root.path() + "/database/cache/media.xml");

    const Run run = quirebay(QStringList{"--update", root.path()} + extra);
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.startsWith("quirebay: ") && run.err.contains(message), qPrintable(run.err));
    QVERIFY(!run.err.contains("<b>"));
    QCOMPARE(entriesBelow(root.path()), before);
    QCOMPARE(bytesOf(root.path() + "/database/cache/media.xml"), database);
}

QUIREBAY_TEST_MAIN(TestUpdateCommand)
#include "tst_update_command.moc"
