// Loading a large reader database: readMediaXml (parse, checks, book cache and list fill).
// Target: 20,000 books with 500 playlists in under a second, and linear growth.
// BM_FirstLoad loads once in a fresh process, as the application does when a reader is found:
// target under 150 ms of processor time and a peak memory growth under 5 times the file size.
// Its second figure keeps the document, as a collection update and the command line load.
// BM_WriteBack writes a loaded database back with its backup.

#include "readerdb/Media.h"
#include "support/ReaderFixtures.h"

#include <QCoreApplication>
#include <QFile>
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

// A "kB" figure of /proc/self/status. Its peak belongs to this program alone, where
// getrusage's would still carry the parent's from before the exec.
long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The child's side: one load, then its processor time and how far the peak memory rose above
// what the program held before.
int firstLoad(const QString& path, bool keepDocument)
{
    const long residentBefore = statusKiB("VmRSS");
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    BookCache bookCache;
    QList<BookInfo> dbBooks;
    Media media(bookCache, dbBooks);
    media.keepDocument = keepDocument;
    QString error;
    const QString root = QStringLiteral("/media/reader");
    if (!media.readMediaXml(root, root, path, error))
        return 1;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    printf("%f %ld\n", cpuMilliseconds(after) - cpuMilliseconds(before),
           statusKiB("VmHWM") - residentBefore);
    return 0;
}

void BM_FirstLoad(benchmark::State& state)
{
    const int books = static_cast<int>(state.range(0));
    const bool keepDocument = state.range(1) != 0;
    const QString path = databaseFile(books, false);
    double cpu = 0;
    double peakKiB = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--first-load"), path, QString::number(keepDocument)});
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

// Ok in the log window: the check that the next load takes the new document, the backup and the
// new file, on a volume in the temporary folder.
void BM_WriteBack(benchmark::State& state)
{
    const int books = static_cast<int>(state.range(0));
    QTemporaryDir volume;
    const QString file = ReaderFixtures::makeVolume(volume.path(), ReaderFixtures::Volume::Internal,
                                                    ReaderFixtures::generatedDatabase(books, 500));
    BookCache bookCache;
    QList<BookInfo> dbBooks;
    Media media(bookCache, dbBooks);
    QString title;
    QString error;
    if (!media.readMediaXml(volume.path(), volume.path(), file, error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    for (auto _ : state) {
        if (!media.writeBack(title, error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}

} // namespace

BENCHMARK(BM_FirstLoad)
    ->ArgNames({"books", "keep_document"})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMediaXml)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCacheXml)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTextIdEveryBook)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBack)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--first-load") == 0)
        return firstLoad(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "1") == 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
