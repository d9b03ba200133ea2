/*
 * Runs the save, preview and cancel paths of Media, and DatabaseLock, against real files on
 * throwaway volumes. Loaded makes a volume, reads it into a Media and lets a test change the
 * document in memory. The test then calls saveXml, which reports through ScriptedQuestions, or
 * writeBack, which hands back a title and an error text, and compares the bytes on disk with those
 * from before. A save that fails must leave the database as it was; one that succeeds puts the old
 * bytes into the .bak file. Tests of full and read-only disks need a mount and skip where none can
 * be made.
 */
#include "readerdb/Media.h"
#include "readerdb/MediaXml.h"
#include "readerdb/ReaderVolume.h"
#include "support/FullDisk.h"
#include "support/Mounts.h"
#include "support/ReaderFixtures.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace ReaderFixtures;

namespace
{

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // A file that can't be opened gives a marker instead of empty bytes, so it is never mistaken
    // for an empty file. Two equal markers before and after a save show that the file was not
    // created.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entriesOf(const QString& dir)
{
    // Hidden entries are included so that a leftover temporary whose name starts with a dot is
    // seen too.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Every file below root with its content, links followed.
QMap<QString, QByteArray> contentsBelow(const QString& root)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Only the root is cut off, so keys keep their leading slash: below "/t/outside", the file
        // "/t/outside/cache/media.xml" gets the key "/cache/media.xml".
        found.insert(path.mid(root.size()), bytesOf(path));
    }
    return found;
}

// The numbers used here, 1 to 3, stay below nextId. The title of the first book is the text that
// the preview and cancel tests replace and look for, so changing it breaks them.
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
    // Must stay below cache and books: members are built in the order of their declaration, and
    // media is built from these two.
    Media media{cache, books};
    QString root;
    // The path makeVolume returned. The tests find the backup and the lock file by adding ".bak"
    // or ".lock" to it.
    QString file;

    // Writes a fresh sample volume and reads it back with the reader for its kind. On failure the
    // reason goes to the log and the result is false, so callers wrap the call in QVERIFY.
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
            // The tag name goes through media.tag because the two kinds differ: an internal
            // database has "xs1:playlist", a card plain "playlist".
            pugi::xml_node list = media.records.append_child(media.tag("xs1:playlist"));
            // The title has to come before the id, since the card test searches for the start of
            // the tag with the title directly after the name.
            list.append_attribute("title") = "New";
            // Ids start well above the sample's numbers; change(3000) uses 100 to 3099.
            list.append_attribute("id") = 100 + i;
        }
    }
};

} // namespace

// Each test makes its own volume, so none depends on files another has left. A slot ending in
// _data fills a table, and Qt Test runs the slot of the same name without that ending once for
// each row.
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
    void linksOutOfTheVolume_data();
    void linksOutOfTheVolume();
    void documentTheLoaderRefuses_data();
    void documentTheLoaderRefuses();
    void updateLock();
    void updateLockOfAKilledProcess();
};

void TestWriteBack::replacesWithBackup()
{
    QTemporaryDir tmp;
    Loaded db;
    // The space in the folder name matters: the message below must show it as "&nbsp;", while the
    // path on disk keeps it.
    QVERIFY(db.load(tmp.path() + "/my reader"));
    const QByteArray before = bytesOf(db.file);
    // An older backup is already there, so the check on the .bak file also proves that it gets
    // replaced.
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
    // Searching from the opening bracket shows that the card's tag was written without the "xs1:"
    // prefix.
    QVERIFY(bytesOf(card.file).contains("<playlist title=\"New\""));
}

// Takes one Media through two failures at different steps and then a success, with the same change
// pending throughout. The order matters, as each part first undoes the obstacle of the one before.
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
    // Calling writeBack directly gives the title and the error text without a question being
    // asked.
    QVERIFY(!db.media.writeBack(title, error));
    QCOMPARE(title, QString("Can't backup file"));
    QVERIFY(error.startsWith("Can't copy <b><font color=#0000ff>" + db.file));
    // The failed save must not make the folder anew.
    QVERIFY(!QFileInfo::exists(dir));

    // Back again, the same Media writes: a failure leaves it ready for a retry.
    QVERIFY(writeFile(db.file, before));
    QVERIFY(db.media.writeBack(title, error));
    QCOMPARE(bytesOf(db.file + ".bak"), before);
}

// Runs out of space at two different steps, the new database first and then the backup, and then
// frees space for a retry. The small tmpfs makes the disk quick to fill and its size known.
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
    // 3000 playlists make the new database larger than 102400 bytes, while the old one stays
    // small. The next step depends on that gap.
    db.change(3000);
    QVERIFY(db.media.serialized().size() > 100 * 1024);

    // Room for the backup (a few pages), none for the new database.
    QVERIFY(writeFile(volume.path() + "/spare", QByteArray(3 * 4096, 's')));
    QVERIFY(fillDisk(volume.path() + "/filler"));
    QVERIFY(QFile::remove(volume.path() + "/spare"));
    // Taken after the disk is filled and with the backup present, so any later difference is
    // something a failed save added or removed.
    const QStringList entries = entriesOf(QFileInfo(db.file).path());

    QString title;
    QString error;
    QVERIFY(!db.media.writeBack(title, error));
    // This title, not the one for the backup, shows that the save got past the backup and failed
    // on the new file.
    QCOMPARE(title, QString("Can't flush file"));
    QVERIFY2(error.startsWith("Can't flush data to<b><font color=#0000ff>" + db.file +
                              "</font><b>:<br> <b><font color=#ff0000>"),
             qPrintable(error));
    QCOMPARE(bytesOf(db.file), before);
    QCOMPARE(bytesOf(db.file + ".bak"), before); // the backup step was complete
    QCOMPARE(entriesOf(QFileInfo(db.file).path()), entries);

    // No room even for the backup: the old backup stays as well.
    QVERIFY(writeFile(db.file + ".bak", "the backup of last week"));
    // The first filler is still there; this one uses up what the spare file had left free.
    QVERIFY(fillDisk(volume.path() + "/filler2"));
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
    // Comes after the load and the change, because making the volume needs a writable disk.
    // Declared after volume, it is also destroyed before it.
    ReadOnlyBind readOnly(volume.path());
    QVERIFY(readOnly.readOnly);
    QString title;
    QString error;
    QVERIFY(!db.media.writeBack(title, error));
    QCOMPARE(title, QString("Can't backup file"));
    QVERIFY(error.contains("<font color=#ff0000>"));
    QCOMPARE(bytesOf(db.file), before);
    // No backup appears, not even a partial one.
    QVERIFY(!QFileInfo::exists(db.file + ".bak"));
}

// An edited preview is saved as its own text, in place of the document in memory. A test has to
// set the text, the flag and the generation together for the preview to count.
void TestWriteBack::editedPreview()
{
    QTemporaryDir tmp;
    Loaded db;
    QVERIFY(db.load(tmp.path()));
    db.change();
    db.media.editedText = db.media.serializedText().replace("Война и мир", "Анна Каренина");
    db.media.edited = true;
    // Ties the text to the document it was made from; a preview from before a reload must not be
    // written.
    db.media.editedGeneration = db.media.generation;
    // Encoded before the save, because the save uses the preview up.
    const QByteArray expected = encodeXmlText(db.media.editedText);

    QString title;
    QString error;
    QVERIFY(db.media.writeBack(title, error));
    const QByteArray written = bytesOf(db.file);
    QCOMPARE(written, expected);
    QVERIFY(written.contains(QString("title=\"Анна Каренина\"").toUtf8()));
    // The document in memory follows what was written, and the text is used once.
    QVERIFY(!db.media.edited);
    // The cache has the new title too, so the books were read again from the written text and not
    // only the document.
    QCOMPARE(db.cache.value(db.root + "/database/media/books/a.lrf").title,
             QString("Анна Каренина"));
    QCOMPARE(db.media.serialized(), written);
}

// Each row replaces "from" with "to" throughout the serialized text, and "reason" is what the
// message must contain, with "*" standing for any run of characters.
void TestWriteBack::refusedPreview_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("reason");
    // The closing tag no longer matches its opening tag.
    QTest::newRow("not well-formed") << "</xs1:playlist>"
                                     << "</xs1:playlis>"
                                     << "Line: *, Column: * -- *";
    // Replaces the name in the opening and the closing tag alike, so the text stays well-formed
    // and only the kind is wrong.
    QTest::newRow("other kind") << "xdbLite"
                                << "cache"
                                << "Should be one \"xdbLite\" tag!";
    // Only the opening tag matches "<xdbLite"; the test itself adds the closing "</wrap>" at the
    // end.
    QTest::newRow("wrapped") << "<xdbLite"
                             << "<wrap><xdbLite"
                             << "The document element is \"wrap\" instead of \"xdbLite\".";
    QTest::newRow("book without path") << "path=\"database/media/books/b.fb2\""
                                       << ""
                                       << "File: *<br>Line: * - missing path";
}

// Refused text must leave the disk untouched and the preview in place. The text is checked before
// the backup step, so no .bak file may appear either.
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
    // Fails a row whose "from" does not occur in the text, which would otherwise test an unchanged
    // document.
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
    // escape turns each "*" into "\*", and the replacement turns that into ".*". "missing path"
    // has no star and must appear as it stands.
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
    // The save must not go by this flag alone.
    db.media.edited = true; // even if something set it again
    db.change();
    QString title;
    QString error;
    QVERIFY(db.media.writeBack(title, error));
    // Checks both sides: the old preview is absent, and the file equals the document as changed
    // after the reload.
    QVERIFY(!bytesOf(db.file).contains("Stale"));
    QCOMPARE(bytesOf(db.file), db.media.serialized());
}

void TestWriteBack::cancelReloads()
{
    QTemporaryDir tmp;
    Loaded db;
    QVERIFY(db.load(tmp.path()));
    const QString key = db.root + "/database/media/books/a.lrf";
    // Changes the cache here and the document on the next line, since cancelling has to undo both.
    db.cache[key].title = "changed in memory";
    db.change();
    ScriptedQuestions q;
    QVERIFY(db.media.cancelXml(q));
    // A reload that works asks and reports nothing.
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

// Lets the enum travel in a QVariant, which the test table and QFETCH need. The macro has to stand
// outside any namespace, with the full name of the type.
Q_DECLARE_METATYPE(ReaderFixtures::Volume)

void TestWriteBack::linksOutOfTheVolume_data()
{
    QTest::addColumn<Volume>("kind");
    QTest::addColumn<QString>("entry");  // made a link, relative to the volume
    QTest::addColumn<QString>("target"); // where it leads, relative to the test's folder
    QTest::addColumn<QString>("made");   // the target: the entry moved there, a user's file, none
    QTest::addColumn<bool>("written");
    const QString bak = "database/cache/media.xml.bak";
    const QString db = "database/cache/media.xml";
    QTest::newRow("backup to a user file") << Volume::Internal << bak << "outside/victim"
                                           << "user" << false;
    // The target does not exist, so nothing can be overwritten yet; the save must still refuse, or
    // it would create a file outside.
    QTest::newRow("backup to a file yet to be made") << Volume::Internal << bak << "outside/new"
                                                     << "none" << false;
    QTest::newRow("database to a user file") << Volume::Internal << db << "outside/db.xml"
                                             << "moved" << false;
    QTest::newRow("database folder") << Volume::Internal << "database/cache"
                                     << "outside/cache"
                                     << "moved" << false;
    QTest::newRow("card backup") << Volume::Card << "Sony Reader/database/cache.xml.bak"
                                 << "outside/victim"
                                 << "user" << false;
    QTest::newRow("card database folder") << Volume::Card << "Sony Reader/database"
                                          << "outside/db"
                                          << "moved" << false;
    // From here on the links stay inside the volume, and the save has to succeed.
    QTest::newRow("backup within the volume") << Volume::Internal << bak << "vol/keep/old.bak"
                                              << "user" << true;
    QTest::newRow("dangling backup within the volume") << Volume::Internal << bak << "vol/keep/none"
                                                       << "none" << true;
    QTest::newRow("database within the volume") << Volume::Internal << db << "vol/keep/media.xml"
                                                << "moved" << true;
    QTest::newRow("database folder within the volume") << Volume::Internal << "database/cache"
                                                       << "vol/keep/cache"
                                                       << "moved" << true;
    // With an empty entry the volume itself is opened through a link and nothing inside it is
    // moved. "moved" only keeps the test from looking for a replaced link.
    QTest::newRow("volume given through a link") << Volume::Internal << QString() << "vol"
                                                 << "moved" << true;
}

// No file outside the volume is written or replaced; a link within it is replaced by the file,
// never written through.
void TestWriteBack::linksOutOfTheVolume()
{
    QFETCH(Volume, kind);
    QFETCH(QString, entry);
    QFETCH(QString, target);
    QFETCH(QString, made);
    QFETCH(bool, written);
    QTemporaryDir tmp;
    const QString top = tmp.path();
    QVERIFY(QDir().mkpath(top + "/outside") && QDir().mkpath(top + "/vol/keep"));
    QVERIFY(writeFile(top + "/outside/precious", "the user's own"));
    Loaded db;
    const QString volume = entry.isEmpty() ? top + "/volume-link" : top + "/vol";
    if (entry.isEmpty())
        QVERIFY(QFile::link(top + "/vol", volume));
    // Loaded while the volume still holds plain files; the link is put in place afterwards, as if
    // the volume had changed after reading.
    QVERIFY(db.load(volume, kind));
    const QByteArray before = bytesOf(db.file);
    if (!entry.isEmpty()) {
        const QString link = volume + "/" + entry;
        const QString to = top + "/" + target;
        // "moved" puts the real entry at the target, so the database can still be read through the
        // link. "user" puts a foreign file there, and "none" leaves the link dangling.
        if (made == "moved")
            QVERIFY(QDir().rename(link, to));
        else if (made == "user")
            QVERIFY(writeFile(to, "the user's own"));
        QVERIFY(QFile::link(to, link));
    }
    // Taken after the setup, so that an entry moved outside belongs to what must stay the same.
    const QMap<QString, QByteArray> outside = contentsBelow(top + "/outside");
    // For a "none" row this is the "<missing>" marker, and the comparison at the end then shows
    // that the target was not created.
    const QByteArray targetBytes = bytesOf(top + "/" + target);
    db.change();

    ScriptedQuestions q;
    QCOMPARE(db.media.saveXml(q), written);
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(contentsBelow(top + "/outside"), outside);
    if (!written) {
        QCOMPARE(q.asked[0].icon, Questions::Critical);
        QCOMPARE(q.asked[0].title, QString("Can't write file"));
        QVERIFY2(q.asked[0].text.contains(volume + "/" + entry) &&
                     q.asked[0].text.contains("leads out of the volume " + volume),
                 qPrintable(q.asked[0].text));
        // A refused save leaves the link itself in place as well.
        QVERIFY(QFileInfo(volume + "/" + entry).isSymLink());
        QCOMPARE(bytesOf(db.file), before);
        return;
    }
    QCOMPARE(q.asked[0].title, QString("OK"));
    QCOMPARE(bytesOf(db.file), db.media.serialized());
    QCOMPARE(bytesOf(db.file + ".bak"), before);
    // For the row that links the database, the entry equals "database/cache/media.xml", so the
    // link must have become a file. For a linked folder it is "database/cache": that link stays,
    // and the new files go into the folder it leads to.
    if (made != "moved" || entry == db.file.mid(volume.size() + 1)) {
        // A link to a file: the link became the file, what it led to is as it was.
        QVERIFY(!QFileInfo(volume + "/" + entry).isSymLink());
        QCOMPARE(bytesOf(top + "/" + target), targetBytes);
    }
    QVERIFY(contentsBelow(QFileInfo(db.file).path()).size() == 2); // no temporary left
}

void TestWriteBack::documentTheLoaderRefuses_data()
{
    // "change" picks the branch in the test; "reason" is the part of the loader's message that
    // must reach the user.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("over the size limit") << "huge"
                                         << "File too large";
    QTest::newRow("book without a path") << "no path"
                                         << "missing path";
}

// What the next load would refuse is not written: the old database stays and can be read.
void TestWriteBack::documentTheLoaderRefuses()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    Loaded db;
    QVERIFY(db.load(tmp.path()));
    const QByteArray before = bytesOf(db.file);
    if (change == "huge") {
        // The title alone is as long as the limit, so the markup around it takes the document
        // over.
        const std::string title(size_t(Media::kMaxDatabaseBytes), 'x');
        db.media.firstText.attribute("title").set_value(title.c_str());
    } else {
        // The verified result shows that the attribute was there to remove.
        QVERIFY(db.media.firstText.remove_attribute("path"));
    }

    ScriptedQuestions q;
    QVERIFY(!db.media.saveXml(q));
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].icon, Questions::Critical);
    QCOMPARE(q.asked[0].title, QString("Can't save file"));
    QVERIFY2(q.asked[0].text.startsWith("The new database is not written to <b><font "
                                        "color=#0000ff>" +
                                        db.file + "</font></b>: it would not load again.") &&
                 q.asked[0].text.contains(reason),
             qPrintable(q.asked[0].text.left(500)));
    QCOMPARE(bytesOf(db.file), before);
    // The check comes before the backup step, so a refused document does not cost the user an
    // older backup.
    QVERIFY(!QFileInfo::exists(db.file + ".bak"));
}

// One update of a database at a time; the lock file goes with the lock.
void TestWriteBack::updateLock()
{
    // Covers, in this order, two locks competing for one database, links in the way, and a volume
    // that can't be written. The part that needs a mount comes last, because a skip leaves the
    // function at once.
    QTemporaryDir tmp;
    Loaded db;
    QVERIFY(db.load(tmp.path() + "/vol"));
    const QString lockFile = db.file + ".lock";
    QString error;
    {
        DatabaseLock first;
        QVERIFY(first.acquire(db.file, db.root, error));
        QVERIFY(first.held());
        QVERIFY(QFileInfo(lockFile).isFile());
        DatabaseLock second;
        QVERIFY(!second.acquire(db.file, db.root, error));
        QCOMPARE(error,
                 "Another update of " + db.file + " is running. Try again when it has finished.");
        // Handed on, as the window hands it to its decision, it is still one lock.
        DatabaseLock moved = std::move(first);
        QVERIFY(!first.held() && moved.held());
        // Still refused, so the move neither dropped the lock nor left it with the emptied object.
        QVERIFY(!second.acquire(db.file, db.root, error));
        moved.release();
        QVERIFY(!QFileInfo::exists(lockFile));
        // An object whose acquire failed can be used again. It still holds the lock at the closing
        // brace, so the check after it tests the destructor.
        QVERIFY(second.acquire(db.file, db.root, error));
    }
    QVERIFY(!QFileInfo::exists(lockFile));

    // A link in its place is not followed, and the folder must not lead out of the volume.
    QVERIFY(writeFile(tmp.path() + "/outside/file", "precious"));
    QVERIFY(QFile::link(tmp.path() + "/outside/file", lockFile));
    DatabaseLock lock;
    QVERIFY(!lock.acquire(db.file, db.root, error));
    QVERIFY2(error.startsWith("Can't lock " + lockFile + " for the update: "), qPrintable(error));
    QVERIFY(QFile::remove(lockFile));
    const QString cache = QFileInfo(db.file).path();
    // Now the lock file's own name is free, but its folder is a link that leads outside.
    QVERIFY(QDir().rename(cache, tmp.path() + "/outside/cache"));
    QVERIFY(QFile::link(tmp.path() + "/outside/cache", cache));
    QVERIFY(!lock.acquire(db.file, db.root, error));
    QVERIFY2(error.contains("leads out of the volume"), qPrintable(error));
    // Two files and no more: neither refused attempt left a lock file outside the volume.
    QCOMPARE(contentsBelow(tmp.path() + "/outside").keys(),
             (QStringList{"/cache/media.xml", "/file"}));
    QCOMPARE(bytesOf(tmp.path() + "/outside/file"), QByteArray("precious"));

    // Where nothing can be written, nothing needs guarding.
    if (const QString why = mountUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TmpfsMount volume(1024 * 1024);
    QVERIFY(volume.mounted);
    Loaded onTmpfs;
    QVERIFY(onTmpfs.load(volume.path()));
    ReadOnlyBind readOnly(volume.path());
    QVERIFY(readOnly.readOnly);
    // Success here does not mean that a lock is held; code that needs to know must ask held().
    QVERIFY(lock.acquire(onTmpfs.file, onTmpfs.root, error));
    QVERIFY(!lock.held());
}

// The lock dies with its process: an update killed with SIGKILL locks nobody out, and the file
// it leaves goes with the next lock.
void TestWriteBack::updateLockOfAKilledProcess()
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QTemporaryDir tmp;
    Loaded db;
    QVERIFY(db.load(tmp.path()));
    const QString lockFile = db.file + ".lock";
    QProcess holder;
    // A separate process takes an flock on the same file, so acquire has to respect a lock it did
    // not make itself. The sleep ends the helper after a minute if the test stops early.
    holder.start(python, {"-c",
                          "import fcntl, os, sys, time\n"
                          "fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT)\n"
                          "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                          "print('locked', flush=True)\n"
                          "time.sleep(60)\n",
                          lockFile});
    QVERIFY(holder.waitForReadyRead(10000));
    QVERIFY(holder.readAllStandardOutput().startsWith("locked")); // printed once it holds it
    QString error;
    DatabaseLock lock;
    QVERIFY(!lock.acquire(db.file, db.root, error));
    QVERIFY(error.contains("is running"));

    holder.kill();
    // The kernel drops the lock once the process has ended; trying before that could still find it
    // held.
    QVERIFY(holder.waitForFinished(10000));
    // The killed process had no chance to remove its file, so the file alone must not count as a
    // lock.
    QVERIFY(QFileInfo::exists(lockFile));
    QVERIFY(lock.acquire(db.file, db.root, error));
    lock.release();
    QVERIFY(!QFileInfo::exists(lockFile));
}

// The include after it brings in the moc code, which a Q_OBJECT class defined in a .cpp file needs
// in the same unit.
QUIREBAY_TEST_MAIN(TestWriteBack)
#include "tst_writeback.moc"
