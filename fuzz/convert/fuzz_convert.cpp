// Feeds arbitrary bytes, as the FB2 book of a panel, to the EPUB converter. It may refuse
// anything but must never crash, hang or take unbounded memory, must leave nothing at the
// destination when it fails and never leave working files behind.

#include "common/Report.h"
#include "convert/Fb2ToEpub.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace
{

struct Place {
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("book.fb2"));
    QString target = dir.filePath(QStringLiteral("book.epub"));
    QString work = dir.filePath(QStringLiteral("work"));
    Settings settings;
    Place()
    {
        QDir().mkpath(work);
        settings.epub_tmp_dir = work;
    }
};

Place* place = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("quirebay.*=false"));
    // Both live until the process ends: destroying them from an exit handler, after the
    // fuzzer's own teardown, crashes.
    static int argc = 1;
    static char name[] = "fuzz_convert";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    place = new Place;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QFile source(place->source);
    if (!source.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        source.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        __builtin_trap();
    source.close();
    SilentReport report;
    const bool ok = fb2ToEpub(place->source, place->target, report, place->settings);
    if (ok != QFile::exists(place->target))
        __builtin_trap();
    if (!QDir(place->work).isEmpty())
        __builtin_trap();
    QFile::remove(place->target);
    return 0;
}
