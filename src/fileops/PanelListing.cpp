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
// themselves: no node, no copy of a name; slots of twelve bytes, so that a large table stays in
// the cache.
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
                s.keyLine = qint32(l);
            } else {
                nextSame[size_t(l)] = s.firstFree;
            }
            s.firstFree = qint32(l);
        }
    }

    // The first line of name not yet taken, now taken; -1 when there is none.
    qsizetype take(QStringView name)
    {
        Slot& s = slotOf(name);
        const qint32 l = s.firstFree;
        if (l >= 0)
            s.firstFree = nextSame[size_t(l)];
        return l;
    }

private:
    // Line numbers fit 32 bits: an order file of more lines would not fit in memory as text.
    struct Slot {
        quint32 hash = 0;
        qint32 keyLine = -1;   // the line whose text is the slot's name; -1 for a free slot
        qint32 firstFree = -1; // its first line not yet given an entry
    };

    // Sixteen bytes a step, each folded through one wide multiplication.
    static quint64 mix(quint64 a, quint64 b)
    {
        __extension__ using Wide = unsigned __int128;
        const Wide product = Wide(a) * b;
        return quint64(product) ^ quint64(product >> 64);
    }

    static quint32 hashOf(QStringView name)
    {
        constexpr quint64 k0 = 0xA0761D6478BD642FULL;
        constexpr quint64 k1 = 0xE7037ED1A0B428DBULL;
        static const quint64 seed = quint64(QHashSeed::globalSeed());
        const auto* p = reinterpret_cast<const char*>(name.utf16());
        const size_t bytes = size_t(name.size()) * 2;
        quint64 h = seed ^ (bytes * k0);
        quint64 a = 0;
        quint64 b = 0;
        if (bytes >= 16) {
            size_t i = 0;
            for (; i + 16 < bytes; i += 16) {
                std::memcpy(&a, p + i, 8);
                std::memcpy(&b, p + i + 8, 8);
                h = mix(a ^ k1, b ^ h);
            }
            // The last sixteen bytes, overlapping the step before when the size is uneven.
            std::memcpy(&a, p + bytes - 16, 8);
            std::memcpy(&b, p + bytes - 8, 8);
        } else if (bytes >= 8) {
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + bytes - 8, 8);
        } else if (bytes > 0) {
            std::memcpy(&a, p, bytes > 4 ? 4 : 2);
            std::memcpy(&b, p + bytes - 2, 2);
            if (bytes > 4)
                std::memcpy(reinterpret_cast<char*>(&b) + 2, p + 4, 2);
        }
        h = mix(a ^ k1, b ^ h);
        h = mix(h ^ k0, bytes ^ k1);
        return quint32(h ^ (h >> 32));
    }

    static bool sameText(QStringView a, QStringView b)
    {
        return a.size() == b.size() &&
               std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * sizeof(char16_t)) == 0;
    }

    // The slot of name: its own, or the free one where it would go.
    Slot& slotOf(QStringView name)
    {
        const quint32 h = hashOf(name);
        for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
            Slot& s = buckets[i];
            if (s.keyLine < 0) {
                s.hash = h;
                return s;
            }
            if (s.hash == h && sameText(lines.at(s.keyLine), name))
                return s;
        }
    }

    const QStringList& lines;
    std::vector<qint32> nextSame;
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
