#include "bookinfo/BookCache.h"
#include "support/TestMain.h"

#include <QtTest>

namespace
{

BookInfo record(const QString& path, const QString& title)
{
    BookInfo info(QStringLiteral("A"), title);
    info.path = path;
    info.fromDatabase = true;
    return info;
}

const QString kPrefix = QStringLiteral("/media/r/");

// Four records, the third of the first one's path, the fourth's path with a leading slash.
BookCache databaseCache(QList<BookInfo>& records)
{
    records = {record(QStringLiteral("a.lrf"), QStringLiteral("first")),
               record(QStringLiteral("b.lrf"), QStringLiteral("b")),
               record(QStringLiteral("a.lrf"), QStringLiteral("second")),
               record(QStringLiteral("//c.lrf"), QStringLiteral("c"))};
    BookCache cache;
    cache.assignDatabase(records, kPrefix);
    return cache;
}

} // namespace

class TestBookCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void databaseRecordsAreFoundByFullPath()
    {
        QList<BookInfo> records;
        BookCache cache = databaseCache(records);
        QCOMPARE(cache.size(), 3);
        // The later record of a path is the one held, as inserting in turn would leave it.
        QCOMPARE(cache.value(kPrefix + QStringLiteral("a.lrf")).title, QStringLiteral("second"));
        QVERIFY(cache.contains(kPrefix + QStringLiteral("b.lrf")));
        QCOMPARE(cache.value(kPrefix + QStringLiteral("c.lrf")).path, QStringLiteral("//c.lrf"));
        QVERIFY(!cache.contains(kPrefix + QStringLiteral("/c.lrf")));
        QVERIFY(!cache.contains(QStringLiteral("/media/r/a.lr")));
        QVERIFY(!cache.contains(QStringLiteral("/media/ra.lrf")));
        QVERIFY(!cache.contains(QStringLiteral("a.lrf")));
        QCOMPARE(
            cache.value(QStringLiteral("/elsewhere"), BookInfo(QString(), QStringLiteral("no")))
                .title,
            QStringLiteral("no"));

        // Records of other files stand beside them, after them in iteration, by key.
        cache.insert(QStringLiteral("/home/z.fb2"), BookInfo(QString(), QStringLiteral("z")));
        cache.insert(QStringLiteral("/home/y.fb2"), BookInfo(QString(), QStringLiteral("y")));
        QCOMPARE(cache.keys(),
                 (QStringList{kPrefix + QStringLiteral("b.lrf"), kPrefix + QStringLiteral("a.lrf"),
                              kPrefix + QStringLiteral("c.lrf"), QStringLiteral("/home/y.fb2"),
                              QStringLiteral("/home/z.fb2")}));
        QStringList titles;
        for (auto it = cache.cbegin(); it != cache.cend(); ++it)
            titles.append(it->title);
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("b"), QStringLiteral("second"), QStringLiteral("c"),
                              QStringLiteral("y"), QStringLiteral("z")}));
    }

    // The list is shared with the panel's list of the database's books: a change through the
    // cache is the cache's alone.
    void changesLeaveTheLoadedListAlone()
    {
        QList<BookInfo> records;
        BookCache cache = databaseCache(records);
        const QString a = kPrefix + QStringLiteral("a.lrf");
        const QString b = kPrefix + QStringLiteral("b.lrf");
        cache.find(a)->fromFile = true;
        cache[b].title = QStringLiteral("changed");
        cache.insert(a, record(QStringLiteral("a.lrf"), QStringLiteral("inserted")));
        for (auto it = cache.begin(); it != cache.end(); ++it)
            it->page = 7;
        QCOMPARE(cache.value(b).title, QStringLiteral("changed"));
        QCOMPARE(cache.value(a).title, QStringLiteral("inserted"));
        QCOMPARE(cache.value(a).page, 7);
        QCOMPARE(records.at(1).title, QStringLiteral("b"));
        QCOMPARE(records.at(2).title, QStringLiteral("second"));
        QVERIFY(!records.at(2).fromFile);
        QCOMPARE(records.at(2).page, 0);
    }

    void removedRecordsGoAndComeBack()
    {
        QList<BookInfo> records;
        BookCache cache = databaseCache(records);
        const QString a = kPrefix + QStringLiteral("a.lrf");
        const QString b = kPrefix + QStringLiteral("b.lrf");
        cache.insert(QStringLiteral("/home/x.txt"), BookInfo());

        QCOMPARE(cache.take(a).title, QStringLiteral("second"));
        QVERIFY(!cache.contains(a));
        QCOMPARE(cache.remove(a), 0);
        QVERIFY(cache.find(a) == cache.end());
        QCOMPARE(cache.size(), 3);
        // A removed database key comes back where it was, as a new record.
        QCOMPARE(cache[a].title, QString());
        cache.insert(a, record(QStringLiteral("a.lrf"), QStringLiteral("again")));
        QCOMPARE(cache.keys().at(1), a);
        QCOMPARE(cache.size(), 4);

        // Erasing while iterating, as the collection update keeps only the database's records.
        for (auto it = cache.begin(); it != cache.end();) {
            if (it->fromDatabase)
                ++it;
            else
                it = cache.erase(it);
        }
        QCOMPARE(cache.keys(), (QStringList{b, a, kPrefix + QStringLiteral("c.lrf")}));
        for (auto it = cache.begin(); it != cache.end();)
            it = cache.erase(it);
        QVERIFY(cache.isEmpty());
        QVERIFY(cache.cbegin() == cache.cend());

        cache.insert(b, BookInfo());
        cache.clear();
        QVERIFY(!cache.contains(b));
        QCOMPARE(records.size(), 4);
    }

    // Removing by the records' contents reads them without copying the shared list: the loaded
    // records stay as they were, and only the others and the ones that no longer come from the
    // database go.
    void removeIfKeepsOnlyWhatItShould()
    {
        QList<BookInfo> records;
        BookCache cache = databaseCache(records);
        const QString a = kPrefix + QStringLiteral("a.lrf");
        const QString b = kPrefix + QStringLiteral("b.lrf");
        const QString c = kPrefix + QStringLiteral("c.lrf");
        cache[b].fromDatabase = false;
        cache.insert(QStringLiteral("/home/x.txt"), BookInfo());
        cache.insert(QStringLiteral("/home/y.txt"),
                     record(QStringLiteral("y.txt"), QStringLiteral("y")));
        cache.removeIf([](const BookInfo& info) { return !info.fromDatabase; });
        QCOMPARE(cache.keys(), (QStringList{a, c, QStringLiteral("/home/y.txt")}));
        QCOMPARE(cache.size(), 3);
        QVERIFY(records.at(1).fromDatabase);
        // A removed database key comes back as a new record.
        QCOMPARE(cache[b].title, QString());
        cache.removeIf([](const BookInfo&) { return true; });
        QVERIFY(cache.isEmpty());
        QVERIFY(cache.cbegin() == cache.cend());
        QCOMPARE(records.size(), 4);
    }
};

QUIREBAY_TEST_MAIN(TestBookCache)
#include "tst_bookcache.moc"
