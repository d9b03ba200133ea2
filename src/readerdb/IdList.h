#pragma once

#include <QHash>
#include <QList>

// A list of ids in insertion order with constant-time membership, append and removal.
// A cache.xml of tens of thousands of books holds as many ids; every allocation asks whether a
// value is taken and every removed book gives its id back, so a plain list would make a large
// update quadratic. A removal only counts the occurrence as gone: removals always take an id's
// earliest occurrences still there, so the list leaves out that many of its first ones.
class IdList
{
public:
    void append(qint32 id)
    {
        ids.append(id);
        ++live[id];
    }

    // Removes every occurrence; returns how many there were.
    qsizetype removeAll(qint32 id)
    {
        const auto it = live.find(id);
        if (it == live.end())
            return 0;
        const qsizetype count = it.value();
        live.erase(it);
        gone[id] += count;
        goneTotal += count;
        return count;
    }

    // Removes the first occurrence.
    void removeOne(qint32 id)
    {
        const auto it = live.find(id);
        if (it == live.end())
            return;
        if (--it.value() == 0)
            live.erase(it);
        ++gone[id];
        ++goneTotal;
    }

    bool contains(qint32 id) const { return live.contains(id); }
    qsizetype size() const { return ids.size() - goneTotal; }
    bool isEmpty() const { return size() == 0; }

    void clear()
    {
        ids.clear();
        live.clear();
        gone.clear();
        goneTotal = 0;
    }

    QList<qint32> values() const
    {
        QList<qint32> out;
        out.reserve(size());
        QHash<qint32, qsizetype> skipped;
        for (qint32 id : ids) {
            qsizetype& passed = skipped[id];
            if (passed < gone.value(id))
                ++passed;
            else
                out.append(id);
        }
        return out;
    }

private:
    QList<qint32> ids;
    // How many occurrences of each id are there, and how many of its first ones are gone.
    QHash<qint32, qsizetype> live;
    QHash<qint32, qsizetype> gone;
    qsizetype goneTotal = 0;
};
