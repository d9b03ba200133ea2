#include "Median.h"
#include "PrivateSession.h"
#include "app/quirebay.h"
#include "common/HeapPolicy.h"
#include "fileops/ListingSummary.h"
#include "fileops/OrderFiles.h"
#include "fileops/PanelListing.h"
#include "panel/FPanel.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include <dirent.h>

namespace
{
// A directory of `files` books and a few subdirectories, with an index.order naming every
// second book in reverse, so that half of the listing is ordered.
class BigDirectory
{
public:
    explicit BigDirectory(int files)
    {
        QDir dir(tmp.path());
        for (int i = 0; i < 10; ++i)
            dir.mkdir(QStringLiteral("dir%1").arg(i));
        QByteArray order;
        for (int i = 0; i < files; ++i) {
            const QString name =
                QStringLiteral("book %1 - some author - a title.fb2").arg(i, 5, 10, QChar('0'));
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::WriteOnly))
                std::abort();
        }
        for (int i = files - 1; i >= 0; i -= 2)
            order += QStringLiteral("book %1 - some author - a title.fb2\n")
                         .arg(i, 5, 10, QChar('0'))
                         .toUtf8();
        QFile f(dir.filePath(QLatin1String(orderFileName)));
        if (!f.open(QIODevice::WriteOnly) || f.write(order) != order.size())
            std::abort();
    }
    QString path() const { return tmp.path(); }

private:
    QTemporaryDir tmp;
};

BigDirectory& bigDirectory()
{
    static BigDirectory d(20000);
    return d;
}

// Directories of the sizes the window benchmarks compare, made once.
BigDirectory& directoryOf(int files)
{
    if (files == 20000)
        return bigDirectory();
    static std::map<int, std::unique_ptr<BigDirectory>> made;
    auto& d = made[files];
    if (!d)
        d = std::make_unique<BigDirectory>(files);
    return *d;
}

// The main window, shown, with its right panel on a directory of `files` books and the focus.
class ShownWindow
{
public:
    explicit ShownWindow(int files)
    {
        window.resize(1000, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        if (!window.lFPanel->cd(QDir::tempPath()) || !window.rFPanel->cd(directoryOf(files).path()))
            std::abort();
        window.rFPanel->setFocus();
        settle();
        if (!window.rFPanel->hasFocus())
            std::abort();
    }
    // Layout, painting and whatever else the events of the last command asked for.
    static void settle() { QCoreApplication::processEvents(); }

    quirebay window;
};

void press(QWidget* target, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    ShownWindow::settle();
}

// The whole F2 path on a real panel: read the directory and the order file, arrange, fill and
// paint the list.
void BM_RefreshPanel(benchmark::State& state)
{
    BigDirectory& d = bigDirectory();
    FPanel panel;
    if (!panel.cd(d.path()))
        std::abort();
    if (panel.count() != 20000 + 11)
        std::abort();
    for (auto _ : state) {
        panel.refresh();
        benchmark::DoNotOptimize(panel.count());
    }
    state.counters["items"] = panel.count();
}
BENCHMARK(BM_RefreshPanel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Into the large directory from a small one and back: few rows to reuse either way.
void BM_EnterAndLeave(benchmark::State& state)
{
    const QString big = bigDirectory().path();
    const QString small = directoryOf(20).path();
    FPanel panel;
    for (auto _ : state) {
        if (!panel.cd(big) || !panel.cd(small))
            std::abort();
    }
}
BENCHMARK(BM_EnterAndLeave)->Unit(benchmark::kMillisecond);

// F2 in the shown window: the listing, then the layout and painting it causes.
void BM_RefreshShown(benchmark::State& state)
{
    ShownWindow shown(int(state.range(0)));
    FPanel* panel = shown.window.rFPanel;
    for (auto _ : state) {
        press(panel, Qt::Key_F2);
        benchmark::DoNotOptimize(panel->count());
    }
}
BENCHMARK(BM_RefreshShown)->Arg(20)->Arg(20000)->Unit(benchmark::kMillisecond);

// One cursor step in the shown window, with the information frame following it. The same
// in a 20-entry and a 20,000-entry directory.
void BM_CursorStep(benchmark::State& state)
{
    ShownWindow shown(int(state.range(0)));
    FPanel* panel = shown.window.rFPanel;
    panel->setCurrentRow(panel->count() / 2);
    int key = Qt::Key_Down;
    for (auto _ : state) {
        press(panel, key);
        key = key == Qt::Key_Down ? Qt::Key_Up : Qt::Key_Down;
    }
}
BENCHMARK(BM_CursorStep)->Arg(20)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The focus going from one panel to the other and back (Tab), both showing the directory.
void BM_FocusSwitch(benchmark::State& state)
{
    ShownWindow shown(int(state.range(0)));
    FPanel* left = shown.window.lFPanel;
    FPanel* right = shown.window.rFPanel;
    if (!left->cd(right->currentDir()))
        std::abort();
    for (auto _ : state) {
        left->setFocus(Qt::TabFocusReason);
        ShownWindow::settle();
        right->setFocus(Qt::TabFocusReason);
        ShownWindow::settle();
    }
    if (!right->hasFocus())
        std::abort();
}
BENCHMARK(BM_FocusSwitch)->Arg(20)->Arg(20000)->Unit(benchmark::kMicrosecond);

// One letter typed into the filter in the shown 20,000-entry directory, each narrowing what the
// letters before it left: "b", "bo", ... "book 01234". Opening and ending the filter are not timed.
void BM_FilterLetter(benchmark::State& state)
{
    ShownWindow shown(20000);
    FPanel* panel = shown.window.rFPanel;
    const QString word = QStringLiteral("book 01234");
    for (auto _ : state) {
        state.PauseTiming();
        press(panel, Qt::Key_Escape);
        QKeyEvent open(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
        QApplication::sendEvent(panel, &open);
        state.ResumeTiming();
        for (const QChar c : word) {
            QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(panel, &letter);
            ShownWindow::settle();
        }
    }
    if (panel->count() != 2)
        std::abort();
    // The time is that of the whole word: a letter costs a tenth of it.
    state.counters["letters"] = double(word.size());
}
BENCHMARK(BM_FilterLetter)->Unit(benchmark::kMillisecond);

// The first letter alone, which looks at every entry, and taking it back, which shows them all.
void BM_FilterFirstLetter(benchmark::State& state)
{
    ShownWindow shown(20000);
    FPanel* panel = shown.window.rFPanel;
    QKeyEvent open(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QApplication::sendEvent(panel, &open);
    for (auto _ : state) {
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("7"));
        QApplication::sendEvent(panel, &letter);
        ShownWindow::settle();
        press(panel, Qt::Key_Backspace);
    }
}
BENCHMARK(BM_FilterFirstLetter)->Unit(benchmark::kMillisecond);

// What a refresh adds for the summary and the detailed listing: the size and time of every entry.
void BM_ReadFacts(benchmark::State& state)
{
    BigDirectory& d = bigDirectory();
    QStringList names;
    for (const ListingEntry& e : readListing(d.path()))
        names.append(e.name);
    for (auto _ : state) {
        const FactsByName facts = readFacts(d.path(), names);
        benchmark::DoNotOptimize(facts.size());
    }
}
BENCHMARK(BM_ReadFacts)->Unit(benchmark::kMillisecond);

// The arrangement alone, over a listing already read.
void BM_ArrangeListing(benchmark::State& state)
{
    BigDirectory& d = bigDirectory();
    const Listing entries = readListing(d.path());
    const QStringList lines = readOrderLines(d.path());
    const WildcardSet hide(settings().hide_files, Qt::CaseInsensitive);
    for (auto _ : state) {
        ListingBlocks b = arrangeListing(entries, lines, hide, false);
        benchmark::DoNotOptimize(b.ordered.size());
    }
}
BENCHMARK(BM_ArrangeListing)->Unit(benchmark::kMillisecond);

// Reading the directory itself.
void BM_ReadListing(benchmark::State& state)
{
    BigDirectory& d = bigDirectory();
    for (auto _ : state) {
        Listing entries = readListing(d.path());
        benchmark::DoNotOptimize(entries.size());
    }
}
BENCHMARK(BM_ReadListing)->Unit(benchmark::kMillisecond);

// What "ls -f" does: the names alone, unsorted, nothing asked of each entry. The floor that a
// refresh is measured against.
size_t readNamesOnly(const QByteArray& path)
{
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        std::abort();
    size_t names = 0;
    while (const dirent* e = ::readdir(dir))
        names += e->d_name[0] != 0;
    ::closedir(dir);
    return names;
}

void BM_ReadNamesOnly(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(bigDirectory().path());
    for (auto _ : state)
        benchmark::DoNotOptimize(readNamesOnly(path));
}
BENCHMARK(BM_ReadNamesOnly)->Unit(benchmark::kMillisecond);

// Processor time of the calling thread: the window's, which a refresh keeps busy; the sizes and
// times read on a worker are not its.
double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A refresh of the 20,000-entry folder beside its limit, reading the folder's names: each round
// runs both, taking turns, and the figures are the medians over the rounds of the window thread's
// processor time, with ours / limit. Target: within twice the limit.
void BM_RefreshBesideReadDir(benchmark::State& state)
{
    BigDirectory& d = bigDirectory();
    const QByteArray path = QFile::encodeName(d.path());
    FPanel panel;
    if (!panel.cd(d.path()) || panel.count() != 20000 + 11)
        std::abort();
    std::vector<double> ours;
    std::vector<double> limit;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool isOurs = (side == 0) == oursFirst;
            const double start = threadCpuMs();
            if (isOurs)
                panel.refresh();
            else
                benchmark::DoNotOptimize(readNamesOnly(path));
            (isOurs ? ours : limit).push_back(threadCpuMs() - start);
        }
        oursFirst = !oursFirst;
        // The sizes and times each refresh sends a worker for arrive, as between two key presses.
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["ours_cpu_ms"] = median(ours);
    state.counters["limit_cpu_ms"] = median(limit);
    state.counters["cpu_ratio"] = median(ours) / median(limit);
}
BENCHMARK(BM_RefreshBesideReadDir)->Unit(benchmark::kMillisecond)->Iterations(15);

// The same entries through QDir's own sorted listing, for comparison.
void BM_QDirEntryInfoList(benchmark::State& state)
{
    BigDirectory& d = bigDirectory();
    const QDir dir(d.path());
    for (auto _ : state) {
        QFileInfoList entries =
            dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Drives | QDir::Hidden | QDir::System,
                              QDir::Name | QDir::DirsFirst);
        benchmark::DoNotOptimize(entries.size());
    }
}
BENCHMARK(BM_QDirEntryInfoList)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The window loads its settings: never the user's own.
    const PrivateSession session;
    // The heap as the program's window has it.
    keepFreedHeapForReuse();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
