#include "readerdb/Media.h"
#include "settings/Settings.h"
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

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray entry(UnZip& zip, const QString& name)
{
    QByteArray out;
    return zip.extractToMemory(name, &out, UnZip::DefaultMaxBytes) == 0 ? out : "<missing>";
}

struct Reader {
    BookCache cache;
    QList<BookInfo> books;
    Media media{cache, books};
    QString root;
    QString file;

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
    void failures();
};

void TestDebugInfo::archiveHoldsEverything()
{
    QTemporaryDir tmp;
    Reader reader;
    QVERIFY(reader.load(tmp.path() + "/reader"));
    QVERIFY(writeFile(reader.file + ".bak", "the backup"));
    reader.media.records.append_child("xs1:playlist").append_attribute("title") = "New";
    for (int stage = 0; stage < Media::kStageCount; ++stage)
        reader.media.stageDumps[size_t(stage)] = QString("stage %1 ✓").arg(stage + 1);
    Settings settings;
    settings.collect_debug = true;
    QSettings().setValue("Config/html_report", true);

    // A name in a dotted directory, without ".zip": the suffix is added and remembered.
    const QString dir = tmp.path() + "/my.files";
    QVERIFY(QDir().mkpath(dir + "/trace/left over from a failed run"));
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
    QVERIFY(!QFileInfo::exists(dir + "/trace")); // the staging directory is gone

    UnZip zip;
    QCOMPARE(zip.openFile(archive), 0);
    QStringList names = zip.entryNames();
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
    QVERIFY(general[1].startsWith("Date:      "));
    QCOMPARE(general.mid(2, 6),
             (QStringList{"Mode:      PRS505", "Parent:    lFPanel", "  root:    " + reader.root,
                          "  pwd:     " + reader.root + "/database/media/books", "", "Settings:"}));
    QVERIFY(general.contains("    \"Config/html_report\" = \"true\""));
    QVERIFY(general.contains("    \"DebugInfo/output_file\" = \"" + archive + "\""));

    // Directories last, each with its path; sizes right-aligned per directory.
    const QString r = reader.root;
    const QStringList list = QString::fromUtf8(entry(zip, "trace/full_list")).split('\n');
    const QString dbSize = QString::number(bytesOf(reader.file).size());
    QCOMPARE(list.mid(0, 12),
             (QStringList{r, "", "  " + r + "/database", "", "    " + r + "/database/cache",
                          "      " + dbSize + " media.xml",
                          "      " + QString("%1").arg(10, int(dbSize.size())) + " media.xml.bak",
                          "", "    " + r + "/database/media", "",
                          "      " + r + "/database/media/books", "          5 a.lrf"}));
    QCOMPARE(list.value(12), QString("        123 b.txt"));
}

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
    reader.media.collectDebug(q, settings, reader.facts());
    QVERIFY(q.asked.isEmpty());
}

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

    // The database gone meanwhile: its copy fails and says which.
    QVERIFY(QFile::remove(reader.file));
    q.asked.clear();
    q.fileAnswers = {tmp.path() + "/x.zip"};
    reader.media.collectDebug(q, settings, reader.facts());
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].title, QString("Can't copy file"));
    QVERIFY(q.asked[0].text.startsWith("Can't copy <b><font color=#0000ff>" + reader.file));
}

QUIREBAY_TEST_MAIN(TestDebugInfo)
#include "tst_debuginfo.moc"
