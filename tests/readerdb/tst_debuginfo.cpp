/*
 * Runs Media::collectDebug against a reader volume built in a temporary folder, then opens the
 * resulting zip and checks its entries. A test fills a Reader with load(), scripts the file dialog
 * through ScriptedQuestions, calls collectDebug with facts(), and looks at the messages in asked
 * and at what UnZip finds. load() has to come first, since facts() and the expected paths are
 * built from the root it sets. QSettings and TMPDIR are process-wide state: one holds the path of
 * the last archive, the other decides where files are staged.
 */
#include "readerdb/Media.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/ReaderFixtures.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"
#include "zip/UnZip.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

using namespace ReaderFixtures;

namespace
{

// A file that can't be opened gives a marker instead of an empty array, so a failed comparison
// shows the reason and can't be mistaken for an empty file.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A result of 0 from extractToMemory means success; with another result, out is ignored and the
// marker is returned, as in bytesOf.
QByteArray entry(UnZip& zip, const QString& name)
{
    QByteArray out;
    return zip.extractToMemory(name, &out, UnZip::DefaultMaxBytes) == 0 ? out : "<missing>";
}

// The system's temporary folder is dir while this lives.
struct SystemTemp {
    // had and saved are initialised before this body runs, although they are declared below it, so
    // they hold the old TMPDIR and not dir. Filling them after qputenv would lose the old value.
    explicit SystemTemp(const QString& dir) { qputenv("TMPDIR", QFile::encodeName(dir)); }
    ~SystemTemp()
    {
        // Unset and empty both read as an empty array, so had decides between putting a value back
        // and removing the variable.
        if (had)
            qputenv("TMPDIR", saved);
        else
            qunsetenv("TMPDIR");
    }
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray saved = qgetenv("TMPDIR");
};

struct Reader {
    BookCache cache;
    QList<BookInfo> books;
    // Built from cache and books. Members are initialised in declaration order, so those two must
    // stay above it.
    Media media{cache, books};
    QString root;
    QString file;

    // Writes a volume whose database lists a.lrf only, while b.txt exists just on disk; an update
    // therefore sees b.txt as a new book. The sizes, 5 and 123 bytes, differ in digits so that the
    // padding in full_list shows. Returns what readMediaXml returns; its error text is dropped.
    bool load(const QString& volume)
    {
        root = volume;
        Database db;
        db.nextId = 5;
        db.books = {book(QStringLiteral("database/media/books/a.lrf"), 1)};
        file = makeVolume(root, Volume::Internal, db,
                          {{QStringLiteral("database/media/books/a.lrf"), QByteArray(5, 'a')},
                           {QStringLiteral("database/media/books/b.txt"), QByteArray(123, 'b')}});
        QString error;
        return media.readMediaXml(root, root + QStringLiteral("/database/media/books"), file,
                                  error);
    }
    // The last value is the log text, which must come out of the logwidget entry byte for byte.
    Media::DebugFacts facts() const
    {
        return {QStringLiteral("PRS505"), QStringLiteral("lFPanel"), root,
                root + QStringLiteral("/database/media/books"),
                QStringLiteral("Scan for books\nlog line\n")};
    }
};

} // namespace

class TestDebugInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void archiveHoldsEverything();
    void withoutBackupOrStages();
    void summaryOfTheUpdate();
    void userEntryOfTheArchiveName_data();
    void userEntryOfTheArchiveName();
    void failures();
};

// The full case: a backup and all stage dumps exist, so each optional file except the summary is
// expected. No update has run here, hence no summary entry.
void TestDebugInfo::archiveHoldsEverything()
{
    QTemporaryDir tmp;
    Reader reader;
    QVERIFY(reader.load(tmp.path() + "/reader"));
    QVERIFY(writeFile(reader.file + ".bak", "the backup"));
    // Changes the records in memory only, so new-media_xml.xml must differ from media_xml.xml,
    // which is the file on disk.
    reader.media.records.append_child("xs1:playlist").append_attribute("title") = "New";
    // Dumps are numbered from 1 in the archive: index 2 holds "stage 3 ✓" and becomes
    // media-3-After_directory_scan.xml. The check mark shows that the text is written as UTF-8.
    for (int stage = 0; stage < Media::kStageCount; ++stage)
        reader.media.stageDumps[size_t(stage)] = QString("stage %1 ✓").arg(stage + 1);
    Settings settings;
    settings.collect_debug = true;
    QSettings().setValue("Config/html_report", true);

    // A name in a dotted directory, without ".zip": the suffix is added and remembered.
    const QString dir = tmp.path() + "/my.files";
    QVERIFY(QDir().mkpath(dir));
    ScriptedQuestions q;
    q.fileAnswers = {dir + "/trace"};
    reader.media.collectDebug(q, settings, reader.facts());
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].title, QString("Success"));
    const QString archive = dir + "/trace.zip";
    QCOMPARE(q.asked[0].text, "Debug info archive: <b><font color=#0000ff>" + archive +
                                  "</font><b><br><br> <b><font color=#00a000>Created "
                                  "successfully</font><b>");
    QCOMPARE(QSettings().value("DebugInfo/output_file").toString(), archive);
    // Nothing but the archive is left beside it.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"trace.zip"});

    UnZip zip;
    QCOMPARE(zip.openFile(archive), 0);
    QStringList names = zip.entryNames();
    // Sorted so that the order inside the archive doesn't matter. Sorting puts '-' before '_',
    // which is why the stage files come ahead of media_xml.xml.
    names.sort();
    QCOMPARE(names, (QStringList{"trace/full_list", "trace/general", "trace/logwidget",
                                 "trace/media-1-After_removing_old_collection.xml",
                                 "trace/media-2-After_removing_all_nonmedia_books.xml",
                                 "trace/media-3-After_directory_scan.xml",
                                 "trace/media-4-After_removing_nonexistent_entries.xml",
                                 "trace/media-5-After_transliteration.xml",
                                 "trace/media-6-After_collection_creation.xml",
                                 "trace/media-7-Final.xml", "trace/media_xml.xml",
                                 "trace/media_xml_bak.xml", "trace/new-media_xml.xml"}));
    QCOMPARE(entry(zip, "trace/media_xml.xml"), bytesOf(reader.file));
    QCOMPARE(entry(zip, "trace/media_xml_bak.xml"), QByteArray("the backup"));
    QCOMPARE(entry(zip, "trace/new-media_xml.xml"), reader.media.serialized());
    QCOMPARE(entry(zip, "trace/logwidget"), QByteArray("Scan for books\nlog line\n"));
    QCOMPARE(QString::fromUtf8(entry(zip, "trace/media-3-After_directory_scan.xml")),
             QString("stage 3 ✓"));

    const QStringList general = QString::fromUtf8(entry(zip, "trace/general")).split('\n');
    QCOMPARE(general.mid(0, 1), QStringList{"Version:   1.12"});
    // Just the label is compared, as the date changes with each run.
    QVERIFY(general[1].startsWith("Date:      "));
    QCOMPARE(general.mid(2, 6),
             (QStringList{"Mode:      PRS505", "Parent:    lFPanel", "  root:    " + reader.root,
                          "  pwd:     " + reader.root + "/database/media/books", "", "Settings:"}));
    QVERIFY(general.contains("    \"Config/html_report\" = \"true\""));
    // The listing already has this run's path, so the path must be saved before general is
    // written.
    QVERIFY(general.contains("    \"DebugInfo/output_file\" = \"" + archive + "\""));

    // Directories last, each with its path; sizes right-aligned per directory.
    const QString r = reader.root;
    const QStringList list = QString::fromUtf8(entry(zip, "trace/full_list")).split('\n');
    const QString dbSize = QString::number(bytesOf(reader.file).size());
    // A directory is indented by two spaces per level and its files by two more, with sizes padded
    // to the widest in that directory. books is at level 3, so its files start after 8 spaces; 123
    // is 3 digits wide, so 5 gets 2 more. The 10 for media.xml.bak is the length of "the backup",
    // padded to the digits of media.xml's size.
    QCOMPARE(list.mid(0, 12),
             (QStringList{r, "", "  " + r + "/database", "", "    " + r + "/database/cache",
                          "      " + dbSize + " media.xml",
                          "      " + QString("%1").arg(10, int(dbSize.size())) + " media.xml.bak",
                          "", "    " + r + "/database/media", "",
                          "      " + r + "/database/media/books", "          5 a.lrf"}));
    // value() gives an empty string when the list is too short, so the comparison fails instead of
    // the index asserting.
    QCOMPARE(list.value(12), QString("        123 b.txt"));
}

// Optional files are left out when there is nothing to put in them; five entries remain, under a
// folder named after the archive.
void TestDebugInfo::withoutBackupOrStages()
{
    QTemporaryDir tmp;
    Reader reader;
    QVERIFY(reader.load(tmp.path() + "/reader"));
    Settings settings;
    settings.collect_debug = false;
    ScriptedQuestions q;
    q.fileAnswers = {tmp.path() + "/debug_info.zip"};
    reader.media.collectDebug(q, settings, reader.facts());
    UnZip zip;
    QCOMPARE(zip.openFile(tmp.path() + "/debug_info.zip"), 0);
    QStringList names = zip.entryNames();
    names.sort();
    QCOMPARE(names,
             (QStringList{"debug_info/full_list", "debug_info/general", "debug_info/logwidget",
                          "debug_info/media_xml.xml", "debug_info/new-media_xml.xml"}));

    // The next run starts where the last one saved; cancelling the dialog does nothing.
    q.asked.clear();
    // The one scripted answer was used up by the first run, so this dialog counts as cancelled and
    // no message follows.
    reader.media.collectDebug(q, settings, reader.facts());
    QVERIFY(q.asked.isEmpty());
}

// After an update the archive tells what it planned, as the log window showed it.
void TestDebugInfo::summaryOfTheUpdate()
{
    QTemporaryDir tmp;
    Reader reader;
    QVERIFY(reader.load(tmp.path() + "/reader"));
    // The database still lists a.lrf, so the update has to report it as removed.
    QVERIFY(QFile::remove(reader.root + "/database/media/books/a.lrf"));
    // A book in a subfolder gives a collection of that folder's name, here Travel.
    QVERIFY(writeFile(reader.root + "/database/media/books/Travel/c.txt", "c"));
    Settings settings;
    settings.load();
    // Both values are set after load(), so stored settings can't replace them.
    settings.collect_debug = false;
    settings.create_others = false;
    {
        // The report is destroyed before collectDebug runs, so the summary has to come from the
        // plan that media keeps.
        CaptureReport report;
        QVERIFY(reader.media.updateCollections(report, settings));
    }
    QVERIFY(reader.media.plan);
    ScriptedQuestions q;
    q.fileAnswers = {tmp.path() + "/debug_info.zip"};
    reader.media.collectDebug(q, settings, reader.facts());
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].title, QString("Success"));

    UnZip zip;
    QCOMPARE(zip.openFile(tmp.path() + "/debug_info.zip"), 0);
    // Two books are added: c.txt, which is new on disk, and b.txt, which the database did not
    // list.
    QCOMPARE(QString::fromUtf8(entry(zip, "debug_info/summary")),
             QString("Summary\n"
                     "    Collections added: 1\n        Travel\n"
                     "    Collections removed: 0\n    Collections renamed: 0\n"
                     "    Collections kept: 0\n"
                     "    Books added: 2\n        database/media/books/b.txt\n"
                     "        database/media/books/Travel/c.txt\n"
                     "    Books removed: 1\n        database/media/books/a.lrf\n"
                     "    Books moved: 0\n"));
}

// Each row puts something different at the archive's path without ".zip"; kind is read back by
// QFETCH.
void TestDebugInfo::userEntryOfTheArchiveName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to a folder") << "link";
    QTest::newRow("file") << "file";
}

// Whatever of the archive's name is beside it belongs to the user: the files are staged in a
// private folder, and only that goes afterwards.
void TestDebugInfo::userEntryOfTheArchiveName()
{
    QFETCH(QString, kind);
    QTemporaryDir tmp;
    Reader reader;
    QVERIFY(reader.load(tmp.path() + "/reader"));
    const QStringList books{"a.fb2", "b.fb2", "c.fb2", "d.fb2", "e.fb2"};
    const QString elsewhere = tmp.path() + "/elsewhere/MyBooks";
    const QString beside = tmp.path() + "/out/MyBooks";
    QVERIFY(QDir().mkpath(elsewhere) && QDir().mkpath(tmp.path() + "/out"));
    // Where the books really are. For a link that is the target, so a cleanup that followed the
    // link would be noticed there.
    const QString folder = kind == "folder" ? beside : elsewhere;
    if (kind == "file") {
        QVERIFY(writeFile(beside, "notes"));
    } else {
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : books)
            QVERIFY(writeFile(folder + "/" + name, name.toUtf8()));
        if (kind == "link")
            QVERIFY(QFile::link(elsewhere, beside));
    }
    const QString systemTemp = tmp.path() + "/system-temp";
    QVERIFY(QDir().mkpath(systemTemp));
    Settings settings;
    settings.collect_debug = false;
    ScriptedQuestions q;
    q.fileAnswers = {beside + ".zip"};
    {
        // Staging goes to a folder of the test's own, which makes leftovers visible below. The
        // block ends the override before the checks.
        const SystemTemp temp(systemTemp);
        reader.media.collectDebug(q, settings, reader.facts());
    }
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].title, QString("Success"));

    if (kind == "file") {
        QCOMPARE(bytesOf(beside), QByteArray("notes"));
    } else {
        QCOMPARE(QFileInfo(beside).isSymLink(), kind == "link");
        // The exact list shows both that no book went missing and that no staged file was put
        // among them.
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), books);
        for (const QString& name : books)
            QCOMPARE(bytesOf(folder + "/" + name), name.toUtf8());
    }
    QVERIFY(QDir(systemTemp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    UnZip zip;
    QCOMPARE(zip.openFile(beside + ".zip"), 0);
    QStringList names = zip.entryNames();
    names.sort();
    // Entries carry the archive's name even though they were staged elsewhere.
    QCOMPARE(names, (QStringList{"MyBooks/full_list", "MyBooks/general", "MyBooks/logwidget",
                                 "MyBooks/media_xml.xml", "MyBooks/new-media_xml.xml"}));
}

// Three ways to fail, each ending in exactly one message whose title names the step. The database
// is deleted and not restored, so that case stays last.
void TestDebugInfo::failures()
{
    QTemporaryDir tmp;
    Reader reader;
    QVERIFY(reader.load(tmp.path() + "/reader"));
    Settings settings;
    ScriptedQuestions q;

    // The archive cannot be created where no directory is.
    q.fileAnswers = {tmp.path() + "/no such dir/x.zip"};
    reader.media.collectDebug(q, settings, reader.facts());
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].title, QString("Can't open archive"));

    // No private folder to stage in: nothing else is tried.
    q.asked.clear();
    q.fileAnswers = {tmp.path() + "/x.zip"};
    {
        const SystemTemp temp(tmp.path() + "/no such temp");
        reader.media.collectDebug(q, settings, reader.facts());
    }
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].title, QString("Create directory error"));
    // The text goes on with a generated folder name, so only its start can be compared; the full
    // text is printed on failure.
    QVERIFY2(q.asked[0].text.startsWith("Can't create " + tmp.path() + "/no such temp/"),
             qPrintable(q.asked[0].text));

    // The database gone meanwhile: its copy fails and says which.
    QVERIFY(QFile::remove(reader.file));
    q.asked.clear();
    q.fileAnswers = {tmp.path() + "/x.zip"};
    reader.media.collectDebug(q, settings, reader.facts());
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].title, QString("Can't copy file"));
    QVERIFY(q.asked[0].text.startsWith("Can't copy <b><font color=#0000ff>" + reader.file));
}

// The class uses Q_OBJECT in a .cpp file, so its moc output has to be included here, after the
// definition, or the meta-object would be undefined at link time.
QUIREBAY_TEST_MAIN(TestDebugInfo)
#include "tst_debuginfo.moc"
