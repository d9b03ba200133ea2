/*
 * Drives a zip reader with archives built in memory, many of them patched at fixed byte offsets,
 * and checks the result codes, entry lists and extracted bytes. Qt Test runs a function once per
 * row of its matching _data function, so the rows hold the input and the expected code while the
 * test body holds the steps. Expected debug messages are announced before the call that emits
 * them, because an announced message that does not arrive fails the test. Offsets count from the
 * start of a local header (30 bytes plus name), a central directory record (46 plus name) or the
 * end record (22 plus comment).
 */
#include "ZipTest.h"
#include "ZipTestData.h"

#include "support/TestMain.h"
#include "support/ZipBytes.h"
#include "zip/UnZip.h"

#include <QBuffer>
#include <QtTest>

using namespace ziptest;
using ZipBytes::Entry;

namespace
{

// Records the largest single write, to show that extraction streams in bounded chunks.
class ChunkRecorder : public QIODevice
{
public:
    // Both counters only grow, so a new recorder is needed for each extraction that is measured.
    qint64 largest = 0;
    qint64 total = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Drops the bytes and reports all of them as written. A smaller return value would look like a
    // short write to the caller and end the extraction for the wrong reason.
    qint64 writeData(const char*, qint64 len) override
    {
        largest = std::max(largest, len);
        total += len;
        return len;
    }
};

QByteArray extracted(UnZip& uz, const QString& name, int* ec)
{
    // Returned whatever the code in ec is, so callers can also check that a failed extraction
    // hands back nothing.
    QByteArray out;
    *ec = uz.extractToMemory(name, &out, UnZip::DefaultMaxBytes);
    return out;
}

// An archive whose end record comes before a central directory that runs to the end of the file:
// `whole` complete records, then `tail`.
QByteArray directoryThenTail(int whole, const QByteArray& tail)
{
    const QByteArray base = ZipBytes::simple({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    const quint32 cd = ZipBytes::centralDirectoryOffset(base);
    const QByteArray local = base.left(cd);
    // Starts at the directory offset and leaves out the 22-byte end record, so what remains is the
    // two directory records back to back.
    const QByteArray central = base.mid(cd, base.size() - 22 - cd);
    // Fixed part of a directory record plus a five-character name. Both names have that length, so
    // multiplying by `whole` cuts exactly between records.
    const qsizetype recordSize = 46 + 5;
    QByteArray end = base.right(22);
    // Offset 16 of the end record holds the directory's position. The directory now starts after
    // the local part and the 22 bytes of the end record, so the field has to move with it or the
    // reader would land on the end record.
    ZipBytes::putULong(end, 16, quint32(local.size() + 22));
    return local + end + central.left(recordSize * whole) + tail;
}

} // namespace

void TestZip::openFailures_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<int>("expected");

    const QByteArray good = ZipBytes::simple({{"a.txt", "alpha"}});
    // An end record without a comment takes 22 bytes, so 21 is one short of the smallest possible
    // archive and 22 is the first length that can be searched for a signature.
    QTest::newRow("21 bytes") << good.right(21) << int(UnZip::InvalidArchive);
    QTest::newRow("22 bytes of garbage") << QByteArray(22, 'x') << int(UnZip::InvalidArchive);
    // Random bytes could contain the start of a record signature by chance. Lowercasing every "PK"
    // rules that out and keeps the length.
    QTest::newRow("no end record in 300 KiB")
        << randomBytes(300 * 1024, 7).replace("PK", "pk") << int(UnZip::InvalidArchive);
    QTest::newRow("truncated: end record lost")
        << good.left(good.size() - 5) << int(UnZip::InvalidArchive);

    QByteArray offsetPastEnd = good;
    // Six bytes before the end is offset 16 of the 22-byte end record, the directory position.
    ZipBytes::putULong(offsetPastEnd, offsetPastEnd.size() - 6, 0x7fffffff);
    QTest::newRow("directory offset past the end") << offsetPastEnd << int(UnZip::SeekFailed);

    QByteArray commentMissing = good;
    // The last two bytes are the comment length. It promises 500 bytes where none follow, so the
    // end record is found but its comment cannot be read.
    ZipBytes::putUShort(commentMissing, commentMissing.size() - 2, 500);
    QTest::newRow("comment cut short") << commentMissing << int(UnZip::ReadFailed);

    QByteArray offsetAtEnd = good;
    // A directory position equal to the file size can be reached by a seek, unlike the one above,
    // but there is nothing to read there.
    ZipBytes::putULong(offsetAtEnd, offsetAtEnd.size() - 6, quint32(offsetAtEnd.size()));
    QTest::newRow("directory empty before any entry") << offsetAtEnd << int(UnZip::Corrupted);
    // Two bytes are too few for a four-byte record signature. The same tail gives
    // PartiallyCorrupted when one entry was read before it and Corrupted when none was.
    QTest::newRow("directory ends after one entry")
        << directoryThenTail(1, "PK") << int(UnZip::PartiallyCorrupted);
    QTest::newRow("directory ends before any entry")
        << directoryThenTail(0, "PK") << int(UnZip::Corrupted);
    // The signature is complete, but only 10 of the 42 bytes that finish the fixed part follow it.
    QTest::newRow("directory record cut short")
        << directoryThenTail(0, QByteArray("PK\x01\x02", 4) + QByteArray(10, '\0'))
        << int(UnZip::ReadFailed);
    QByteArray header(42, '\0');
    // This block lacks the four signature bytes, so its offset 24 is offset 28 of the record, the
    // name length. The record announces 300 bytes of name and "abc" supplies three.
    ZipBytes::putUShort(header, 24, 300);
    QTest::newRow("directory name cut short")
        << directoryThenTail(1, QByteArray("PK\x01\x02", 4) + header + "abc")
        << int(UnZip::ReadFailed);
    QByteArray unsupported(42, '\0');
    // Offset 6 here is offset 10 of the record, the compression method. With a method the reader
    // does not support, the 300-byte name is skipped rather than read, so the failure is a seek
    // and not a read as in the row above.
    ZipBytes::putUShort(unsupported, 6, 99);
    ZipBytes::putUShort(unsupported, 24, 300);
    QTest::newRow("skipped record past the end")
        << directoryThenTail(1, QByteArray("PK\x01\x02", 4) + unsupported)
        << int(UnZip::SeekFailed);
}

void TestZip::openFailures()
{
    QFETCH(QByteArray, archive);
    QFETCH(int, expected);

    // Both ways of opening report the early end of the directory on the debug channel.
    const char* line = expected == UnZip::PartiallyCorrupted
                           ? "Corrupted zip archive. Some files might be extracted."
                       : expected == UnZip::Corrupted ? "Corrupted or invalid zip archive"
                                                      : nullptr;
    // Announced twice because the archive is opened twice below, and one announcement covers one
    // message.
    if (line) {
        QTest::ignoreMessage(QtDebugMsg, line);
        QTest::ignoreMessage(QtDebugMsg, line);
    }
    UnZip fromMemory;
    QCOMPARE(fromMemory.openData(archive), expected);
    QVERIFY(!fromMemory.isOpen());
    QVERIFY(fromMemory.entryNames().isEmpty());

    // Declared before the reader that opens a file in it, so the reader is destroyed first and the
    // directory is removed afterwards.
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("x.zip"), archive));
    UnZip fromFile;
    QCOMPARE(fromFile.openFile(dir.filePath("x.zip")), expected);
}

void TestZip::failedOpenLeavesReaderClosed()
{
    QTemporaryDir dir;
    UnZip uz;
    QCOMPARE(uz.openFile(dir.filePath("missing.zip")), int(UnZip::FileNotFound));
    QCOMPARE(uz.openFile(dir.path()), int(UnZip::OpenFailed)); // a directory does not open
    QTest::ignoreMessage(QtDebugMsg, "Invalid device.");
    QCOMPARE(uz.openDevice(nullptr), int(UnZip::InvalidDevice));

    QCOMPARE(uz.openData(ZipBytes::simple({{"a.txt", "alpha"}})), int(UnZip::Ok));
    QCOMPARE(uz.entryNames(), QStringList{QStringLiteral("a.txt")});
    // Opening another archive closes the first, also when the new one is bad.
    QCOMPARE(uz.openData(QByteArray(30, 'z')), int(UnZip::InvalidArchive));
    // The entry list of the archive opened before must not survive, or names would be listed that
    // can no longer be extracted.
    QVERIFY(!uz.isOpen());
    QVERIFY(uz.entryNames().isEmpty());
    QByteArray out;
    // With no archive open, extraction reports a missing entry; there is no separate code for a
    // closed reader.
    QCOMPARE(uz.extractToMemory(QStringLiteral("a.txt"), &out, 100), int(UnZip::FileNotFound));

    // A device that cannot be opened is destroyed by the reader.
    QPointer<QFile> unopenable = new QFile(dir.filePath("missing.zip"));
    QTest::ignoreMessage(QtDebugMsg, "Unable to open device for reading");
    // The QPointer turns null when the file object is destroyed, which makes the change of
    // ownership visible. Deleting the file here as well would be a double delete.
    QCOMPARE(uz.openDevice(unopenable), int(UnZip::OpenFailed));
    QVERIFY(unopenable.isNull());
}

void TestZip::roundTrip_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("descriptor"); // 0 none, 1 with signature, 2 without
    QTest::addColumn<QByteArray>("content");

    // Sizes sit around 262144 bytes, the largest single write that writesInBoundedChunks allows:
    // far below it, exactly one block, exactly two blocks, and 600 KiB, which is two blocks and a
    // remainder of 88 KiB.
    const QList<QPair<const char*, QByteArray>> contents = {
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"text 100 KiB", wordText(100 * 1024, 1)},
        {"random exactly 256 KiB", randomBytes(262144, 2)},
        {"text 2 x 256 KiB", wordText(2 * 262144, 3)},
        {"random 600 KiB", randomBytes(600 * 1024, 4)},
    };
    // Two methods, three descriptor forms and six contents give 36 rows. The tag built below names
    // all three choices, so a failing row can be identified from the output alone.
    for (int method : {0, 8}) {
        for (int descriptor : {0, 1, 2}) {
            for (const auto& c : contents) {
                const QString row = QStringLiteral("%1, %2, %3")
                                        .arg(method == 0 ? "stored" : "deflated")
                                        .arg(descriptor == 0   ? "no descriptor"
                                             : descriptor == 1 ? "descriptor"
                                                               : "unsigned descriptor")
                                        .arg(QLatin1String(c.first));
                QTest::newRow(qPrintable(row)) << method << descriptor << c.second;
            }
        }
    }
}

void TestZip::roundTrip()
{
    QFETCH(int, method);
    QFETCH(int, descriptor);
    QFETCH(QByteArray, content);

    QList<Entry> entries(3);
    entries[0].name = "dir/";
    entries[0].method = 0;
    entries[1].name = "dir/book.fb2";
    entries[1].data = content;
    entries[2].name = "after";
    entries[2].data = "the entry after";
    entries[2].comment = "entry comment";
    for (Entry& e : entries) {
        // The directory entry has no content and stays stored, so the deflated rows also cover an
        // archive with mixed methods.
        if (e.name != "dir/")
            e.method = method;
        // Maps 0 to no descriptor, 1 to a descriptor with signature and 2 to one without. The
        // signature flag is also false for 0, where there is no descriptor for it to affect.
        e.descriptor = descriptor != 0;
        e.descriptorSignature = descriptor == 1;
    }
    const QByteArray archive = ZipBytes::build(entries, "archive comment");

    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("a.zip"), archive));
    for (bool fromFile : {false, true}) {
        UnZip uz;
        QCOMPARE(fromFile ? uz.openFile(dir.filePath("a.zip")) : uz.openData(archive), 0);
        QCOMPARE(uz.entryNames(), QStringList({"dir/", "dir/book.fb2", "after"}));
        const QList<ArchiveEntry> list = uz.entryList();
        // The values are read from the entry list before any extraction, so they have to be right
        // as soon as the archive is open, with or without a data descriptor.
        QCOMPARE(list[1].compMethod, quint16(method));
        QCOMPARE(list[1].crc, ZipBytes::crc32(content));
        QCOMPARE(list[1].szUncomp, quint32(content.size()));
        QCOMPARE(list[1].hasDataDescriptor(), descriptor != 0);
        QCOMPARE(list[1].dosTime(), quint16(0x7a31));
        QCOMPARE(list[2].comment, QStringLiteral("entry comment"));
        QVERIFY(list[0].isDirectory());

        int ec = -1;
        // Twice: the second extraction runs on an entry whose local header is already checked.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(extracted(uz, "dir/book.fb2", &ec), content);
            QCOMPARE(ec, 0);
        }
        // Reading the entry behind the large one shows that its position does not depend on where
        // the previous extraction left off.
        QCOMPARE(extracted(uz, "after", &ec), QByteArray("the entry after"));
        QCOMPARE(ec, 0);
        QCOMPARE(extracted(uz, "dir/", &ec), QByteArray());
        QCOMPARE(ec, 0);
    }
}

void TestZip::endRecordBehindComment_data()
{
    QTest::addColumn<int>("length");
    // 21, 22 and 23 lie around the size of the end record itself, and 65535 is the largest value
    // its 16-bit comment length can hold.
    for (int n : {0, 1, 21, 22, 23, 300, 70000 / 2, 65535})
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TestZip::endRecordBehindComment()
{
    QFETCH(int, length);
    QByteArray comment = wordText(length, 11);
    // Keeps the comment free of anything that could pass for a record signature, without changing
    // its length.
    comment.replace("PK", "pk");
    const QByteArray archive = ZipBytes::build({Entry{"a.txt", "alpha"}}, comment);
    UnZip uz;
    QCOMPARE(uz.openData(archive), 0);
    QCOMPARE(uz.entryNames(), QStringList{"a.txt"});
    int ec = -1;
    QCOMPARE(extracted(uz, "a.txt", &ec), QByteArray("alpha"));
    QCOMPARE(ec, 0);
}

// Bytes behind the end record that its comment length does not cover: the record is still found
// within a comment's reach (65535 bytes), and not looked for further back, so a large file that
// is no archive costs one short read.
void TestZip::endRecordSearchIsBounded_data()
{
    QTest::addColumn<int>("trailing");
    QTest::addColumn<int>("result");
    QTest::newRow("within reach") << 65535 << 0;
    QTest::newRow("one byte beyond") << 65536 << int(UnZip::InvalidArchive);
}

void TestZip::endRecordSearchIsBounded()
{
    QFETCH(int, trailing);
    QFETCH(int, result);
    // The comment length in the end record stays 0, so the trailing bytes belong to nothing and
    // the reader has to search backwards over them.
    const QByteArray archive = ZipBytes::simple({{"a.txt", "alpha"}}) + QByteArray(trailing, 'x');
    UnZip uz;
    QCOMPARE(uz.openData(archive), result);
}

void TestZip::zeroEntryCountIgnoresDirectory()
{
    QByteArray archive = ZipBytes::simple({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    // Offsets 8 and 10 of the end record are the entry count on this disk and the total count.
    // Both become 0 while the two directory records stay in place.
    ZipBytes::putUShort(archive, archive.size() - 22 + 8, 0);
    ZipBytes::putUShort(archive, archive.size() - 22 + 10, 0);
    UnZip uz;
    QCOMPARE(uz.openData(archive), 0);
    // An archive that declares no entries opens successfully and is merely empty, so a caller
    // cannot take an empty list as a sign of failure.
    QVERIFY(uz.isOpen());
    QVERIFY(uz.entryNames().isEmpty());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(uz.extractEntry("a.txt", &out), int(UnZip::FileNotFound));

    // A count lower than the records present does not limit the walk.
    ZipBytes::putUShort(archive, archive.size() - 22 + 10, 1);
    // Only the total at offset 10 was raised to 1; the count at offset 8 is still 0. Both records
    // are listed all the same, so the total matters only as zero or not zero.
    QCOMPARE(uz.openData(archive), 0);
    QCOMPARE(uz.entryNames().size(), 2);
}

void TestZip::lookupIsExactAndFirstWins()
{
    // The two "dup" entries are both legal in the format. Their different contents tell which one
    // a lookup by name returns.
    const QByteArray archive = ZipBytes::simple(
        {{"Book.fb2", "book"}, {"dup", "first"}, {"dup", "second"}, {"caf\xe9", "latin"}});
    UnZip uz;
    QCOMPARE(uz.openData(archive), 0);
    QVERIFY(uz.contains("Book.fb2"));
    QVERIFY(!uz.contains("book.fb2"));
    int ec = -1;
    QCOMPARE(extracted(uz, "book.fb2", &ec), QByteArray());
    QCOMPARE(ec, int(UnZip::FileNotFound));
    QCOMPARE(extracted(uz, "dup", &ec), QByteArray("first"));
    QCOMPARE(ec, 0);
    // Names are Latin-1, one byte per character.
    QCOMPARE(extracted(uz, QStringLiteral("caf\u00e9"), &ec), QByteArray("latin"));
    QCOMPARE(ec, 0);
}

void TestZip::skipsUnsupportedAndNameless()
{
    QList<Entry> entries(4);
    entries[0] = Entry{"first.txt", "one"};
    // The third value is the compression method. The reader handles 0 and 8, so 12 makes it pass
    // over the record.
    entries[1] = Entry{"packed.bz2", "bzip2 stands here", 12};
    entries[2] = Entry{"", "no name", 0};
    entries[3] = Entry{"last.txt", "four"};
    entries[3].comment = "kept";
    UnZip uz;
    QTest::ignoreMessage(QtDebugMsg, "Unsupported compression method. Skipping file.");
    QTest::ignoreMessage(QtDebugMsg, "Skipping file with no name.");
    QCOMPARE(uz.openData(ZipBytes::build(entries)), 0);
    QCOMPARE(uz.entryNames(), QStringList({"first.txt", "last.txt"}));
    int ec = -1;
    // Found only if the two skipped records were stepped over by their exact lengths, since the
    // directory is walked record by record.
    QCOMPARE(extracted(uz, "last.txt", &ec), QByteArray("four"));
    QCOMPARE(ec, 0);
    QCOMPARE(extracted(uz, "packed.bz2", &ec), QByteArray());
    QCOMPARE(ec, int(UnZip::FileNotFound));
}

void TestZip::emptyEntries()
{
    for (int method : {0, 8}) {
        QByteArray archive = ZipBytes::simple({{"empty", QByteArray()}}, method);
        UnZip uz;
        QCOMPARE(uz.openData(archive), 0);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QCOMPARE(uz.extractEntry("empty", &out), 0);
        QCOMPARE(out.size(), 0);
    }

    // Stored, no bytes, but a CRC-32 that only content could have.
    QByteArray archive = ZipBytes::simple({{"empty", QByteArray()}}, 0);
    // The checksum is stored at offset 14 of the local header and offset 16 of the directory
    // record. Both get the same wrong value, so the headers still agree and the failure comes from
    // checking the content, here zero bytes.
    ZipBytes::putULong(archive, 14, 0x12345678);
    ZipBytes::putULong(archive, ZipBytes::centralDirectoryOffset(archive) + 16, 0x12345678);
    UnZip uz;
    QCOMPARE(uz.openData(archive), 0);
    int ec = -1;
    extracted(uz, "empty", &ec);
    QCOMPARE(ec, int(UnZip::Corrupted));
}

void TestZip::encryption_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("descriptor");
    QTest::addColumn<int>("expected");

    // The test never gives the reader a password, so an entry encrypted with the empty one can be
    // read and any other must be refused.
    QTest::newRow("empty password, stored") << QByteArray() << 0 << false << 0;
    QTest::newRow("empty password, deflated") << QByteArray() << 8 << false << 0;
    QTest::newRow("empty password, deflated, descriptor") << QByteArray() << 8 << true << 0;
    QTest::newRow("other password")
        << QByteArray("secret") << 8 << false << int(UnZip::WrongPassword);
    QTest::newRow("other password, descriptor")
        << QByteArray("secret") << 0 << true << int(UnZip::WrongPassword);
}

void TestZip::encryption()
{
    QFETCH(QByteArray, password);
    QFETCH(int, method);
    QFETCH(bool, descriptor);
    QFETCH(int, expected);

    Entry e{"secret.txt", wordText(300 * 1024, 5), method, descriptor};
    e.encrypted = true;
    e.password = password;
    UnZip uz;
    QCOMPARE(uz.openData(ZipBytes::build({e})), 0);
    QVERIFY(uz.entryList().at(0).isEncrypted());
    int ec = -1;
    // The message is expected only in the failing rows; announcing it for the others would fail
    // them.
    if (expected != 0)
        QTest::ignoreMessage(QtDebugMsg, "Unable to decrypt secret.txt");
    const QByteArray data = extracted(uz, "secret.txt", &ec);
    QCOMPARE(ec, expected);
    QCOMPARE(data, expected == 0 ? e.data : QByteArray());

    // An encrypted entry too short to hold its 12-byte header.
    QByteArray archive = ZipBytes::build({e});
    const quint32 cd = ZipBytes::centralDirectoryOffset(archive);
    // Patches the compressed size in both headers to 5, less than the 12-byte encryption header.
    // Rows with a descriptor are left out because a further copy of the size follows their data
    // and would no longer agree. The result is Corrupted for the other password too, so the length
    // is judged before the password.
    if (!descriptor) {
        ZipBytes::putULong(archive, 18, 5);
        ZipBytes::putULong(archive, cd + 20, 5);
        QCOMPARE(uz.openData(archive), 0);
        QTest::ignoreMessage(QtDebugMsg, "Unable to decrypt secret.txt");
        extracted(uz, "secret.txt", &ec);
        QCOMPARE(ec, int(UnZip::Corrupted));
    }
}

void TestZip::damagedArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QList<int>>("expected");

    const QByteArray content = wordText(100 * 1024, 9);
    const QByteArray plain = ZipBytes::build({Entry{"book.fb2", content}});
    const quint32 cd = ZipBytes::centralDirectoryOffset(plain);
    // Works on a fresh copy for each row, so a row carries exactly one kind of damage and the
    // order of the rows does not matter.
    auto patched = [&](auto&& change) {
        QByteArray a = plain;
        change(a);
        return a;
    };
    using ZipBytes::putULong;
    using ZipBytes::putUShort;

    QTest::newRow("local signature")
        << patched([](QByteArray& a) { a[3] = 9; }) << QList<int>{UnZip::InvalidArchive};
    // Byte 30 is the first of the name. From here to the uncompressed size, the rows change only
    // the local header, so it contradicts the directory record, which is enough for the entry to
    // be refused before its data is used.
    QTest::newRow("local name") << patched([](QByteArray& a) { a[30] = 'B'; })
                                << QList<int>{UnZip::HeaderConsistencyError};
    QTest::newRow("local name length 0") << patched([](QByteArray& a) { putUShort(a, 26, 0); })
                                         << QList<int>{UnZip::HeaderConsistencyError};
    QTest::newRow("local method") << patched([](QByteArray& a) { putUShort(a, 8, 0); })
                                  << QList<int>{UnZip::HeaderConsistencyError};
    QTest::newRow("local flags") << patched([](QByteArray& a) { a[7] = 1; })
                                 << QList<int>{UnZip::HeaderConsistencyError};
    QTest::newRow("local date") << patched([](QByteArray& a) { a[12] = char(a[12] + 1); })
                                << QList<int>{UnZip::HeaderConsistencyError};
    QTest::newRow("local CRC-32") << patched([](QByteArray& a) { a[14] = char(a[14] + 1); })
                                  << QList<int>{UnZip::HeaderConsistencyError};
    QTest::newRow("local compressed size")
        << patched([](QByteArray& a) { a[18] = char(a[18] + 1); })
        << QList<int>{UnZip::HeaderConsistencyError};
    QTest::newRow("local uncompressed size")
        << patched([](QByteArray& a) { a[22] = char(a[22] + 1); })
        << QList<int>{UnZip::HeaderConsistencyError};
    QTest::newRow("local extra field past the end")
        << patched([](QByteArray& a) { putUShort(a, 28, 0xffff); })
        << QList<int>{UnZip::SeekFailed};
    QTest::newRow("local header offset past the end")
        << patched([&](QByteArray& a) { putULong(a, cd + 42, 0x7ffffff0); })
        << QList<int>{UnZip::SeekFailed};
    // Leaves 10 bytes for a 30-byte header. Either code is accepted: the short read may be noticed
    // as such, or the bytes may be judged by their wrong signature.
    QTest::newRow("local header cut short")
        << patched([&](QByteArray& a) { putULong(a, cd + 42, quint32(a.size() - 10)); })
        << QList<int>{UnZip::ReadFailed, UnZip::InvalidArchive};
    // The range lies well inside the compressed data, behind the 38 bytes of local header and
    // name. Damaged data may break the inflating or yield wrong bytes that only a later check
    // catches, so two codes are accepted.
    QTest::newRow("damaged deflate data") << patched([](QByteArray& a) {
        for (int i = 200; i < 400; ++i)
            a[i] = char(a[i] ^ 0x5a);
    }) << QList<int>{UnZip::WriteFailed, UnZip::Corrupted};
    QTest::newRow("CRC-32 mismatch") << patched([&](QByteArray& a) {
        putULong(a, 14, 0xdeadbeef);
        putULong(a, cd + 16, 0xdeadbeef);
    }) << QList<int>{UnZip::Corrupted};
    // Halves both copies of the compressed size. The headers agree, and the deflate data runs out
    // before its end marker.
    QTest::newRow("stream cut short") << patched([&](QByteArray& a) {
        const quint32 half = ZipBytes::getULong(a, 18) / 2;
        putULong(a, 18, half);
        putULong(a, cd + 20, half);
    }) << QList<int>{UnZip::Corrupted};
    // Both copies of the uncompressed size say 1000, while the data inflates to far more.
    QTest::newRow("inflates past its declared size") << patched([&](QByteArray& a) {
        putULong(a, 22, 1000);
        putULong(a, cd + 24, 1000);
    }) << QList<int>{UnZip::Corrupted};

    const QByteArray stored = ZipBytes::build({Entry{"book.fb2", content, 0}});
    const quint32 storedCd = ZipBytes::centralDirectoryOffset(stored);
    QByteArray storedPastEnd = stored;
    // All four size fields get the same value, so the headers agree. Behind the stored data come
    // only the directory record (46 + 8 bytes) and the end record (22), 76 bytes in all, so a size
    // 1000 too large runs past the end of the archive.
    for (qsizetype at :
         {qsizetype(18), qsizetype(22), qsizetype(storedCd + 20), qsizetype(storedCd + 24)})
        putULong(storedPastEnd, at, quint32(content.size() + 1000));
    QTest::newRow("stored size past the end") << storedPastEnd << QList<int>{UnZip::Corrupted};
    QByteArray storedUnderstated = stored;
    // Changes the uncompressed size only. For a stored entry it should equal the compressed size,
    // so the data exceeds what is declared.
    putULong(storedUnderstated, 22, 10);
    putULong(storedUnderstated, storedCd + 24, 10);
    QTest::newRow("stored past its declared size")
        << storedUnderstated << QList<int>{UnZip::Corrupted};

    Entry withDescriptor{"book.fb2", content, 8, true};
    const QByteArray described = ZipBytes::build({withDescriptor});
    // The descriptor sits directly before the directory and takes 16 bytes: signature, CRC-32 at
    // offset 4, compressed size at 8 and uncompressed size at 12.
    const qsizetype dd = ZipBytes::centralDirectoryOffset(described) - 16;
    QByteArray ddCrc = described;
    ddCrc[dd + 4] = char(ddCrc[dd + 4] + 1);
    QTest::newRow("descriptor CRC-32") << ddCrc << QList<int>{UnZip::HeaderConsistencyError};
    QByteArray ddSize = described;
    ddSize[dd + 12] = char(ddSize[dd + 12] + 1);
    QTest::newRow("descriptor size") << ddSize << QList<int>{UnZip::HeaderConsistencyError};
    QByteArray ddPastEnd = described;
    // The descriptor is located by adding the compressed size from the directory record to the
    // start of the data, so a huge size sends the seek past the end.
    putULong(ddPastEnd, ZipBytes::centralDirectoryOffset(described) + 20, 0x7fffffff);
    QTest::newRow("descriptor past the end") << ddPastEnd << QList<int>{UnZip::SeekFailed};
}

void TestZip::damagedArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(QList<int>, expected);

    UnZip uz;
    // Opening succeeds for all rows, as it reads only the end record and the directory. Damage in
    // local headers and data shows on extraction.
    QCOMPARE(uz.openData(archive), 0);
    if (QByteArray(QTest::currentDataTag()) == "local name")
        QTest::ignoreMessage(QtDebugMsg, "Filename in local header mismatches.");
    int ec = -1;
    const QByteArray data = extracted(uz, "book.fb2", &ec);
    QVERIFY2(expected.contains(ec), qPrintable(QString::number(ec)));
    // Output produced before the damage was noticed must not reach the caller, who could take it
    // for a complete entry.
    QVERIFY(data.isEmpty());
    // The archive stays open after a failed extraction.
    QVERIFY(uz.isOpen());
}

void TestZip::byteCap()
{
    const QByteArray zeros(16 * 1024 * 1024, '\0');
    const QByteArray bomb = ZipBytes::simple({{"bomb", zeros}, {"small", "fine"}});
    // Guards the premise of the test: 16 MiB of zeros has to shrink to a tiny archive, or the cap
    // would not be tested against a high compression ratio.
    QVERIFY(bomb.size() < 50 * 1024);

    UnZip uz;
    QCOMPARE(uz.openData(bomb), 0);
    // Filled beforehand to show that a refused extraction clears the array instead of leaving old
    // content in it.
    QByteArray out = "old";
    QCOMPARE(uz.extractToMemory("bomb", &out, 1024 * 1024), int(UnZip::TooLarge));
    QVERIFY(out.isEmpty());
    // The cap is inclusive: the four bytes of "fine" pass with a limit of 4 and are refused with a
    // limit of 3.
    QCOMPARE(uz.extractToMemory("small", &out, 4), 0);
    QCOMPARE(out, QByteArray("fine"));
    QCOMPARE(uz.extractToMemory("small", &out, 3), int(UnZip::TooLarge));
    QCOMPARE(uz.extractToMemory("bomb", &out, zeros.size()), 0);
    QCOMPARE(out.size(), zeros.size());

    // The cap holds even when the directory understates the size: the output is counted.
    QByteArray lying = bomb;
    const quint32 cd = ZipBytes::centralDirectoryOffset(lying);
    // "bomb" is the first entry, so its local header starts at offset 0 and its record at the
    // start of the directory. Both copies of the uncompressed size now claim 10 bytes.
    ZipBytes::putULong(lying, 22, 10);
    ZipBytes::putULong(lying, cd + 24, 10);
    QCOMPARE(uz.openData(lying), 0);
    ChunkRecorder sink;
    sink.open(QIODevice::WriteOnly);
    // The declared 10 bytes are within the 1 MiB cap, so the refusal is Corrupted and not
    // TooLarge. It comes when the output outgrows the declared size, before any excess is written
    // to the device.
    QCOMPARE(uz.extractEntry("bomb", &sink, 1024 * 1024), int(UnZip::Corrupted));
    QVERIFY(sink.total <= 10);

    // Stored entries are capped too; a device extraction can opt out of the cap.
    const QByteArray stored = ZipBytes::simple({{"big", randomBytes(300000, 3)}}, 0);
    QCOMPARE(uz.openData(stored), 0);
    QCOMPARE(uz.extractToMemory("big", &out, 299999), int(UnZip::TooLarge));
    ChunkRecorder all;
    all.open(QIODevice::WriteOnly);
    QCOMPARE(uz.extractEntry("big", &all, UnZip::NoLimit), 0);
    QCOMPARE(all.total, 300000);
}

void TestZip::writesInBoundedChunks()
{
    // Both contents are several times larger than 262144 bytes, so neither can pass through in a
    // single permitted write. The second is stored, which covers copying as well as inflating.
    const QByteArray text = wordText(1536 * 1024, 21);
    const QByteArray bytes = randomBytes(1024 * 1024, 22);
    QList<Entry> entries{Entry{"text", text}, Entry{"bytes", bytes, 0}};
    UnZip uz;
    QCOMPARE(uz.openData(ZipBytes::build(entries)), 0);
    for (const Entry& e : entries) {
        ChunkRecorder sink;
        sink.open(QIODevice::WriteOnly);
        QCOMPARE(uz.extractEntry(QString::fromLatin1(e.name), &sink), 0);
        QCOMPARE(sink.total, e.data.size());
        QVERIFY(sink.largest <= 262144);
    }
}

// A reader that has what it needs stops the extraction: nothing after that point is read, so
// damage further on does not matter, while damage before it still does.
void TestZip::readEntryStopsEarly_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("deflated") << 8;
    QTest::newRow("stored") << 0;
}

void TestZip::readEntryStopsEarly()
{
    QFETCH(int, method);
    const QByteArray text = wordText(3 * 1024 * 1024, 23);
    QByteArray archive = ZipBytes::build({Entry{"text", text, method}});
    UnZip uz;
    QCOMPARE(uz.openData(archive), 0);

    // Whole: the pieces in order are the entry.
    QByteArray all;
    // The callback returns true to go on and false to stop. The view does not own its bytes, so
    // they have to be copied before the callback returns.
    QCOMPARE(uz.readEntry(QStringLiteral("text"),
                          [&](QByteArrayView piece) {
                              all.append(piece);
                              return true;
                          }),
             0);
    QCOMPARE(all, text);

    // Stopped after the first piece, with the rest of the data damaged: still Ok.
    const qsizetype tail = archive.size() - 2000 - 22 - 46 - 4;
    for (qsizetype i = tail; i < tail + 1000; ++i)
        archive[i] = char(archive[i] ^ 0x5a);
    QCOMPARE(uz.openData(archive), 0);
    qsizetype pieces = 0;
    QByteArray first;
    QCOMPARE(uz.readEntry(QStringLiteral("text"),
                          [&](QByteArrayView piece) {
                              first = piece.toByteArray();
                              // Counts the call and stops at once: pieces becomes 1, which is not
                              // 0, so the result is false. A second call would raise the count and
                              // fail the check below.
                              return ++pieces == 0;
                          }),
             0);
    QCOMPARE(pieces, 1);
    // A quarter of the text is 768 KiB, so the first piece must arrive long before the whole entry
    // has been unpacked.
    QVERIFY(!first.isEmpty() && first.size() < text.size() / 4);
    QVERIFY(text.startsWith(first));
    // Read to the end, the damage shows.
    QVERIFY(uz.readEntry(QStringLiteral("text"), [](QByteArrayView) { return true; }) != 0);
    QCOMPARE(uz.readEntry(QStringLiteral("none"), [](QByteArrayView) { return true; }),
             int(UnZip::FileNotFound));
}

void TestZip::extractArgumentChecks()
{
    UnZip uz;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(uz.extractEntry("a.txt", &out), int(UnZip::FileNotFound));
    // No archive is open here either, yet the null device is what gets reported: the arguments are
    // checked before the entry is looked up.
    QCOMPARE(uz.extractEntry("a.txt", static_cast<QIODevice*>(nullptr)), int(UnZip::InvalidDevice));
    QCOMPARE(uz.extractToMemory("a.txt", nullptr, 10), int(UnZip::InvalidDevice));
    QCOMPARE(uz.openData(ZipBytes::simple({{"a.txt", "alpha"}})), 0);
    QCOMPARE(uz.extractEntry("a.txt", static_cast<QIODevice*>(nullptr)), int(UnZip::InvalidDevice));
    QCOMPARE(uz.extractEntry("a.txt", &out), 0);
    // The buffer also served the failed call at the top, so holding exactly "alpha" shows that the
    // failure wrote nothing.
    QCOMPARE(out.data(), QByteArray("alpha"));
    uz.closeArchive();
    QVERIFY(!uz.isOpen());
    // After closing, the reader answers as it did before any archive was opened, even for a name
    // it has just extracted.
    QCOMPARE(uz.extractEntry("a.txt", &out), int(UnZip::FileNotFound));
    QCOMPARE(UnZip::errorText(UnZip::WrongPassword), QStringLiteral("Wrong password."));
}

QUIREBAY_TEST_MAIN(TestZip)
