/*
 * Checks that a cover image is taken out of FB2, EPUB and LRF books, and that a book without a
 * usable cover gives empty bytes. Qt Test calls coverOfEachKind_data first to build a table, then
 * coverOfEachKind once per row, which picks the in-memory reader by kind and compares its result
 * with the image the fixtures embed. coverFromFile takes one book of each kind through
 * readBookCover, which starts from a path on disk.
 */
#include "bookinfo/BookCover.h"
#include "support/BookWriters.h"
#include "support/CoverBooks.h"
#include "support/TestMain.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace CoverBooks;

namespace
{

QByteArray lrfWithThumbnail(const QByteArray& thumbnail, quint16 version = 1000)
{
    return lrfFileBytes(lrfInfoXml(QStringLiteral("A"), QStringLiteral("T")), version, thumbnail);
}

// The layout in which the block's size counts its own four length bytes: the thumbnail then
// starts four bytes earlier than lrfFileBytes puts it.
QByteArray lrfCountingLength(const QByteArray& thumbnail)
{
    QByteArray book = lrfWithThumbnail(thumbnail);
    // The size is stored low byte first. A stored 200 (C8 00) becomes 204 (CC 00), and nothing
    // else in the book moves.
    const quint16 size = quint16(uchar(book[0x4C]) | uchar(book[0x4D]) << 8) + 4;
    book[0x4C] = char(size & 0xFF);
    book[0x4D] = char(size >> 8);
    return book;
}

} // namespace

class TestBookCover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void coverOfEachKind_data();
    void coverOfEachKind();
    void coverFromFile();
};

void TestBookCover::coverOfEachKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<bool>("hasCover");

    const QByteArray png = pngImage();
    const auto row = [&](const char* name, BookKind kind, const QByteArray& book, bool has) {
        QTest::newRow(name) << int(kind) << book << has;
    };
    row("fb2 coverpage, l:href", KindFb2, fb2WithCover(png), true);
    row("fb2 coverpage, xlink:href", KindFb2, fb2WithCover(png, "c1", "xlink"), true);
    row("fb2 zipped", KindFb2, zipBytes({{"book.fb2", fb2WithCover(png), true}}), true);
    row("fb2 without coverpage", KindFb2, fb2Bytes({{"A", {}, "B"}}, "T"), false);
    QByteArray missing = fb2WithCover(png);
    // The coverpage still points at cover.png while the binary now has another id, so the link
    // leads nowhere.
    missing.replace("id=\"cover.png\"", "id=\"elsewhere.png\"");
    row("fb2 coverpage names no binary", KindFb2, missing, false);
    QByteArray unclosed = fb2WithCover(png);
    // Cutting at the last closing tag leaves the image data without an end, and such data must not
    // be returned as a cover.
    unclosed.truncate(unclosed.lastIndexOf("</binary>"));
    row("fb2 cover binary never closed", KindFb2, unclosed, false);

    row("epub meta cover", KindEpub, epubWithCover(EpubCover::MetaCover, png), true);
    row("epub cover-image", KindEpub, epubWithCover(EpubCover::CoverImageProperty, png), true);
    row("epub first page's img", KindEpub, epubWithCover(EpubCover::FirstPageImage, png), true);
    row("epub meta cover names a page", KindEpub, epubWithCover(EpubCover::MetaCoverPage, png),
        true);
    // %2E is a percent-encoded dot: the link has to be decoded to images/cover.png before it can
    // match an entry of that name.
    row("epub escaped href", KindEpub,
        epubWithCover(EpubCover::MetaCover, png, "images/cover%2Epng"), true);
    row("epub without cover", KindEpub, epubWithCover(EpubCover::None, png), false);
    row("epub href out of the archive", KindEpub,
        epubWithCover(EpubCover::MetaCover, png, "../../images/cover.png"), false);
    row("epub plain", KindEpub, epubBytes("A", "T"), false);

    row("lrf thumbnail", KindLrf, lrfWithThumbnail(png), true);
    row("lrf thumbnail, length counted in the block", KindLrf, lrfCountingLength(png), true);
    row("lrf without thumbnail", KindLrf, lrfWithThumbnail({}), false);
    row("lrf before version 800", KindLrf, lrfWithThumbnail(png, 799), false);
    QByteArray cut = lrfWithThumbnail(png);
    // One missing byte is enough: a partial image is refused, not returned.
    cut.chop(1);
    row("lrf thumbnail cut short", KindLrf, cut, false);
    row("lrf thumbnail that is no image", KindLrf, lrfWithThumbnail("not an image at all"), false);
}

void TestBookCover::coverOfEachKind()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, book);
    QFETCH(bool, hasCover);

    // An empty book would pass the rows that expect no cover without testing anything.
    QVERIFY(!book.isEmpty());
    QByteArray cover;
    switch (BookKind(kind)) {
    case KindFb2:
        cover = fb2CoverOf(book);
        break;
    case KindEpub:
        cover = epubCoverOf(book);
        break;
    default:
        cover = lrfCoverOf(book);
        break;
    }
    QCOMPARE(cover, hasCover ? pngImage() : QByteArray());
}

void TestBookCover::coverFromFile()
{
    QTemporaryDir dir;
    const QByteArray png = pngImage();
    const struct {
        const char* name;
        BookKind kind;
        QByteArray book;
    } books[] = {{"a.fb2", KindFb2, fb2WithCover(png)},
                 {"a.epub", KindEpub, epubWithCover(EpubCover::MetaCover, png)},
                 {"a.lrf", KindLrf, lrfWithThumbnail(png)}};
    for (const auto& b : books) {
        const QString path = dir.filePath(QLatin1String(b.name));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(b.book), b.book.size());
        // Closing writes out what is still buffered, which readBookCover needs because it opens
        // the path by itself.
        file.close();
        QCOMPARE(readBookCover(path, b.kind), png);
        // The kind passed in decides, not the suffix: the same file read as KindTxt has no cover.
        QCOMPARE(readBookCover(path, KindTxt), QByteArray());
    }
    QCOMPARE(readBookCover(dir.filePath("missing.fb2"), KindFb2), QByteArray());
}

QUIREBAY_TEST_MAIN(TestBookCover)
#include "tst_bookcover.moc"
