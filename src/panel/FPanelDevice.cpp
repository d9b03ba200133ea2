#include "common/Questions.h"
#include "dialogs/DeviceSelect.h"
#include "panel/FPanel.h"
#include "readerdb/Media.h"
#include "settings/Settings.h"

#include <QAction>
#include <QDialog>
#include <QFileInfo>
#include <QIcon>

#include <algorithm>

namespace
{
// One volume that carries a reader database.
struct DeviceCandidate {
    QString drive;
    QString dbFile;
    QString dbName;
    qint32 isSd = 0;
};

// Indexed by isSd.
const QString dbNames[2] = {QStringLiteral("database/cache/media.xml"),
                            QStringLiteral("Sony Reader/database/cache.xml")};

// A volume root may be "/" itself: joining must not give "//database".
QString joinPath(QString base, const QString& relative)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    qsizetype skip = 0;
    while (skip < relative.size() && relative.at(skip) == QLatin1Char('/'))
        ++skip;
    return base + QLatin1Char('/') + relative.mid(skip);
}

QString nbsp(QString text)
{
    return text.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
}

QList<DeviceCandidate> findCandidates(const QStringList& drives)
{
    QList<DeviceCandidate> found;
    for (const QString& drive : drives) {
        for (qint32 isSd = 0; isSd < 2; ++isSd) {
            const QString file = joinPath(drive, dbNames[isSd]);
            if (QFileInfo(file).isFile()) {
                found.append({drive, file, dbNames[isSd], isSd});
                break;
            }
        }
    }
    return found;
}
} // namespace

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
        const auto match =
            std::find_if(candidates.cbegin(), candidates.cend(),
                         [&](const DeviceCandidate& c) { return c.drive == dialog.selection; });
        if (match == candidates.cend())
            return true;
        chosen = *match;
    }

    const bool sd = chosen.isSd != 0;
    const QString booksSetting = sd ? settings().root_sd : settings().root_prs;
    QString start = joinPath(chosen.drive, booksSetting);
    // The books directory of a reader on "/" may be "/" itself.
    while (start.endsWith(QLatin1Char('/')) && start.size() > 1)
        start.chop(1);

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
        if (umountAction)
            umountAction->setEnabled(false);
        if (scanAction)
            scanAction->setEnabled(false);
        return false;
    }

    delete media;
    media = new Media(bookCache, dbBooks, this);
    QString error;
    const bool loaded = sd ? media->readCacheXml(rootPath, start, mediaFile, error)
                           : media->readMediaXml(rootPath, start, mediaFile, error);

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

    if (umountAction) {
        if (sd) {
            umountAction->setText(QStringLiteral("U&mount SD card"));
            umountAction->setIcon(QIcon(QStringLiteral(":/icons/Graphics/SD.png")));
        } else {
            umountAction->setText(tr("U&mount Sony eBook PRS505"));
            umountAction->setIcon(QIcon(QStringLiteral(":/icons/Graphics/quirebay.png")));
        }
        umountAction->setEnabled(loaded);
    }
    if (scanAction)
        scanAction->setEnabled(loaded);
    if (ok)
        *ok = loaded;

    questions().information(nullptr, QStringLiteral("Found"), report);
    return true;
}

void FPanel::unmountReset(const QString& systemRoot)
{
    delete media;
    media = nullptr;
    mediaFile.clear();
    rootPath = systemRoot;
    resetToFilesystem();
    if (umountAction) {
        umountAction->setText(QStringLiteral("U&mount"));
        umountAction->setEnabled(false);
    }
    if (scanAction)
        scanAction->setEnabled(false);
}

bool FPanel::updateColl()
{
    // Runs only on a loaded database; the collection update itself is not built yet.
    return false;
}
