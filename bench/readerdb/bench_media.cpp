// Loading a large reader database: readMediaXml (parse, checks, book cache and list fill).
// Target: 20,000 books with 500 playlists in under a second, and linear growth.
// BM_FirstLoad loads once in a fresh process, as the application does when a reader is found:
// target under 150 ms of processor time and a peak memory growth under 5 times the file size.

#include "readerdb/Media.h"
#include "support/ReaderFixtures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace
{

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// One file per size and kind, written once.
QString databaseFile(int books, bool cache)
{
    static QHash<QString, QString> files;
    const QString key = QStringLiteral("%1-%2").arg(books).arg(cache);
    auto it = files.find(key);
    if (it != files.end())
        return *it;
    const ReaderFixtures::Database db = ReaderFixtures::generatedDatabase(books, 500);
    const QString path = workDir().filePath(key + QStringLiteral(".xml"));
    ReaderFixtures::writeFile(path,
                              cache ? ReaderFixtures::cacheXml(db) : ReaderFixtures::mediaXml(db));
    return *files.insert(key, path);
}

void loadDatabase(benchmark::State& state, bool cache)
{
    const int books = static_cast<int>(state.range(0));
    const QString path = databaseFile(books, cache);
    const QString root = QStringLiteral("/media/reader");
    qint64 bytes = 0;
    for (auto _ : state) {
        BookCache bookCache;
        QList<BookInfo> dbBooks;
        Media media(bookCache, dbBooks);
        QString error;
        const bool ok = cache ? media.readCacheXml(root, root, path, error)
                              : media.readMediaXml(root, root, path, error);
        if (!ok || bookCache.size() != books) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        bytes += QFileInfo(path).size();
        benchmark::DoNotOptimize(bookCache);
    }
    state.SetBytesProcessed(bytes);
    state.counters["books"] = books;
}

void BM_ReadMediaXml(benchmark::State& state)
{
    loadDatabase(state, false);
}

void BM_ReadCacheXml(benchmark::State& state)
{
    loadDatabase(state, true);
}

// Every book looked up once by path, in the order of the file.
void BM_FindTextIdEveryBook(benchmark::State& state)
{
    const int books = static_cast<int>(state.range(0));
    const ReaderFixtures::Database db = ReaderFixtures::generatedDatabase(books, 500);
    BookCache bookCache;
    QList<BookInfo> dbBooks;
    Media media(bookCache, dbBooks);
    QString error;
    media.readMediaXmlData(ReaderFixtures::mediaXml(db), QStringLiteral("/r"), QStringLiteral("/r"),
                           QStringLiteral("media.xml"), error);
    for (auto _ : state) {
        media.invalidateTextIndex();
        for (const ReaderFixtures::Book& book : db.books)
            benchmark::DoNotOptimize(media.findTextId(*book.path));
    }
}

double cpuMilliseconds(const rusage& usage)
{
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The child's side: one load, then its processor time and how far the peak memory grew.
int firstLoad(const QString& path)
{
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    BookCache bookCache;
    QList<BookInfo> dbBooks;
    Media media(bookCache, dbBooks);
    QString error;
    const QString root = QStringLiteral("/media/reader");
    if (!media.readMediaXml(root, root, path, error))
        return 1;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    printf("%f %ld\n", cpuMilliseconds(after) - cpuMilliseconds(before),
           after.ru_maxrss - before.ru_maxrss);
    return 0;
}

void BM_FirstLoad(benchmark::State& state)
{
    const int books = static_cast<int>(state.range(0));
    const QString path = databaseFile(books, false);
    double cpu = 0;
    double peakKiB = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--first-load"), path});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the child failed");
            break;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        cpu += figures.value(0).toDouble();
        peakKiB += figures.value(1).toDouble();
    }
    const double runs = double(state.iterations());
    state.counters["cpu_ms"] = cpu / runs;
    state.counters["peak_growth_MiB"] = peakKiB / runs / 1024.0;
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_FirstLoad)->Arg(20000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMediaXml)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCacheXml)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTextIdEveryBook)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--first-load") == 0)
        return firstLoad(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
