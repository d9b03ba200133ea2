#include "app/ReaderArrival.h"
#include "app/quirebay.h"
#include "common/Questions.h"
#include "panel/FPanel.h"
#include "platform/Eject.h"
#include "platform/Volumes.h"
#include "readerdb/ReaderVolume.h"

#include <QAction>
#include <QGuiApplication>

namespace
{
QString reasonText(EjectFailure failure)
{
    switch (failure) {
    case EjectFailure::None:
        break;
    case EjectFailure::NoBus:
        return quirebay::tr("The system bus cannot be reached.");
    case EjectFailure::NoService:
        return quirebay::tr("The disk service (UDisks2) is not running.");
    case EjectFailure::NotMounted:
        return quirebay::tr("The disk service knows no volume mounted there.");
    case EjectFailure::FixedDisk:
        return quirebay::tr("It is on a fixed disk; fixed disks are never ejected.");
    case EjectFailure::Busy:
        return quirebay::tr("The volume is busy: a program still uses files on it.");
    case EjectFailure::Refused:
        return quirebay::tr("The disk service refused to release it.");
    case EjectFailure::TimedOut:
        return quirebay::tr("The system did not answer in time.");
    }
    return QString();
}

bool inside(const QString& path, const QString& root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// The volume among roots that holds the directory path; empty when none does.
QString volumeOf(const QString& path, const QStringList& roots)
{
    for (const QString& root : roots)
        if (inside(path, root))
            return root;
    return QString();
}

// One line of the eject's report.
QString volumeLine(const VolumeRelease& volume)
{
    if (volume.result.ok())
        return quirebay::tr("%1: unmounted.").arg(volume.root);
    QString line =
        quirebay::tr("%1: still mounted. %2").arg(volume.root, reasonText(volume.result.failure));
    if (!volume.holders.isEmpty())
        line += QLatin1Char(' ') +
                quirebay::tr("In use by: %1.").arg(volume.holders.join(QStringLiteral(", ")));
    return line;
}
} // namespace

// A volume root is no drive letter: the panel goes home, and since the home directory is not a
// volume of its own, its navigation is confined to the whole file system tree.
void quirebay::umount()
{
    const QString systemDrive = systemHome();
    const QString shown = lFPanel->currentDir();
    lFPanel->cd(systemDrive, true);
    const QString volume = lFPanel->root();

    // The window keeps painting while the system answers; one unmount at a time.
    umountAction->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const EjectResult result = ejectDrive(volume);
    QGuiApplication::restoreOverrideCursor();

    if (result.ok()) {
        questions().information(nullptr, tr("umount complete"),
                                tr("eBook on %1 successfully unmounted.").arg(volume));
        lFPanel->unmountReset(QStringLiteral("/"));
        return;
    }
    // The reader is still there: the panel goes back to what it showed.
    umountAction->setEnabled(true);
    lFPanel->cd(shown, true);
    questions().information(nullptr, tr("umount failure"),
                            tr("Can't umnount eBook on %1").arg(volume) + QLatin1Char('\n') +
                                reasonText(result.failure));
}

void quirebay::ejectReader()
{
    // The reader's memory and card: the volume the left panel shows and every other one with a
    // reader database that the system reports mounted.
    QStringList roots;
    if (lFPanel->readerMode())
        roots.append(lFPanel->root());
    for (const QString& root : arrival->watcher().volumes())
        if (root != QLatin1String("/") && !roots.contains(root) && findReaderDatabase(root))
            roots.append(root);
    if (roots.isEmpty()) {
        questions().information(this, tr("Eject reader"), tr("No reader is mounted."));
        return;
    }

    // What is pending goes out first; the user may keep the reader to decide later.
    for (FPanel* panel : {lFPanel, rFPanel}) {
        const QString root = volumeOf(panel->currentDir(), roots);
        if (!panel->orderChanged || root.isEmpty())
            continue;
        const Questions::Button answer = questions().question(
            this, tr("Eject reader"),
            tr("The book order in %1 has changed. Save it before the reader is ejected?")
                .arg(panel->currentDir()),
            Questions::Yes | Questions::No | Questions::Cancel, Questions::Cancel);
        if (answer == Questions::Cancel)
            return;
        if (answer == Questions::Yes)
            panel->saveOrder();
        panel->setChanged(false);
    }
    // Nothing of the reader stays open in the panels.
    for (FPanel* panel : {lFPanel, rFPanel})
        if (!volumeOf(panel->currentDir(), roots).isEmpty())
            panel->cd(systemHome(), true);

    arrival->expectDeparture(roots);
    QAction* eject = findChild<QAction*>(QStringLiteral("actionEjectReader"));
    eject->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const ReaderEject result = ::ejectReader(roots);
    QGuiApplication::restoreOverrideCursor();
    eject->setEnabled(true);

    QStringList released;
    QStringList lines;
    for (const VolumeRelease& volume : result.volumes) {
        lines.append(volumeLine(volume));
        if (volume.result.ok())
            released.append(volume.root);
    }
    arrival->expectDeparture(released);
    for (FPanel* panel : {lFPanel, rFPanel})
        if (panel->readerMode() && released.contains(panel->root()))
            panel->unmountReset(QStringLiteral("/"));
    if (!result.releasedDrives.isEmpty())
        lines.append(tr("The reader is switched off and can be unplugged."));
    else if (result.ok())
        lines.append(tr("The reader can be unplugged."));
    questions().information(this, tr("Eject reader"), lines.join(QLatin1Char('\n')));
}
