/*
 * Times copying a generated tree through FileOps::copyEntries, beside the planning step alone and
 * cp -r over the same files. One static Library, built in a temporary folder on first use, gives
 * every benchmark its source and a shared target folder. Each benchmark removes dst/library when
 * it is done with it, because the next one counts on starting without it. Setup and clearing stay
 * out of the measured time, and a failed step aborts the process instead of yielding a figure.
 */
#include "fileops/FileOps.h"
#include "fileops/PanelState.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/ScriptedQuestions.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr int smallFiles = 5000;
// Has to divide smallFiles evenly: shelves() counts folders by integer division, 5000 / 250 = 20,
// so a remainder would end up in a folder that the small-book benchmarks leave out.
constexpr int smallPerDir = 250;
constexpr int largeFiles = 20;
constexpr qint64 largeBytes = 20 * 1024 * 1024;

void writeFile(const QString& path, qint64 size, char fill)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    // The buffer holds at most 1 MiB, and no more than the file needs. For 2.5 MiB the loop writes
    // 1, 1 and 0.5 MiB, and left ends below zero; a size of 0 leaves an empty file.
    const QByteArray chunk(qMin<qint64>(size, 1 << 20), fill);
    for (qint64 left = size; left > 0; left -= chunk.size())
        if (f.write(chunk.constData(), qMin<qint64>(left, chunk.size())) < 0)
            std::abort();
}

// A library as users copy it: thousands of small books in folders and a few large files.
class Library
{
public:
    Library()
    {
        QDir top(tmp.path());
        if (!top.mkpath(QStringLiteral("src/library")) || !top.mkpath(QStringLiteral("dst")))
            std::abort();
        const QString root = top.filePath(QStringLiteral("src/library"));
        for (int i = 0; i < smallFiles; ++i) {
            const QString dir = QStringLiteral("%1/shelf %2").arg(root).arg(i / smallPerDir);
            // Only the first book of a shelf makes its folder: book 250 creates "shelf 1", and
            // books 251 to 499 rely on it.
            if (i % smallPerDir == 0 && !QDir().mkpath(dir))
                std::abort();
            // Sizes cycle from 2000 to 8000 bytes; book 10 gets 2000 + 3 * 1000 = 5000.
            writeFile(QStringLiteral("%1/book %2.fb2").arg(dir).arg(i), 2000 + (i % 7) * 1000, 'b');
        }
        for (int i = 0; i < largeFiles; ++i)
            writeFile(QStringLiteral("%1/large %2.lrf").arg(root).arg(i), largeBytes, 'L');
        sourceDir = top.filePath(QStringLiteral("src"));
        targetDir = top.filePath(QStringLiteral("dst"));
    }

    // Removes only the library folder and keeps dst itself, which the next copy of the whole tree
    // needs.
    void clearTarget() const
    {
        if (!QDir(targetDir + QStringLiteral("/library")).removeRecursively())
            std::abort();
    }

    QTemporaryDir tmp;
    QString sourceDir;
    QString targetDir;
};

Library& library()
{
    static Library l;
    return l;
}

// Copy (F5) of the whole tree with the plain log.
void BM_CopyTree(benchmark::State& st)
{
    Library& lib = library();
    // The settings object is shared by the benchmarks, so each resets it before its own change.
    settings().setDefaults();
    settings().html_report = false;
    for (auto _ : st) {
        PanelState panel;
        panel.currentPath = lib.sourceDir;
        ScriptedQuestions q;
        CaptureReport report;
        FileOps ops(panel, q, report, settings());
        if (!ops.copyEntries({QStringLiteral("library")}, lib.targetDir, false, false))
            std::abort();
        st.PauseTiming();
        lib.clearTarget();
        st.ResumeTiming();
    }
    st.counters["files"] = smallFiles + largeFiles;
}
BENCHMARK(BM_CopyTree)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Names relative to the library folder; they must match the ones the Library constructor makes.
QStringList shelves()
{
    QStringList names;
    for (int i = 0; i < smallFiles / smallPerDir; ++i)
        names.append(QStringLiteral("shelf %1").arg(i));
    return names;
}

// The small books alone, where what each file costs besides its bytes shows.
void BM_CopySmallBooks(benchmark::State& st)
{
    Library& lib = library();
    settings().setDefaults();
    settings().html_report = false;
    const QString target = lib.targetDir + QStringLiteral("/library");
    for (auto _ : st) {
        st.PauseTiming();
        // Clearing the target removed this folder too, and here the shelves are copied into it, so
        // each round makes it again.
        if (!QDir().mkpath(target))
            std::abort();
        st.ResumeTiming();
        PanelState panel;
        panel.currentPath = lib.sourceDir + QStringLiteral("/library");
        ScriptedQuestions q;
        CaptureReport report;
        FileOps ops(panel, q, report, settings());
        if (!ops.copyEntries(shelves(), target, false, false))
            std::abort();
        st.PauseTiming();
        lib.clearTarget();
        st.ResumeTiming();
    }
    st.counters["files"] = smallFiles;
}
BENCHMARK(BM_CopySmallBooks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What working out the copy of the small books costs before its first byte, with FAT's rules
// for names and letter case: part of BM_CopySmallBooks.
void BM_PlanSmallBooks(benchmark::State& st)
{
    Library& lib = library();
    const QString target = lib.targetDir + QStringLiteral("/library");
    if (!QDir().mkpath(target))
        std::abort();
    TargetVolume volume;
    volume.fatNames = volume.ignoresCase = true;
    for (auto _ : st) {
        const CopyPlan plan = planCopy(lib.sourceDir + QStringLiteral("/library"), shelves(),
                                       target, PlanOptions(), volume);
        if (plan.files != smallFiles)
            std::abort();
    }
    // An empty library folder left here would make the cp -r of BM_CpR copy into it, as
    // library/library.
    lib.clearTarget();
    st.counters["files"] = smallFiles;
}
BENCHMARK(BM_PlanSmallBooks)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The same tree with cp -r, in the same run, for comparison. On a shared machine compare medians
// of --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true: the two then take
// turns, so a change in the machine's speed meets both alike.
void BM_CpR(benchmark::State& st)
{
    Library& lib = library();
    for (auto _ : st) {
        const int rc = QProcess::execute(
            QStringLiteral("cp"), {QStringLiteral("-r"), lib.sourceDir + QStringLiteral("/library"),
                                   lib.targetDir + QStringLiteral("/library")});
        if (rc != 0)
            std::abort();
        st.PauseTiming();
        lib.clearTarget();
        st.ResumeTiming();
    }
}
// Real time matters here: cp works in a child process, whose processor time is not this process's
// own.
BENCHMARK(BM_CpR)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CpRSmallBooks(benchmark::State& st)
{
    Library& lib = library();
    const QString target = lib.targetDir + QStringLiteral("/library");
    QStringList arguments{QStringLiteral("-r")};
    for (const QString& shelf : shelves())
        arguments.append(lib.sourceDir + QStringLiteral("/library/") + shelf);
    // With several sources cp takes the last argument as the destination, which must be an
    // existing folder.
    arguments.append(target);
    for (auto _ : st) {
        st.PauseTiming();
        if (!QDir().mkpath(target))
            std::abort();
        st.ResumeTiming();
        if (QProcess::execute(QStringLiteral("cp"), arguments) != 0)
            std::abort();
        st.PauseTiming();
        lib.clearTarget();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_CpRSmallBooks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace
