// `quirebay --update DIR --dry-run` on a large reader, as a script runs it, beside the least that
// work can cost: `find DIR -type f` for the walk and a pugixml program that loads the database and
// saves it indented, for the document. The reader holds `books` books in books / 20 folders, every
// other folder with an index.order, and books / 40 new books (LRF, EPUB, FB2 and TXT in turn).
// Each round starts ours and the limit in fresh processes, taking turns; the figures are the
// medians over the rounds of processor time (user and system) and peak memory, with ours / limit.
// The 40,000-book row also gives its medians over those of the 20,000-book one, run before it.
// Targets: within 2 times the limit in time and memory, and 40,000 books within 2.1 times 20,000.

#include "Median.h"
#include "NewBooks.h"
#include "support/BookWriters.h"
#include "support/ReaderFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

struct Reader {
    QString root;
    QString dbFile;
    int added = 0;
};

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const Reader& reader(int books)
{
    static QHash<int, Reader> made;
    if (const auto it = made.constFind(books); it != made.constEnd())
        return *it;
    using namespace ReaderFixtures;
    const QString booksDir = booksRelativePath(Volume::Internal);
    const int folders = books / 20;
    const auto folder = [&](int n) {
        return QStringLiteral("%1/Folder_%2")
            .arg(booksDir)
            .arg(n % folders, 4, 10, QLatin1Char('0'));
    };
    Database db = generatedDatabase(books, 500, booksDir);
    QMap<QString, QByteArray> files;
    QHash<int, QStringList> orders;
    for (int i = 0; i < books; ++i) {
        const QString name =
            QStringLiteral("book%1.%2").arg(i).arg(db.books[i].path->section(QLatin1Char('.'), -1));
        db.books[i].path = folder(i) + QLatin1Char('/') + name;
        files.insert(*db.books[i].path, QByteArrayLiteral("x"));
        orders[i % folders].prepend(name);
    }
    Reader r;
    r.added = books / 40;
    for (int n = 0; n < r.added; ++n)
        files.insert(folder(n) + QLatin1Char('/') + newBookName(n), newBookBytes(n));
    for (auto it = orders.cbegin(); it != orders.cend(); ++it) {
        if (it.key() % 2 == 0)
            files.insert(folder(it.key()) + QStringLiteral("/index.order"),
                         it.value().join(QLatin1Char('\n')).toUtf8());
    }
    r.root = workDir().filePath(QStringLiteral("reader%1").arg(books));
    r.dbFile = makeVolume(r.root, Volume::Internal, db, files);
    return *made.insert(books, r);
}

struct Usage {
    double cpuMs = 0;
    double peakMiB = 0;
};

// Runs program through the probe, its output into out; false when either failed.
bool runMeasured(const QStringList& program, const QString& out, Usage& usage)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The default settings, whatever the user's store holds.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       workDir().filePath(QStringLiteral("config")));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(QUIREBAY_UPDATE_PROBE),
                QStringList{QStringLiteral("usage"), out} + program);
    if (!probe.waitForFinished(300000) || probe.exitCode() != 0)
        return false;
    const QList<QByteArray> values = probe.readAllStandardOutput().trimmed().split(' ');
    if (values.size() != 4 || values.at(0) != "0")
        return false;
    usage = {values.at(1).toDouble() + values.at(2).toDouble(), values.at(3).toDouble() / 1024.0};
    return true;
}

qsizetype linesHolding(const QString& file, const QByteArray& text)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().count(text);
}

bool runOurs(const Reader& r, Usage& usage)
{
    const QString out = workDir().filePath(QStringLiteral("ours.txt"));
    return runMeasured({QStringLiteral(QUIREBAY_PROGRAM), QStringLiteral("--update"), r.root,
                        QStringLiteral("--dry-run")},
                       out, usage) &&
           linesHolding(out, "new book       - ") == r.added;
}

// find for the walk, pugixml for the document: their times add up, the larger peak counts.
bool runLimit(const Reader& r, int books, Usage& usage)
{
    const QString out = workDir().filePath(QStringLiteral("limit.txt"));
    Usage walk;
    Usage document;
    if (!runMeasured({QStringLiteral("find"), r.root, QStringLiteral("-type"), QStringLiteral("f")},
                     out, walk) ||
        linesHolding(out, "\n") < books ||
        !runMeasured({QStringLiteral(QUIREBAY_UPDATE_PROBE), QStringLiteral("pugixml"), r.dbFile},
                     out, document))
        return false;
    usage = {walk.cpuMs + document.cpuMs, std::max(walk.peakMiB, document.peakMiB)};
    return true;
}

struct Medians {
    double cpuMs = 0;
    double peakMiB = 0;
};

void BM_UpdateDryRun(benchmark::State& state)
{
    static QHash<int, Medians> oursBySize;
    const int books = static_cast<int>(state.range(0));
    const Reader& r = reader(books);
    if (r.dbFile.isEmpty()) {
        state.SkipWithError("the reader could not be made");
        return;
    }
    std::vector<double> oursCpu, oursPeak, limitCpu, limitPeak;
    bool oursFirst = true;
    for (auto _ : state) {
        Usage o;
        Usage l;
        const bool ok = oursFirst ? runOurs(r, o) && runLimit(r, books, l)
                                  : runLimit(r, books, l) && runOurs(r, o);
        if (!ok) {
            state.SkipWithError("a child failed");
            return;
        }
        oursFirst = !oursFirst;
        oursCpu.push_back(o.cpuMs);
        oursPeak.push_back(o.peakMiB);
        limitCpu.push_back(l.cpuMs);
        limitPeak.push_back(l.peakMiB);
    }
    const Medians ours{median(oursCpu), median(oursPeak)};
    oursBySize.insert(books, ours);
    state.counters["ours_cpu_ms"] = ours.cpuMs;
    state.counters["limit_cpu_ms"] = median(limitCpu);
    state.counters["cpu_ratio"] = ours.cpuMs / median(limitCpu);
    state.counters["us_per_book"] = ours.cpuMs * 1000.0 / books;
    state.counters["ours_MiB"] = ours.peakMiB;
    state.counters["limit_MiB"] = median(limitPeak);
    state.counters["memory_ratio"] = ours.peakMiB / median(limitPeak);
    if (const auto half = oursBySize.constFind(books / 2); half != oursBySize.constEnd()) {
        state.counters["cpu_vs_half"] = ours.cpuMs / half->cpuMs;
        state.counters["MiB_vs_half"] = ours.peakMiB / half->peakMiB;
    }
}

} // namespace

BENCHMARK(BM_UpdateDryRun)
    ->ArgName("books")
    ->Arg(20000)
    ->Arg(40000)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);
