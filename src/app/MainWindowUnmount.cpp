#include "app/quirebay.h"
#include "common/Questions.h"
#include "panel/FPanel.h"
#include "platform/Eject.h"
#include "platform/Volumes.h"

// A volume root is no drive letter: the panel goes home, and since the home directory is not a
// volume of its own, its navigation is confined to the whole file system tree.
void quirebay::umount()
{
    const QString systemDrive = systemHome();
    lFPanel->cd(systemDrive, true);
    const QString volume = lFPanel->root();
    if (ejectDrive(volume)) {
        questions().information(nullptr, tr("umount complete"),
                                tr("eBook on %1 successfully unmounted.").arg(volume));
        lFPanel->unmountReset(QStringLiteral("/"));
    } else {
        questions().information(nullptr, tr("umount failure"),
                                tr("Can't umnount eBook on %1").arg(volume));
    }
}
