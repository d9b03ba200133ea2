#include "fileops/PanelState.h"
#include "fileops/Sorting.h"
#include "settings/Settings.h"
#include "support/ScriptedQuestions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr int bookCount = 2000;

// A collection of books whose metadata the panel has cached, as after loading the reader's
// database: a sort reads no book, only the directory.
class Collection
{
public:
    Collection()
    {
        state.currentPath = QDir(tmp.path()).canonicalPath();
        QDir dir(state.currentPath);
        for (int i = 0; i < 5; ++i)
            dir.mkdir(QStringLiteral("series %1").arg(i));
        for (int i = 0; i < bookCount; ++i) {
            const QString name = QStringLiteral("book %1.fb2").arg(i, 5, 10, QChar('0'));
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::WriteOnly))
                std::abort();
            // Few authors with many books each, so that titles and dates decide often.
            const QString author = QStringLiteral("The Author %1").arg((i * 7919) % 150);
            const QString title = QStringLiteral("Title %1").arg((i * 104729) % 997);
            state.bookCache.insert(dir.filePath(name), BookInfo(author, title));
        }
    }

    QTemporaryDir tmp;
    PanelState state;
};

Collection& collection()
{
    static Collection c;
    return c;
}

void useRule(bool on)
{
    settings().setDefaults();
    settings().s1_sort_replacement = on ? QStringLiteral("s/^The //") : QString();
    settings().store();
    settings().load();
}

// The whole command: listing, entries, ordering and the atomic write of index.order.
void BM_SortDirectory(benchmark::State& st)
{
    Collection& c = collection();
    useRule(st.range(0) != 0);
    ScriptedQuestions q;
    for (auto _ : st) {
        q.answers = {Questions::Yes};
        if (!sortDirectory(c.state, false, settings(), q, nullptr))
            std::abort();
    }
    st.counters["books"] = bookCount;
}
BENCHMARK(BM_SortDirectory)->Arg(0)->Arg(1)->ArgName("rule")->Unit(benchmark::kMillisecond);

// The ordering alone, over entries already made.
void BM_SortEntries(benchmark::State& st)
{
    Collection& c = collection();
    useRule(st.range(0) != 0);
    QList<SortEntry> made;
    for (const QFileInfo& fi : QDir(c.state.currentPath).entryInfoList(QDir::AllEntries))
        made.append(makeSortEntry(fi, c.state, settings().fb2_pattern));
    for (auto _ : st) {
        QList<SortEntry> entries = made;
        sortEntries(entries, settings());
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_SortEntries)->Arg(0)->Arg(1)->ArgName("rule")->Unit(benchmark::kMillisecond);
} // namespace
