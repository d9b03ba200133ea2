/*
 * Tests the zip writer, mostly by packing small trees in a temporary directory and reading the
 * result back through UnZip or as raw bytes. The functions ending in _data fill tables, and QtTest
 * runs the test of the same name once per row. A typical test writes its input, takes a Zip
 * through create, addTree or storeFile, and finish, and only then opens the archive, because the
 * central directory is written last. Two local helpers act as references: one predicts compressed
 * sizes with zlib, the other lists the entries of an archive. The tests share no state.
 */
#include "ZipTest.h"
#include "ZipTestData.h"

#include "support/ZipBytes.h"
#include "zip/UnZip.h"
#include "zip/Zip.h"

#include <QDateTime>
#include <QtTest>

#include <zlib.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ziptest;

namespace
{

// Returns the size zlib gives for data at this level and strategy, or -1 if compression fails.
// Tests compare it with an entry's compressed size to find out which level and strategy the writer
// used, since a zip header does not record them in full.
qsizetype deflatedSize(const QByteArray& data, int level, bool rle)
{
    // Zero-initialising leaves the allocator pointers null, which makes zlib use its own.
    z_stream zs{};
    // Negative window bits select a raw deflate stream, without the zlib header and checksum. Zip
    // entries hold raw streams, so with the wrapper every size would come out six bytes too large.
    if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, rle ? Z_RLE : Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return -1;
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can complete the
    // stream and no output loop is needed.
    QByteArray out(deflateBound(&zs, uLong(data.size())), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int ret = deflate(&zs, Z_FINISH);
    const qsizetype n = ret == Z_STREAM_END ? qsizetype(zs.total_out) : -1;
    deflateEnd(&zs);
    return n;
}

// Maps entry names to entries. An archive that cannot be opened gives an empty map, so a caller
// sees it as missing names. Keys come out sorted rather than in archive order, and a repeated name
// would appear once, with the last entry kept.
QMap<QString, ArchiveEntry> entriesOf(const QString& archive)
{
    QMap<QString, ArchiveEntry> map;
    UnZip uz;
    if (uz.openFile(archive) != 0)
        return map;
    for (const ArchiveEntry& e : uz.entryList())
        map.insert(e.name, e);
    return map;
}

} // namespace

void TestZip::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "ZIP operation completed successfully.";
    QTest::newRow("1") << 1 << "Failed to initialize or load zlib library.";
    QTest::newRow("2") << 2 << "zlib library error.";
    // Code 3 lies between known codes and still gets the fallback text, as do 10 and -1 beyond the
    // two ends.
    QTest::newRow("3") << 3 << "Unknown error.";
    QTest::newRow("4") << 4 << "Unable to create or open file.";
    QTest::newRow("5") << 5 << "No archive has been created yet.";
    QTest::newRow("6") << 6 << "File or directory does not exist.";
    QTest::newRow("7") << 7 << "File read error.";
    QTest::newRow("8") << 8 << "File write error.";
    QTest::newRow("9") << 9 << "File seek error.";
    QTest::newRow("10") << 10 << "Unknown error.";
    QTest::newRow("-1") << -1 << "Unknown error.";
}

void TestZip::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(Zip::errorText(code), text);
}

void TestZip::writerArgumentChecks()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("tree/a.txt"), "alpha"));
    Zip zip;
    // Without an archive, adding is an error but finish is not: it returns 0, here and again after
    // the archive has been closed below.
    QCOMPARE(zip.addTree(dir.filePath("tree")), int(Zip::NoOpenArchive));
    QCOMPARE(zip.storeFile(dir.filePath("tree/a.txt")), int(Zip::NoOpenArchive));
    QCOMPARE(zip.finish(), 0);
    // A failed create must leave the object closed and reusable, since the same Zip creates x.zip
    // next.
    QCOMPARE(zip.create(dir.filePath("no/such/dir/x.zip")), int(Zip::OpenFailed));
    QVERIFY(!zip.isOpen());

    QCOMPARE(zip.create(dir.filePath("x.zip")), 0);
    QCOMPARE(zip.storeFile(dir.filePath("missing")), int(Zip::FileNotFound));
    QCOMPARE(zip.addTree(dir.filePath("missing")), int(Zip::FileNotFound));
    // addTree takes directories only; an existing plain file is reported like a missing path.
    QCOMPARE(zip.addTree(dir.filePath("tree/a.txt")), int(Zip::FileNotFound));
    QCOMPARE(zip.storeFile(dir.filePath("tree/a.txt"), "r/"), 0);
    QCOMPARE(zip.finish(), 0);
    QVERIFY(!zip.isOpen());
    QCOMPARE(zip.finish(), 0);
    // The three rejected calls must leave no trace, so the one stored file is the whole content.
    // Its name is the root "r/" plus the bare file name, without the source folder.
    QCOMPARE(entriesOf(dir.filePath("x.zip")).keys(), QStringList{"r/a.txt"});

    // The archive replaces an older file of the same name.
    QCOMPARE(zip.create(dir.filePath("x.zip")), 0);
    QCOMPARE(zip.storeFile(dir.filePath("tree/a.txt")), 0);
    QCOMPARE(zip.finish(), 0);
    QCOMPARE(entriesOf(dir.filePath("x.zip")).keys(), QStringList{"a.txt"});
}

void TestZip::levelChoice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("expectedLevel"); // 0: stored
    QTest::addColumn<bool>("rle");

    // The size limit lies between 59 and 60 bytes: anything shorter is stored whatever the level.
    // The exe row at 59 bytes shows that this rule comes before the choice by suffix.
    QTest::newRow("59 bytes at 9") << "a.txt" << 59 << 9 << 0 << false;
    QTest::newRow("60 bytes at 9") << "a.txt" << 60 << 9 << 9 << false;
    QTest::newRow("59 bytes exe at 12") << "a.exe" << 59 << 12 << 0 << false;
    // At levels 11 and 12 the suffix decides, regardless of case: pictures are stored, setup.exe
    // and pkg.deb get level 2, and the remaining names get 9. Names such as book.fb2.zip and
    // src.tar.gz also belong to that last group.
    QTest::newRow("jpg at 12") << "cover.jpg" << 5000 << 12 << 0 << false;
    QTest::newRow("JPEG at 11") << "cover.JPEG" << 5000 << 11 << 0 << false;
    QTest::newRow("png at 12") << "cover.png" << 5000 << 12 << 0 << false;
    QTest::newRow("exe at 12") << "setup.exe" << 20000 << 12 << 2 << false;
    QTest::newRow("deb at 11") << "pkg.deb" << 20000 << 11 << 2 << false;
    QTest::newRow("txt at 12") << "notes.txt" << 20000 << 12 << 9 << false;
    QTest::newRow("fb2.zip at 12") << "book.fb2.zip" << 20000 << 12 << 9 << false;
    QTest::newRow("tar.gz at 12") << "src.tar.gz" << 20000 << 12 << 9 << false;
    QTest::newRow("no suffix at 12") << "README" << 20000 << 12 << 9 << false;
    // Level 10 is a setting of its own that compresses at zlib level 5, while 1 is passed through
    // and 0 stores.
    QTest::newRow("level 10") << "notes.txt" << 20000 << 10 << 5 << false;
    QTest::newRow("level 1") << "notes.txt" << 20000 << 1 << 1 << false;
    QTest::newRow("level 0") << "notes.txt" << 20000 << 0 << 0 << false;
    // With a plain level from 1 to 9 a png is compressed at that level but with the run-length
    // strategy, unlike at 12, where it is stored.
    QTest::newRow("png at 9") << "cover.png" << 20000 << 9 << 9 << true;
    QTest::newRow("PNG at 6") << "cover.PNG" << 20000 << 6 << 6 << true;
}

void TestZip::levelChoice()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, level);
    QFETCH(int, expectedLevel);
    QFETCH(bool, rle);

    QTemporaryDir dir;
    // The seed depends on size and level, so a row gets the same content on every run and its
    // expected sizes are reproducible.
    const QByteArray content = wordText(size, quint32(size + level));
    QVERIFY(writeFile(dir.filePath("in/" + name), content));
    Zip zip;
    QCOMPARE(zip.create(dir.filePath("x.zip")), 0);
    QCOMPARE(zip.addTree(dir.filePath("in"), QString(), Zip::IgnorePaths, level), 0);
    QCOMPARE(zip.finish(), 0);

    UnZip uz;
    QCOMPARE(uz.openFile(dir.filePath("x.zip")), 0);
    // value(0) yields a default entry if the list is empty, so the name comparison fails instead
    // of the access going out of range.
    const ArchiveEntry e = uz.entryList().value(0);
    QCOMPARE(e.name, name);
    // Method 0 is stored and 8 is deflate; the level itself has to be inferred from the size
    // below.
    QCOMPARE(e.compMethod, quint16(expectedLevel == 0 ? 0 : 8));
    QCOMPARE(e.szUncomp, quint32(size));
    if (expectedLevel == 0) {
        QCOMPARE(e.szComp, quint32(size));
    } else {
        QCOMPARE(qsizetype(e.szComp), deflatedSize(content, expectedLevel, rle));
        // The test content tells the neighbouring choices apart.
        QVERIFY(deflatedSize(content, expectedLevel, !rle) !=
                    deflatedSize(content, expectedLevel, rle) ||
                size < 1000);
    }
    QByteArray out;
    QCOMPARE(uz.extractToMemory(name, &out, size), 0);
    QCOMPARE(out, content);
}

void TestZip::headerLayout()
{
    QTemporaryDir dir;
    const QByteArray content = wordText(1000, 77);
    const QString file = dir.filePath("OEBPS/a.txt");
    QVERIFY(writeFile(file, content));
    QVERIFY(QDir().mkpath(dir.filePath("OEBPS/empty")));
    // The odd second is deliberate input: zip times count in steps of two seconds, so 9 is stored
    // as 4.
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 9));
    {
        // Setting the time needs an open file. ReadWrite keeps the content, which WriteOnly would
        // truncate, and the block closes the file before it is packed.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    Zip zip;
    QCOMPARE(zip.create(dir.filePath("x.zip")), 0);
    QCOMPARE(zip.addTree(dir.filePath("OEBPS"), QString(), Zip::RelativePaths, 9), 0);
    QCOMPARE(zip.finish(), 0);

    const QByteArray a = readFile(dir.filePath("x.zip"));
    using ZipBytes::getULong;
    using ZipBytes::getUShort;
    // End record: no comment, so it is the last 22 bytes.
    const qsizetype end = a.size() - 22;
    QCOMPARE(a.mid(end, 4), QByteArray("PK\x05\x06"));
    QCOMPARE(getUShort(a, end + 4), 0);
    QCOMPARE(getUShort(a, end + 6), 0);
    QCOMPARE(getUShort(a, end + 8), 2);
    QCOMPARE(getUShort(a, end + 10), 2);
    QCOMPARE(getUShort(a, end + 20), 0);
    const quint32 cd = getULong(a, end + 16);
    // The directory must end exactly where the end record starts. Its size is two fixed parts of
    // 46 bytes plus names of 11 and 12 bytes, 115 in all, which leaves no room for extra fields or
    // comments.
    QCOMPARE(getULong(a, end + 12), quint32(end - cd));
    QCOMPARE(qsizetype(getULong(a, end + 12)),
             46 * 2 + qsizetype(strlen("OEBPS/a.txt")) + qsizetype(strlen("OEBPS/empty/")));

    // Names are collected in a set, so either order of the two records is accepted.
    QSet<QByteArray> seen;
    qsizetype at = cd;
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(a.mid(at, 4), QByteArray("PK\x01\x02"));
        QCOMPARE(getUShort(a, at + 4), 0);  // made by
        QCOMPARE(getUShort(a, at + 6), 20); // needed
        QCOMPARE(getUShort(a, at + 8), 0);  // flags
        const quint16 nameLength = getUShort(a, at + 28);
        QCOMPARE(getUShort(a, at + 30), 0);
        QCOMPARE(getUShort(a, at + 32), 0);
        QCOMPARE(getUShort(a, at + 34), 0);
        QCOMPARE(getUShort(a, at + 36), 0);
        QCOMPARE(getULong(a, at + 38), 0u);
        const QByteArray name = a.mid(at + 46, nameLength);
        seen.insert(name);
        // Offset 42 of a central record leads back to the entry's local header.
        const quint32 lh = getULong(a, at + 42);

        // The local header repeats the central record's fields.
        QCOMPARE(a.mid(lh, 4), QByteArray("PK\x03\x04"));
        QCOMPARE(getUShort(a, lh + 4), 20);
        QCOMPARE(getUShort(a, lh + 6), 0);
        QCOMPARE(a.mid(lh + 8, 18), a.mid(at + 10, 18)); // method .. uncompressed size
        QCOMPARE(getUShort(a, lh + 26), nameLength);
        QCOMPARE(getUShort(a, lh + 28), 0);
        QCOMPARE(a.mid(lh + 30, nameLength), name);

        if (name == "OEBPS/a.txt") {
            QCOMPARE(getUShort(a, at + 10), 8);
            // Hours, minutes and half seconds share 16 bits: 5:06:09 becomes 10240 + 192 + 4 =
            // 10436. The date packs the years since 1980 the same way: 20992 + 96 + 4 = 21092.
            QCOMPARE(getUShort(a, at + 12), quint16((5 << 11) | (6 << 5) | (9 / 2)));
            QCOMPARE(getUShort(a, at + 14), quint16(((2021 - 1980) << 9) | (3 << 5) | 4));
            QCOMPARE(getULong(a, at + 16), ZipBytes::crc32(content));
            QCOMPARE(getULong(a, at + 24), quint32(content.size()));
            const quint32 comp = getULong(a, at + 20);
            QCOMPARE(qsizetype(comp), deflatedSize(content, 9, false));
            // The data follows the name directly and is a raw deflate stream.
            QCOMPARE(a.mid(lh + 30 + nameLength, comp).size(), qsizetype(comp));
        } else {
            // A folder entry carries a trailing slash and no data, so its method, checksum and
            // both sizes are zero.
            QCOMPARE(name, QByteArray("OEBPS/empty/"));
            QCOMPARE(getUShort(a, at + 10), 0);
            QCOMPARE(getULong(a, at + 16), 0u);
            QCOMPARE(getULong(a, at + 20), 0u);
            QCOMPARE(getULong(a, at + 24), 0u);
        }
        at += 46 + nameLength;
    }
    QCOMPARE(seen, QSet<QByteArray>({"OEBPS/a.txt", "OEBPS/empty/"}));
    // After two records the position must meet the end record, so nothing lies between them.
    QCOMPARE(at, end);
}

void TestZip::addTreeNames_data()
{
    QTest::addColumn<QString>("subdir");
    QTest::addColumn<QString>("root");
    QTest::addColumn<int>("options");
    QTest::addColumn<QStringList>("expected"); // "@" stands for the tree's parent directory

    // A folder gets an entry of its own only if it holds no files directly: T/only/ has just a
    // subfolder and is listed, T/sub/ is not. Hidden files are included, and the two symbolic
    // links the test creates are absent.
    const QStringList relative = {"T/.hidden", "T/a.txt",           "T/empty/",
                                  "T/only/",   "T/only/sub2/c.txt", "T/sub/b.txt"};
    auto prefixed = [&](const QString& p) {
        QStringList l;
        for (const QString& s : relative)
            l.append(p + s);
        return l;
    };
    QTest::newRow("relative") << "T"
                              << "" << 1 << relative;
    QTest::newRow("path with a trailing slash") << "T/"
                                                << "" << 1 << relative;
    QTest::newRow("under a root") << "T"
                                  << "books" << 1 << prefixed("books/");
    // Surrounding blanks and trailing slashes of both kinds are cut from the root before one slash
    // is added, leaving "x/". A root of just "/" stays a leading slash in the next row.
    QTest::newRow("root trimmed") << "T"
                                  << "  x\\/ " << 1 << prefixed("x/");
    QTest::newRow("root slash") << "T"
                                << "/" << 1 << prefixed("/");
    QTest::newRow("absolute") << "T"
                              << "" << 2 << prefixed("@/");
    // The absolute path keeps its leading slash behind the root, so the expected names contain a
    // double one, as in "r//tmp/T/a.txt" for a parent of /tmp.
    QTest::newRow("absolute under a root") << "T"
                                           << "r/" << 2 << prefixed("r/@/");
    const QStringList flat = {".hidden", "a.txt", "b.txt", "c.txt"};
    QTest::newRow("ignore paths") << "T"
                                  << "" << 4 << flat;
    // Options are bits: 6 combines 2 and 4, and ignoring paths prevails over absolute names.
    QTest::newRow("ignore paths wins") << "T"
                                       << "" << 6 << flat;
    QStringList rooted;
    for (const QString& s : flat)
        rooted.append("r/" + s);
    QTest::newRow("ignore paths under a root") << "T"
                                               << "r" << 4 << rooted;
    QTest::newRow("empty folder") << "T/empty"
                                  << "" << 1 << QStringList{"empty/"};
    // With paths ignored a folder has no name to store, so the archive is empty and finish still
    // succeeds.
    QTest::newRow("empty folder, ignore paths") << "T/empty"
                                                << "" << 4 << QStringList{};
}

void TestZip::addTreeNames()
{
    QFETCH(QString, subdir);
    QFETCH(QString, root);
    QFETCH(int, options);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    // These 47 bytes are below the size limit and get stored, while the 5000 bytes of b.txt are
    // deflated, so one tree covers both methods.
    QVERIFY(writeFile(dir.filePath("T/a.txt"), "alpha alpha alpha alpha alpha alpha alpha alpha"));
    QVERIFY(writeFile(dir.filePath("T/.hidden"), "hidden"));
    QVERIFY(writeFile(dir.filePath("T/sub/b.txt"), wordText(5000, 1)));
    QVERIFY(writeFile(dir.filePath("T/only/sub2/c.txt"), "c"));
    QVERIFY(QDir().mkpath(dir.filePath("T/empty")));
    QVERIFY(QFile::link(dir.filePath("T/a.txt"), dir.filePath("T/link.txt")));
    QVERIFY(QFile::link(dir.filePath("T/sub"), dir.filePath("T/linkdir")));

    // For "T/" absolutePath would return T itself rather than its parent. That row has no "@" to
    // replace, and the absolute rows must keep giving the path without a trailing slash.
    const QString parent = QFileInfo(dir.filePath(subdir)).absolutePath();
    for (QString& s : expected)
        s.replace("@/", parent + "/");

    Zip zip;
    QCOMPARE(zip.create(dir.filePath("x.zip")), 0);
    QCOMPARE(zip.addTree(dir.filePath(subdir), root, options, 9), 0);
    QCOMPARE(zip.finish(), 0);

    const QMap<QString, ArchiveEntry> entries = entriesOf(dir.filePath("x.zip"));
    QStringList names = entries.keys();
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
    for (const ArchiveEntry& e : entries) {
        if (e.isDirectory()) {
            QCOMPARE(e.compMethod, quint16(0));
            QCOMPARE(e.szComp, 0u);
            QCOMPARE(e.szUncomp, 0u);
            QCOMPARE(e.crc, 0u);
        }
    }
}

void TestZip::largeStoredFile()
{
    // Random bytes do not compress, and the sizes are well beyond a small buffer, so copying has
    // to work over many blocks.
    QTemporaryDir dir;
    const QByteArray big = randomBytes(700 * 1024, 31);
    const QByteArray photo = randomBytes(300 * 1024, 32);
    QVERIFY(writeFile(dir.filePath("big.bin"), big));
    QVERIFY(writeFile(dir.filePath("pics/photo.jpg"), photo));
    Zip zip;
    QCOMPARE(zip.create(dir.filePath("x.zip")), 0);
    QCOMPARE(zip.storeFile(dir.filePath("big.bin")), 0);
    QCOMPARE(zip.addTree(dir.filePath("pics"), "", Zip::RelativePaths, Zip::AutoFull), 0);
    QCOMPARE(zip.finish(), 0);

    const QByteArray a = readFile(dir.filePath("x.zip"));
    // The first local header is at 0: sizes in the local header equal the file's.
    QCOMPARE(ZipBytes::getUShort(a, 8), 0);
    QCOMPARE(ZipBytes::getULong(a, 18), quint32(big.size()));
    QCOMPARE(ZipBytes::getULong(a, 22), quint32(big.size()));
    // The data starts after the 30 fixed bytes and the 7 characters of "big.bin".
    QCOMPARE(a.mid(30 + 7, big.size()), big);

    UnZip uz;
    QCOMPARE(uz.openFile(dir.filePath("x.zip")), 0);
    for (const ArchiveEntry& e : uz.entryList()) {
        QCOMPARE(e.compMethod, quint16(0));
        QCOMPARE(e.szComp, e.szUncomp);
    }
    QByteArray out;
    QCOMPARE(uz.extractToMemory("big.bin", &out, big.size()), 0);
    QCOMPARE(out, big);
    // The buffer still holds the first file, so this also requires extraction to replace the old
    // content rather than append to it.
    QCOMPARE(uz.extractToMemory("pics/photo.jpg", &out, photo.size()), 0);
    QCOMPARE(out, photo);
}

void TestZip::namesBecomeLatin1()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("in/caf\u00e9.txt")), "latin"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("in/\u043a\u043d\u0438\u0433\u0430.fb2")),
                      "cyrillic"));
    Zip zip;
    QCOMPARE(zip.create(dir.filePath("x.zip")), 0);
    QCOMPARE(zip.addTree(dir.filePath("in"), "", Zip::IgnorePaths, 9), 0);
    QCOMPARE(zip.finish(), 0);

    const QByteArray a = readFile(dir.filePath("x.zip"));
    // The accented letter is a single byte, e9, where UTF-8 would have two. Each of the five
    // Cyrillic letters has no Latin-1 code and becomes a question mark.
    QVERIFY(a.contains("caf\xe9.txt"));
    QVERIFY(a.contains("?????.fb2"));
    QStringList names = entriesOf(dir.filePath("x.zip")).keys();
    // The reader turns the byte e9 back into the letter; the question marks sort first.
    QCOMPARE(names, QStringList({"?????.fb2", QStringLiteral("caf\u00e9.txt")}));
}

void TestZip::destructionFinishes()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("tree/a.txt"), wordText(4000, 3)));
    {
        // No finish call here: leaving the block destroys the Zip, which must complete the archive
        // before UnZip opens it.
        Zip zip;
        QCOMPARE(zip.create(dir.filePath("x.zip")), 0);
        QCOMPARE(zip.addTree(dir.filePath("tree")), 0);
        // A failure leaves the completed entries in place.
        QCOMPARE(zip.storeFile(dir.filePath("missing")), int(Zip::FileNotFound));
    }
    UnZip uz;
    QCOMPARE(uz.openFile(dir.filePath("x.zip")), 0);
    QCOMPARE(uz.entryNames(), QStringList{"tree/a.txt"});
    QByteArray out;
    QCOMPARE(uz.extractToMemory("tree/a.txt", &out, 4000), 0);
    QCOMPARE(out, wordText(4000, 3));
}

void TestZip::emptyArchive()
{
    QTemporaryDir dir;
    Zip zip;
    QCOMPARE(zip.create(dir.filePath("x.zip")), 0);
    QCOMPARE(zip.finish(), 0);
    const QByteArray a = readFile(dir.filePath("x.zip"));
    // Just the end record: four signature bytes and 18 zeros for the counts, directory size,
    // offset and comment length.
    QCOMPARE(a, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    UnZip uz;
    QCOMPARE(uz.openFile(dir.filePath("x.zip")), 0);
    QVERIFY(uz.entryNames().isEmpty());
}

// A full disk, played by a file-size limit: writes past it fail with EFBIG (the signal that
// would kill the process is ignored). The limit holds only in a child, whose exit code carries
// addTree's result times ten plus finish's.
void TestZip::shortWritesFail_data()
{
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("treeResult");

    // The entry takes 30 + 10 ("tree/x.jpg") + its data; the central directory 46 + 10 more.
    QTest::newRow("data does not fit")
        << qint64(600 * 1024) << qint64(64 * 1024) << int(Zip::WriteFailed);
    // The jpg is stored, so the entry takes 5040 bytes and fits under the limit of 5060. The
    // remaining 20 bytes cannot hold the 56 of the directory, so the error appears in finish
    // alone.
    QTest::newRow("central directory does not fit")
        << qint64(5000) << qint64(30 + 10 + 5000 + 20) << int(Zip::Ok);
}

void TestZip::shortWritesFail()
{
    QFETCH(qint64, fileSize);
    QFETCH(qint64, limit);
    QFETCH(int, treeResult);

    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("tree/x.jpg"), randomBytes(fileSize, 41)));
    const QString target = dir.filePath("out/x.zip");
    const QByteArray old = "the archive written last time";
    QVERIFY(writeFile(target, old));

    // The lowered hard limit cannot be raised again by an ordinary process, so it is set in a
    // child and the test process keeps its own.
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        Zip zip;
        int tree = zip.create(target);
        if (tree == Zip::Ok)
            tree = zip.addTree(dir.filePath("tree"), "", Zip::RelativePaths, Zip::AutoFull);
        ::_exit(tree * 10 + zip.finish());
    }
    // An exit status keeps only eight bits, so the coding relies on small result codes. WIFEXITED
    // rules out a child killed by a signal.
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    // finish must report the failure in both rows, even when addTree has already done so.
    QCOMPARE(WEXITSTATUS(status), treeResult * 10 + int(Zip::WriteFailed));
    // A failed run leaves the earlier archive byte for byte, and no other visible file stays
    // beside it. Writing straight into the target would break this.
    QCOMPARE(readFile(target), old);
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files), QStringList{"x.zip"});
}
