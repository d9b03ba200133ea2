#include "fileops/OrderFiles.h"

#include <QFileInfo>

QString collectionNameOf(const QString& dir, const QString& volume)
{
    if (std::optional<QString> name = readCollectionName(dir, volume))
        return *name;
    return QFileInfo(dir).fileName();
}
