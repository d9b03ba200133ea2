// Start-up to the first frame: a fresh process of the application, from its start until its main
// window has been exposed and painted, beside a bare Qt program that shows one empty main window
// of the same size (bare_window). Both end at their first frame (QUIREBAY_EXIT_AFTER_FIRST_FRAME),
// so that no teardown is timed. Each round starts one of each, taking turns; the figures are the
// medians over the rounds: wall time and processor time (user and system, from wait4), and
// ours / limit.
// books=0: no reader is found (the start-up then says so); books=N: a reader given with --volume,
// whose database of N books is loaded before the first frame.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (e.g. xcb under xvfb-run), with settings,
// data and cache in a private folder. Target: within 1.15 times the limit.

#include "support/ReaderFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

extern char** environ;

namespace
{

struct Figures {
    double wallMs = 0;
    double cpuMs = 0;
};

double milliseconds(const timeval& t)
{
    return t.tv_sec * 1000.0 + t.tv_usec / 1000.0;
}

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

bool run(const std::vector<QByteArray>& command, Figures& figures)
{
    std::vector<char*> argv;
    for (const QByteArray& part : command)
        argv.push_back(const_cast<char*>(part.constData()));
    argv.push_back(nullptr);
    const double start = nowMs();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    figures.wallMs = nowMs() - start;
    figures.cpuMs = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The children's surroundings, set once in this process and inherited.
QTemporaryDir& privateHome()
{
    static QTemporaryDir home;
    return home;
}

void preparePrivateSession()
{
    const QByteArray home = QFile::encodeName(privateHome().path());
    setenv("XDG_CONFIG_HOME", home + "/config", 1);
    setenv("XDG_DATA_HOME", home + "/data", 1);
    setenv("XDG_CACHE_HOME", home + "/cache", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QUIREBAY_EXIT_AFTER_FIRST_FRAME", "1", 1);
}

QByteArray readerWith(int books)
{
    const QString root = privateHome().filePath(QStringLiteral("reader-%1").arg(books));
    if (!QFile::exists(root) &&
        ReaderFixtures::makeVolume(root, ReaderFixtures::Volume::Internal,
                                   ReaderFixtures::generatedDatabase(books, books / 50))
            .isEmpty())
        std::abort();
    return QFile::encodeName(root);
}

void BM_StartupToFirstFrame(benchmark::State& state)
{
    const int books = static_cast<int>(state.range(0));
    std::vector<QByteArray> ours = {QUIREBAY_PROGRAM};
    if (books > 0)
        ours.insert(ours.end(), {"--volume", readerWith(books)});
    const std::vector<QByteArray> limit = {BARE_WINDOW_PROGRAM};

    // Both once untimed: the libraries in the page cache, the settings written.
    Figures o;
    Figures l;
    if (!run(ours, o) || !run(limit, l)) {
        state.SkipWithError("a child failed");
        return;
    }
    std::vector<double> oursWall, oursCpu, limitWall, limitCpu;
    bool oursFirst = true;
    for (auto _ : state) {
        const bool ok = oursFirst ? run(ours, o) && run(limit, l) : run(limit, l) && run(ours, o);
        if (!ok) {
            state.SkipWithError("a child failed");
            return;
        }
        oursFirst = !oursFirst;
        oursWall.push_back(o.wallMs);
        oursCpu.push_back(o.cpuMs);
        limitWall.push_back(l.wallMs);
        limitCpu.push_back(l.cpuMs);
    }
    state.counters["ours_wall_ms"] = median(oursWall);
    state.counters["limit_wall_ms"] = median(limitWall);
    state.counters["wall_ratio"] = median(oursWall) / median(limitWall);
    state.counters["ours_cpu_ms"] = median(oursCpu);
    state.counters["limit_cpu_ms"] = median(limitCpu);
    state.counters["cpu_ratio"] = median(oursCpu) / median(limitCpu);
}

} // namespace

BENCHMARK(BM_StartupToFirstFrame)
    ->ArgName("books")
    ->Arg(0)
    ->Arg(1000)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    preparePrivateSession();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
