// Feeds arbitrary bytes to the cover readers of every kind. A reader may find nothing but must
// never crash, hang, take unbounded memory, or hand back more than a cover may hold.

#include "bookinfo/BookCover.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("quirebay.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (QByteArray (*reader)(const QByteArray&) : {fb2CoverOf, epubCoverOf, lrfCoverOf}) {
        if (reader(bytes).size() > kMaxCoverBytes)
            __builtin_trap();
    }
    return 0;
}
