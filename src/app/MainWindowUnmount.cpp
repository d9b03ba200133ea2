#include "app/quirebay.h"
#include "common/Questions.h"
#include "panel/FPanel.h"
#include "platform/Eject.h"
#include "platform/Volumes.h"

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
