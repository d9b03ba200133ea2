#include "ReadBookInfo.h"

// Readers not built yet: nothing is known of any file.

bool readBookInfo(BookInfo&, BookCache&, const QString&, BookKind)
{
    return false;
}

bool readPanelBookInfo(const QString& name, BookCache& cache, const QString& directory,
                       BookInfo& info)
{
    return readBookInfo(info, cache, directory + QLatin1Char('/') + name, bookKindOf(name));
}
