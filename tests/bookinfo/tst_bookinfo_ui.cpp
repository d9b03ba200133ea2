/*
 * Drives an Info frame the way a main window would and checks the text, enabled state and cover it
 * ends up with. QtTest calls init() before and cleanup() after each test function and each data
 * row, so every run gets a new frame, new labels and an empty m_cache, while the temporary
 * directory and its files last for the whole run. A test writes book files there, calls showItem()
 * with a cache, a directory and a file name, then reads the labels back through row() and
 * captionEnabled(). Two tests go through an FPanel instead, which brings its own cache.
 */
#include "dialogs/Info.h"
#include "panel/FPanel.h"
#include "support/BookFixtures.h"
#include "support/BookWriters.h"
#include "support/CoverBooks.h"
#include "support/TestMain.h"
#include "support/ZipBytes.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace BookFixtures;

// The information frame with the four rows the main window gives it.
class TestInfoFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void startsEmptyAndGreyed();
    void rows_data();
    void rows();
    void titleIsPlainText();
    void cachedBookIsNotReopened();
    void panelSignal();
    void panelToolTip();
    void coverBesideTheRows_data();
    void coverBesideTheRows();
    void coversTurnedOff();

private:
    struct Row {
        QString value;
        bool enabled;
    };
    // The key must be one that init() inserted: an unknown one yields an empty list, and at(1) on
    // that is out of range. Index 0 is the caption, index 1 the value.
    Row row(const QString& key) const
    {
        return {m_items.value(key).at(1)->text(), m_items.value(key).at(1)->isEnabled()};
    }
    bool captionEnabled(const QString& key) const { return m_items.value(key).at(0)->isEnabled(); }

    // Shared by all tests, so files written by one are still there for the next; init() rewrites
    // only its own three.
    QTemporaryDir m_dir;
    Info* m_info = nullptr;
    QMap<QString, QList<QLabel*>> m_items;
    QLabel* m_cover = nullptr;
    // Keyed by full path, directory, slash and file name, as the lookups in the tests show.
    BookCache m_cache;
};

void TestInfoFrame::init()
{
    // The frame is the parent of all the labels made below and so owns them.
    m_info = new Info;
    m_items.clear();
    // Value labels start as "stale" so that an empty text later proves that clearInfo() wiped
    // them.
    for (const char* key : {"path", "name", "author", "title"}) {
        m_items.insert(QString::fromLatin1(key), {new QLabel(QStringLiteral("caption"), m_info),
                                                  new QLabel(QStringLiteral("stale"), m_info)});
    }
    m_info->setItems(m_items);
    m_cover = new QLabel(m_info);
    m_info->setCoverLabel(m_cover);
    // Has to come after setItems() and setCoverLabel(), which tell the frame which labels to
    // clear.
    m_info->clearInfo();
    m_cache.clear();

    writeFile(m_dir.filePath(QStringLiteral("book.epub")),
              epubBytes(QStringLiteral("Jules Verne"), QStringLiteral("Around the World")));
    // Begins with the signature of a zip entry but has no archive behind it, so the name promises
    // a book that cannot be read.
    writeFile(m_dir.filePath(QStringLiteral("broken.epub")), QByteArray("PK\x03\x04 broken"));
    writeFile(m_dir.filePath(QStringLiteral("pic.jpg")), QByteArray("\xff\xd8\xff"));
}

void TestInfoFrame::cleanup()
{
    // Takes the child labels along. m_items and m_cover then hold dangling pointers until the next
    // init() replaces them.
    delete m_info;
    m_info = nullptr;
}

void TestInfoFrame::startsEmptyAndGreyed()
{
    for (const QString& key : m_items.keys()) {
        QCOMPARE(row(key).value, QString());
        QVERIFY(!row(key).enabled);
        QVERIFY(!captionEnabled(key));
        // Clearing greys a caption but must leave its text alone.
        QCOMPARE(m_items.value(key).at(0)->text(), QStringLiteral("caption"));
    }
}

void TestInfoFrame::rows_data()
{
    QTest::addColumn<QString>("fname");
    QTest::addColumn<bool>("nameShown");
    QTest::addColumn<bool>("bookShown");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("title");

    // The parent entry fills only the path row; the name row stays empty and grey too.
    QTest::newRow("..") << QStringLiteral("..") << false << false << QString() << QString();
    QTest::newRow("not a book") << QStringLiteral("pic.jpg") << true << false << QString()
                                << QString();
    QTest::newRow("book") << QStringLiteral("book.epub") << true << true
                          << QStringLiteral("Jules Verne") << QStringLiteral("Around the World");
    QTest::newRow("damaged book") << QStringLiteral("broken.epub") << true << true
                                  << QStringLiteral("???") << QStringLiteral("???");
    QTest::newRow("missing book") << QStringLiteral("gone.fb2") << true << true
                                  << QStringLiteral("???") << QStringLiteral("???");
    // Page 12 of 240 is appended to the title as markup. The two rows after this one have a zero
    // as page or as page count, and either zero leaves the bare title.
    QTest::newRow("reading position")
        << QStringLiteral("db.lrf") << true << true << QStringLiteral("Db Author")
        << QStringLiteral("Db Title&nbsp;&nbsp;&nbsp;&nbsp;<font color=#0000ff>Page: "
                          "12/240</font>");
    QTest::newRow("page 0 of 240") << QStringLiteral("db0.lrf") << true << true
                                   << QStringLiteral("Db Author") << QStringLiteral("Db Title");
    QTest::newRow("page 12 of 0") << QStringLiteral("dbn.lrf") << true << true
                                  << QStringLiteral("Db Author") << QStringLiteral("Db Title");
}

void TestInfoFrame::rows()
{
    QFETCH(QString, fname);
    QFETCH(bool, nameShown);
    QFETCH(bool, bookShown);
    QFETCH(QString, author);
    QFETCH(QString, title);

    // Records of the reader's database: the files themselves do not exist.
    const QString dir = m_dir.path();
    const struct {
        const char* name;
        int page, pages;
    } db[] = {{"db.lrf", 12, 240}, {"db0.lrf", 0, 240}, {"dbn.lrf", 12, 0}};
    for (const auto& d : db) {
        BookInfo rec(QStringLiteral("Db Author"), QStringLiteral("Db Title"));
        rec.page = d.page;
        rec.pages = d.pages;
        rec.fromDatabase = true;
        m_cache.insert(dir + QLatin1Char('/') + QLatin1String(d.name), rec);
    }

    // Something shown before is replaced entirely.
    m_info->showItem(m_cache, QStringLiteral("/elsewhere"), QStringLiteral("book.epub"));
    m_info->showItem(m_cache, dir, fname);

    QCOMPARE(row(QStringLiteral("path")).value, dir);
    QVERIFY(row(QStringLiteral("path")).enabled);
    QVERIFY(captionEnabled(QStringLiteral("path")));
    QCOMPARE(row(QStringLiteral("name")).value, nameShown ? fname : QString());
    QCOMPARE(row(QStringLiteral("name")).enabled, nameShown);
    QCOMPARE(captionEnabled(QStringLiteral("name")), nameShown);
    for (const QString& key : {QStringLiteral("author"), QStringLiteral("title")}) {
        QCOMPARE(row(key).enabled, bookShown);
        QCOMPARE(captionEnabled(key), bookShown);
    }
    QCOMPARE(row(QStringLiteral("author")).value, author);
    QCOMPARE(row(QStringLiteral("title")).value, title);
}

// Values are rich text: what a book says is shown as written, never as markup.
void TestInfoFrame::titleIsPlainText()
{
    writeFile(m_dir.filePath(QStringLiteral("x.epub")),
              epubBytes(QStringLiteral("A & B"), QStringLiteral("<b>not bold</b>")));
    m_info->showItem(m_cache, m_dir.path(), QStringLiteral("x.epub"));
    QCOMPARE(row(QStringLiteral("author")).value, QStringLiteral("A &amp; B"));
    QCOMPARE(row(QStringLiteral("title")).value, QStringLiteral("&lt;b&gt;not bold&lt;/b&gt;"));
    // Escaping relies on this fixed format. Under automatic detection a value such as "A &amp; B",
    // which contains no tag, would pass for plain text and show the entity itself.
    QCOMPARE(m_items.value(QStringLiteral("title")).at(1)->textFormat(), Qt::RichText);
}

void TestInfoFrame::cachedBookIsNotReopened()
{
    const QString path = m_dir.filePath(QStringLiteral("book.epub"));
    m_info->showItem(m_cache, m_dir.path(), QStringLiteral("book.epub"));
    QVERIFY(m_cache.contains(path));
    // This title exists only in the cached record, so seeing it again after the detour to pic.jpg
    // shows that the file was not read a second time.
    m_cache[path].title = QStringLiteral("From the cache");
    m_info->showItem(m_cache, m_dir.path(), QStringLiteral("pic.jpg"));
    m_info->showItem(m_cache, m_dir.path(), QStringLiteral("book.epub"));
    QCOMPARE(row(QStringLiteral("title")).value, QStringLiteral("From the cache"));

    // Another book copied over it shows as itself.
    writeFile(path,
              epubBytes(QStringLiteral("Jules Verne"), QStringLiteral("The Mysterious Island")));
    // The path, and with it the cache key, is the same as before; the altered record must still
    // give way to the new contents.
    m_info->showItem(m_cache, m_dir.path(), QStringLiteral("book.epub"));
    QCOMPARE(row(QStringLiteral("title")).value, QStringLiteral("The Mysterious Island"));
}

// Wired to a panel: the panel's own cache is used.
void TestInfoFrame::panelSignal()
{
    FPanel panel;
    QObject::connect(&panel, &FPanel::infoReq, m_info, &Info::infoReq);
    Q_EMIT panel.infoReq(&panel.bookCache, m_dir.path(), QStringLiteral("book.epub"));
    QCOMPARE(row(QStringLiteral("author")).value, QStringLiteral("Jules Verne"));
    QVERIFY(panel.bookCache.contains(m_dir.filePath(QStringLiteral("book.epub"))));
    // The frame must work on the cache passed by pointer in the signal, so the test's own one
    // stays untouched.
    QVERIFY(m_cache.isEmpty());
}

// The panel's tool tip reads the book under the mouse through the same cache.
void TestInfoFrame::panelToolTip()
{
    // Written before cd() so that the panel's listing can include it. The empty middle name must
    // not leave a double space in the author's name.
    writeFile(m_dir.filePath(QStringLiteral("tolstoy.fb2")),
              fb2Bytes({{QStringLiteral("Лев"), QString(), QStringLiteral("Толстой")}},
                       QStringLiteral("Война и мир"), "windows-1251"));
    FPanel panel;
    QVERIFY(panel.cd(m_dir.path(), true));
    auto show = [&](const QString& name) {
        // A leftover tip would show up in the result, so an empty string proves that the panel
        // cleared it.
        panel.setToolTip(QStringLiteral("stale"));
        const QListWidgetItem* item = panel.findItems(name, Qt::MatchExactly).value(0);
        // Returning a message makes the comparison fail with the missing name in it, where going
        // on would use a null item.
        if (!item)
            return QStringLiteral("no item ") + name;
        QAbstractItemView& view = panel; // the view's own signal, as the mouse raises it
        Q_EMIT view.entered(panel.model()->index(panel.row(item), 0));
        return panel.toolTip();
    };
    QCOMPARE(show(QStringLiteral("tolstoy.fb2")), QStringLiteral("Лев Толстой\nВойна и мир"));
    QCOMPARE(show(QStringLiteral("broken.epub")), QString());
    QCOMPARE(show(QStringLiteral("pic.jpg")), QString());
    QVERIFY(panel.bookCache.contains(panel.currentDir() + QStringLiteral("/tolstoy.fb2")));
}

namespace
{

// A PNG whose header announces a picture of width x height, with nothing of it behind.
QByteArray pngAnnouncing(quint32 width, quint32 height)
{
    QByteArray png = CoverBooks::pngImage(1, 1);
    // In a PNG the header chunk's type is at offset 12, width at 16, height at 20 and checksum at
    // 29. The checksum covers type and data, 4 + 13 = 17 bytes from offset 12, and must be redone
    // last or the header would be refused as corrupt instead of judged by its size. PNG numbers
    // are big-endian.
    ZipBytes::putULong(png, 16, qToBigEndian(width));
    ZipBytes::putULong(png, 20, qToBigEndian(height));
    ZipBytes::putULong(png, 29, qToBigEndian(ZipBytes::crc32(png.mid(12, 17))));
    return png;
}

} // namespace

void TestInfoFrame::coverBesideTheRows_data()
{
    using namespace CoverBooks;
    QTest::addColumn<QString>("fname");
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<bool>("shown");

    // 60 x 80 gives the ratio 0.75 that coverBesideTheRows() expects.
    const QByteArray png = pngImage(60, 80);
    QTest::newRow("fb2") << "a.fb2" << fb2WithCover(png) << true;
    QTest::newRow("epub") << "a.epub" << epubWithCover(EpubCover::FirstPageImage, png) << true;
    QTest::newRow("lrf") << "a.lrf"
                         << lrfFileBytes(lrfInfoXml(QStringLiteral("A"), QStringLiteral("T")), 1000,
                                         png)
                         << true;
    QTest::newRow("no cover") << "a.epub" << epubWithCover(EpubCover::None, png) << false;
    // 30000 x 30000 announces 900 million pixels.
    QTest::newRow("picture too large")
        << "a.fb2" << fb2WithCover(pngAnnouncing(30000, 30000)) << false;
    QTest::newRow("no picture") << "a.fb2" << fb2WithCover("GIF89a, and nothing") << false;
}

// The cover stands beside the rows for a book that has one; otherwise there is no empty box.
void TestInfoFrame::coverBesideTheRows()
{
    QFETCH(QString, fname);
    QFETCH(QByteArray, book);
    QFETCH(bool, shown);

    writeFile(m_dir.filePath(QStringLiteral("cover.fb2")),
              CoverBooks::fb2WithCover(CoverBooks::pngImage(30, 40)));
    // Puts a cover up first, so that rows expecting none prove that the old one is taken away.
    m_info->showItem(m_cache, m_dir.path(), QStringLiteral("cover.fb2"));
    QVERIFY(!m_cover->isHidden());

    writeFile(m_dir.filePath(fname), book);
    m_info->showItem(m_cache, m_dir.path(), fname);
    // isHidden() is used because the frame itself is not shown here: isVisible() would be false
    // even for a label switched on.
    QCOMPARE(!m_cover->isHidden(), shown);
    QCOMPARE(!m_cover->pixmap().isNull(), shown);
    if (shown) // fitted to the rows' height, in the picture's proportions
        QCOMPARE(m_cover->pixmap().width(), qRound(m_cover->pixmap().height() * 0.75));

    m_info->showItem(m_cache, m_dir.path(), QStringLiteral(".."));
    QVERIFY(m_cover->isHidden());
}

void TestInfoFrame::coversTurnedOff()
{
    writeFile(m_dir.filePath(QStringLiteral("cover.fb2")),
              CoverBooks::fb2WithCover(CoverBooks::pngImage()));
    settings().show_covers = false;
    m_info->showItem(m_cache, m_dir.path(), QStringLiteral("cover.fb2"));
    // Restored before the checks: a failing QVERIFY returns from the function at once and would
    // leave covers off for whatever runs later.
    settings().show_covers = true;
    QVERIFY(m_cover->isHidden());
    // Only the cover is dropped; the book is still read for its rows.
    QCOMPARE(row(QStringLiteral("author")).value, QStringLiteral("A"));
}

QUIREBAY_TEST_MAIN(TestInfoFrame)
#include "tst_bookinfo_ui.moc"
