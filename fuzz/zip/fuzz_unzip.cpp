// Opens an archive from memory, lists it and extracts every entry, as the book readers do with
// zipped FB2 and EPUB files from strangers.
#include "zip/UnZip.h"

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace
{

class Discard : public QIODevice
{
protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override { return len; }
};

// Small enough to keep each run quick, large enough for the seed archives.
constexpr qint64 FuzzCap = 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("quirebay.zip.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One reader for every input, as a long-lived caller would keep it: each open closes the last.
    static UnZip uz;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (uz.openData(bytes) != UnZip::Ok)
        return 0;
    const QStringList names = uz.entryNames();
    for (const ArchiveEntry& e : uz.entryList())
        (void)e.isDirectory();
    for (const QString& name : names) {
        QByteArray out;
        const int ec = uz.extractToMemory(name, &out, FuzzCap);
        if (ec != UnZip::Ok && !out.isEmpty())
            __builtin_trap(); // a failed extraction must leave nothing behind
        if (out.size() > FuzzCap)
            __builtin_trap();
        Discard sink;
        sink.open(QIODevice::WriteOnly);
        uz.extractEntry(name, &sink, FuzzCap);
        // A reader that stops after the first piece, as the FB2 reader does after the description.
        qint64 pieces = 0;
        qint64 bytes = 0;
        uz.readEntry(
            name,
            [&](QByteArrayView piece) {
                bytes += piece.size();
                return ++pieces < 2;
            },
            FuzzCap);
        if (pieces > 2 || bytes > FuzzCap)
            __builtin_trap();
    }
    return 0;
}
