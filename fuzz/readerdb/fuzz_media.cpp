// Loads arbitrary bytes as media.xml and as cache.xml, then uses what a load leaves behind,
// the collection update included.

#include "common/Report.h"
#include "readerdb/Media.h"
#include "settings/Settings.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace
{

void exercise(Media& media, BookCache& cache)
{
    if (!media.loaded)
        return;
    for (int i = 0; i < 4; ++i)
        media.allocateId();
    // Look up a few of the books that were stored, and one that is not there.
    int looked = 0;
    for (auto it = cache.cbegin(); it != cache.cend() && looked < 8; ++it, ++looked)
        media.findTextId(it->path);
    media.findTextId(QStringLiteral("\x01 no such book"));
    media.devicePath(media.root + QStringLiteral("/database/media/books/a.lrf"));
    // The handles must point into the document.
    if (media.firstText && media.firstText.root() != media.doc->root())
        __builtin_trap();
    if (!media.records || media.records.root() != media.doc->root())
        __builtin_trap();
    media.serialized();
    // The update's removals on whatever the file nests where: the volume is not there, so
    // every image and book goes.
    SilentReport report;
    const Settings settings;
    media.updateCollections(report, settings);
    if (media.firstText && media.firstText.root() != media.doc->root())
        __builtin_trap();
    if (!media.records || media.records.root() != media.doc->root())
        __builtin_trap();
    media.serialized();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused databases are expected by the million; printing why would be all the fuzzer does.
    QLoggingCategory::setFilterRules(QStringLiteral("quirebay.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString root = QStringLiteral("/media/reader");
    BookCache cache;
    QList<BookInfo> dbBooks;
    Media media(cache, dbBooks);
    QString error;
    if (!media.readMediaXmlData(bytes, root, root + QStringLiteral("/database/media/books"),
                                QStringLiteral("media.xml"), error) &&
        error.isEmpty())
        __builtin_trap(); // a failure always says why
    exercise(media, cache);
    error.clear();
    if (!media.readCacheXmlData(bytes, root,
                                root + QStringLiteral("/Sony Reader/database/media/books"),
                                QStringLiteral("cache.xml"), error) &&
        error.isEmpty())
        __builtin_trap();
    exercise(media, cache);
    return 0;
}
