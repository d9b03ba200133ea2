#include "fileops/FileOps.h"
#include "fileops/PanelState.h"
#include "platform/DeviceFlush.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/FatVolume.h"
#include "support/ScriptedQuestions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// Copying onto the reader's card: a FAT volume through FUSE, against cp -r and sync onto the
// same volume in the same run. The FUSE daemon's speed dominates: compare within one run, with
// --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true on a shared machine.

namespace
{
constexpr int books = 500;
constexpr qint64 bookBytes = qint64(1) << 20;
constexpr int smallFiles = 5000;
constexpr int smallPerDir = 250;

void writeFile(const QString& path, qint64 size, char fill)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(size, fill)) != size)
        std::abort();
}

struct Sources {
    Sources()
    {
        QDir top(tmp.path());
        if (!top.mkpath(QStringLiteral("books")))
            std::abort();
        for (int i = 0; i < books; ++i)
            writeFile(top.filePath(QStringLiteral("books/book %1.fb2").arg(i)), bookBytes, 'b');
        for (int i = 0; i < smallFiles; ++i) {
            const QString dir = top.filePath(QStringLiteral("tree/shelf %1").arg(i / smallPerDir));
            if (i % smallPerDir == 0 && !QDir().mkpath(dir))
                std::abort();
            writeFile(QStringLiteral("%1/note %2.txt").arg(dir).arg(i), 500 + (i % 7) * 500, 's');
        }
    }
    QTemporaryDir tmp;
    QString path() const { return tmp.path(); }
};

Sources& sources()
{
    static Sources s;
    return s;
}

FatVolume& volume()
{
    static FatVolume v(qint64(1) << 30);
    return v;
}

bool ready(benchmark::State& st)
{
    if (volume().isMounted())
        return true;
    st.SkipWithError(qPrintable(volume().unavailable()));
    return false;
}

void clearVolume()
{
    for (const QString& name :
         QDir(volume().path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (!QDir(volume().path(name)).removeRecursively())
            std::abort();
    ::sync();
}

void copyWithFileOps(const QString& name)
{
    PanelState panel;
    panel.currentPath = sources().path();
    ScriptedQuestions q;
    CaptureReport report;
    FileOps ops(panel, q, report, settings());
    // The run flushes the card before it reports success.
    if (!ops.copyEntries({name}, volume().path(), false, false))
        std::abort();
}

void copyWithCp(const QString& name)
{
    if (QProcess::execute(QStringLiteral("cp"),
                          {QStringLiteral("-r"), sources().path() + QLatin1Char('/') + name,
                           volume().path()}) != 0)
        std::abort();
    ::sync();
}

void BM_FatCopy(benchmark::State& st, const char* name, bool withCp)
{
    sources();
    if (!ready(st))
        return;
    settings().setDefaults();
    for (auto _ : st) {
        if (withCp)
            copyWithCp(QLatin1String(name));
        else
            copyWithFileOps(QLatin1String(name));
        st.PauseTiming();
        clearVolume();
        st.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_FatCopy, books_quirebay, "books", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FatCopy, books_cp_sync, "books", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FatCopy, tree_quirebay, "tree", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FatCopy, tree_cp_sync, "tree", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// What the flush alone costs after a copy: one syncfs of the volume, or an fsync of every file
// and folder written (what a flush per file would cost).
void BM_FatFlush(benchmark::State& st, const char* name, bool eachFile)
{
    sources();
    if (!ready(st))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        QProcess::execute(QStringLiteral("cp"),
                          {QStringLiteral("-r"),
                           sources().path() + QLatin1Char('/') + QLatin1String(name),
                           volume().path()});
        st.ResumeTiming();
        if (eachFile) {
            QDirIterator it(volume().path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                if (!flushFile(it.next()).isEmpty())
                    std::abort();
        } else {
            WrittenVolumes written;
            written.wrote(volume().path(QLatin1String(name)));
            if (!written.flush().isEmpty())
                std::abort();
        }
        st.PauseTiming();
        clearVolume();
        st.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_FatFlush, tree_syncfs, "tree", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FatFlush, tree_fsync_each, "tree", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
} // namespace
