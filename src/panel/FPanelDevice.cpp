/*
 * Switches a panel between plain browsing and work on a reader or its memory card. findDevice
 * looks for a reader database on the known volumes, lets the user pick when several have one,
 * enters the books directory and loads the database into a Media that the panel owns. updateColl
 * works on that Media and refuses until it has loaded; unmountReset deletes it and returns to
 * browsing. The umount and scan actions follow this state, and their use is guarded because a
 * panel may lack them.
 */
#include "common/Paths.h"
#include "common/Questions.h"
#include "common/Report.h"
#include "dialogs/CollectionDecision.h"
#include "dialogs/DeviceSelect.h"
#include "dialogs/LogWidget.h"
#include "panel/FPanel.h"
#include "readerdb/Media.h"
#include "readerdb/ReaderVolume.h"
#include "readerdb/RestoreBackup.h"
#include "settings/Settings.h"

#include <QAction>
#include <QDialog>
#include <QIcon>

#include <algorithm>

namespace
{
// One volume that carries a reader database.
struct DeviceCandidate {
    QString drive;
    QString dbFile;
    QString dbName;
    // 1 for a card, 0 for the reader itself. findDevice copies it straight into mode, so the
    // numbers must stay in step with modeNames in updateColl.
    qint32 isSd = 0;
};

// Swaps spaces for non-breaking ones, so that a name such as "SD card" is not split over two lines
// of an HTML message.
QString nbsp(QString text)
{
    return text.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
}

// Keeps the order of drives and leaves out volumes without a reader database, so an empty result
// means that no device was found.
QList<DeviceCandidate> findCandidates(const QStringList& drives)
{
    QList<DeviceCandidate> found;
    for (const QString& drive : drives) {
        if (const std::optional<ReaderDatabase> db = findReaderDatabase(drive))
            found.append({drive, db->file, db->relativePath, db->card ? 1 : 0});
    }
    return found;
}
} // namespace

// The return value and ok tell different things. False means that no device was found or its books
// directory could not be entered; true covers a dismissed choice and also a device whose database
// failed to load. Only ok, when given, tells that a database is loaded, and it starts as false so
// that the early returns need not set it.
bool FPanel::findDevice(bool* ok)
{
    if (ok)
        *ok = false;

    const QList<DeviceCandidate> candidates = findCandidates(driveList());
    if (candidates.isEmpty())
        return false;

    DeviceCandidate chosen;
    if (candidates.size() == 1) {
        chosen = candidates.constFirst();
    } else {
        DeviceSelect dialog(this);
        for (const DeviceCandidate& c : candidates)
            dialog.addDevice(QIcon(c.isSd ? QStringLiteral(":/icons/Graphics/SD.png")
                                          : QStringLiteral(":/icons/Graphics/quirebay.png")),
                             c.drive);
        if (questions().runDialog(dialog) != QDialog::Accepted)
            return true;
        // The dialog hands back the drive text it was given, which leads to the full candidate
        // again. A selection that matches none counts as a dismissed dialog.
        const auto match =
            std::find_if(candidates.cbegin(), candidates.cend(),
                         [&](const DeviceCandidate& c) { return c.drive == dialog.selection; });
        if (match == candidates.cend())
            return true;
        chosen = *match;
    }

    const bool sd = chosen.isSd != 0;
    const QString booksSetting = sd ? settings().root_sd : settings().root_prs;
    QString start = childPath(chosen.drive, booksSetting);
    // The books directory of a reader on "/" may be "/" itself.
    while (start.endsWith(QLatin1Char('/')) && start.size() > 1)
        start.chop(1);

    // Set before cd, so that the change of directory already runs with the new root, database file
    // and mode.
    rootPath = chosen.drive;
    mediaFile = chosen.dbFile;
    mode = chosen.isSd;

    const QString kind = sd ? QStringLiteral("SD card") : QStringLiteral("PRS505");
    if (!cd(start, false)) {
        questions().information(
            nullptr, tr("Directory not found"),
            tr("%1 found on <b><font color=#0000ff>%2</font></b>, media file is <b><font "
               "color=#0000ff>%3</font></b> but directory <b><font color=#ff0000>%4</b> not "
               "found inside the book<br><br>Please create the directory or go to "
               "<b>Options/Collections</b> configuration screen and define another root "
               "directory for PRS505.")
                .arg(nbsp(kind), nbsp(chosen.drive), nbsp(chosen.dbName), nbsp(booksSetting)));
        if (widgets.umount)
            widgets.umount->setEnabled(false);
        if (widgets.scan)
            widgets.scan->setEnabled(false);
        return false;
    }

    // The Media of an earlier device goes before the new one is made; the panel holds one at a
    // time.
    delete media;
    media = new Media(bookCache, dbBooks, this);
    media->keepDocument = false;
    QString error;
    // Shared by the first attempt and the one after a restored backup. Both write to the same
    // error text, so the status below describes the last attempt.
    const auto load = [&] {
        return sd ? media->readCacheXml(rootPath, start, mediaFile, error)
                  : media->readMediaXml(rootPath, start, mediaFile, error);
    };
    bool loaded = load();
    // A database hosed by an unplug may have a backup that loads; the report tells what is now.
    if (!loaded && offerBackupRestore(questions(), mediaFile, sd, rootPath, start, error))
        loaded = load();

    QString status;
    if (sd)
        status = loaded ? tr("<b><font color=#008000>Cache file has been read and parsed "
                             "OK</font></b>")
                        : tr("<font color=#ff0000><b>Cache file error:</b><br>%1").arg(error);
    else
        status = loaded ? tr("<b><font color=#008000>Media file has been read and parsed "
                             "OK</font></b>")
                        : tr("<font color=#ff0000><b>Media file error:</b><br>%1").arg(error);
    const QString report =
        tr("%1 found on <b><font color=#0000ff>%2</font></b>, media file is <b><font "
           "color=#0000ff>%3</font></b><br>Start in <b><font color=#0000ff>%4</b><br>%5")
            .arg(nbsp(kind), nbsp(chosen.drive), nbsp(chosen.dbName), nbsp(start), status);

    if (widgets.umount) {
        if (sd) {
            widgets.umount->setText(QStringLiteral("U&mount SD card"));
            widgets.umount->setIcon(QIcon(QStringLiteral(":/icons/Graphics/SD.png")));
        } else {
            widgets.umount->setText(tr("U&mount Sony eBook PRS505"));
            widgets.umount->setIcon(QIcon(QStringLiteral(":/icons/Graphics/quirebay.png")));
        }
        // With a database that did not load, the panel stays in the books directory but both
        // actions are disabled.
        widgets.umount->setEnabled(loaded);
    }
    if (widgets.scan)
        widgets.scan->setEnabled(loaded);
    if (ok)
        *ok = loaded;

    // Shown last: the actions and ok are already settled while the message is open.
    questions().information(nullptr, QStringLiteral("Found"), report);
    return true;
}

// The pointer is cleared along with the object because updateColl tests it for null.
void FPanel::unmountReset(const QString& systemRoot)
{
    delete media;
    media = nullptr;
    mediaFile.clear();
    rootPath = systemRoot;
    resetToFilesystem();
    if (widgets.umount) {
        widgets.umount->setText(QStringLiteral("U&mount"));
        widgets.umount->setEnabled(false);
    }
    if (widgets.scan)
        widgets.scan->setEnabled(false);
}

// False when no database is loaded, the lock is refused or the update fails. True tells that the
// update succeeded; what follows is left to the CollectionDecision tied to the log window.
bool FPanel::updateColl()
{
    if (!media || !media->loaded)
        return false;
    // Taken before the collections are touched. On the early returns it ends with this function.
    DatabaseLock lock;
    QString why;
    if (!lock.acquire(media->dbPath, media->root, why)) {
        questions().warning(nullptr, DatabaseLock::tr("Collection update"),
                            QStringLiteral("<p>%1</p>").arg(why.toHtmlEscaped()));
        return false;
    }
    Report* report = openReport(this);
    const bool updated = media->updateCollections(*report, settings());
    LogWidget* log = LogWidget::fromReport(report);
    if (!updated || !log) {
        // The window keeps its own Ok; the changed document stays in memory until a reload.
        report->finish(false);
        return updated;
    }
    CollectionDecision* decision = CollectionDecision::prepare(log, media, [this] {
        static const char* const modeNames[] = {"PRS505", "SD", "Filesystem"};
        Media::DebugFacts facts;
        facts.modeName =
            mode >= 0 && mode <= 2 ? QString::fromLatin1(modeNames[mode]) : QStringLiteral("???");
        facts.panelName = objectName();
        facts.rootPath = rootPath;
        facts.currentPath = currentPath;
        return facts;
    });
    // Moved out so that the lock lives on with the decision after this function returns.
    decision->lock = std::move(lock);
    return true;
}
