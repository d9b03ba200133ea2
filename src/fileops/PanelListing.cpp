#include "fileops/PanelListing.h"

#include "common/Paths.h"
#include "fileops/OrderFiles.h"

#include <QFile>
#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
bool isIgnoredOrderLine(const QString& line)
{
    // The parent entry stays where the listing puts it, like the index files.
    return line.isEmpty() || line == QLatin1String(orderFileName) ||
           line == QLatin1String(nameFileName) || line == QLatin1String(".") ||
           line == QLatin1String("..");
}
// The lines of an order file by name, each name leading to the first of its lines not yet given
// an entry and each line to the next line of the same name. Open addressing over the lines
// themselves: no node, no copy of a name.
class LineTable
{
public:
    explicit LineTable(const QStringList& lines) : lines(lines), nextSame(size_t(lines.size()), -1)
    {
        size_t capacity = 16;
        while (capacity < size_t(lines.size()) * 2)
            capacity *= 2;
        mask = capacity - 1;
        buckets.assign(capacity, Slot{});
        for (qsizetype l = lines.size() - 1; l >= 0; --l) {
            const QString& line = lines.at(l);
            if (isIgnoredOrderLine(line))
                continue;
            Slot& s = slotOf(line);
            if (s.keyLine < 0) {
                s.keyLine = l;
            } else {
                nextSame[size_t(l)] = s.firstFree;
            }
            s.firstFree = l;
        }
    }

    // The first line of name not yet taken, now taken; -1 when there is none.
    qsizetype take(QStringView name)
    {
        Slot& s = slotOf(name);
        const qsizetype l = s.firstFree;
        if (l >= 0)
            s.firstFree = nextSame[size_t(l)];
        return l;
    }

private:
    struct Slot {
        quint64 hash = 0;
        qsizetype keyLine = -1;   // the line whose text is the slot's name; -1 for a free slot
        qsizetype firstFree = -1; // its first line not yet given an entry
    };

    static quint64 hashOf(QStringView name)
    {
        constexpr quint64 k = 0x9E3779B97F4A7C15ULL;
        static const quint64 seed = quint64(QHashSeed::globalSeed());
        const char16_t* p = name.utf16();
        const qsizetype n = name.size();
        quint64 h = seed ^ (quint64(n) * k);
        qsizetype i = 0;
        for (; i + 4 <= n; i += 4) {
            quint64 w;
            std::memcpy(&w, p + i, sizeof w);
            h = (h ^ w) * k;
            h ^= h >> 29;
        }
        quint64 w = 0;
        for (int shift = 0; i < n; ++i, shift += 16)
            w |= quint64(p[i]) << shift;
        h = (h ^ w) * k;
        return h ^ (h >> 32);
    }

    // The slot of name: its own, or the free one where it would go.
    Slot& slotOf(QStringView name)
    {
        const quint64 h = hashOf(name);
        for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
            Slot& s = buckets[i];
            if (s.keyLine < 0) {
                s.hash = h;
                return s;
            }
            if (s.hash == h && QStringView(lines.at(s.keyLine)) == name)
                return s;
        }
    }

    const QStringList& lines;
    std::vector<qsizetype> nextSame;
    std::vector<Slot> buckets;
    size_t mask = 0;
};
} // namespace

ListingBlocks arrangeListing(const Listing& entries, const QStringList& orderLines,
                             const WildcardSet& hidePatterns, bool atFileSystemRoot)
{
    ListingBlocks blocks;
    const qsizetype count = entries.size();
    std::vector<bool> taken(static_cast<size_t>(count), false);
    // Room for the largest each block can be: no block grows by copying itself.
    blocks.ordered.reserve(qMin(count, orderLines.size()));
    blocks.files.reserve(count);

    if (!orderLines.isEmpty()) {
        // The k-th line of a name takes the k-th entry of that name. The lines are hashed, not
        // the entries: an order file names at most what is there, often much less, and a
        // lookup costs less than an insertion.
        LineTable table(orderLines);
        std::vector<qsizetype> entryOfLine(static_cast<size_t>(orderLines.size()), -1);
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype l = table.take(entries.at(i).name);
            if (l < 0)
                continue;
            entryOfLine[static_cast<size_t>(l)] = i;
            taken[static_cast<size_t>(i)] = true;
        }
        for (qsizetype i : entryOfLine) {
            if (i >= 0)
                blocks.ordered.append(i);
        }
    }

    for (qsizetype i = 0; i < count; ++i) {
        if (taken[static_cast<size_t>(i)])
            continue;
        const ListingEntry& e = entries.at(i);
        if (e.isDir) {
            if (e.name == QLatin1String("."))
                continue;
            if (e.name == QLatin1String("..") && atFileSystemRoot)
                continue;
            blocks.directories.append(i);
        } else {
            if (e.name == QLatin1String(orderFileName) || e.name == QLatin1String(nameFileName))
                continue;
            if (hidePatterns.matches(e.name))
                continue;
            blocks.files.append(i);
        }
    }
    return blocks;
}

bool entryExists(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}
