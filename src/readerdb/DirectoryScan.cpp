#include "readerdb/Media.h"

void Media::scanDirectory(const QString& numberPrefix, const QString& parentName, qint32 index,
                          const QString& numberFormat, const QString& directory)
{
    Q_UNUSED(numberPrefix);
    Q_UNUSED(parentName);
    Q_UNUSED(index);
    Q_UNUSED(numberFormat);
    Q_UNUSED(directory);
}
