#include "fileops/OrderFiles.h"

#include "common/FileAccess.h"
#include "fileops/PanelListing.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace
{
// An order file names the entries of one directory; anything larger is not one of ours, and only
// its beginning is read.
constexpr qint64 maxOrderFileBytes = 16 * 1024 * 1024;

std::optional<QString> readText(const QString& path, const QString& volume)
{
    QFile f;
    if (!openRegularFile(f, path, volume))
        return std::nullopt;
    const QByteArray bytes = f.read(maxOrderFileBytes);
    if (bytes.isEmpty())
        return std::nullopt;
    // The decoder drops a leading byte-order mark.
    QStringDecoder decode(QStringDecoder::Utf8);
    return QString(decode(bytes));
}
} // namespace

QStringList readOrderLines(const QString& dir, const QString& volume)
{
    const std::optional<QString> text =
        readText(childPath(dir, QLatin1String(orderFileName)), volume);
    if (!text)
        return {};
    QStringList lines = text->split(QLatin1Char('\n'));
    // A final line feed ends the last line rather than starting an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}

std::optional<QString> readCollectionName(const QString& dir, const QString& volume)
{
    const std::optional<QString> text =
        readText(childPath(dir, QLatin1String(nameFileName)), volume);
    if (!text)
        return std::nullopt;
    const qsizetype end = text->indexOf(QLatin1Char('\n'));
    return (end < 0 ? *text : text->left(end)).trimmed();
}

QString collectionNameOf(const QString& dir, const QString& volume)
{
    if (std::optional<QString> name = readCollectionName(dir, volume))
        return *name;
    return QFileInfo(dir).fileName();
}
