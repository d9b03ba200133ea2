// The first load of a reader's database, as the application does it when a reader is found, beside
// the least any loader does: pugixml's load_file of the same file and a walk reading every book's
// path, author, title, page and the pages of its bookmarks. Each round starts one fresh process
// for each side, taking turns, and the figures are the medians over the rounds: processor time
// (user and system) and how far the peak memory rose during the load, with ours / limit.
// keep_document=1 keeps the document, as the collection update and the command line do.
// Targets: within 1.2 times the limit in time and memory; 1.5 times with the document kept.

#include "Median.h"
#include "readerdb/Media.h"
#include "support/ReaderFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace
{

const QString kOurs = QStringLiteral("--ours");
const QString kLimit = QStringLiteral("--limit");

QString databaseFile(int books)
{
    static QTemporaryDir dir;
    static QHash<int, QString> files;
    if (const auto it = files.constFind(books); it != files.constEnd())
        return *it;
    const QString path = dir.filePath(QStringLiteral("media-%1.xml").arg(books));
    ReaderFixtures::writeFile(
        path, ReaderFixtures::mediaXml(ReaderFixtures::generatedDatabase(books, 500)));
    return *files.insert(books, path);
}

double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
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

// The children's side: one load, which answers the books it found (-1 when it failed), then
// their number, the processor time and how far the peak memory rose above what the program held
// before, taken while what was loaded is still held.
template <typename Load> int measured(Load load)
{
    const long residentBefore = statusKiB("VmRSS");
    const double before = cpuMilliseconds();
    const qsizetype books = load();
    const double cpu = cpuMilliseconds() - before;
    const long grown = statusKiB("VmHWM") - residentBefore;
    if (books < 0)
        return 1;
    printf("%lld %f %ld\n", static_cast<long long>(books), cpu, grown);
    return 0;
}

int loadOurs(const QString& path, bool keepDocument)
{
    BookCache bookCache;
    QList<BookInfo> dbBooks;
    Media media(bookCache, dbBooks);
    media.keepDocument = keepDocument;
    return measured([&] {
        QString error;
        const QString root = QStringLiteral("/media/reader");
        const bool ok = media.readMediaXml(root, root, path, error);
        return ok ? bookCache.size() : qsizetype(-1);
    });
}

int loadLimit(const QString& path)
{
    pugi::xml_document doc;
    return measured([&] {
        if (!doc.load_file(QFile::encodeName(path).constData()))
            return qsizetype(-1);
        qsizetype books = 0;
        size_t checksum = 0;
        const pugi::xml_node records = doc.child("xdbLite").child("library").child("records");
        for (pugi::xml_node text : records.children("xs1:text")) {
            ++books;
            checksum += std::strlen(text.attribute("path").value()) +
                        std::strlen(text.attribute("author").value()) +
                        std::strlen(text.attribute("title").value()) +
                        size_t(text.attribute("page").as_int());
            for (pugi::xml_node mark : text.children("xs1:bookmark"))
                checksum += size_t(mark.attribute("pages").as_int());
        }
        benchmark::DoNotOptimize(checksum);
        return books;
    });
}

struct Figures {
    double cpuMs = 0;
    double grownMiB = 0;
};

bool runChild(const QStringList& arguments, int books, Figures& figures)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split(' ');
    if (values.size() != 3 || values.at(0).toInt() != books)
        return false;
    figures = {values.at(1).toDouble(), values.at(2).toDouble() / 1024.0};
    return true;
}

void BM_FirstLoad(benchmark::State& state)
{
    const int books = static_cast<int>(state.range(0));
    const bool keepDocument = state.range(1) != 0;
    const QString path = databaseFile(books);
    const QStringList ours = {kOurs, path, QString::number(keepDocument)};
    const QStringList limit = {kLimit, path};
    std::vector<double> oursCpu, oursMemory, limitCpu, limitMemory;
    bool oursFirst = true;
    for (auto _ : state) {
        Figures o;
        Figures l;
        const bool ok = oursFirst ? runChild(ours, books, o) && runChild(limit, books, l)
                                  : runChild(limit, books, l) && runChild(ours, books, o);
        if (!ok) {
            state.SkipWithError("a child failed");
            return;
        }
        oursFirst = !oursFirst;
        oursCpu.push_back(o.cpuMs);
        oursMemory.push_back(o.grownMiB);
        limitCpu.push_back(l.cpuMs);
        limitMemory.push_back(l.grownMiB);
    }
    state.counters["ours_cpu_ms"] = median(oursCpu);
    state.counters["limit_cpu_ms"] = median(limitCpu);
    state.counters["cpu_ratio"] = median(oursCpu) / median(limitCpu);
    state.counters["ours_MiB"] = median(oursMemory);
    state.counters["limit_MiB"] = median(limitMemory);
    state.counters["memory_ratio"] = median(oursMemory) / median(limitMemory);
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_FirstLoad)
    ->ArgNames({"books", "keep_document"})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == kOurs)
        return loadOurs(arguments.at(2), arguments.at(3) == QStringLiteral("1"));
    if (arguments.size() == 3 && arguments.at(1) == kLimit)
        return loadLimit(arguments.at(2));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
