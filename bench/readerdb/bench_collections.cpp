// The collection update of a large reader: `books` books already in media.xml, spread over
// books / 20 folders that each carry an index.order, and books / 40 new books whose metadata is
// read from their files (LRF, EPUB, FB2 and TXT in turn); the document is serialized at the end.
// As in the panel, the load before it keeps only the book cache, so the update reads the file
// again. Target: 20,000 books under one second, and 40,000 under 2.2 times that. Each row runs
// several iterations and gives the median of their times; the 40,000-book row also gives its
// median over that of the 20,000-book row, run before it, as vs_20k (and cpu_vs_20k for the
// processor time).
// With a second argument, that many of the known books have moved to the next folder; with a
// third of 1 their elements carry their files' size and time, so each is matched as a move, and
// with 0 they do not, so each is removed and added again. Target: the matching of 2,000 moved
// books adds under 10% to the update.

#include "Median.h"
#include "NewBooks.h"
#include "common/Report.h"
#include "readerdb/Media.h"
#include "settings/Settings.h"
#include "support/BookWriters.h"
#include "support/ReaderFixtures.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace
{

struct Volume {
    QString root;
    QString dbFile;
};

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const Volume& volume(int books, int moved, bool matching)
{
    static QHash<QString, Volume> made;
    const QString name = QStringLiteral("reader%1-%2-%3").arg(books).arg(moved).arg(matching);
    if (const auto it = made.constFind(name); it != made.constEnd())
        return *it;
    using namespace ReaderFixtures;
    const QString booksDir = booksRelativePath(ReaderFixtures::Volume::Internal);
    const int folders = books / 20;
    const int added = books / 40;
    Volume v;
    v.root = workDir().filePath(name);
    Database db;
    QMap<QString, QByteArray> files;
    QHash<int, QStringList> orders;
    QStringList movedFiles;
    for (int i = 0; i < books; ++i) {
        const QString name = QStringLiteral("b%1.txt").arg(i);
        const QString path =
            QStringLiteral("%1/Folder_%2/%3").arg(booksDir).arg(i % folders).arg(name);
        db.books.append(book(path, i + 1, QStringLiteral("Толстой %1").arg(i),
                             QStringLiteral("Война и мир %1").arg(i)));
        if (i < moved) {
            // Its own size, so that one new file fits each book.
            const QByteArray bytes(i + 1, 'x');
            if (matching)
                db.books.last().size = bytes.size();
            const QString there = QStringLiteral("%1/Folder_%2/%3")
                                      .arg(booksDir)
                                      .arg((i + 1) % folders)
                                      .arg(QStringLiteral("m%1.txt").arg(i));
            files.insert(there, bytes);
            movedFiles.append(there);
            continue;
        }
        files.insert(path, QByteArrayLiteral("x"));
        orders[i % folders].prepend(name);
    }
    for (int p = 0; p < folders / 2; ++p)
        db.playlists.append({QStringLiteral("Old %1").arg(p), books + 1 + p, {p + 1, p + 2}});
    db.nextId = books + folders;
    for (int n = 0; n < added; ++n) {
        const QString name = newBookName(n);
        files.insert(QStringLiteral("%1/Folder_%2/%3").arg(booksDir).arg(n % folders).arg(name),
                     newBookBytes(n));
        orders[n % folders].append(name);
    }
    for (auto it = orders.cbegin(); it != orders.cend(); ++it)
        files.insert(QStringLiteral("%1/Folder_%2/index.order").arg(booksDir).arg(it.key()),
                     it.value().join(QLatin1Char('\n')).toUtf8());
    v.dbFile = makeVolume(v.root, ReaderFixtures::Volume::Internal, db, files);
    // The time the fixture's books carry.
    const QDateTime time(QDate(2008, 3, 4), QTime(18, 30), Qt::UTC);
    for (const QString& path : std::as_const(movedFiles)) {
        QFile file(v.root + QLatin1Char('/') + path);
        if (!file.open(QIODevice::ReadWrite) ||
            !file.setFileTime(time, QFileDevice::FileModificationTime))
            v.dbFile.clear();
    }
    return *made.insert(name, v);
}

double milliseconds(const timeval& t)
{
    return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0;
}

void BM_UpdateCollections(benchmark::State& state)
{
    const int books = static_cast<int>(state.range(0));
    const int moved = state.range(1);
    const bool matching = state.range(2) != 0;
    const Volume& v = volume(books, moved, matching);
    Settings settings;
    settings.collNamesRule.pattern = QRegularExpression(QStringLiteral("_"));
    settings.collNamesRule.replacement = QStringLiteral(" ");
    settings.translit_clear = false;
    settings.translit_author = true;
    settings.translit_title = true;
    const QString booksDir = v.root + QStringLiteral("/database/media/books");
    // The scan is mostly the kernel's work on the file system, the rest is ours.
    double userMs = 0;
    double systemMs = 0;
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
    for (auto _ : state) {
        state.PauseTiming();
        {
            BookCache bookCache;
            QList<BookInfo> dbBooks;
            Media media(bookCache, dbBooks);
            media.keepDocument = false;
            QString error;
            if (!media.readMediaXml(v.root, booksDir, v.dbFile, error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            state.ResumeTiming();
            rusage before{};
            getrusage(RUSAGE_SELF, &before);
            const auto start = std::chrono::steady_clock::now();
            SilentReport report;
            if (!media.updateCollections(report, settings)) {
                state.SkipWithError("the update failed");
                break;
            }
            benchmark::DoNotOptimize(media.serialized());
            wallMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            state.PauseTiming();
            const double user = milliseconds(after.ru_utime) - milliseconds(before.ru_utime);
            const double system = milliseconds(after.ru_stime) - milliseconds(before.ru_stime);
            userMs += user;
            systemMs += system;
            cpuMs.push_back(user + system);
            if (media.collections.size() != books / 20)
                state.SkipWithError("collections missing");
            if (media.plan->moved.size() != (matching ? moved : 0))
                state.SkipWithError("moves missing");
        }
        // Letting go of the cache and the document is not part of the update.
        state.ResumeTiming();
    }
    state.counters["books"] = books;
    state.counters["user_ms"] = userMs / double(state.iterations());
    state.counters["system_ms"] = systemMs / double(state.iterations());
    // One slow iteration (another process, the page cache) moves a mean; the median holds.
    // On a loaded machine the processor time holds where the wall clock does not.
    static QHash<QString, std::pair<double, double>> mediansByRow;
    const std::pair<double, double> medians{median(wallMs), median(cpuMs)};
    state.counters["median_ms"] = medians.first;
    state.counters["median_cpu_ms"] = medians.second;
    mediansByRow.insert(QStringLiteral("%1-%2-%3").arg(books).arg(moved).arg(matching), medians);
    const auto half =
        mediansByRow.constFind(QStringLiteral("%1-%2-%3").arg(books / 2).arg(moved).arg(matching));
    if (books == 40000 && half != mediansByRow.constEnd()) {
        state.counters["vs_20k"] = medians.first / half->first;
        state.counters["cpu_vs_20k"] = medians.second / half->second;
    }
}

} // namespace

BENCHMARK(BM_UpdateCollections)
    ->Args({20000, 0, 0})
    ->Args({40000, 0, 0})
    ->Args({20000, 2000, 0})
    ->Args({20000, 2000, 1})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);
