#include "readerdb/ReaderVolume.h"

#include <QFileInfo>

namespace
{
// Indexed by card.
const QString kDatabaseNames[2] = {QStringLiteral("database/cache/media.xml"),
                                   QStringLiteral("Sony Reader/database/cache.xml")};
} // namespace

QString joinVolumePath(QString base, const QString& relative)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    qsizetype skip = 0;
    while (skip < relative.size() && relative.at(skip) == QLatin1Char('/'))
        ++skip;
    return base + QLatin1Char('/') + relative.mid(skip);
}

std::optional<ReaderDatabase> findReaderDatabase(const QString& root)
{
    for (int card = 0; card < 2; ++card) {
        const QString file = joinVolumePath(root, kDatabaseNames[card]);
        if (QFileInfo(file).isFile())
            return ReaderDatabase{file, kDatabaseNames[card], card != 0};
    }
    return std::nullopt;
}
