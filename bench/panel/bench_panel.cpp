#include "fileops/OrderFiles.h"
#include "fileops/PanelListing.h"
#include "panel/FPanel.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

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

// The arrangement alone, over a listing already read.
void BM_ArrangeListing(benchmark::State& state)
{
    BigDirectory& d = bigDirectory();
    const Listing entries = readListing(d.path());
    const QStringList lines = readOrderLines(d.path());
    const auto hide = wildcardList(settings().hide_files, Qt::CaseInsensitive);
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
