#include "fileops/FileOps.h"
#include "fileops/PanelState.h"
#include "platform/DeviceFlush.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/FatVolume.h"
#include "support/ScriptedQuestions.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

// Copying onto the reader's card: a FAT volume through FUSE, against cp -r and sync onto the
// same volume in the same run. fusefat is slow (tens of milliseconds per file made), so the
// default sizes are small; --full copies 500 books of 1 MB and a tree of 5,000 small files.
// Each round copies once with each side, in turns, each onto a fresh volume. The time is ours;
// the counters are cp+sync's, the ratio, and the flush's own cost in both (flush_ms: our final
// flush, sync_ms: the sync after cp).

namespace
{
constexpr qint64 bookBytes = qint64(1) << 20;
constexpr int smallPerDir = 250;

bool full()
{
    return QCoreApplication::arguments().contains(QStringLiteral("--full"));
}

int books()
{
    return full() ? 500 : 100;
}

int smallFiles()
{
    return full() ? 5000 : 1000;
}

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
        for (int i = 0; i < books(); ++i)
            writeFile(top.filePath(QStringLiteral("books/book %1.fb2").arg(i)), bookBytes, 'b');
        for (int i = 0; i < smallFiles(); ++i) {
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

// A fresh volume for each side, so that neither finds the other's clusters or buffers; what an
// earlier side left dirty is written out before the clock starts.
std::unique_ptr<FatVolume> freshVolume(benchmark::State& st)
{
    auto volume = std::make_unique<FatVolume>(qint64(1) << 30);
    if (!volume->isMounted()) {
        st.SkipWithError(qPrintable(volume->unavailable()));
        return nullptr;
    }
    ::sync();
    return volume;
}

double millisecondsSince(const QElapsedTimer& clock, qint64 fromNs)
{
    return double(clock.nsecsElapsed() - fromNs) / 1e6;
}

// Times each message: the flush lies between the last file's line and the line that says the
// data is on the device.
class TimedReport : public CaptureReport
{
public:
    void write(const QString& plainText, const QString& htmlText) override
    {
        CaptureReport::write(plainText, htmlText);
        const qint64 now = clock.nsecsElapsed();
        if (plainText.startsWith(QStringLiteral("The data is on the device")))
            flushMs = double(now - lastNs) / 1e6;
        lastNs = now;
    }
    QElapsedTimer clock;
    qint64 lastNs = 0;
    double flushMs = -1;
};

struct Side {
    double ms = 0;
    double flushMs = 0;
};

Side copyWithFileOps(const QString& name, const FatVolume& volume)
{
    PanelState panel;
    panel.currentPath = sources().path();
    ScriptedQuestions q;
    TimedReport report;
    FileOps ops(panel, q, report, settings());
    report.clock.start();
    if (!ops.copyEntries({name}, volume.path(), false, false) || report.flushMs < 0)
        std::abort();
    return {millisecondsSince(report.clock, 0), report.flushMs};
}

// cp, then sync: the flush is the sync's time.
Side copyWithCp(const QString& name, const FatVolume& volume)
{
    QElapsedTimer clock;
    clock.start();
    if (QProcess::execute(
            QStringLiteral("cp"),
            {QStringLiteral("-r"), sources().path() + QLatin1Char('/') + name, volume.path()}) != 0)
        std::abort();
    const qint64 copied = clock.nsecsElapsed();
    ::sync();
    return {millisecondsSince(clock, 0), millisecondsSince(clock, copied)};
}

// One round: both sides once, the one that starts taking turns from round to round (run more
// with --benchmark_repetitions).
void BM_FatCopy(benchmark::State& st, const char* name)
{
    sources();
    settings().setDefaults();
    static int rounds = 0;
    for (auto _ : st) {
        Side ours, cp;
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (turn + rounds) % 2 == 0;
            const std::unique_ptr<FatVolume> volume = freshVolume(st);
            if (!volume)
                return;
            if (oursNow)
                ours = copyWithFileOps(QLatin1String(name), *volume);
            else
                cp = copyWithCp(QLatin1String(name), *volume);
        }
        ++rounds;
        st.SetIterationTime(ours.ms / 1e3);
        st.counters["cp_sync_ms"] = cp.ms;
        st.counters["ratio"] = ours.ms / cp.ms;
        st.counters["flush_ms"] = ours.flushMs;
        st.counters["sync_ms"] = cp.flushMs;
    }
}
BENCHMARK_CAPTURE(BM_FatCopy, books, "books")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_FatCopy, tree, "tree")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// What the flush alone costs after a copy: one syncfs of the volume, or an fsync of every file
// and folder written (what a flush per file would cost).
void BM_FatFlush(benchmark::State& st, bool eachFile)
{
    sources();
    for (auto _ : st) {
        st.PauseTiming();
        std::unique_ptr<FatVolume> volume = freshVolume(st);
        if (!volume)
            return;
        QProcess::execute(
            QStringLiteral("cp"),
            {QStringLiteral("-r"), sources().path() + QStringLiteral("/tree"), volume->path()});
        st.ResumeTiming();
        if (eachFile) {
            QDirIterator it(volume->path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                if (!flushFile(it.next()).isEmpty())
                    std::abort();
        } else {
            WrittenVolumes written;
            written.wrote(volume->path(QStringLiteral("tree")));
            if (!written.flush().isEmpty())
                std::abort();
        }
        // Unmounting writes out what fusefat holds: not the flush's cost.
        st.PauseTiming();
        volume.reset();
        st.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_FatFlush, tree_syncfs, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FatFlush, tree_fsync_each, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
} // namespace
