// Feeds arbitrary bytes to one metadata reader (chosen at build time) the way a book file on a
// panel would reach it. A reader may refuse anything but must never crash, hang, take unbounded
// memory, or touch the record when it refuses.

#include "bookinfo/BookParsers.h"
#include "bookinfo/BookReaders.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Parse errors are expected by the million; printing them would be all the fuzzer does.
    QLoggingCategory::setFilterRules(QStringLiteral("quirebay.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString sentinel = QStringLiteral("\x01untouched");
    BookInfo info(sentinel, sentinel);
    const QString name = QStringLiteral("fuzz");
    const bool ok = QUIREBAY_FUZZ_READER(bytes, name, info);
    if (!ok && (info.author != sentinel || info.title != sentinel))
        __builtin_trap();
    if (ok && (info.author.size() > kMaxValueChars || info.title.size() > kMaxValueChars))
        __builtin_trap();
    return 0;
}
