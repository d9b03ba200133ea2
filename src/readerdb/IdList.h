#pragma once

#include <QHash>
#include <QList>

// A list of ids in insertion order with constant-time membership.
// A cache.xml of tens of thousands of books holds as many ids, and every allocation asks
// whether a value is taken; a plain list would make a large update quadratic.
class IdList
{
public:
    void append(qint32 id)
    {
        ids.append(id);
        ++counts[id];
    }

    // Removes every occurrence; returns how many there were.
    qsizetype removeAll(qint32 id)
    {
        if (counts.remove(id) == 0)
            return 0;
        return ids.removeAll(id);
    }

    // Removes the first occurrence.
    void removeOne(qint32 id)
    {
        const auto it = counts.find(id);
        if (it == counts.end())
            return;
        if (--it.value() == 0)
            counts.erase(it);
        ids.removeOne(id);
    }

    bool contains(qint32 id) const { return counts.contains(id); }
    qsizetype size() const { return ids.size(); }
    bool isEmpty() const { return ids.isEmpty(); }

    void clear()
    {
        ids.clear();
        counts.clear();
    }

    const QList<qint32>& values() const { return ids; }

private:
    QList<qint32> ids;
    QHash<qint32, qsizetype> counts;
};
