/*
 * Checks the joining of a folder and a name into one path, and the test of whether a path lies
 * inside a root however it is spelled. Each test slot takes its rows from the slot of the same
 * name ending in _data. The joining test compares plain strings. The other builds a real tree in a
 * temporary folder, with links and, for some rows, bind mounts, because these spellings need a
 * file system to resolve them.
 */
#include "common/Paths.h"
#include "support/FileTree.h"
#include "support/Mounts.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

class TestPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void join_data();
    void join();
    void otherSpellings_data();
    void otherSpellings();
};

void TestPaths::join_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("folder") << "/media/r"
                            << "a.lrf"
                            << "/media/r/a.lrf";
    // The root already ends in its separator, so adding another one would give "//a.lrf".
    QTest::newRow("file-system root") << "/"
                                      << "a.lrf"
                                      << "/a.lrf";
    QTest::newRow("folder with separators") << "/media/r//"
                                            << "a.lrf"
                                            << "/media/r/a.lrf";
    // A books folder set as "/database/media/books" is still one below the volume.
    QTest::newRow("relative path with a leading separator") << "/media/r/"
                                                            << "/database/media/books"
                                                            << "/media/r/database/media/books";
}

void TestPaths::join()
{
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(childPath(dir, name), path);
}

void TestPaths::otherSpellings_data()
{
    QTest::addColumn<QString>("path"); // below the test's folder
    QTest::addColumn<QString>("below");
    QTest::addColumn<bool>("inside");
    QTest::newRow("root's own spelling") << "reader/books/a.lrf"
                                         << "books/a.lrf" << true;
    QTest::newRow("through a link to the root") << "alias/books/a.lrf"
                                                << "books/a.lrf" << true;
    QTest::newRow("a link to the root itself") << "alias"
                                               << "" << true;
    // Nothing exists at alias/new, so the existing part, alias, has to be resolved and the rest
    // kept as written.
    QTest::newRow("yet to be made, below a link to the root") << "alias/new/b.lrf"
                                                              << "new/b.lrf" << true;
    QTest::newRow("a second mount of the root") << "bound/books/a.lrf"
                                                << "books/a.lrf" << true;
    // This file system keeps letter case: the spelling in capitals is another folder.
    QTest::newRow("a sibling in other letters") << "READER/books/a.lrf"
                                                << "" << false;
    QTest::newRow("through a link to that sibling") << "other/books/a.lrf"
                                                    << "" << false;
    // The mount shows the files of reader/books, yet counts as outside, unlike a mount of the root
    // itself.
    QTest::newRow("a second mount of a folder below the root") << "boundBooks/a.lrf"
                                                               << "" << false;
}

void TestPaths::otherSpellings()
{
    QFETCH(QString, path);
    QFETCH(QString, below);
    QFETCH(bool, inside);
    QTemporaryDir tmp;
    // The temporary folder may itself be reached through a link; its canonical path leaves just
    // the links made below.
    const QString base = QDir(tmp.path()).canonicalPath();
    makeTree(base, {"reader/books/a.lrf", "READER/books/a.lrf", "bound/", "boundBooks/"});
    QVERIFY(QFile::link(base + "/reader", base + "/alias"));
    QVERIFY(QFile::link(base + "/READER", base + "/other"));
    // Declared after tmp, so both mount objects are destroyed before the temporary folder is
    // removed.
    std::unique_ptr<BindMount> bound;
    std::unique_ptr<BindMount> boundBooks;
    // The prefix matches "bound/" and "boundBooks/" alike; the other rows need no mount and run
    // even where mounting is unavailable.
    if (path.startsWith("bound")) {
        if (const QString why = mountUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        bound = std::make_unique<BindMount>(base + "/reader", base + "/bound");
        boundBooks = std::make_unique<BindMount>(base + "/reader/books", base + "/boundBooks");
        QVERIFY(bound->mounted && boundBooks->mounted);
    }

    const QString root = base + "/reader";
    const QString full = base + "/" + path;
    QCOMPARE(isWithinRoot(full, root), inside);
    // A path outside the root comes back unchanged, not empty, so the caller can still use it.
    QCOMPARE(relativeToRoot(full, root), inside ? below : full);
    QCOMPARE(relativeToRoot(full, root + "/"), inside ? below : full);
}

QUIREBAY_TEST_MAIN(TestPaths)
#include "tst_paths.moc"
