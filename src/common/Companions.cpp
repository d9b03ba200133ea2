#include "common/Companions.h"

bool isForeignCompanion(const QString& name)
{
    // Both systems ignore letter case on their own volumes, so either spelling turns up.
    return (name.size() > 2 && name.startsWith(QLatin1String("._"))) ||
           name.compare(QLatin1String(".DS_Store"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Thumbs.db"), Qt::CaseInsensitive) == 0;
}
