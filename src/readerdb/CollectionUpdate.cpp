#include "readerdb/Media.h"

bool Media::updateCollections(Report& report, const Settings& settings)
{
    Q_UNUSED(report);
    Q_UNUSED(settings);
    return false;
}
