// --info over a shelf of FB2 books (1,000 of about 1 MiB each, half windows-1251, half UTF-8, the
// description ending near 1.5 KB as in books with an annotation), beside the least any reader
// must do: each file read in 16 KiB pieces and pull-parsed up to the end of its description. Each
// round runs both over the whole shelf, taking turns; the figures are the medians over the rounds
// of the processor time per book, with ours / limit. Target: within 1.5 times the limit.
//
// The books are written once to a temporary folder (about 1 GB) and are in the page cache when
// the reads start. QUIREBAY_BENCH_BOOKS overrides the shelf size for quick profiling runs.

#include "DescriptionPullParse.h"
#include "Median.h"
#include "ShelfBooks.h"
#include "bookinfo/InfoCommand.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

struct Shelf {
    QTemporaryDir dir;
    QList<QByteArray> files; // as the command line names them

    Shelf()
    {
        for (int i = 0; i < kShelfBooks; ++i) {
            const QByteArray book = shelfBook(i, true);
            const QString path = dir.filePath(QStringLiteral("book%1.fb2").arg(i));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(book) != book.size())
                qFatal("cannot write %s", qPrintable(path));
            files << QFile::encodeName(path);
        }
    }
};

Shelf& shelf()
{
    static Shelf s;
    return s;
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool runOurs(const QList<QByteArray>& files)
{
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    return runInfo(files, QStringLiteral("*.fb2,*.fb2.zip"), out, err) == 0 &&
           outText.count(QLatin1Char('\n')) == files.size();
}

bool runLimit(const QList<QByteArray>& files)
{
    for (const QByteArray& name : files) {
        QFile f(QFile::decodeName(name));
        if (!f.open(QIODevice::ReadOnly) || !pullParseToDescription(f))
            return false;
    }
    return true;
}

void BM_InfoBesideLimit(benchmark::State& state)
{
    const QList<QByteArray>& files = shelf().files;
    std::vector<double> ours;
    std::vector<double> limit;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool isOurs = (side == 0) == oursFirst;
            const double start = cpuSeconds();
            if (!(isOurs ? runOurs(files) : runLimit(files))) {
                state.SkipWithError(isOurs ? "a book did not read" : "a book did not parse");
                return;
            }
            (isOurs ? ours : limit).push_back((cpuSeconds() - start) * 1e6 / double(files.size()));
        }
        oursFirst = !oursFirst;
    }
    state.counters["ours_cpu_us_per_book"] = median(ours);
    state.counters["limit_cpu_us_per_book"] = median(limit);
    state.counters["cpu_ratio"] = median(ours) / median(limit);
    state.counters["books"] = double(files.size());
}
BENCHMARK(BM_InfoBesideLimit)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    shelf();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
