/*
 * Tests an FPanel against readers made of ordinary directories: finding a volume, loading its
 * database, offering a backup, updating it under a lock and letting the volume go. Later tests
 * cover the sample volumes that prepareDemoVolumes() creates. volume() registers directories in a
 * list shared by the whole process, and findDevice() then searches them. Messages collect in
 * asked->asked, while dialogs go to asked->dialogHandler, which has to be set before the call that
 * opens them. init() builds a new directory, rig and set of questions for each row, since the
 * volume list and the settings would otherwise carry over.
 */
#include "PanelRig.h"
#include "bookinfo/ReadBookInfo.h"
#include "dialogs/DeviceSelect.h"
#include "dialogs/LogWidget.h"
#include "dialogs/WindowState.h"
#include "panel/FPanel.h"
#include "platform/Volumes.h"
#include "readerdb/Demo.h"
#include "readerdb/Media.h"
#include "readerdb/MediaXml.h"
#include "readerdb/ReaderVolume.h"
#include "settings/Settings.h"
#include "support/BookWriters.h"
#include "support/CaptureReport.h"
#include "support/FullDisk.h"
#include "support/Mounts.h"
#include "support/ReaderFixtures.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

using ReaderFixtures::Volume;

namespace
{
// The messages show spaces as &nbsp;, so a path such as "my reader" needs the same change before
// comparing. replace() works on the copy passed by value.
QString nbsp(QString text)
{
    return text.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
}

QString foundText(const QString& kind, const QString& drive, const QString& dbName,
                  const QString& start, const QString& status)
{
    // One arg() call with five values fills the places in a single pass, so a percent sign inside
    // a path is not mistaken for another place. status goes in as it is because it brings its own
    // markup.
    return QStringLiteral("%1 found on <b><font color=#0000ff>%2</font></b>, media file is "
                          "<b><font color=#0000ff>%3</font></b><br>Start in <b><font "
                          "color=#0000ff>%4</b><br>%5")
        .arg(nbsp(kind), nbsp(drive), nbsp(dbName), nbsp(start), status);
}

// Relative to the volume: the messages show these names as they are, and the root with a slash in
// front gives the database file.
const QString mediaName = QStringLiteral("database/cache/media.xml");
const QString cacheName = QStringLiteral("Sony Reader/database/cache.xml");
const QString mediaOk =
    QStringLiteral("<b><font color=#008000>Media file has been read and parsed OK</font></b>");
const QString cacheOk =
    QStringLiteral("<b><font color=#008000>Cache file has been read and parsed OK</font></b>");

// QIcon has no comparison of its own, so icons are compared by their pixels at 16 by 16.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

// A file that cannot be opened gives "<missing>", so one comparison can check content or absence.
// An empty file gives an empty array and stays distinct from that.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool setModified(const QString& path, const QDateTime& time)
{
    // ReadWrite keeps the content, but it also creates a file that does not exist, so callers must
    // check first when absence matters.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(time, QFileDevice::FileModificationTime);
}

// A single book a.lrf in the books directory of the given kind. Its author appearing in the
// panel's cache is the sign that this database was loaded.
ReaderFixtures::Database smallDatabase(Volume kind)
{
    const QString books = ReaderFixtures::booksRelativePath(kind);
    ReaderFixtures::Database db;
    db.nextId = 10;
    db.books.append(ReaderFixtures::book(books + QStringLiteral("/a.lrf"), 1,
                                         QStringLiteral("Зорин Пётр"), QStringLiteral("Поезд")));
    if (kind == Volume::Card)
        db.books.last().id = 500;
    return db;
}
} // namespace

// Finding the reader among the volumes, opening it in the panel, and giving it up again.
class TestDevice : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<PanelRig> rig;
    std::unique_ptr<ScriptedQuestions> asked;
    // Points to the left panel of rig and is valid only from init() to cleanup().
    FPanel* panel = nullptr;

    // A volume directory under the temporary directory, registered like --volume DIR.
    QString volume(const QString& name, std::optional<Volume> kind = std::nullopt)
    {
        const QString root = tmp->filePath(name);
        // Without a kind the result is an empty directory, which is no reader. Two calls with the
        // same name and different kinds put both databases on one volume.
        if (kind)
            ReaderFixtures::makeVolume(root, *kind, smallDatabase(*kind));
        else
            QDir().mkpath(root);
        addExtraVolume(root);
        // The panel reports its root in canonical form, so tests compare with that and not with
        // the path that was registered.
        return QFileInfo(root).canonicalFilePath();
    }

    // Answers the device choice by pressing the button labelled text ("" cancels) and
    // remembers what the dialog offered.
    QStringList offered;
    // Filled in step with offered: the same index means the same button.
    QList<QImage> offeredIcons;
    void chooseDevice(const QString& text)
    {
        // Only stored here; it runs when findDevice() opens a dialog.
        asked->dialogHandler = [this, text](QDialog& dialog) {
            auto* select = qobject_cast<DeviceSelect*>(&dialog);
            // Another kind of dialog is rejected, and offered keeps what it had.
            if (!select)
                return int(QDialog::Rejected);
            offered.clear();
            offeredIcons.clear();
            QPushButton* pick = nullptr;
            const auto buttons = dialog.findChildren<QPushButton*>();
            for (QPushButton* b : buttons) {
                // Cancel is no device and must not show up among the offers.
                if (b->text() == QLatin1String("Cancel"))
                    continue;
                offered.append(b->text());
                offeredIcons.append(iconImage(b->icon()));
                if (b->text() == text)
                    pick = b;
            }
            // click() lets the dialog set its own selection and result, as a user's click would. A
            // text that no button carries ends in reject(), which is how "" cancels.
            if (pick)
                pick->click();
            else
                dialog.reject();
            return dialog.result();
        };
    }

    // The state of a panel that has not taken any volume. It relies on init() having switched the
    // umount action off.
    void checkUntouched()
    {
        QCOMPARE(panel->mode, int(FPanel::Filesystem));
        QVERIFY(panel->rootPath.isEmpty());
        QVERIFY(panel->mediaFile.isEmpty());
        QVERIFY(!panel->media);
        QVERIFY(!rig->umount.isEnabled());
        QCOMPARE(rig->umount.text(), QStringLiteral("umount"));
    }

private Q_SLOTS:
    // The icon checks load pictures from ":/icons", so the resources have to be there before the
    // first test.
    void initTestCase() { initQuirebayResources(); }

    void init()
    {
        settings().setDefaults();
        clearExtraVolumes();
        tmp = std::make_unique<QTemporaryDir>();
        rig = std::make_unique<PanelRig>();
        asked = std::make_unique<ScriptedQuestions>();
        panel = rig->left.panel;
        // Both actions start disabled, so finding them enabled later proves that findDevice() did
        // it.
        rig->umount.setEnabled(false);
        rig->scan.setEnabled(false);
        offered.clear();
        offeredIcons.clear();
    }

    void cleanup()
    {
        // The panel goes before its temporary directory, which is removed only when the next
        // init() replaces tmp.
        rig.reset();
        asked.reset();
        clearExtraVolumes();
    }

    void oneVolume_data()
    {
        QTest::addColumn<QString>("name");
        // With "S" and "I" together the volume has a cache.xml as well as a media.xml.
        QTest::addColumn<QStringList>("kinds"); // database files on the volume: I and/or S
        QTest::addColumn<QString>("rootPrs");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("startRelative");

        const QString prsBooks = QStringLiteral("database/media/books");
        const QString sdBooks = QStringLiteral("Sony Reader/database/media/books");
        QTest::newRow("internal memory")
            << "READER" << QStringList{"I"} << prsBooks << int(FPanel::PRS505) << prsBooks;
        QTest::newRow("SD card") << "CARD" << QStringList{"S"} << prsBooks << int(FPanel::SD)
                                 << sdBooks;
        QTest::newRow("both files: internal memory wins")
            << "READER" << QStringList{"S", "I"} << prsBooks << int(FPanel::PRS505) << prsBooks;
        // The setting ends in three slashes, yet the start directory is expected without them.
        QTest::newRow("root_prs with trailing slashes")
            << "READER" << QStringList{"I"} << "database/media/books///" << int(FPanel::PRS505)
            << prsBooks;
        QTest::newRow("spaces in the volume name")
            << "my reader" << QStringList{"I"} << prsBooks << int(FPanel::PRS505) << prsBooks;
    }

    // One reader among the volumes is opened without a choice; mode, paths, actions and the single
    // message must all agree with its kind.
    void oneVolume()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, kinds);
        QFETCH(QString, rootPrs);
        QFETCH(int, mode);
        QFETCH(QString, startRelative);

        settings().root_prs = rootPrs;
        QString root;
        // Every kind goes into the directory of the same name, so two letters make one volume with
        // two databases, not two volumes.
        for (const QString& k : kinds)
            root = volume(name, k == QLatin1String("I") ? Volume::Internal : Volume::Card);
        // A second volume without a database must not count as a reader.
        volume(QStringLiteral("plain directory"));
        const bool sd = mode == FPanel::SD;
        const QString dbName = sd ? cacheName : mediaName;
        const QString start = root + QLatin1Char('/') + startRelative;

        // Starts as the opposite of what is expected, so a flag that is never written fails the
        // test.
        bool ok = false;
        // The return value and ok differ: a cancelled choice or a database that does not load
        // still returns true, but with ok false, as the tests below show.
        QVERIFY(panel->findDevice(&ok));
        QVERIFY(ok);
        QCOMPARE(panel->mode, mode);
        QCOMPARE(panel->rootPath, root);
        QCOMPARE(panel->mediaFile, root + QLatin1Char('/') + dbName);
        QCOMPARE(panel->currentDir(), start);
        QVERIFY(panel->media);
        QVERIFY(panel->media->loaded);
        QCOMPARE(panel->media->cacheMode, sd);
        const QString bookPath = root + QLatin1Char('/') +
                                 (sd ? QStringLiteral("Sony Reader/database/media/books/a.lrf")
                                     : QStringLiteral("database/media/books/a.lrf"));
        // The database names the book relative to the volume, while the cache key is the absolute
        // path.
        QCOMPARE(panel->bookCache.value(bookPath).author, QStringLiteral("Зорин Пётр"));
        // As a child of the panel the Media object is deleted along with it.
        QCOMPARE(panel->media->parent(), panel);

        QVERIFY(rig->umount.isEnabled());
        QVERIFY(rig->scan.isEnabled());
        QCOMPARE(rig->umount.text(), sd ? QStringLiteral("U&mount SD card")
                                        : QStringLiteral("U&mount Sony eBook PRS505"));
        // Compared as pixels, so the action must carry the picture that fits the kind of volume.
        QCOMPARE(iconImage(rig->umount.icon()),
                 iconImage(QIcon(sd ? QStringLiteral(":/icons/Graphics/SD.png")
                                    : QStringLiteral(":/icons/Graphics/quirebay.png"))));
        QCOMPARE(rig->left.caption->text(), QStringLiteral("Local Files"));

        QCOMPARE(asked->asked.size(), 1);
        const Questions::Message& box = asked->asked.constFirst();
        QCOMPARE(box.title, QStringLiteral("Found"));
        QCOMPARE(box.text, foundText(sd ? QStringLiteral("SD card") : QStringLiteral("PRS505"),
                                     root, dbName, start, sd ? cacheOk : mediaOk));
        QCOMPARE(box.buttons, int(Questions::Ok));
        QCOMPARE(box.icon, Questions::Information);
        QVERIFY(!box.parent);
        QVERIFY(offered.isEmpty()); // no choice for a single reader

        // Ordinary navigation now stays on the volume.
        QVERIFY(!panel->cd(tmp->path()));
        // The second argument true lifts the limit to the volume. tmp is the parent of the root
        // and so lies outside.
        QVERIFY(panel->cd(tmp->path(), true));
    }

    void twoVolumes_data()
    {
        QTest::addColumn<QString>("press"); // "E", "F", "" for Cancel, "?" for an unknown answer
        QTest::addColumn<bool>("opened");
        QTest::newRow("choose internal memory") << "E" << true;
        QTest::newRow("choose SD card") << "F" << true;
        QTest::newRow("cancel") << "" << false;
        QTest::newRow("accepted without a known selection") << "?" << false;
    }

    // With two readers the user chooses; the rows cover both choices, a cancel and an accepted
    // dialog whose selection matches no volume.
    void twoVolumes()
    {
        QFETCH(QString, press);
        QFETCH(bool, opened);

        const QString e = volume(QStringLiteral("E"), Volume::Internal);
        const QString f = volume(QStringLiteral("F"), Volume::Card);
        // Accepts the dialog with a made-up selection, which no button could produce.
        if (press == QLatin1String("?")) {
            asked->dialogHandler = [](QDialog& dialog) {
                static_cast<DeviceSelect&>(dialog).selection = QStringLiteral("nowhere");
                return int(QDialog::Accepted);
            };
        } else {
            // The buttons carry the canonical roots returned by volume(). For the cancel row an
            // empty text is passed.
            chooseDevice(press == QLatin1String("E")   ? e
                         : press == QLatin1String("F") ? f
                                                       : QString());
        }

        bool ok = true;
        // Two readers were found, so the result is true even when the choice is cancelled; only ok
        // tells whether one was opened.
        QVERIFY(panel->findDevice(&ok));
        QCOMPARE(ok, opened);
        // This row did not go through chooseDevice(), so offered is empty and the checks on it
        // below do not apply.
        if (press == QLatin1String("?")) {
            checkUntouched();
            QVERIFY(asked->asked.isEmpty());
            return;
        }
        QCOMPARE(offered, (QStringList{e, f}));
        const QImage readerIcon = iconImage(QIcon(QStringLiteral(":/icons/Graphics/quirebay.png")));
        const QImage sdIcon = iconImage(QIcon(QStringLiteral(":/icons/Graphics/SD.png")));
        // If both pictures failed to load they would be equal, and the comparison of the offered
        // icons would prove nothing.
        QVERIFY(readerIcon != sdIcon);
        QCOMPARE(offeredIcons, (QList<QImage>{readerIcon, sdIcon}));

        if (!opened) {
            checkUntouched();
            QVERIFY(asked->asked.isEmpty());
            return;
        }
        const bool sd = press == QLatin1String("F");
        const QString root = sd ? f : e;
        QCOMPARE(panel->mode, sd ? int(FPanel::SD) : int(FPanel::PRS505));
        QCOMPARE(panel->rootPath, root);
        QCOMPARE(panel->currentDir(),
                 root + (sd ? QStringLiteral("/Sony Reader/database/media/books")
                            : QStringLiteral("/database/media/books")));
        QCOMPARE(asked->asked.size(), 1);
        QCOMPARE(asked->asked.constFirst().title, QStringLiteral("Found"));
    }

    void noVolume()
    {
        // Registered, but without a database, so the search has something to reject.
        volume(QStringLiteral("plain directory"));
        bool ok = true;
        QVERIFY(!panel->findDevice(&ok));
        QVERIFY(!ok);
        QVERIFY(asked->asked.isEmpty());
        checkUntouched();

        // A reader already open stays open when a later search finds nothing.
        const QString root = volume(QStringLiteral("READER"), Volume::Internal);
        QVERIFY(panel->findDevice());
        // A QPointer turns null when its object is deleted, so the comparison below fails if the
        // panel drops or replaces its Media.
        QPointer<Media> media = panel->media;
        // The directory vanishes while it is still registered, as when a reader is pulled out.
        QDir(root).removeRecursively();
        QVERIFY(!panel->findDevice(&ok));
        QVERIFY(!ok);
        QCOMPARE(panel->media, media.data());
        QCOMPARE(panel->rootPath, root);
        QCOMPARE(panel->mode, int(FPanel::PRS505));
        QVERIFY(rig->umount.isEnabled());
    }

    void missingBooksDirectory()
    {
        const QString root = volume(QStringLiteral("READER"), Volume::Internal);
        // A name that is not on the volume, with spaces that the message must show as &nbsp;.
        settings().root_prs = QStringLiteral("no such books");
        // Puts the panel in a known place outside the volume, to check afterwards that it stayed
        // there.
        QVERIFY(panel->cd(tmp->path()));
        // Switched on by hand, because from the disabled state of init() the later checks could
        // not tell whether findDevice() turned them off.
        rig->umount.setEnabled(true);
        rig->scan.setEnabled(true);

        bool ok = true;
        QVERIFY(!panel->findDevice(&ok));
        QVERIFY(!ok);
        QCOMPARE(asked->asked.size(), 1);
        const Questions::Message& box = asked->asked.constFirst();
        QCOMPARE(box.title, QStringLiteral("Directory not found"));
        QCOMPARE(box.text,
                 QStringLiteral("PRS505 found on <b><font color=#0000ff>%1</font></b>, media file "
                                "is <b><font color=#0000ff>database/cache/media.xml</font></b> "
                                "but directory <b><font color=#ff0000>no&nbsp;such&nbsp;books</b> "
                                "not found inside the book<br><br>Please create the directory or "
                                "go to <b>Options/Collections</b> configuration screen and define "
                                "another root directory for PRS505.")
                     .arg(nbsp(root)));
        QVERIFY(!box.parent);
        QVERIFY(!rig->umount.isEnabled());
        QVERIFY(!rig->scan.isEnabled());
        // The volume is taken, though the panel still shows where it was.
        QCOMPARE(panel->rootPath, root);
        QCOMPARE(panel->mediaFile, root + QStringLiteral("/database/cache/media.xml"));
        QCOMPARE(panel->mode, int(FPanel::PRS505));
        QCOMPARE(panel->currentDir(), QFileInfo(tmp->path()).canonicalFilePath());
        QVERIFY(!panel->media);
        // The directory must exist, so that the refusal on the next line comes from the limit to
        // the volume and not from a missing target.
        QVERIFY(QDir().mkpath(tmp->filePath(QStringLiteral("outside"))));
        QVERIFY(!panel->cd(tmp->filePath(QStringLiteral("outside"))));
        // Directories on the volume can be entered even though the panel still stands outside it.
        QVERIFY(panel->cd(root + QStringLiteral("/database")));
    }

    void unparsableDatabase_data()
    {
        QTest::addColumn<bool>("sd");
        QTest::addColumn<QByteArray>("content");
        // The loader's message or its start, %1 the database file.
        QTest::addColumn<QString>("error");
        // The records element is never closed, so parsing fails and the message names file and
        // line.
        QTest::newRow("media.xml not well-formed")
            << false << QByteArray("<xdbLite nextID=\"1\"><records>\n</xdbLite>")
            << "File: %1<br>Line: ";
        // Well-formed XML with the wrong root element: it parses, but the loader refuses it with a
        // message that names no file.
        QTest::newRow("media.xml without xdbLite")
            << false << QByteArray("<cache nextID=\"1\"/>") << "Should be one \"xdbLite\" tag!";
        QTest::newRow("cache.xml not well-formed")
            << true << QByteArray("<cache><text path=\"a\"></cache>") << "File: %1<br>Line: ";
    }

    void unparsableDatabase()
    {
        QFETCH(bool, sd);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);

        const Volume kind = sd ? Volume::Card : Volume::Internal;
        const QString root = volume(QStringLiteral("READER"), kind);
        const QString dbFile = root + QLatin1Char('/') + (sd ? cacheName : mediaName);
        // Replaces the good database that volume() wrote. No backup is placed beside it, so the
        // message box is the only one.
        QVERIFY(ReaderFixtures::writeFile(dbFile, content));
        rig->umount.setEnabled(true);
        rig->scan.setEnabled(true);

        bool ok = true;
        QVERIFY(panel->findDevice(&ok));
        QVERIFY(!ok);
        // The Media object exists although nothing was loaded, so code using the panel must look
        // at loaded and not just at the pointer. updateColl() refuses in this state.
        QVERIFY(panel->media);
        QVERIFY(!panel->media->loaded);
        QVERIFY(!rig->umount.isEnabled());
        QVERIFY(!rig->scan.isEnabled());
        QVERIFY(!panel->updateColl());
        QCOMPARE(asked->asked.size(), 1);
        const Questions::Message& box = asked->asked.constFirst();
        QCOMPARE(box.title, QStringLiteral("Found"));
        const QString head =
            sd ? QStringLiteral("<font color=#ff0000><b>Cache file error:</b><br>")
               : QStringLiteral("<font color=#ff0000><b>Media file error:</b><br>");
        const QString start = root + (sd ? QStringLiteral("/Sony Reader/database/media/books")
                                         : QStringLiteral("/database/media/books"));
        // Ends where the known part of the error ends; what the parser adds, such as the line
        // number, is left open. An error without %1 passes through replace() unchanged.
        const QString expectedPrefix =
            foundText(sd ? QStringLiteral("SD card") : QStringLiteral("PRS505"), root,
                      sd ? cacheName : mediaName, start,
                      head + QString(error).replace(QStringLiteral("%1"), dbFile));
        QVERIFY2(box.text.startsWith(expectedPrefix), qPrintable(box.text));
    }

    // A database hosed by an unplug: when its backup loads, putting it back is offered with both
    // files' dates and sizes; Yes restores it and keeps the damaged file beside it.
    void restoreOffered_data()
    {
        QTest::addColumn<bool>("sd");
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<QString>("backup"); // "good", "damaged" or "none"
        QTest::addColumn<int>("answer");     // to the offer; NoButton: none is expected
        // Breaks off in the middle of a tag, like a write that was interrupted.
        const QByteArray cut("<?xml version=\"1.0\"?>\n<xdbLite nextID=\"10\"><records><xs1:te");
        const QByteArray cutCard("<cache><text path=\"a\"></cache>");
        const int yes = Questions::Yes;
        const int no = Questions::No;
        QTest::newRow("media.xml cut short, restored") << false << cut << "good" << yes;
        QTest::newRow("media.xml cut short, kept") << false << cut << "good" << no;
        // A file of zero bytes also counts as one that does not load.
        QTest::newRow("media.xml empty, restored") << false << QByteArray() << "good" << yes;
        QTest::newRow("media.xml of another kind, restored")
            << false << QByteArray("<cache nextID=\"1\"/>") << "good" << yes;
        QTest::newRow("cache.xml cut short, restored") << true << cutCard << "good" << yes;
        QTest::newRow("cache.xml cut short, kept") << true << cutCard << "good" << no;
        // The backup has the same broken bytes as the database, so there is nothing worth offering
        // and only the report appears.
        QTest::newRow("backup does not load either")
            << false << cut << "damaged" << int(Questions::NoButton);
        QTest::newRow("no backup") << true << cutCard << "none" << int(Questions::NoButton);
    }

    void restoreOffered()
    {
        QFETCH(bool, sd);
        QFETCH(QByteArray, damaged);
        QFETCH(QString, backup);
        QFETCH(int, answer);

        const QString root = volume(QStringLiteral("READER"), sd ? Volume::Card : Volume::Internal);
        const QString dbFile = root + QLatin1Char('/') + (sd ? cacheName : mediaName);
        const QString backupFile = dbFile + QStringLiteral(".bak");
        const QString damagedFile = dbFile + QStringLiteral(".damaged");
        // Read before the file is overwritten below; these bytes serve as the backup and as the
        // expected result of a restore.
        const QByteArray good = bytesOf(dbFile);
        if (backup != QLatin1String("none"))
            QVERIFY(ReaderFixtures::writeFile(backupFile,
                                              backup == QLatin1String("good") ? good : damaged));
        QVERIFY(ReaderFixtures::writeFile(dbFile, damaged));
        // Given without a time zone these are local times, the form in which the offer prints
        // them. 9:07:02 also shows that single digits are padded to 09:07:02.
        const QDateTime backupTime(QDate(2024, 3, 5), QTime(9, 7, 2));
        const QDateTime damagedTime(QDate(2024, 3, 6), QTime(21, 15, 48));
        // Without a backup the call must not run: setModified() opens the file for reading and
        // writing and would create an empty one.
        QVERIFY(backup == QLatin1String("none") || setModified(backupFile, backupTime));
        QVERIFY(setModified(dbFile, damagedTime));
        asked->answers = {Questions::Button(answer)};

        bool ok = false;
        QVERIFY(panel->findDevice(&ok));
        // Hides the member list of the same name within this function; here it tells whether a
        // question is expected.
        const bool offered = answer != Questions::NoButton;
        const bool restored = answer == Questions::Yes;
        // With an offer there are two messages, the question and then the report; otherwise the
        // report alone.
        QCOMPARE(asked->asked.size(), offered ? 2 : 1);
        if (offered) {
            const Questions::Message& offer = asked->asked.constFirst();
            QCOMPARE(offer.icon, Questions::Question);
            QCOMPARE(offer.title, QStringLiteral("Database does not load"));
            QCOMPARE(offer.buttons, Questions::Yes | Questions::No);
            QCOMPARE(offer.defaultButton, Questions::Yes);
            // The sizes are formatted through the default locale, so the test does not depend on
            // the language of the machine.
            const QLocale locale;
            for (const QString& part :
                 {dbFile, backupFile, damagedFile, QStringLiteral("2024-03-05 09:07:02"),
                  QStringLiteral("2024-03-06 21:15:48"), locale.formattedDataSize(good.size()),
                  locale.formattedDataSize(damaged.size())})
                QVERIFY2(offer.text.contains(part),
                         qPrintable(part + QStringLiteral(" in ") + offer.text));
        }

        // What the report shows is what is on the volume now.
        QCOMPARE(ok, restored);
        QCOMPARE(panel->media->loaded, restored);
        QCOMPARE(rig->scan.isEnabled(), restored);
        // After a No the damaged database stays as it is, byte for byte.
        QCOMPARE(bytesOf(dbFile), restored ? good : damaged);
        // The damaged bytes turn up under the new name only after a Yes. Otherwise that file must
        // not exist, which bytesOf() reports as "<missing>".
        QCOMPARE(bytesOf(damagedFile), restored ? damaged : QByteArray("<missing>"));
        // A lock left behind would stand in the way of the next update.
        QVERIFY(!QFileInfo::exists(dbFile + QStringLiteral(".lock")));
        const Questions::Message& found = asked->asked.constLast();
        QCOMPARE(found.title, QStringLiteral("Found"));
        QCOMPARE(found.text.contains(sd ? cacheOk : mediaOk), restored);
        if (restored) {
            const QString bookPath =
                root + QLatin1Char('/') +
                ReaderFixtures::booksRelativePath(sd ? Volume::Card : Volume::Internal) +
                QStringLiteral("/a.lrf");
            // The cache has to come from the restored database, not from the failed first attempt.
            QCOMPARE(panel->bookCache.value(bookPath).author, QStringLiteral("Зорин Пётр"));
        }
    }

    void newSearchReplacesMedia()
    {
        volume(QStringLiteral("READER"), Volume::Internal);
        QVERIFY(panel->findDevice());
        // Does not keep the object alive; it only shows whether it still exists.
        QPointer<Media> first = panel->media;
        QVERIFY(first);
        QVERIFY(panel->findDevice());
        // Checked without running the event loop, so the old Media must be gone by the time
        // findDevice() returns.
        QVERIFY(!first);
        QVERIFY(panel->media);
        QVERIFY(panel->media->loaded);
    }

    void unmountReset()
    {
        volume(QStringLiteral("CARD"), Volume::Card);
        QVERIFY(panel->findDevice());
        QVERIFY(panel->media);
        QPointer<Media> media = panel->media;
        // The argument becomes the new root path.
        panel->unmountReset(QStringLiteral("/"));
        QVERIFY(!media);
        QVERIFY(!panel->media);
        QVERIFY(panel->mediaFile.isEmpty());
        QCOMPARE(panel->rootPath, QStringLiteral("/"));
        QCOMPARE(panel->mode, int(FPanel::Filesystem));
        QCOMPARE(rig->left.caption->text(), QStringLiteral("Local Files"));
        QCOMPARE(rig->umount.text(), QStringLiteral("U&mount"));
        QVERIFY(!rig->umount.isEnabled());
        QVERIFY(!rig->scan.isEnabled());
        QVERIFY(!panel->updateColl());
        // tmp lies outside the card, so this succeeds only because the limit to the volume is
        // lifted.
        QVERIFY(panel->cd(tmp->path()));
    }

    // One update of a volume at a time: Scan takes the database's lock and its log window keeps
    // it until Ok or Cancel; an update meanwhile, here or in another process, is told so.
    void scanHoldsTheLock()
    {
        const QString root = volume(QStringLiteral("READER"), Volume::Internal);
        // A book file that the database does not list yet, added before the scans.
        QVERIFY(ReaderFixtures::writeFile(root + QStringLiteral("/database/media/books/b.fb2"),
                                          fb2Bytes({{"Лев", "", "Толстой"}}, "Война и мир")));
        QVERIFY(panel->findDevice());
        const QString dbFile = panel->media->dbPath;
        QString error;
        {
            // Lives in this block only, so the lock is free again before the scans below. Held by
            // the same process, it plays the part of another update.
            DatabaseLock other;
            QVERIFY(other.acquire(dbFile, root, error));
            asked->asked.clear();
            // Refused before any report opens: one warning that names the database is all the user
            // sees.
            QVERIFY(!panel->updateColl());
            QCOMPARE(asked->asked.size(), 1);
            QCOMPARE(asked->asked[0].icon, Questions::Warning);
            QCOMPARE(asked->asked[0].title, QStringLiteral("Collection update"));
            QCOMPARE(asked->asked[0].text, QStringLiteral("<p>Another update of %1 is running. "
                                                          "Try again when it has finished.</p>")
                                               .arg(dbFile));
        }
        // Keeps the factory in use, so that the last line can put it back after the real log
        // windows were used.
        const ReportFactory previous = installReportFactory({});
        installLogWindowReports();
        // Both ways of closing the window have to release the lock.
        for (const auto button : {QDialogButtonBox::Cancel, QDialogButtonBox::Ok}) {
            // Returns while the log window is still open, which lets the test look at the lock in
            // between.
            QVERIFY(panel->updateColl());
            QPointer<LogWidget> log;
            // updateColl() hands out no window, so it is looked up among the top-level widgets.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<LogWidget*>(window))
                    log = found;
            QVERIFY(log);
            DatabaseLock other;
            // The finished scan still holds the lock through its window, and error tells why the
            // attempt failed.
            QVERIFY(!other.acquire(dbFile, root, error));
            QVERIFY2(error.contains(QStringLiteral("is running")), qPrintable(error));
            log->bbox->button(button)->click();
            // The window may be deleted later through the event loop, so the check is repeated
            // until the pointer turns null.
            QTRY_VERIFY(!log);
            QVERIFY(!QFileInfo::exists(dbFile + QStringLiteral(".lock")));
            // The object refused before can take the lock now. It is destroyed at the end of the
            // round, ahead of the next scan.
            QVERIFY(other.acquire(dbFile, root, error));
        }
        installReportFactory(previous);
    }

    // Books moved with F6 or renamed with F4 on the reader keep their element through the next
    // update: its id, reading position and bookmarks, under the new path.
    void movedBooksKeepTheirPlace_data()
    {
        QTest::addColumn<bool>("card");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to"); // below the books directory
        QTest::newRow("F6 into another folder") << false << int(Qt::Key_F6) << "B/old.txt";
        QTest::newRow("F4 in its folder") << false << int(Qt::Key_F4) << "A/renamed.txt";
        QTest::newRow("F6 on the SD card") << true << int(Qt::Key_F6) << "B/old.txt";
        QTest::newRow("F4 on the SD card") << true << int(Qt::Key_F4) << "A/renamed.txt";
    }

    // Moves or renames a book through the panel's own keys, runs an update and checks that the
    // element with id 7 has a new path and its old reading data.
    void movedBooksKeepTheirPlace()
    {
        QFETCH(bool, card);
        QFETCH(int, key);
        QFETCH(QString, to);
        const Volume kind = card ? Volume::Card : Volume::Internal;
        const QString books = ReaderFixtures::booksRelativePath(kind);
        const QString from = books + QStringLiteral("/A/old.txt");
        ReaderFixtures::Database db;
        db.nextId = 20;
        db.books = {ReaderFixtures::book(from, 7),
                    ReaderFixtures::book(books + QStringLiteral("/A/stays.txt"), 8)};
        // Matches the five bytes "12345" written to the file below.
        db.books[0].size = 5;
        db.books[0].page = 17;
        db.books[0].bookmarks = {250, 310};
        // volume() would bring its own small database, so this volume is made by hand and given to
        // findDevice() directly.
        const QString made = tmp->filePath(QStringLiteral("READER"));
        QVERIFY(!ReaderFixtures::makeVolume(
                     made, kind, db,
                     {{from, "12345"}, {books + QStringLiteral("/A/stays.txt"), "text"}})
                     .isEmpty());
        // The time the element's date names, as the file kept it since it was sent.
        QVERIFY(
            setModified(made + u'/' + from, QDateTime(QDate(2008, 3, 4), QTime(18, 30), Qt::UTC)));
        // The target of the F6 rows holds no book, so the directory is made separately.
        QVERIFY(QDir().mkpath(made + u'/' + books + QStringLiteral("/B")));
        const QString root = QFileInfo(made).canonicalFilePath();
        rig->show();
        // The keys and the inline editor need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(rig.get()));
        bool ok = false;
        // The list passed in names the volume to search, as this one was not registered.
        QVERIFY(panel->findDevice(&ok, {root}));
        QVERIFY(ok);
        QVERIFY(panel->cd(root + u'/' + books + QStringLiteral("/A")));
        // F6 moves to the directory of the other panel, so the right one is set to B.
        QVERIFY(rig->right.panel->cd(root + u'/' + books + QStringLiteral("/B")));
        // value(0) gives a null pointer when the name is not listed, and the check on the next
        // line catches that.
        panel->setCurrentItem(
            panel->findItems(QStringLiteral("old.txt"), Qt::MatchExactly).value(0));
        QVERIFY(panel->currentItem());
        QList<ConfirmSeen> seen;
        // F6 asks for confirmation, and this accepts it.
        answerConfirm(*asked, seen, QDialog::Accepted);
        CaptureReport moveLog;

        QTest::keyClick(panel, Qt::Key(key));
        if (key == Qt::Key_F4) {
            // F4 edits in place, so the line edit is a child of the viewport and not a dialog.
            auto* editor = panel->viewport()->findChild<QLineEdit*>();
            QVERIFY(editor);
            // Selecting the old name first makes the typed one replace it.
            editor->selectAll();
            QTest::keyClicks(editor, QFileInfo(to).fileName());
            QTest::keyClick(editor, Qt::Key_Return);
            // The rename is over once the panel has no item in editing; looking for the file
            // earlier could come too soon.
            QTRY_VERIFY(!PanelProbe::editingItem(*panel));
        }
        QVERIFY(QFileInfo::exists(root + u'/' + books + u'/' + to));
        CaptureReport report;
        // Runs the update on the Media object itself, so the text goes to the local report and no
        // window opens.
        QVERIFY(panel->media->updateCollections(report, settings()));

        const QString now = books + u'/' + to;
        // The update must recognise a move; a removal plus a new book would lose the reading
        // position. The root appears twice and is filled from one argument.
        QVERIFY2(report.plain.contains(
                     QStringLiteral("moved book     - %1/%2 → %1/%3\n").arg(root, from, now)),
                 qPrintable(report.plain));
        QStringList paths;
        pugi::xml_node moved;
        forEachElement(*panel->media->doc, panel->media->tag("xs1:text"), [&](pugi::xml_node t) {
            paths.append(QString::fromUtf8(t.attribute("path").value()));
            // Found by its id, which stays, as the path is what changes.
            if (t.attribute("id").as_int() == 7)
                moved = t;
        });
        // Still two elements: the moved book was not added a second time.
        QCOMPARE(paths.size(), 2);
        QVERIFY(!paths.contains(from));
        QVERIFY(moved);
        QCOMPARE(QString::fromUtf8(moved.attribute("path").value()), now);
        QCOMPARE(moved.attribute("page").as_int(), 17);
        QList<int> marks;
        // Walks the bookmark children in document order, so their order is checked along with the
        // page numbers.
        for (pugi::xml_node b = moved.child(panel->media->tag("xs1:bookmark")); b;
             b = b.next_sibling(panel->media->tag("xs1:bookmark")))
            marks.append(b.attribute("pages").as_int());
        QCOMPARE(marks, (QList<int>{250, 310}));
    }

    // The sample reader of --demo: both volumes are offered, each opens with its database.
    void demoVolumes_data()
    {
        QTest::addColumn<int>("pick");
        QTest::newRow("internal memory") << 0;
        QTest::newRow("SD card") << 1;
    }

    void demoVolumes()
    {
        QFETCH(int, pick);
        const QStringList roots = prepareDemoVolumes(tmp->filePath(QStringLiteral("demo")));
        QCOMPARE(roots.size(), 2);
        // prepareDemoVolumes() only makes the directories; they have to be registered before
        // findDevice() can see them.
        for (const QString& root : roots)
            QVERIFY(addExtraVolume(root));
        // The choice buttons show canonical paths, so the text to press needs that form too.
        const QString chosen = QFileInfo(roots.at(pick)).canonicalFilePath();
        chooseDevice(chosen);

        bool ok = false;
        QVERIFY(panel->findDevice(&ok));
        QVERIFY(ok);
        QCOMPARE(offered.size(), 2);
        QCOMPARE(panel->rootPath, chosen);
        // Only the Found report; a second message would mean that a sample database did not load.
        QCOMPARE(asked->asked.size(), 1);
        QVERIFY2(asked->asked.constFirst().text.contains(pick ? cacheOk : mediaOk),
                 qPrintable(asked->asked.constFirst().text));
        // A book with a reading position.
        const QString book =
            pick ? QStringLiteral("/Sony Reader/database/media/books/greenwood_letters.lrf")
                 : QStringLiteral("/database/media/books/Russian/zorin_winter_train.fb2");
        const BookInfo info = panel->bookCache.value(chosen + book);
        // value() returns an empty BookInfo for an unknown path, which this line would catch
        // before the numbers are compared.
        QVERIFY(info.fromDatabase);
        QCOMPARE(info.page, pick ? 3 : 47);
        QCOMPARE(info.pages, pick ? 40 : 96);
        if (!pick) {
            QCOMPARE(panel->dbBooks.size(), 5);
            // Russian stands before Adventure, so the panel is not showing plain name order.
            QCOMPARE(itemTexts(panel), (QStringList{"..", "Russian", "Adventure", "Handbooks"}));
        }
    }

    // Every sample book is readable by the metadata readers.
    void demoBooks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("title");
        const QString r = QStringLiteral("Reader/database/media/books/");
        const QString s = QStringLiteral("SD card/Sony Reader/database/media/books/");
        // An author in these FB2 files reads first name, middle name, last name, in that order.
        QTest::newRow("FB2 windows-1251") << r + "Russian/zorin_winter_train.fb2"
                                          << "Пётр Андреевич Зорин"
                                          << "Зимний поезд";
        QTest::newRow("zipped FB2") << r + "Russian/vetrova_quiet_harbour.fb2.zip"
                                    << "Ольга Сергеевна Ветрова"
                                    << "Тихая гавань";
        QTest::newRow("LRF Cyrillic") << r + "Russian/lebedev_white_nights.lrf"
                                      << "Лебедев Николай"
                                      << "Белые ночи";
        QTest::newRow("EPUB") << r + "Adventure/marsh_lighthouse.epub"
                              << "Jonathan Marsh"
                              << "The Lighthouse Keeper";
        QTest::newRow("LRF") << r + "Adventure/greenwood_compass.lrf"
                             << "Ada Greenwood"
                             << "The Brass Compass";
        QTest::newRow("FB2 UTF-8 nested") << r + "Adventure/Sea_stories/Far_North/ivanova_ice.fb2"
                                          << "Анна Иванова"
                                          << "Голос льда";
        QTest::newRow("FB2 without middle name")
            << r + "Adventure/Sea_stories/hale_between_the_tides.fb2"
            << "Thomas Hale"
            << "Between the Tides";
        // Plain text offers no author or title, so the author is Unknown and the file name without
        // its suffix serves as title. The PDF row expects the same.
        QTest::newRow("TXT") << r + "Adventure/Sea_stories/crane_ships_log.txt"
                             << "Unknown"
                             << "crane_ships_log";
        QTest::newRow("PDF") << r + "Handbooks/quirebay_guide.pdf"
                             << "Unknown"
                             << "quirebay_guide";
        QTest::newRow("card LRF") << s + "greenwood_letters.lrf"
                                  << "Ada Greenwood"
                                  << "Letters from the Coast";
        QTest::newRow("card FB2 windows-1251") << s + "Poetry/vetrova_january.fb2"
                                               << "Ольга Сергеевна Ветрова"
                                               << "Январь";
        QTest::newRow("card EPUB") << s + "Travel/marsh_three_maps.epub"
                                   << "Jonathan Marsh"
                                   << "Three Maps";
        QTest::newRow("card zipped FB2") << s + "Travel/hale_harbour_lights.fb2.zip"
                                         << "Thomas Hale"
                                         << "Harbour Lights";
    }

    void demoBooks()
    {
        QFETCH(QString, path);
        QFETCH(QString, author);
        QFETCH(QString, title);
        const QString base = tmp->filePath(QStringLiteral("demo"));
        QCOMPARE(prepareDemoVolumes(base).size(), 2);
        const QString file = base + QLatin1Char('/') + path;
        // A new, empty cache forces the reading of the file itself.
        BookCache cache;
        BookInfo info;
        // The kind is worked out from the file name and the FB2 pattern of the settings, and
        // decides which reader is used.
        QVERIFY(readBookInfo(info, cache, file, bookKindOf(file, settings().fb2_pattern)));
        QCOMPARE(info.author, author);
        QCOMPARE(info.title, title);
    }

    // The sample reader is made once; what the user changes or removes in it stays so.
    void demoKeepsUserChanges()
    {
        const QString base = tmp->filePath(QStringLiteral("demo"));
        const QStringList roots = prepareDemoVolumes(base);
        QCOMPARE(roots, (QStringList{base + QStringLiteral("/Reader"),
                                     base + QStringLiteral("/SD card")}));
        const QString media = roots.at(0) + QStringLiteral("/database/cache/media.xml");
        const QString removed = roots.at(1) + QStringLiteral("/Sony Reader/database/media/books/"
                                                             "Travel/field_notes.txt");
        QVERIFY(QFileInfo(media).isWritable());
        // Stands for a user's change: valid, but clearly different from the sample.
        QVERIFY(ReaderFixtures::writeFile(media, "<xdbLite nextID=\"1\"><records/></xdbLite>"));
        QVERIFY(QFile::remove(removed));

        // The second call returns the same roots and must leave both the changed and the removed
        // file alone.
        QCOMPARE(prepareDemoVolumes(base), roots);
        QFile file(media);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("<xdbLite nextID=\"1\"><records/></xdbLite>"));
        QVERIFY(!QFileInfo::exists(removed));
        // Hidden entries are listed too, so a temporary directory left over from unpacking would
        // show up.
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"Reader", "SD card"}));

        // A volume the user deleted whole comes back.
        QVERIFY(QDir(roots.at(1)).removeRecursively());
        // Only the missing volume is made again; the check below looks for its database.
        QCOMPARE(prepareDemoVolumes(base), roots);
        QVERIFY(QFileInfo::exists(roots.at(1) + QStringLiteral("/Sony Reader/database/cache.xml")));
    }

    // On a full disk the sample reader is not unpacked, nothing half-made is left, and the
    // reason names the file and the system's answer.
    void demoOnFullDisk()
    {
        // Mounting is not possible everywhere, and without it the test is skipped rather than
        // failed.
        if (const QString why = mountUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // One mebibyte, small enough to be filled quickly.
        TmpfsMount disk(1024 * 1024);
        QVERIFY(disk.mounted);
        const QString filler = disk.path() + QStringLiteral("/filler");
        QVERIFY(fillDisk(filler));
        QStringList problems;
        const QString base = disk.path() + QStringLiteral("/demo");
        // Each call covers one warning, and an expected warning that does not come fails the test.
        // Two volumes give two warnings, hence two calls.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^demo: cannot")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^demo: cannot")));
        QVERIFY(prepareDemoVolumes(base, &problems).isEmpty());
        // One reason per volume: the failure of the first does not stop the attempt at the second.
        QCOMPARE(problems.size(), 2);
        for (const QString& why : std::as_const(problems)) {
            QVERIFY2(why.contains(base) && why.contains(QStringLiteral("No space left on device")),
                     qPrintable(why));
        }
        // Hidden entries count as well, so half-unpacked directories cannot go unnoticed. The list
        // is also empty if base was never created.
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        // With room, both volumes are there.
        QVERIFY(QFile::remove(filler));
        // The earlier failure leaves nothing that would hinder a new attempt in the same place.
        QCOMPARE(prepareDemoVolumes(base).size(), 2);
    }
};

// As the Q_OBJECT class is defined in a .cpp, the moc output is included at the end, where the
// class is known.
QUIREBAY_TEST_MAIN(TestDevice)
#include "tst_device.moc"
