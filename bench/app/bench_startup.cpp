// Start-up to the first frame: a fresh process of the application, from its start until its main
// window has been exposed and painted, beside a bare Qt program that shows one empty main window
// of the same size (bare_window, the limit), and the same window with one line of text
// (bare_window --text: the fonts loaded, as any window with text needs). All end at their first
// frame (QUIREBAY_EXIT_AFTER_FIRST_FRAME), so that no teardown is timed. Each round starts one of
// each, the order turning from round to round; the figures are the medians over the rounds: wall
// time and processor time (user and system, from wait4), and ours / limit ("ratio") and ours /
// text window ("text_ratio").
// books=0: no reader is found (the start-up then says so); books=N: a reader given with --volume,
// whose database of N books is loaded before the first frame.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (e.g. xcb under xvfb-run), with settings,
// data and cache in a private folder. Target: within 1.15 times the limit.
// STARTUP_PROGRAM names another build of the application to time in place of this tree's one
// (figures before and after a change, each against the same limits).

#include "Median.h"
#include "support/ReaderFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <fcntl.h>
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
    // Their debug lines would interleave with the table.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    figures.wallMs = nowMs() - start;
    figures.cpuMs = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

struct Timed {
    std::vector<QByteArray> command;
    std::vector<double> wall;
    std::vector<double> cpu;
};

void BM_StartupToFirstFrame(benchmark::State& state)
{
    const int books = static_cast<int>(state.range(0));
    const QByteArray program = qEnvironmentVariableIsEmpty("STARTUP_PROGRAM")
                                   ? QByteArray(QUIREBAY_PROGRAM)
                                   : qgetenv("STARTUP_PROGRAM");
    Timed ours{{program}, {}, {}};
    if (books > 0)
        ours.command.insert(ours.command.end(), {"--volume", readerWith(books)});
    Timed limit{{BARE_WINDOW_PROGRAM}, {}, {}};
    Timed text{{BARE_WINDOW_PROGRAM, "--text"}, {}, {}};
    std::vector<Timed*> order = {&ours, &limit, &text};

    // Each once untimed: the libraries in the page cache, the settings written.
    for (Timed* timed : order) {
        Figures figures;
        if (!run(timed->command, figures)) {
            state.SkipWithError("a child failed");
            return;
        }
    }
    for (auto _ : state) {
        for (Timed* timed : order) {
            Figures figures;
            if (!run(timed->command, figures)) {
                state.SkipWithError("a child failed");
                return;
            }
            timed->wall.push_back(figures.wallMs);
            timed->cpu.push_back(figures.cpuMs);
        }
        std::rotate(order.begin(), order.begin() + 1, order.end());
    }
    state.counters["ours_wall_ms"] = median(ours.wall);
    state.counters["limit_wall_ms"] = median(limit.wall);
    state.counters["text_wall_ms"] = median(text.wall);
    state.counters["wall_ratio"] = median(ours.wall) / median(limit.wall);
    state.counters["wall_text_ratio"] = median(ours.wall) / median(text.wall);
    state.counters["ours_cpu_ms"] = median(ours.cpu);
    state.counters["limit_cpu_ms"] = median(limit.cpu);
    state.counters["text_cpu_ms"] = median(text.cpu);
    state.counters["cpu_ratio"] = median(ours.cpu) / median(limit.cpu);
    state.counters["cpu_text_ratio"] = median(ours.cpu) / median(text.cpu);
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
