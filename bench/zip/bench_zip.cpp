// Our writer and reader against Info-ZIP on the same 64 MiB tree of mixed files, in one run.
// Prints the ratio ours / Info-ZIP for writing (level 9 against zip -9 -r) and for extracting
// every entry (against unzip -p into /dev/null).
#include "zip/UnZip.h"
#include "zip/Zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/time.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace
{

// Points at the QTemporaryDir that lives in main. It has to be set before makeTree or a benchmark
// runs, because path and runTool dereference it.
QTemporaryDir* workDir = nullptr;

QString path(const QString& name)
{
    return workDir->filePath(name);
}

// Creates the parent folders first, as QFile does not. A failed open or a short write ends the
// program, so no figures are taken on an incomplete tree.
void writeFile(const QString& name, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(name));
}

QByteArray text(qsizetype n, std::mt19937_64& g)
{
    static const char* const words[] = {"the ",     "reader ", "collection ", "author ", "title ",
                                        "of ",      "and ",    "книга ",      "page ",   "\n",
                                        "chapter ", "river ",  "morning ",    "said ",   "1987 "};
    QByteArray a;
    // The loop stops only after passing n, by at most 10 bytes, as the longest words take 11 in
    // UTF-8. The slack of 16 spares a reallocation before the cut.
    a.reserve(n + 16);
    while (a.size() < n)
        a.append(words[g() % std::size(words)]);
    a.truncate(n);
    return a;
}

// n has to be a multiple of 8: the buffer starts uninitialised and is filled in whole 8-byte
// words. The sizes makeTree passes are multiples of 1 KiB, or halves of those, so they satisfy
// this.
QByteArray randomBytes(qsizetype n, std::mt19937_64& g)
{
    QByteArray a(n, Qt::Uninitialized);
    for (qsizetype i = 0; i + 8 <= n; i += 8) {
        const quint64 v = g();
        memcpy(a.data() + i, &v, 8);
    }
    return a;
}

// Records of a database-like binary: counters, small integers and repeated tags.
QByteArray recordBytes(qsizetype n, std::mt19937_64& g)
{
    QByteArray a;
    a.reserve(n + 32);
    quint32 id = 0;
    while (a.size() < n) {
        // One record is 16 bytes, so a 1 KiB file holds 64 of them, with ids 0 to 63. Ids start
        // again at 0 in each file.
        const quint32 rec[4] = {id++, quint32(g() % 1000), 0x4b4f4f42u, quint32(g() % 7)};
        a.append(reinterpret_cast<const char*>(rec), sizeof rec);
    }
    a.truncate(n);
    return a;
}

// 64 MiB: a quarter each of text, compressible binary, random bytes and png-named images (half
// noise, half flat colour), in files from 1 KiB to 4 MiB.
void makeTree()
{
    // The fixed seed gives the same tree on every run, so figures from different runs stay
    // comparable.
    std::mt19937_64 g(1987);
    const qint64 quarter = 16 * 1024 * 1024;
    const qsizetype sizes[] = {1024, 20 * 1024, 150 * 1024, 700 * 1024, 4 * 1024 * 1024};
    for (int kind = 0; kind < 4; ++kind) {
        qint64 written = 0;
        for (int i = 0; written < quarter; ++i) {
            // The cap makes each kind add up to exactly 16 MiB. One cycle of the five sizes is
            // 4967 KiB; after three cycles and the next four files 612 KiB remain, so the
            // twentieth file is cut from 4 MiB to 612 KiB. The benchmarks count on the resulting
            // total of 64 MiB when they report bytes processed.
            const qsizetype n = std::min<qint64>(sizes[i % 5], quarter - written);
            QByteArray data;
            QString name;
            switch (kind) {
            case 0:
                data = text(n, g);
                name = QStringLiteral("tree/text/%1/book%2.txt").arg(i % 4).arg(i);
                break;
            case 1:
                data = recordBytes(n, g);
                name = QStringLiteral("tree/data/rec%1.db").arg(i);
                break;
            case 2:
                data = randomBytes(n, g);
                name = QStringLiteral("tree/noise/blob%1.bin").arg(i);
                break;
            default:
                data = randomBytes(n / 2, g) + QByteArray(n - n / 2, char(0x7f));
                name = QStringLiteral("tree/images/cover%1.png").arg(i);
                break;
            }
            writeFile(name, data);
            written += n;
        }
    }
}

// User and system time added up. RUSAGE_CHILDREN covers only children already waited for, so a
// tool's time shows up once runTool has returned.
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds per iteration of this process (ours) or of the finished children (Info-ZIP): on a
// shared machine they compare the work done better than wall time does.
struct CpuMeter {
    benchmark::State& state;
    int who;
    const char* key;
    double start;
    CpuMeter(benchmark::State& s, int w, const char* k)
        : state(s), who(w), key(k), start(cpuSeconds(w))
    {
    }
    // The meter is declared before the timed loop and destroyed when the benchmark function
    // returns, so the iteration count is final here. The lower bound of 1 avoids a division by
    // zero if no iteration ran.
    ~CpuMeter()
    {
        const double cpu =
            (cpuSeconds(who) - start) / double(std::max<int64_t>(1, state.iterations()));
        state.counters["cpu_s"] = cpu;
        cpuTimes[key] = cpu;
    }
    // Static, because each meter is gone before main prints the ratios from this map. The keys are
    // bare function names, without the suffixes the library adds.
    static inline std::map<std::string, double> cpuTimes;
};

// Returns the tool's exit code, or -1 when it could not start or crashed. It runs in the work
// folder, so archive and tree names can be relative, and waits without a time limit because
// compressing the tree may take long.
int runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(workDir->path());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

// Accepts every byte and keeps none, so extraction is timed without disk writes, as the null
// device does for unzip. readData is there only because QIODevice declares it pure virtual.
class Discard : public QIODevice
{
protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override { return len; }
};

void BM_WriteOurs(benchmark::State& state)
{
    CpuMeter meter(state, RUSAGE_SELF, "BM_WriteOurs");
    for (auto _ : state) {
        Zip zip;
        // Zero means success for all three calls, and the chain stops at the first failure. finish
        // is inside the timed loop, so completing the archive counts as part of the work.
        if (zip.create(path("ours.zip")) != 0 ||
            zip.addTree(path("tree"), QString(), Zip::RelativePaths, 9) != 0 || zip.finish() != 0)
            state.SkipWithError("our writer failed");
    }
    // Throughput refers to the 64 MiB of input, not to the size of the archive.
    state.SetBytesProcessed(state.iterations() * 64 * 1024 * 1024);
}

void BM_WriteInfoZip(benchmark::State& state)
{
    // Children that ran earlier, such as the zip that wrote reference.zip, are already in the
    // starting value and drop out of the difference.
    CpuMeter meter(state, RUSAGE_CHILDREN, "BM_WriteInfoZip");
    for (auto _ : state) {
        QFile::remove(path("infozip.zip")); // zip would update an existing archive
        if (runTool("zip", {"-9", "-r", "-q", "infozip.zip", "tree"}) != 0)
            state.SkipWithError("zip failed");
    }
    state.SetBytesProcessed(state.iterations() * 64 * 1024 * 1024);
}

void BM_ExtractOurs(benchmark::State& state)
{
    CpuMeter meter(state, RUSAGE_SELF, "BM_ExtractOurs");
    for (auto _ : state) {
        // The archive is opened anew in each iteration, because every unzip process has to do the
        // same.
        UnZip uz;
        if (uz.openFile(path("reference.zip")) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        for (const QString& name : uz.entryNames()) {
            Discard sink;
            sink.open(QIODevice::WriteOnly);
            if (uz.extractEntry(name, &sink, UnZip::NoLimit) != 0)
                state.SkipWithError("extraction failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * 64 * 1024 * 1024);
}

void BM_ExtractInfoZip(benchmark::State& state)
{
    CpuMeter meter(state, RUSAGE_CHILDREN, "BM_ExtractInfoZip");
    for (auto _ : state) {
        if (runTool("unzip", {"-p", "reference.zip"}) != 0)
            state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * 64 * 1024 * 1024);
}

// The iteration count and UseRealTime become part of the reported name, as in
// "BM_WriteOurs/iterations:2/real_time". Changing either here means changing the names passed to
// ratio in main, or the wall time line is silently left out. Real time is needed since the tools
// work in child processes, whose time this process's own CPU clock does not show.
BENCHMARK(BM_WriteOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_WriteInfoZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ExtractOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExtractInfoZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Keeps each benchmark's mean wall time to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The adjusted time is per iteration in the benchmark's own unit. All four use
        // milliseconds, so the unit cancels in the ratio. The base class still prints the usual
        // table.
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Checked before the tree is written, so a missing tool is reported at once.
    for (const char* tool : {"zip", "unzip"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is not on PATH (scripts/setup.sh installs it)\n", tool);
            return 1;
        }
    }
    QTemporaryDir dir;
    workDir = &dir;
    makeTree();
    // Both readers extract the same archive, written by Info-ZIP.
    if (runTool("zip", {"-9", "-r", "-q", "reference.zip", "tree"}) != 0)
        return 1;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Prints up to two lines for a pair; below 1 ours is faster, so 900 ms against 1000 ms gives
    // 0.900. A benchmark left out by a command line filter has no entry, and its line is skipped,
    // as it is when the divisor is zero.
    auto ratio = [&](const char* what, const char* ours, const char* theirs) {
        const auto a = reporter.times.find(ours);
        const auto b = reporter.times.find(theirs);
        if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
            std::printf("%s, wall time: ours / Info-ZIP = %.3f\n", what, a->second / b->second);
        // CPU times are stored under the bare name, so everything from the first slash is cut:
        // "BM_WriteOurs/iterations:2/real_time" becomes "BM_WriteOurs".
        const auto c =
            CpuMeter::cpuTimes.find(std::string(ours).substr(0, std::string(ours).find('/')));
        const auto d =
            CpuMeter::cpuTimes.find(std::string(theirs).substr(0, std::string(theirs).find('/')));
        if (c != CpuMeter::cpuTimes.end() && d != CpuMeter::cpuTimes.end() && d->second > 0)
            std::printf("%s, CPU time:  ours / Info-ZIP = %.3f\n", what, c->second / d->second);
    };
    ratio("write", "BM_WriteOurs/iterations:2/real_time", "BM_WriteInfoZip/iterations:2/real_time");
    ratio("extract", "BM_ExtractOurs/iterations:5/real_time",
          "BM_ExtractInfoZip/iterations:5/real_time");
    return 0;
}
