#include "fileops/FolderCompare.h"
#include "fileops/ListingFilter.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr int bookCount = 20000;

QString bookName(int i)
{
    // Russian and Latin names, as a library holds them.
    return i % 2 ? QStringLiteral("Толстой Лев - Книга %1.fb2").arg(i, 5, 10, QChar('0'))
                 : QStringLiteral("Some Author - Book %1.epub").arg(i, 5, 10, QChar('0'));
}

// The same 20,000 books in a library and on a reader, in 200 folders of 100, with every 100th
// book changed on the reader and every 50th missing there.
class TwoTrees
{
public:
    TwoTrees()
    {
        const QDateTime when = QDateTime::currentDateTime().addDays(-1);
        for (int side = 0; side < 2; ++side) {
            const QString root = side == 0 ? left() : right();
            for (int i = 0; i < bookCount; ++i) {
                if (side == 1 && i % 50 == 7)
                    continue;
                const QString dir = QStringLiteral("%1/author %2").arg(root).arg(i / 100);
                if (i % 100 == 0 && !QDir().mkpath(dir))
                    std::abort();
                QFile f(dir + QLatin1Char('/') + bookName(i));
                if (!f.open(QIODevice::WriteOnly) ||
                    f.write(side == 1 && i % 100 == 3 ? "xy" : "x") < 0 || !f.flush() ||
                    !f.setFileTime(when, QFileDevice::FileModificationTime))
                    std::abort();
            }
        }
    }
    QString left() const { return tmp.path() + QStringLiteral("/library"); }
    QString right() const { return tmp.path() + QStringLiteral("/reader"); }

private:
    QTemporaryDir tmp;
};

// One typed letter after another in the 20,000-entry listing: "т", "то", ... "толстой", each
// timed on what the letters before it left.
void BM_FilterTyping(benchmark::State& state)
{
    Listing all;
    all.append({QStringLiteral(".."), true, false});
    for (int i = 0; i < bookCount; ++i)
        all.append({bookName(i), false, false});
    const QString word = QStringLiteral("ТОЛСТОЙ");
    ListingFilter filter;
    for (auto _ : state) {
        state.PauseTiming();
        filter.setListing(all);
        state.ResumeTiming();
        for (qsizetype n = 1; n <= word.size(); ++n)
            benchmark::DoNotOptimize(filter.apply(word.left(n)).size());
    }
    // The time is that of the whole word; a letter costs a seventh of it.
    state.counters["letters"] = double(word.size());
}
BENCHMARK(BM_FilterTyping)->Unit(benchmark::kMillisecond);

// The first letter alone: the whole listing looked at.
void BM_FilterFirstLetter(benchmark::State& state)
{
    Listing all;
    for (int i = 0; i < bookCount; ++i)
        all.append({bookName(i), false, false});
    ListingFilter filter;
    filter.setListing(all);
    for (auto _ : state) {
        filter.apply(QString());
        benchmark::DoNotOptimize(filter.apply(QStringLiteral("к")).size());
    }
}
BENCHMARK(BM_FilterFirstLetter)->Unit(benchmark::kMillisecond);

// A library and a reader of 20,000 books each, compared into their subfolders.
void BM_CompareTrees(benchmark::State& state)
{
    static TwoTrees trees;
    CompareOptions options;
    options.subfolders = true;
    options.names = Qt::CaseInsensitive;
    qsizetype found = 0;
    for (auto _ : state) {
        const FolderDifference d = compareFolders(trees.left(), trees.right(), options);
        found = d.differences;
        // Not the count itself: this Google Benchmark, built by GCC, can lose a scalar it is
        // handed by reference.
        benchmark::DoNotOptimize(d.left.size());
    }
    // 400 missing on the reader, 200 changed on both sides.
    if (found != 400 + 2 * 200)
        std::abort();
    state.counters["books"] = 2 * bookCount;
}
BENCHMARK(BM_CompareTrees)->Unit(benchmark::kMillisecond);
} // namespace
