#include "readerdb/OrderFileReading.h"

#include "common/FileAccess.h"
#include "readerdb/TextBlock.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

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

std::optional<QByteArray> readBytes(const QString& path, const QString& volume,
                                    const QString& canonicalVolume)
{
    QFile f;
    if (!openRegularFileBelow(f, path, volume, canonicalVolume))
        return std::nullopt;
    // Asking for the cap would allocate all of it for every folder of a large scan.
    QByteArray bytes = f.read(std::min(f.size(), maxOrderFileBytes));
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// The lines of text, the last one without its line feed included.
qsizetype lineCount(QByteArrayView text)
{
    qsizetype count = 0;
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at != end; ++count) {
        const void* feed = std::memchr(at, '\n', size_t(end - at));
        at = feed ? static_cast<const char*>(feed) + 1 : end;
    }
    return count;
}

std::optional<QString> readText(const QString& path, const QString& volume,
                                const QString& canonicalVolume)
{
    const std::optional<QByteArray> bytes = readBytes(path, volume, canonicalVolume);
    if (!bytes)
        return std::nullopt;
    // The decoder drops a leading byte-order mark.
    QStringDecoder decode(QStringDecoder::Utf8);
    return QString(decode(*bytes));
}
} // namespace

QStringList readOrderLines(const QString& dir, const QString& volume,
                           const QString& canonicalVolume)
{
    const std::optional<QByteArray> bytes =
        readBytes(fileIn(dir, orderFileName), volume, canonicalVolume);
    if (!bytes)
        return {};
    // Decoded line by line: no character of UTF-8 holds the byte of a line feed, and a panel
    // refresh then makes no copy of a large order file's whole text.
    QByteArrayView rest(*bytes);
    // A byte-order mark is dropped at the start of the file only.
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    // fromUtf8 drops a mark at the start of its text, which a later line keeps; only such a
    // line goes through a decoder that keeps it.
    QStringDecoder keepingMarks(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                          QStringDecoder::Flag::Stateless);
    const qsizetype count = lineCount(rest);
    QStringList lines;
    lines.reserve(count);
    // One block for all the lines, which a folder's entries are then matched against.
    TextBlock decoded(rest.size() + count);
    // A final line feed ends the last line rather than starting an empty one.
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView line = end < 0 ? rest : rest.first(end);
        lines.append(
            (line.startsWith("\xEF\xBB\xBF") ? QString(keepingMarks(line)) : decoded.take(line))
                .trimmed());
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
    }
    return lines;
}

std::optional<QString> readCollectionName(const QString& dir, const QString& volume,
                                          const QString& canonicalVolume)
{
    const std::optional<QString> text =
        readText(fileIn(dir, nameFileName), volume, canonicalVolume);
    if (!text)
        return std::nullopt;
    const qsizetype end = text->indexOf(QLatin1Char('\n'));
    return (end < 0 ? *text : text->left(end)).trimmed();
}
