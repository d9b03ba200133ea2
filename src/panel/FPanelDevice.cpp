#include "FPanel.h"

// Device discovery, unmount and the collection update: not built yet.

bool FPanel::findDevice(bool* ok)
{
    if (ok)
        *ok = false;
    return false;
}

void FPanel::unmountReset(const QString&) {}

bool FPanel::updateColl()
{
    return false;
}
