#include "readerdb/OrderFileReading.h"

#include "common/FileAccess.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace
{
// An order file names the entries of one directory; anything larger is not one of ours, and only
// its beginning is read.
constexpr qint64 maxOrderFileBytes = 16 * 1024 * 1024;

QString fileIn(const QString& dir, const char* name)
{
    if (dir.endsWith(QLatin1Char('/')))
        return dir + QLatin1String(name);
    return dir + QLatin1Char('/') + QLatin1String(name);
}

std::optional<QString> readText(const QString& path, const QString& volume)
{
    QFile f;
    if (!openRegularFile(f, path, volume))
        return std::nullopt;
    // Asking for the cap would allocate all of it for every folder of a large scan.
    const QByteArray bytes = f.read(std::min(f.size(), maxOrderFileBytes));
    if (bytes.isEmpty())
        return std::nullopt;
    // The decoder drops a leading byte-order mark.
    QStringDecoder decode(QStringDecoder::Utf8);
    return QString(decode(bytes));
}
} // namespace

QStringList readOrderLines(const QString& dir, const QString& volume)
{
    const std::optional<QString> text = readText(fileIn(dir, orderFileName), volume);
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
    const std::optional<QString> text = readText(fileIn(dir, nameFileName), volume);
    if (!text)
        return std::nullopt;
    const qsizetype end = text->indexOf(QLatin1Char('\n'));
    return (end < 0 ? *text : text->left(end)).trimmed();
}
