/*
 * Times three settings helpers: bookKindOf over a list of paths, wildcardList on a comma-separated
 * pattern list, and a round trip of the default style sheet through encodeStyles and decodeStyles.
 * Inputs are built before each timed loop, so only the calls count. DoNotOptimize keeps the
 * compiler from dropping results nobody reads.
 */
#include "settings/Settings.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace
{

// Full paths as the directory scan passes them: mostly FB2, some other kinds.
QStringList samplePaths(int n)
{
    static const char* const ends[] = {".fb2", ".fb2.zip", ".lrf", ".epub", ".FB2", ".jpg"};
    QStringList paths;
    // Endings rotate by i % 6: path 7 takes ends[1] and becomes "Книга 7.fb2.zip".
    for (int i = 0; i < n; ++i)
        paths << QStringLiteral("/media/user/READER/database/media/books/Автор %1/Книга %2%3")
                     .arg(i % 97)
                     .arg(i)
                     .arg(QLatin1String(ends[i % 6]));
    return paths;
}

void BM_bookKindOf(benchmark::State& state)
{
    // fb2_pattern comes from the shared settings object, so it is set before the loop reads it.
    settings().setDefaults();
    const QStringList paths = samplePaths(1000);
    for (auto _ : state) {
        int fb2 = 0;
        for (const QString& p : paths)
            fb2 += bookKindOf(p, settings().fb2_pattern) == KindFb2;
        benchmark::DoNotOptimize(fb2);
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_bookKindOf);

void BM_wildcardListCompile(benchmark::State& state)
{
    const QString patterns = QStringLiteral(".*,*.tmp,*.fb2,*.fb2.zip,[!a-z]*.bak");
    for (auto _ : state)
        benchmark::DoNotOptimize(wildcardList(patterns, Qt::CaseInsensitive));
}
BENCHMARK(BM_wildcardListCompile);

void BM_stylesRoundTrip(benchmark::State& state)
{
    const QString css = defaultStyleSheet();
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeStyles(encodeStyles(css)));
}
BENCHMARK(BM_stylesRoundTrip);

} // namespace

BENCHMARK_MAIN();
