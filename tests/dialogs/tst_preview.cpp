/*
 * Tests the media.xml preview window and the decision step of the log window, from the shown text
 * down to the bytes on disk. PreviewXml reports through a string and a flag owned by its caller,
 * so a test can still read both after the window has deleted itself. The log window tests build a
 * Reader, whose document differs from its file, call CollectionDecision::prepare() and then press
 * a button. ScriptedQuestions records the questions asked on the way and supplies file names.
 * Deletion is asynchronous, so a test takes a QPointer before the closing press and then waits on
 * it.
 */
#include "dialogs/CollectionDecision.h"
#include "dialogs/LogWidget.h"
#include "dialogs/PreviewXml.h"
#include "readerdb/MediaXml.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/ReaderFixtures.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"
#include "zip/UnZip.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

using namespace ReaderFixtures;

namespace
{

// A file that can't be opened yields "<missing>" and not an empty array, so a comparison can't
// succeed just because both sides are empty.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A volume on disk together with the Media read from it. The cache and the book list are declared
// before media because media is constructed from them; tests also look into cache to see what a
// write changed there.
struct Reader {
    BookCache cache;
    QList<BookInfo> books;
    Media media{cache, books};
    QString file;

    explicit Reader(const QString& root, int bookCount = 2)
    {
        Database db;
        // Ids 1 to bookCount are taken by the loop below. With the default of 2 the volume lists
        // 1.lrf and 2.lrf, and the next id is 3.
        db.nextId = bookCount + 1;
        for (int i = 1; i <= bookCount; ++i)
            db.books.append(book(QString("database/media/books/%1.lrf").arg(i), i,
                                 QStringLiteral("Толстой"), QString("Title %1").arg(i)));
        file = makeVolume(root, Volume::Internal, db);
        QString error;
        // Loads the document from the file just made. The playlist "New" is appended only
        // afterwards and so exists in memory alone: it shows up in the file after Ok and is gone
        // from memory after Cancel has reloaded.
        media.readMediaXml(root, root + "/database/media/books", file, error);
        // Changed in memory, as after an update.
        media.records.append_child("xs1:playlist").append_attribute("title") = "New";
    }
};

// Presses a button as the user does; the windows react to pressed().
void press(QPushButton* button)
{
    QVERIFY(button && button->isEnabled());
    // The window reacts to this press, and the release is still sent to the same button. A window
    // that closes itself must therefore put off its deletion until the event loop runs.
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
}

// Polls while running the event loop, which delivers the deferred deletion. The pointer must be
// taken before the press that closes the window, since afterwards the object may be gone.
void waitDeleted(const QPointer<QObject>& object)
{
    QTRY_VERIFY(object.isNull());
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    // Counts up for the whole run, because the temporary directory is shared by all tests: the
    // first volume is reader1, the next reader2, so no test finds files left by another.
    int volumes = 0;
    QString newVolume() { return tmp.path() + QString("/reader%1").arg(++volumes); }

private Q_SLOTS:
    // QtTest runs the private slots as tests in the order declared here. A slot ending in _data
    // only supplies rows for the one it is named after.
    void firstOpenFitsTheScreen();
    void fillThenSaveUnedited();
    void stopEditSave();
    void editRevertSave();
    void cancelWritesNothing();
    void stoppedEditCancelledThenOk_data();
    void stoppedEditCancelledThenOk();
    void logWindowPrepared();
    void summaryBesideTheLog();
    void okWritesAndCloses();
    void failedWriteKeepsTheWindow();
    void cancelReloadsAndCloses();
    void previewThroughTheLogWindow();
    void debugArchiveThroughTheLogWindow();
};

// Without a stored size the window takes a good part of the screen, all of it on the screen.
void TestPreview::firstOpenFitsTheScreen()
{
    // Forgets a size stored by an earlier window, which restoreAndShow() would otherwise bring
    // back.
    QSettings().remove("PreviewXml");
    QString target;
    bool edited = false;
    // Lives on the stack because nothing here closes it. Tests that press Save or Cancel allocate
    // with new, since the window then deletes itself.
    PreviewXml preview(nullptr, &target, &edited);
    preview.restoreAndShow();
    const QRect available = preview.screen()->availableGeometry();
    // Half of each side is the least accepted: an available area of 800x600 asks for at least
    // 400x300.
    QVERIFY2(preview.width() >= available.width() / 2 && preview.height() >= available.height() / 2,
             qPrintable(QString("%1x%2").arg(preview.width()).arg(preview.height())));
    QVERIFY(available.contains(preview.geometry()));
}

void TestPreview::fillThenSaveUnedited()
{
    // Both outputs start with the wrong value, so the checks after fill() prove that it replaces
    // the text and clears the flag.
    QString target = "earlier";
    bool edited = true;
    auto* preview = new PreviewXml(nullptr, &target, &edited);
    QCOMPARE(preview->windowTitle(), QString("media.xml file preview"));
    // Until fill() has ended, Stop is the one button that works; afterwards the same button reads
    // Save and the other two are enabled.
    QCOMPARE(preview->firstButton->text(), QString("Stop"));
    QVERIFY(!preview->secondButton->isEnabled());
    QVERIFY(!preview->thirdButton->isEnabled());
    QVERIFY(preview->textArea->isReadOnly());
    preview->restoreAndShow();
    preview->fill("<a>\n    <b/>\n</a>\n");
    QCOMPARE(target, QString("<a>\n    <b/>\n</a>\n"));
    QVERIFY(!edited);
    QCOMPARE(preview->firstButton->text(), QString("Save"));
    QVERIFY(preview->secondButton->isEnabled());
    QVERIFY(preview->thirdButton->isEnabled());
    const QPointer<QObject> alive(preview);
    press(preview->firstButton);
    waitDeleted(alive);
    QVERIFY(!edited);
}

void TestPreview::stopEditSave()
{
    // Enough lines that filling is still under way when the timer below fires.
    QString text;
    for (int i = 0; i < 400000; ++i)
        text += QString("<line n=\"%1\"/>\n").arg(i);
    QString target;
    bool edited = false;
    auto* preview = new PreviewXml(nullptr, &target, &edited);
    preview->restoreAndShow();
    // Queued before fill() starts, so it fires when fill() lets events through, and the press then
    // means Stop. If fill() did not process events, the text would be complete and the size check
    // below would fail.
    QTimer::singleShot(0, preview, [preview] { press(preview->firstButton); });
    preview->fill(text);
    QVERIFY(preview->stopped);
    // A stopped fill leaves a non-empty, proper prefix of the text in target, and stopping alone
    // does not count as an edit.
    QVERIFY(target.size() > 0 && target.size() < text.size());
    QVERIFY(text.startsWith(target));
    QVERIFY(!edited);

    press(preview->secondButton);
    QCOMPARE(preview->secondButton->text(), QString("Revert"));
    QVERIFY(!preview->textArea->isReadOnly());
    // Puts the cursor at the start so that the typed X comes before the partial text, as the
    // comparison at the end expects.
    preview->textArea->moveCursor(QTextCursor::Start);
    QTest::keyClicks(preview->textArea, "X");
    QVERIFY(edited);
    // Copied before Save. Typing sets the flag at once, but target keeps the filled text until
    // Save replaces it.
    const QString partial = target;
    const QPointer<QObject> alive(preview);
    press(preview->firstButton);
    waitDeleted(alive);
    QCOMPARE(target, "X" + partial);
    QVERIFY(edited);
}

void TestPreview::editRevertSave()
{
    QString target;
    bool edited = false;
    auto* preview = new PreviewXml(nullptr, &target, &edited);
    preview->restoreAndShow();
    preview->fill("<a/>\n");
    // The first press of this button starts editing and turns it into Revert; the second restores
    // the filled text and clears the flag, so Save then reports an unedited document.
    press(preview->secondButton);
    QTest::keyClicks(preview->textArea, "changed");
    QVERIFY(edited);
    press(preview->secondButton); // Revert
    QCOMPARE(preview->textArea->toPlainText(), QString("<a/>\n"));
    QVERIFY(!edited);
    const QPointer<QObject> alive(preview);
    press(preview->firstButton);
    waitDeleted(alive);
    QCOMPARE(target, QString("<a/>\n"));
    QVERIFY(!edited);
}

void TestPreview::cancelWritesNothing()
{
    QString target;
    bool edited = false;
    auto* preview = new PreviewXml(nullptr, &target, &edited);
    preview->restoreAndShow();
    preview->fill("<a/>\n");
    press(preview->secondButton);
    QTest::keyClicks(preview->textArea, "changed");
    // Cancel does not empty target: what fill() put there stays, without the typed text.
    const QString filled = target;
    const QPointer<QObject> alive(preview);
    press(preview->thirdButton);
    waitDeleted(alive);
    QCOMPARE(target, filled);
}

void TestPreview::stoppedEditCancelledThenOk_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("closeButton"); // the window manager's close instead of Cancel
    QTest::newRow("Edit, a change, Cancel") << QString("X") << false;
    QTest::newRow("Edit, a change, window closed") << QString("X") << true;
}

// A preview given up leaves Ok writing the document, however much of it was shown.
void TestPreview::stoppedEditCancelledThenOk()
{
    QFETCH(QString, typed);
    QFETCH(bool, closeButton);
    Reader reader(newVolume());
    ScriptedQuestions q;
    auto* log = new LogWidget;
    log->restoreAndShow();
    CollectionDecision::prepare(log, &reader.media, {});

    // The preview works directly on the document's own editedText and edited, the two fields that
    // carry an edit over to Ok.
    auto* preview = new PreviewXml(log, &reader.media.editedText, &reader.media.edited);
    preview->restoreAndShow();
    press(preview->firstButton); // Stop before a line is shown: no document is left to write
    preview->fill(reader.media.serializedText());
    reader.media.editedGeneration = reader.media.generation;
    QVERIFY(reader.media.editedText.isEmpty());
    press(preview->secondButton);
    QTest::keyClicks(preview->textArea, typed);
    const QPointer<QObject> previewAlive(preview);
    if (closeButton)
        preview->close();
    else
        press(preview->thirdButton);
    waitDeleted(previewAlive);
    // Typing had raised the flag. If it survived the closing, Ok would take the preview's text,
    // here empty or a lone X, for the whole document.
    QVERIFY(!reader.media.edited);

    const QPointer<QObject> alive(log);
    press(log->bbox->button(QDialogButtonBox::Ok));
    waitDeleted(alive);
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].title, QString("OK"));
    // The file has to hold the complete document, including the playlist that existed only in
    // memory.
    QCOMPARE(bytesOf(reader.file), reader.media.serialized());
}

void TestPreview::logWindowPrepared()
{
    Reader reader(newVolume());
    auto* log = new LogWidget;
    log->restoreAndShow();
    auto* decision = CollectionDecision::prepare(log, &reader.media, {});
    QPushButton* ok = log->bbox->button(QDialogButtonBox::Ok);
    QPushButton* cancel = log->bbox->button(QDialogButtonBox::Cancel);
    QVERIFY(ok->isEnabled() && ok->isDefault() && ok->font().bold());
    QVERIFY(cancel->isEnabled() && cancel->font().bold());
    QCOMPARE(cancel->toolTip(), QString("Write nothing to eBook"));
    // The tooltip names the real target path and its backup, so the expected text is built from
    // reader.file.
    QCOMPARE(ok->toolTip(), "Write all changes back to <b><font color=#0000ff>" + reader.file +
                                "</font></b><br>Note that the backup of original file will be "
                                "saved as:<br> <b><font color=#0000ff>" +
                                reader.file + ".bak</font></b>");
    // Row 2: stretch, debug, stretch, preview, stretch.
    auto* row = qobject_cast<QHBoxLayout*>(log->gridLayout->itemAtPosition(2, 0)->layout());
    QVERIFY(row);
    QCOMPARE(row->count(), 5);
    QCOMPARE(row->itemAt(1)->widget(), decision->debugButton);
    QCOMPARE(row->itemAt(3)->widget(), decision->previewButton);
    QCOMPARE(decision->debugButton->text(), QString("Collect debug information"));
    QCOMPARE(decision->previewButton->text(), QString("Preview media.xml file"));
    QCOMPARE(decision->previewButton->toolTip(),
             QString("Preview media.xml file, then you can write it back or cancel and write "
                     "nothing to eBook"));
    // Cancel no longer only asks the operation to stop.
    QVERIFY(!log->cancelRequested);
    delete log;
}

// After the update the window shows what Ok would write: a line per group with its count, the
// entries folded below it.
void TestPreview::summaryBesideTheLog()
{
    const QString root = newVolume();
    Reader reader(root);
    // Of the two recorded books only 1.lrf is put on disk here, so 2.lrf counts as removed. The
    // file in Shelf is unknown to the document and brings in one book and one collection.
    QVERIFY(writeFile(root + "/database/media/books/1.lrf", "known"));
    QVERIFY(writeFile(root + "/database/media/books/Shelf/new.txt", "new"));
    Settings settings;
    settings.load();
    settings.create_others = false;
    {
        CaptureReport report;
        QVERIFY(reader.media.updateCollections(report, settings));
    }
    auto* log = new LogWidget;
    log->restoreAndShow();
    QVERIFY(!log->summary->isVisible());
    CollectionDecision::prepare(log, &reader.media, {});
    QVERIFY(log->summary->isVisible());
    QStringList lines;
    for (int i = 0; i < log->summary->topLevelItemCount(); ++i)
        lines.append(log->summary->topLevelItem(i)->text(0));
    // "New" from the Reader has no entries and is the collection removed. Groups with a count of 0
    // keep their line, so the positions used below are fixed: 0 and 1 for collections added and
    // removed, 4 and 5 for books.
    QCOMPARE(lines, QStringList({"Collections added: 1", "Collections removed: 1",
                                 "Collections renamed: 0", "Collections kept: 0", "Books added: 1",
                                 "Books removed: 1", "Books moved: 0"}));
    const QTreeWidgetItem* added = log->summary->topLevelItem(4);
    QVERIFY(!added->isExpanded());
    QCOMPARE(added->childCount(), 1);
    QCOMPARE(added->child(0)->text(0), QString("database/media/books/Shelf/new.txt"));
    QCOMPARE(log->summary->topLevelItem(0)->child(0)->text(0), QString("Shelf"));
    QCOMPARE(log->summary->topLevelItem(1)->child(0)->text(0), QString("New"));
    QCOMPARE(log->summary->topLevelItem(5)->child(0)->text(0),
             QString("database/media/books/2.lrf"));
    delete log;
}

void TestPreview::okWritesAndCloses()
{
    Reader reader(newVolume());
    // Read before Ok, since this is what the backup must contain afterwards.
    const QByteArray before = bytesOf(reader.file);
    ScriptedQuestions q;
    auto* log = new LogWidget;
    log->restoreAndShow();
    CollectionDecision::prepare(log, &reader.media, {});
    const QPointer<QObject> alive(log);
    press(log->bbox->button(QDialogButtonBox::Ok));
    waitDeleted(alive);
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].title, QString("OK"));
    QCOMPARE(bytesOf(reader.file), reader.media.serialized());
    QCOMPARE(bytesOf(reader.file + ".bak"), before);
}

void TestPreview::failedWriteKeepsTheWindow()
{
    Reader reader(newVolume());
    ScriptedQuestions q;
    auto* log = new LogWidget;
    log->restoreAndShow();
    CollectionDecision::prepare(log, &reader.media, {});
    const QByteArray before = bytesOf(reader.file);
    // A non-empty directory at the backup's path can't be removed like a file, which makes the
    // write fail before the original is touched.
    QVERIFY(QDir().mkpath(reader.file + ".bak/x"));
    const QPointer<QObject> alive(log);
    press(log->bbox->button(QDialogButtonBox::Ok));
    // Gives a deletion that was wrongly posted time to happen; without the wait the next check
    // would pass even for a closing window.
    QTest::qWait(20);
    QVERIFY(alive);
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].title, QString("Can't remove file"));
    QCOMPARE(bytesOf(reader.file), before);

    // The obstacle gone, Ok again writes.
    QVERIFY(QDir(reader.file + ".bak").removeRecursively());
    press(log->bbox->button(QDialogButtonBox::Ok));
    waitDeleted(alive);
    // The list still holds the failure message from the first try, so the newest entry is the one
    // to check.
    QCOMPARE(q.asked.last().title, QString("OK"));
    QCOMPARE(bytesOf(reader.file), reader.media.serialized());
}

void TestPreview::cancelReloadsAndCloses()
{
    Reader reader(newVolume());
    ScriptedQuestions q;
    auto* log = new LogWidget;
    log->restoreAndShow();
    CollectionDecision::prepare(log, &reader.media, {});
    const QByteArray before = bytesOf(reader.file);
    const QPointer<QObject> alive(log);
    press(log->bbox->button(QDialogButtonBox::Cancel));
    waitDeleted(alive);
    QVERIFY(q.asked.isEmpty());
    // Cancel reads the document again from the file, which drops the playlist added in memory. The
    // file stays as it was and no backup appears.
    QVERIFY(!reader.media.serialized().contains("title=\"New\""));
    QCOMPARE(bytesOf(reader.file), before);
    QVERIFY(!QFileInfo::exists(reader.file + ".bak"));
}

void TestPreview::previewThroughTheLogWindow()
{
    Reader reader(newVolume());
    ScriptedQuestions q;
    auto* log = new LogWidget;
    log->restoreAndShow();
    auto* decision = CollectionDecision::prepare(log, &reader.media, {});

    // An edited preview is what Ok writes.
    press(decision->previewButton);
    // The preview may appear and fill only after the press. Its second button is enabled once
    // filling has ended, so this waits for the complete text.
    QTRY_VERIFY(decision->preview && decision->preview->secondButton->isEnabled());
    PreviewXml* preview = decision->preview;
    QCOMPARE(preview->parent(), log);
    QCOMPARE(preview->textArea->toPlainText(), reader.media.serializedText());
    press(preview->secondButton);
    QString text = preview->textArea->toPlainText();
    text.replace("Title 1", "Война и мир");
    // Replacing the whole text counts as an edit, just as typing does, because editing was
    // switched on first.
    preview->textArea->setPlainText(text);
    press(preview->firstButton);
    QTRY_VERIFY(!decision->preview);
    QVERIFY(reader.media.edited);

    const QPointer<QObject> alive(log);
    press(log->bbox->button(QDialogButtonBox::Ok));
    waitDeleted(alive);
    // Ok writes the edited text itself, encoded as UTF-8. The cache, keyed by the full path of the
    // book, must also carry the new title, so the edit reaches more than the file.
    QCOMPARE(bytesOf(reader.file), text.toUtf8());
    QCOMPARE(reader.cache.value(reader.media.root + "/database/media/books/1.lrf").title,
             QString("Война и мир"));
}

void TestPreview::debugArchiveThroughTheLogWindow()
{
    Reader reader(newVolume());
    ScriptedQuestions q;
    auto* log = new LogWidget;
    log->restoreAndShow();
    log->write("Scan for books\n", "<h3>Scan for books</h3><br>");
    // The callback supplies the facts for the archive; tests that don't press the debug button
    // pass an empty one. Its last field, "not this", must not turn up as the log, which comes from
    // the window's own text.
    auto* decision = CollectionDecision::prepare(log, &reader.media, [] {
        return Media::DebugFacts{"SD", "lFPanel", "/r", "/r/books", "not this"};
    });
    const QString archive = tmp.path() + "/debug.zip";
    // Queued before the press, because the file name is asked for while the press is being
    // handled.
    q.fileAnswers = {archive};
    press(decision->debugButton);
    QCOMPARE(q.askedTexts, QStringList{"Select file for debug info"});
    QCOMPARE(q.asked.size(), 1);
    QCOMPARE(q.asked[0].title, QString("Success"));
    UnZip zip;
    QCOMPARE(zip.openFile(archive), 0);
    QByteArray out;
    QCOMPARE(zip.extractToMemory("debug/logwidget", &out, 1 << 20), 0);
    QCOMPARE(out, QByteArray("Scan for books\n")); // the window's own text
    QCOMPARE(zip.extractToMemory("debug/general", &out, 1 << 20), 0);
    // The first two facts, "SD" and "lFPanel", come out as the Mode and Parent lines.
    QVERIFY(out.contains("Mode:      SD\nParent:    lFPanel\n"));
    // Saving debug information leaves the window open, so the test has to delete it.
    delete log;
}

QUIREBAY_TEST_MAIN(TestPreview)
#include "tst_preview.moc"
