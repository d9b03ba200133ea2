/*
 * Keeps records under full-path keys in two stores: a loaded list reached through a hash index,
 * and a map for other keys. Keyed calls ask databaseIndex first and turn to the map only on -1, so
 * a key the index knows never lands in the map. Removing a list record only clears its held flag,
 * and m_held must change along with those flags because size() relies on it.
 */
#include "bookinfo/BookCache.h"

#include <QHash>

namespace
{

size_t hashOf(QStringView key)
{
    return qHash(key, QHashSeed::globalSeed());
}

} // namespace

void BookCache::assignDatabase(const QList<BookInfo>& records, const QString& prefix)
{
    *this = BookCache();
    m_loaded = records;
    m_records = records;
    m_prefix = prefix;
    buildIndex();
}

QStringView BookCache::tail(qsizetype index) const
{
    QStringView path = m_loaded.at(index).path;
    // "//Books/a.epub" gives "Books/a.epub"; the result is a view into m_loaded, not a copy.
    while (path.startsWith(u'/'))
        path = path.mid(1);
    return path;
}

void BookCache::buildIndex()
{
    const qsizetype count = m_records.size();
    m_isHeld.assign(size_t(count), false);
    m_index.reset(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView key = tail(i);
        // A later record of the same path replaces the earlier one.
        qint32& slot = m_index.slotOf(hashOf(key), [&](qsizetype j) { return tail(j) == key; });
        // With paths "/a", "b", "a", the third finds slot value 1, drops record 0 and stores 3;
        // m_held stays 2.
        if (slot != 0)
            m_isHeld[size_t(slot - 1)] = false;
        else
            ++m_held;
        slot = qint32(i + 1);
        m_isHeld[size_t(i)] = true;
    }
}

qsizetype BookCache::databaseIndex(QStringView key) const
{
    if (!key.startsWith(m_prefix))
        return -1;
    const QStringView below = key.mid(m_prefix.size());
    return m_index.find(hashOf(below), [&](qsizetype i) { return tail(i) == below; });
}

qsizetype BookCache::nextHeld(qsizetype from) const
{
    while (from < m_records.size() && !m_isHeld[size_t(from)])
        ++from;
    return from;
}

bool BookCache::contains(const QString& key) const
{
    return constFind(key) != cend();
}

BookInfo BookCache::value(const QString& key, const BookInfo& fallback) const
{
    const const_iterator it = constFind(key);
    return it != cend() ? it.value() : fallback;
}

BookInfo& BookCache::operator[](const QString& key)
{
    const qsizetype index = databaseIndex(key);
    if (index < 0)
        return m_others[key];
    if (!m_isHeld[size_t(index)]) {
        // A removed key comes back blank, not with the values still lying in the list.
        m_records[index] = BookInfo();
        m_isHeld[size_t(index)] = true;
        ++m_held;
    }
    // Non-const access detaches a shared list even if the caller only reads; value() and
    // contains() avoid that through constFind.
    return m_records[index];
}

void BookCache::insert(const QString& key, const BookInfo& info)
{
    (*this)[key] = info;
}

qsizetype BookCache::remove(const QString& key)
{
    const qsizetype index = databaseIndex(key);
    if (index < 0)
        return m_others.remove(key);
    if (!m_isHeld[size_t(index)])
        return 0;
    // The record itself stays in the list until the next load: clearing it would copy the list
    // away from the one the panel shares.
    m_isHeld[size_t(index)] = false;
    --m_held;
    return 1;
}

BookInfo BookCache::take(const QString& key)
{
    BookInfo taken = value(key);
    remove(key);
    return taken;
}

QStringList BookCache::keys() const
{
    QStringList all;
    all.reserve(size());
    for (auto it = cbegin(); it != cend(); ++it)
        all.append(it.key());
    return all;
}

BookCache::iterator BookCache::begin()
{
    // The map part waits at its first entry, so stepping past the last held record continues
    // there.
    return iterator(this, nextHeld(0), m_others.begin());
}

BookCache::iterator BookCache::end()
{
    return iterator(this, m_records.size(), m_others.end());
}

BookCache::const_iterator BookCache::cbegin() const
{
    return const_iterator(this, nextHeld(0), m_others.cbegin());
}

BookCache::const_iterator BookCache::cend() const
{
    return const_iterator(this, m_records.size(), m_others.cend());
}

BookCache::iterator BookCache::find(const QString& key)
{
    const qsizetype index = databaseIndex(key);
    if (index >= 0)
        return m_isHeld[size_t(index)] ? iterator(this, index, m_others.begin()) : end();
    // An index equal to the list's size marks a map position; a miss there equals end().
    return iterator(this, m_records.size(), m_others.find(key));
}

BookCache::const_iterator BookCache::constFind(const QString& key) const
{
    const qsizetype index = databaseIndex(key);
    if (index >= 0)
        return m_isHeld[size_t(index)] ? const_iterator(this, index, m_others.cbegin()) : cend();
    return const_iterator(this, m_records.size(), m_others.constFind(key));
}

BookCache::iterator BookCache::erase(iterator it)
{
    if (!it.inDatabase())
        return iterator(this, m_records.size(), m_others.erase(it.m_other));
    // The iterator must point at a held record, as the count drops unconditionally. Other records
    // keep their indices.
    m_isHeld[size_t(it.m_index)] = false;
    --m_held;
    return iterator(this, nextHeld(it.m_index + 1), m_others.begin());
}
