#pragma once

#include "bookinfo/BookInfo.h"
#include "common/ItemIndex.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <type_traits>
#include <utility>
#include <vector>

// A panel's book cache: full path (directory + "/" + name, compared exactly) to its record, which
// readBookInfo checks against the file's stamp.
//
// A reader's database brings tens of thousands of records at once. They stay in the list they
// were loaded into, shared with the panel's list of the database's books until either changes
// one, and are found by their key below the volume's root through an index of their own: no key
// is built and no record copied per book. Every other record is kept by its key apart.
// Iteration gives the database's records in the order of their list, then the others by key.
class BookCache
{
public:
    template <bool Const> class Iterator;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    // Replaces everything with the records of a database: a record's key is prefix + its path
    // without leading slashes, as childPath joins them; of two records with one key the later
    // one is held, as inserting them in turn would leave it.
    void assignDatabase(const QList<BookInfo>& records, const QString& prefix);

    qsizetype size() const { return m_held + m_others.size(); }
    bool isEmpty() const { return size() == 0; }
    void clear() { *this = BookCache(); }

    bool contains(const QString& key) const;
    BookInfo value(const QString& key, const BookInfo& fallback = BookInfo()) const;
    BookInfo& operator[](const QString& key);
    void insert(const QString& key, const BookInfo& info);
    qsizetype remove(const QString& key);
    BookInfo take(const QString& key);
    QStringList keys() const;

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    const_iterator cbegin() const;
    const_iterator cend() const;
    const_iterator constBegin() const;
    const_iterator constEnd() const;
    iterator find(const QString& key);
    const_iterator find(const QString& key) const;
    const_iterator constFind(const QString& key) const;
    iterator erase(iterator it);
    // Removes the records that pred(const BookInfo&) holds for; it reads them without copying
    // the list shared with the panel, as a change through an iterator would.
    template <typename Pred> void removeIf(Pred pred);

private:
    using Others = QMap<QString, BookInfo>;

    // The database record of key, held or not; -1 when the index has none.
    qsizetype databaseIndex(QStringView key) const;
    // The key of database record index below the prefix.
    QStringView tail(qsizetype index) const;
    qsizetype nextHeld(qsizetype from) const;
    void buildIndex();

    // The records as loaded, which give the keys, and as they are now: the first change copies
    // them away from the loaded ones.
    QList<BookInfo> m_loaded;
    QList<BookInfo> m_records;
    QString m_prefix;
    // Open addressing over the keys: record index + 1, 0 for a free slot.
    ItemIndex m_index;
    std::vector<bool> m_isHeld;
    qsizetype m_held = 0;
    Others m_others;
};

template <bool Const> class BookCache::Iterator
{
    using Cache = std::conditional_t<Const, const BookCache, BookCache>;
    using OtherIt = std::conditional_t<Const, Others::const_iterator, Others::iterator>;
    using Ref = std::conditional_t<Const, const BookInfo&, BookInfo&>;

public:
    Iterator() = default;
    Iterator(Cache* cache, qsizetype index, OtherIt other)
        : m_cache(cache), m_index(index), m_other(other)
    {
    }
    // A const iterator from a mutable one.
    template <bool C = Const, typename = std::enable_if_t<C>>
    Iterator(const Iterator<false>& it) : Iterator(it.m_cache, it.m_index, it.m_other)
    {
    }

    QString key() const
    {
        return inDatabase() ? QString(m_cache->m_prefix).append(m_cache->tail(m_index))
                            : m_other.key();
    }
    Ref value() const
    {
        if (!inDatabase())
            return m_other.value();
        if constexpr (Const)
            return m_cache->m_records.at(m_index);
        else
            return m_cache->m_records[m_index];
    }
    Ref operator*() const { return value(); }
    auto* operator->() const { return &value(); }

    Iterator& operator++()
    {
        if (inDatabase())
            m_index = m_cache->nextHeld(m_index + 1);
        else
            ++m_other;
        return *this;
    }
    bool operator==(const Iterator& other) const
    {
        return m_index == other.m_index && (inDatabase() || m_other == other.m_other);
    }
    bool operator!=(const Iterator& other) const { return !(*this == other); }

private:
    friend class BookCache;
    friend class Iterator<true>;
    bool inDatabase() const { return m_index < m_cache->m_records.size(); }

    Cache* m_cache = nullptr;
    qsizetype m_index = 0;
    OtherIt m_other;
};

template <typename Pred> void BookCache::removeIf(Pred pred)
{
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (m_isHeld[size_t(i)] && pred(m_records.at(i))) {
            m_isHeld[size_t(i)] = false;
            --m_held;
        }
    }
    m_others.removeIf([&pred](Others::iterator entry) { return pred(std::as_const(*entry)); });
}

inline BookCache::const_iterator BookCache::begin() const
{
    return cbegin();
}
inline BookCache::const_iterator BookCache::end() const
{
    return cend();
}
inline BookCache::const_iterator BookCache::constBegin() const
{
    return cbegin();
}
inline BookCache::const_iterator BookCache::constEnd() const
{
    return cend();
}
inline BookCache::const_iterator BookCache::find(const QString& key) const
{
    return constFind(key);
}
