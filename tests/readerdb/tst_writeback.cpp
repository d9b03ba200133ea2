#include "fileops/Mounts.h"
#include "readerdb/Media.h"
#include "readerdb/MediaXml.h"
#include "support/ReaderFixtures.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QDir>
#include <QTemporaryDir>

using namespace ReaderFixtures;

namespace
{

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entriesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

Database sample()
{
    Database db;
    db.nextId = 10;
    db.books = {book(QStringLiteral("database/media/books/a.lrf"), 1, QStringLiteral("Толстой"),
                     QStringLiteral("Война и мир")),
                book(QStringLiteral("database/media/books/b.fb2"), 2)};
    db.playlists = {{QStringLiteral("Old"), 3, {1, 2}}};
    return db;
}

// A loaded database of one volume, with the document changed in memory as an update would.
struct Loaded {
    BookCache cache;
    QList<BookInfo> books;
    Media media{cache, books};
    QString root;
    QString file;

    bool load(const QString& volume, Volume kind = Volume::Internal)
    {
        root = volume;
        const Database db = sample();
        file = makeVolume(root, kind, db);
        QString error;
        const QString booksDir = root + QLatin1Char('/') + booksRelativePath(kind);
        const bool ok = kind == Volume::Card ? media.readCacheXml(root, booksDir, file, error)
                                             : media.readMediaXml(root, booksDir, file, error);
        if (!ok)
            qWarning() << error;
        return ok;
    }
    // Grows the document well past the file's size: the new content needs room the old had not.
    void change(int playlists = 1)
    {
        for (int i = 0; i < playlists; ++i) {
            pugi::xml_node list = media.records.append_child(media.tag("xs1:playlist"));
            list.append_attribute("title") = "New";
            list.append_attribute("id") = 100 + i;
        }
    }
};

} // namespace

class TestWriteBack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacesWithBackup();
    void failuresLeaveTheDatabaseWhole();
    void fullDisk();
    void readOnlyVolume();
    void editedPreview();
    void refusedPreview_data();
    void refusedPreview();
    void stalePreviewIsNotWritten();
    void cancelReloads();
};

void TestWriteBack::replacesWithBackup()
{
    QTemporaryDir tmp;
    Loaded db;
    QVERIFY(db.load(tmp.path() + "/my reader"));
    const QByteArray before = bytesOf(db.file);
    QVERIFY(writeFile(db.file + ".bak", "an older backup"));
    db.change();

    ScriptedQuestions q;
    QVERIFY(db.media.saveXml(q));
    QCOMPARE(bytesOf(db.file), db.media.serialized());
    QVERIFY(bytesOf(db.file).contains("title=\"New\""));
    QCOMPARE(bytesOf(db.file + ".bak"), before);
    // Nothing but the two files: no temporary is left beside them.
    QCOMPARE(entriesOf(QFileInfo(db.file).path()), (QStringList{"media.xml", "media.xml.bak"}));
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].icon, Questions::Information);
    QCOMPARE(q.asked[0].title, QString("OK"));
    QCOMPARE(q.asked[0].text, "File  <b><font color=#0000ff>" +
                                  QString(db.file).replace(" ", "&nbsp;") +
                                  "</font> <font color=#008000><br>saved successfully</font></b>");

    // The card's file is written in its own kind as well.
    Loaded card;
    QVERIFY(card.load(tmp.path() + "/card", Volume::Card));
    card.change();
    QVERIFY(card.media.saveXml(q));
    QVERIFY(bytesOf(card.file).contains("<playlist title=\"New\""));
}

void TestWriteBack::failuresLeaveTheDatabaseWhole()
{
    QTemporaryDir tmp;
    Loaded db;
    QVERIFY(db.load(tmp.path()));
    const QByteArray before = bytesOf(db.file);
    db.change();
    ScriptedQuestions q;

    // A backup that cannot be removed stops before anything changes.
    QVERIFY(QDir().mkpath(db.file + ".bak/inside"));
    QVERIFY(!db.media.saveXml(q));
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].icon, Questions::Critical);
    QCOMPARE(q.asked[0].title, QString("Can't remove file"));
    QVERIFY(q.asked[0].text.startsWith("Can't remove<b><font color=#0000ff>" + db.file +
                                       ".bak</font><b>: <b><font color=#ff0000>"));
    QCOMPARE(bytesOf(db.file), before);
    QVERIFY(QDir(db.file + ".bak").removeRecursively());

    // The device gone: the database cannot be read for the backup.
    const QString dir = QFileInfo(db.file).path();
    QVERIFY(QDir(dir).removeRecursively());
    QString title;
    QString error;
    QVERIFY(!db.media.writeBack(title, error));
    QCOMPARE(title, QString("Can't backup file"));
    QVERIFY(error.startsWith("Can't copy <b><font color=#0000ff>" + db.file));
    QVERIFY(!QFileInfo::exists(dir));

    // Back again, the same Media writes: a failure leaves it ready for a retry.
    QVERIFY(writeFile(db.file, before));
    QVERIFY(db.media.writeBack(title, error));
    QCOMPARE(bytesOf(db.file + ".bak"), before);
}

void TestWriteBack::fullDisk()
{
    if (const QString why = mountUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TmpfsMount volume(1024 * 1024);
    QVERIFY(volume.mounted);
    Loaded db;
    QVERIFY(db.load(volume.path()));
    const QByteArray before = bytesOf(db.file);
    QVERIFY(writeFile(db.file + ".bak", "the backup of last week"));
    db.change(3000);
    QVERIFY(db.media.serialized().size() > 100 * 1024);

    // Room for the backup (a few pages), none for the new database.
    QVERIFY(writeFile(volume.path() + "/spare", QByteArray(3 * 4096, 's')));
    {
        QFile filler(volume.path() + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    QVERIFY(QFile::remove(volume.path() + "/spare"));
    const QStringList entries = entriesOf(QFileInfo(db.file).path());

    QString title;
    QString error;
    QVERIFY(!db.media.writeBack(title, error));
    QCOMPARE(title, QString("Can't flush file"));
    QVERIFY2(error.startsWith("Can't flush data to<b><font color=#0000ff>" + db.file +
                              "</font><b>:<br> <b><font color=#ff0000>"),
             qPrintable(error));
    QCOMPARE(bytesOf(db.file), before);
    QCOMPARE(bytesOf(db.file + ".bak"), before); // the backup step was complete
    QCOMPARE(entriesOf(QFileInfo(db.file).path()), entries);

    // No room even for the backup: the old backup stays as well.
    QVERIFY(writeFile(db.file + ".bak", "the backup of last week"));
    {
        QFile filler(volume.path() + "/filler2");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(512, 'x')) == 512 && filler.flush()) {
        }
    }
    QVERIFY(!db.media.writeBack(title, error));
    QCOMPARE(title, QString("Can't backup file"));
    QCOMPARE(bytesOf(db.file), before);
    QCOMPARE(bytesOf(db.file + ".bak"), QByteArray("the backup of last week"));
    QCOMPARE(entriesOf(QFileInfo(db.file).path()), entries);

    // Space freed: the retry writes.
    QVERIFY(QFile::remove(volume.path() + "/filler"));
    QVERIFY(db.media.writeBack(title, error));
    QCOMPARE(bytesOf(db.file), db.media.serialized());
    QCOMPARE(bytesOf(db.file + ".bak"), before);
}

void TestWriteBack::readOnlyVolume()
{
    if (const QString why = mountUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TmpfsMount volume(1024 * 1024);
    QVERIFY(volume.mounted);
    Loaded db;
    QVERIFY(db.load(volume.path()));
    const QByteArray before = bytesOf(db.file);
    db.change();
    ReadOnlyBind readOnly(volume.path());
    QVERIFY(readOnly.readOnly);
    QString title;
    QString error;
    QVERIFY(!db.media.writeBack(title, error));
    QCOMPARE(title, QString("Can't backup file"));
    QVERIFY(error.contains("<font color=#ff0000>"));
    QCOMPARE(bytesOf(db.file), before);
    QVERIFY(!QFileInfo::exists(db.file + ".bak"));
}

void TestWriteBack::editedPreview()
{
    QTemporaryDir tmp;
    Loaded db;
    QVERIFY(db.load(tmp.path()));
    db.change();
    db.media.editedText = db.media.serializedText().replace("Война и мир", "Анна Каренина");
    db.media.edited = true;
    db.media.editedGeneration = db.media.generation;
    const QByteArray expected = encodeXmlText(db.media.editedText);

    QString title;
    QString error;
    QVERIFY(db.media.writeBack(title, error));
    const QByteArray written = bytesOf(db.file);
    QCOMPARE(written, expected);
    QVERIFY(written.contains(QString("title=\"Анна Каренина\"").toUtf8()));
    // The document in memory follows what was written, and the text is used once.
    QVERIFY(!db.media.edited);
    QCOMPARE(db.cache.value(db.root + "/database/media/books/a.lrf").title,
             QString("Анна Каренина"));
    QCOMPARE(db.media.serialized(), written);
}

void TestWriteBack::refusedPreview_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not well-formed") << "</xs1:playlist>"
                                     << "</xs1:playlis>"
                                     << "Line: *, Column: * -- *";
    QTest::newRow("other kind") << "xdbLite"
                                << "cache"
                                << "Should be one \"xdbLite\" tag!";
    QTest::newRow("wrapped") << "<xdbLite"
                             << "<wrap><xdbLite"
                             << "The document element is \"wrap\" instead of \"xdbLite\".";
    QTest::newRow("book without path") << "path=\"database/media/books/b.fb2\""
                                       << ""
                                       << "File: *<br>Line: * - missing path";
}

void TestWriteBack::refusedPreview()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    Loaded db;
    QVERIFY(db.load(tmp.path()));
    const QByteArray before = bytesOf(db.file);
    db.change();
    QString text = db.media.serializedText().replace(from, to);
    if (to.startsWith("<wrap>"))
        text += "</wrap>";
    QVERIFY(text != db.media.serializedText());
    db.media.editedText = text;
    db.media.edited = true;
    db.media.editedGeneration = db.media.generation;

    ScriptedQuestions q;
    QVERIFY(!db.media.saveXml(q));
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].icon, Questions::Critical);
    QCOMPARE(q.asked[0].title, QString("Can't save preview"));
    const QString shown = q.asked[0].text;
    const QString pattern = QRegularExpression::escape(reason).replace("\\*", ".*");
    QVERIFY2(QRegularExpression(pattern).match(shown).hasMatch(), qPrintable(shown));
    QCOMPARE(bytesOf(db.file), before);
    QVERIFY(!QFileInfo::exists(db.file + ".bak"));
    QVERIFY(db.media.edited); // kept, so that the user can go back and correct it
}

void TestWriteBack::stalePreviewIsNotWritten()
{
    QTemporaryDir tmp;
    Loaded db;
    QVERIFY(db.load(tmp.path()));
    db.media.editedText = db.media.serializedText().replace("Война и мир", "Stale");
    db.media.edited = true;
    db.media.editedGeneration = db.media.generation;
    // Cancel reloads: the preview belonged to the document before.
    ScriptedQuestions q;
    QVERIFY(db.media.cancelXml(q));
    db.media.edited = true; // even if something set it again
    db.change();
    QString title;
    QString error;
    QVERIFY(db.media.writeBack(title, error));
    QVERIFY(!bytesOf(db.file).contains("Stale"));
    QCOMPARE(bytesOf(db.file), db.media.serialized());
}

void TestWriteBack::cancelReloads()
{
    QTemporaryDir tmp;
    Loaded db;
    QVERIFY(db.load(tmp.path()));
    const QString key = db.root + "/database/media/books/a.lrf";
    db.cache[key].title = "changed in memory";
    db.change();
    ScriptedQuestions q;
    QVERIFY(db.media.cancelXml(q));
    QVERIFY(q.asked.isEmpty());
    QCOMPARE(db.cache.value(key).title, QString("Война и мир"));
    QVERIFY(!db.media.serialized().contains("title=\"New\""));

    // A file that no longer loads: the warning names it, the document in memory stays.
    QVERIFY(writeFile(db.file, "<xdbLite>"));
    QVERIFY(!db.media.cancelXml(q));
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].icon, Questions::Warning);
    QCOMPARE(q.asked[0].title, QString("Media file error"));
    QVERIFY(q.asked[0].text.startsWith(
        "<b>Media file error:</b><br><font color=#ff0000><b>File: " + db.file + "<br>Line: "));
    QVERIFY(db.media.doc->document_element());
}

QUIREBAY_TEST_MAIN(TestWriteBack)
#include "tst_writeback.moc"
