// Metadata of a shelf of FB2 books: 1,000 books of about 1 MiB each (half windows-1251, half
// UTF-8, Russian text with the usual inline markup), read with an empty book cache and then
// again through the filled cache. For comparison, the XML parser alone over the same bytes, and
// the least any reader must do: read each file in pieces and pull-parse it up to the end of its
// description. The cold read should stay within twice that.
//
// Run: bench_bookinfo [--benchmark_filter=...]. The books are written once to a temporary
// folder (about 1 GB) and are in the page cache when the reads start: "cold" means that the
// book cache is empty, not the disk.

#include "DescriptionPullParse.h"
#include "ShelfBooks.h"
#include "bookinfo/BookReaders.h"
#include "bookinfo/ReadBookInfo.h"
#include "support/BookWriters.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

struct Shelf {
    QTemporaryDir dir;
    QStringList paths;
    qint64 bytes = 0;
    QByteArray sample; // one book's bytes, for the parser alone

    Shelf()
    {
        for (int i = 0; i < kShelfBooks; ++i) {
            const QByteArray book = shelfBook(i);
            const QString path = dir.filePath(QStringLiteral("book%1.fb2").arg(i));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(book) != book.size())
                qFatal("cannot write %s", qPrintable(path));
            paths << path;
            bytes += book.size();
            if (sample.isEmpty())
                sample = book;
        }
    }
};

Shelf& shelf()
{
    static Shelf s;
    return s;
}

void BM_ReadShelfCold(benchmark::State& state)
{
    Shelf& s = shelf();
    for (auto _ : state) {
        BookCache cache;
        for (const QString& path : s.paths) {
            BookInfo info;
            if (!readBookInfo(info, cache, path, KindFb2))
                state.SkipWithError("a book did not read");
            benchmark::DoNotOptimize(info);
        }
    }
    state.SetBytesProcessed(state.iterations() * s.bytes);
    state.counters["books"] = kShelfBooks;
}
BENCHMARK(BM_ReadShelfCold)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadShelfCached(benchmark::State& state)
{
    Shelf& s = shelf();
    BookCache cache;
    for (const QString& path : s.paths) {
        BookInfo info;
        readBookInfo(info, cache, path, KindFb2);
    }
    for (auto _ : state) {
        for (const QString& path : s.paths) {
            BookInfo info;
            readBookInfo(info, cache, path, KindFb2);
            benchmark::DoNotOptimize(info);
        }
    }
    state.counters["books"] = kShelfBooks;
}
BENCHMARK(BM_ReadShelfCached)->Unit(benchmark::kMicrosecond);

void BM_PullParseToDescription(benchmark::State& state)
{
    Shelf& s = shelf();
    for (auto _ : state) {
        for (const QString& path : s.paths) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly) || !pullParseToDescription(f))
                state.SkipWithError("a book did not parse");
        }
    }
    state.SetBytesProcessed(state.iterations() * s.bytes);
    state.counters["books"] = kShelfBooks;
}
BENCHMARK(BM_PullParseToDescription)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_XmlParserAlone(benchmark::State& state)
{
    const QByteArray& book = shelf().sample;
    for (auto _ : state) {
        QXmlStreamReader reader(book);
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError())
            state.SkipWithError("sample book did not parse");
    }
    state.SetBytesProcessed(state.iterations() * book.size());
}
BENCHMARK(BM_XmlParserAlone)->Unit(benchmark::kMillisecond);

// The reader without the file: what the handlers add to the parser.
void BM_ReadOneBookInMemory(benchmark::State& state)
{
    const QByteArray& book = shelf().sample;
    for (auto _ : state) {
        BookInfo info;
        if (!readFb2Data(book, QStringLiteral("sample"), info))
            state.SkipWithError("sample book did not read");
        benchmark::DoNotOptimize(info);
    }
    state.SetBytesProcessed(state.iterations() * book.size());
}
BENCHMARK(BM_ReadOneBookInMemory)->Unit(benchmark::kMillisecond);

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
