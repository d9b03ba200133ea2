// Loading a large reader database: readMediaXml (parse, checks, book cache and list fill).
// Target: 20,000 books with 500 playlists in under a second, and linear growth.
// The first load in a fresh process, beside its limit, is bench_first_load.
// BM_WriteBack writes a loaded database back with its backup.

#include "readerdb/Media.h"
#include "support/ReaderFixtures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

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

BENCHMARK(BM_ReadMediaXml)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCacheXml)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTextIdEveryBook)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBack)->Arg(20000)->Unit(benchmark::kMillisecond);
