// Archives exchanged with zip tools written elsewhere: Info-ZIP zip and unzip, Python's zipfile.
#include "ZipTest.h"
#include "ZipTestData.h"

#include "zip/UnZip.h"
#include "zip/Zip.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace ziptest;

namespace
{

// The argument must be a string literal, since it is joined to the message at compile time. QSKIP
// returns from the function it stands in, so this belongs directly in a test function and not in a
// helper.
#define REQUIRE_TOOL(name)                                                                         \
    do {                                                                                           \
        if (QStandardPaths::findExecutable(QStringLiteral(name)).isEmpty())                        \
            QSKIP(name " is not on PATH (scripts/setup.sh installs it)");                          \
    } while (false)

// An exit code of -1 stands for a program that did not start, ran out of time, crashed or whose
// output could not be saved, so none of these passes for success.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// With `pipedTo`, standard output goes through a pipe (which cannot seek) into that file.
Run run(const QString& program, const QStringList& args, const QString& workDir,
        const QString& pipedTo = QString())
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(program, args);
    Run r;
    // The wait for the end is tried only after a successful start. On failure the process is
    // killed and collected before the QProcess goes out of scope, and the result keeps its -1 with
    // empty output.
    if (!p.waitForStarted(30000) || !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // After a crash the exit code has no meaning, so it is not passed on.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    // The child writes to QProcess's pipe in either case; the bytes are gathered in memory and
    // saved only after it has ended.
    if (!pipedTo.isEmpty() && !writeFile(pipedTo, r.out))
        r.exitCode = -1;
    return r;
}

// A tree with what archives find hard: an empty file and an empty folder, files on both sides of
// the 59/60-byte boundary, files larger than one 256 KiB buffer, random and compressible bytes.
QMap<QString, QByteArray> makePeerTree(const QString& base)
{
    // The contents are made once and reused, while each call writes them below a new base. The
    // keys double as archive entry names. The picture is half random and half one repeated letter,
    // so its beginning compresses quite differently from its end.
    static const QMap<QString, QByteArray> files{
        {"tree/text.txt", wordText(300 * 1024, 1)},
        {"tree/random.bin", randomBytes(700 * 1024, 2)},
        {"tree/empty.txt", QByteArray()},
        {"tree/sub/fifty-nine.txt", wordText(59, 3)},
        {"tree/sub/sixty.txt", wordText(60, 4)},
        {"tree/sub/deeper/big.log", wordText(3 * 1024 * 1024, 5)},
        {"tree/cover.png",
         randomBytes(300 * 1024, 6).left(150 * 1024) + QByteArray(150 * 1024, 'a')},
        {"tree/photo.jpg", randomBytes(400 * 1024, 7)},
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(base + "/" + it.key(), it.value());
    // The two empty folders are not in the returned map, so the tests have to check them by name.
    QDir().mkpath(base + "/tree/emptydir");
    QDir().mkpath(base + "/tree/sub/emptier");
    return files;
}

// A failed check returns from this helper only: the test is marked as failed, but its caller runs
// on. Entries missing from the map are not looked at.
void verifyAllEntries(UnZip& uz, const QMap<QString, QByteArray>& files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QByteArray out;
        const int ec = uz.extractToMemory(it.key(), &out, UnZip::DefaultMaxBytes);
        QVERIFY2(ec == 0, qPrintable(it.key() + ": " + UnZip::errorText(ec)));
        QVERIFY2(out == it.value(), qPrintable(it.key()));
    }
}

} // namespace

void TestZip::readsInfoZip_data()
{
    // The archive name in args and toStdout must agree: "-" sends the archive to standard output,
    // which the test then saves as out.zip, whereas the other rows let zip create that file
    // itself.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("toStdout");
    QTest::addColumn<bool>("stored");

    QTest::newRow("deflated") << QStringList{"-r", "-q", "-9", "out.zip", "tree"} << false << false;
    QTest::newRow("stored") << QStringList{"-r", "-q", "-0", "out.zip", "tree"} << false << true;
    // Written to a pipe, zip cannot seek back: every entry carries a data descriptor.
    QTest::newRow("streamed") << QStringList{"-r", "-q", "-", "tree"} << true << false;
    QTest::newRow("streamed, stored") << QStringList{"-r", "-q", "-0", "-", "tree"} << true << true;
}

void TestZip::readsInfoZip()
{
    REQUIRE_TOOL("zip");
    QFETCH(QStringList, args);
    QFETCH(bool, toStdout);
    QFETCH(bool, stored);

    QTemporaryDir dir;
    const QMap<QString, QByteArray> files = makePeerTree(dir.path());
    const QString archive = dir.filePath("out.zip");
    // Running inside the directory makes zip store relative names such as tree/text.txt, the same
    // as the keys of the map.
    const Run r = run("zip", args, dir.path(), toStdout ? archive : QString());
    QVERIFY2(r.exitCode == 0, r.err.constData());

    UnZip uz;
    QCOMPARE(uz.openFile(archive), 0);
    const QStringList names = uz.entryNames();
    // Only presence is checked, not order or count: zip walks the folders in its own order and
    // adds entries for the folders themselves.
    for (const QString& name : files.keys())
        QVERIFY2(names.contains(name), qPrintable(name));
    QVERIFY(names.contains("tree/emptydir/"));
    QVERIFY(names.contains("tree/sub/emptier/"));
    bool sawDescriptor = false;
    for (const ArchiveEntry& e : uz.entryList()) {
        sawDescriptor |= e.hasDataDescriptor();
        // The method is checked for the stored rows alone, because zip may store an entry in the
        // others as well, for instance an empty file.
        if (stored)
            QCOMPARE(e.compMethod, quint16(0));
    }
    // Strict in one direction: a single descriptor in an archive written to a file fails the test,
    // while a streamed one needs at least one.
    QCOMPARE(sawDescriptor, toStdout);
    verifyAllEntries(uz, files);
}

// zip compressing its standard input cannot know the size beforehand: the local header gets a
// Zip64 field (sizes 0xffffffff there), and written to a pipe, a Zip64 data descriptor.
void TestZip::readsInfoZipFromPipe_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("toPipe");
    QTest::newRow("into a file") << QStringList{"-q"} << false;
    QTest::newRow("into a file, stored") << QStringList{"-q", "-0"} << false;
    QTest::newRow("into a pipe") << QStringList{"-q"} << true; // zip refuses -0 here
}

void TestZip::readsInfoZipFromPipe()
{
    REQUIRE_TOOL("zip");
    QFETCH(QStringList, args);
    QFETCH(bool, toPipe);

    QTemporaryDir dir;
    const QString archive = dir.filePath("book.fb2.zip");
    const QByteArray book = wordText(400 * 1024, 12);
    QProcess p;
    // Has to be set before the start. It gives zip a real file as standard output, in which it can
    // seek back and complete the header; otherwise the output is a pipe.
    if (!toPipe)
        p.setStandardOutputFile(archive);
    p.start("zip", args);
    QVERIFY(p.waitForStarted(30000));
    QCOMPARE(p.write(book), book.size());
    // Pending data is still written before the channel closes. Without the close, zip would wait
    // for more input until the timeout.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    if (toPipe)
        QVERIFY(writeFile(archive, p.readAllStandardOutput()));

    UnZip uz;
    QCOMPARE(uz.openFile(archive), 0);
    // With no file name to go by, zip calls the entry "-", and that is the name to extract.
    QCOMPARE(uz.entryNames(), QStringList{"-"});
    QCOMPARE(uz.entryList().first().hasDataDescriptor(), toPipe);
    QByteArray out;
    QCOMPARE(uz.extractToMemory("-", &out, UnZip::DefaultMaxBytes), 0);
    QCOMPARE(out, book);
}

// The entries are encrypted with a password that UnZip is never given, so each extraction has to
// fail, both for an archive written to a file and for one written to a pipe.
void TestZip::infoZipWrongPassword()
{
    REQUIRE_TOOL("zip");
    QTemporaryDir dir;
    const QMap<QString, QByteArray> files = makePeerTree(dir.path());
    int wrongPasswordResults = 0;
    for (bool toStdout : {false, true}) {
        const QString archive = dir.filePath(toStdout ? "piped.zip" : "file.zip");
        const QStringList args =
            toStdout
                ? QStringList{"-q", "-P", "secret", "-", "tree/text.txt", "tree/sub/sixty.txt"}
                : QStringList{"-q", "-P", "secret", archive, "tree/text.txt", "tree/sub/sixty.txt"};
        const Run r = run("zip", args, dir.path(), toStdout ? archive : QString());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        UnZip uz;
        QCOMPARE(uz.openFile(archive), 0);
        for (const QString& name :
             {QStringLiteral("tree/text.txt"), QStringLiteral("tree/sub/sixty.txt")}) {
            // Relies on entryNames() and entryList() having the same order, since the index found
            // in one is used in the other.
            QVERIFY(uz.entryList().at(uz.entryNames().indexOf(name)).isEncrypted());
            QByteArray out;
            const int result = uz.extractToMemory(name, &out, UnZip::DefaultMaxBytes);
            // The password check is one byte of a random header, so 1 entry in 256 passes it by
            // chance; its garbled data must then fail further on, never extract.
            QVERIFY2(result != 0, qPrintable(name));
            // A failed extraction must not hand over partly decoded bytes either.
            QVERIFY(out.isEmpty());
            wrongPasswordResults += result == UnZip::WrongPassword;
        }
    }
    // Two archives with two entries give four results. Each may miss this code by chance about
    // once in 256 times, so asking for one of the four is reliable where asking for all would fail
    // now and then.
    QVERIFY(wrongPasswordResults > 0);
}

void TestZip::readsPythonZipfile()
{
    REQUIRE_TOOL("python3");
    QTemporaryDir dir;
    // The script writes two archives (one to a stream that cannot seek, so entries get data
    // descriptors) and, beside them, every entry's expected content.
    static const char script[] = R"py(
import os, random, sys, zipfile
base = sys.argv[1]
rnd = random.Random(42)
words = [b"alpha ", b"beta ", b"\xd0\xba\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0 ", b"\n", b"gamma "]
def text(n):
    out = bytearray()
    while len(out) < n:
        out += rnd.choice(words)
    return bytes(out[:n])
entries = [
    ("stored.txt", text(70000), zipfile.ZIP_STORED),
    ("deflated.txt", text(900000), zipfile.ZIP_DEFLATED),
    ("dir/random.bin", rnd.randbytes(300000), zipfile.ZIP_DEFLATED),
    ("dir/empty", b"", zipfile.ZIP_DEFLATED),
    ("dir/sub/", b"", zipfile.ZIP_STORED),
]
class Unseekable:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
for name, target in (("seekable.zip", None), ("stream.zip", "stream")):
    with open(os.path.join(base, name), "wb") as raw:
        out = raw if target is None else Unseekable(raw)
        with zipfile.ZipFile(out, "w") as z:
            z.comment = b"written by zipfile"
            for n, data, method in entries:
                info = zipfile.ZipInfo(n, date_time=(2020, 5, 17, 12, 30, 44))
                info.compress_type = method
                info.comment = b"about " + n.encode()
                z.writestr(info, data)
for n, data, method in entries:
    if not n.endswith("/"):
        p = os.path.join(base, "expect", n)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        open(p, "wb").write(data)
)py";
    // With -c, the directory arrives in the script as sys.argv[1]. The script's Unseekable wrapper
    // offers neither seek() nor tell(), which makes zipfile treat the target as a stream.
    const Run r = run("python3", {"-c", script, dir.path()}, dir.path());
    QVERIFY2(r.exitCode == 0, r.err.constData());

    QMap<QString, QByteArray> files;
    QDirIterator it(dir.filePath("expect"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The path relative to "expect" equals the entry name, for example dir/random.bin, so the
        // map can be handed to verifyAllEntries() unchanged.
        files.insert(QDir(dir.filePath("expect")).relativeFilePath(path), readFile(path));
    }
    // Five entries were written, but the folder dir/sub/ has no expected file. The count also
    // guards against an empty map, with which the content check below would pass without reading
    // anything.
    QCOMPARE(files.size(), 4);

    for (const char* archive : {"seekable.zip", "stream.zip"}) {
        UnZip uz;
        QCOMPARE(uz.openFile(dir.filePath(archive)), 0);
        // Compared as a whole list: zipfile writes entries in the order they are added, and the
        // reader must keep that order, which the indexes below depend on.
        QCOMPARE(uz.entryNames(), QStringList({"stored.txt", "deflated.txt", "dir/random.bin",
                                               "dir/empty", "dir/sub/"}));
        QCOMPARE(uz.entryList().at(0).comment, QStringLiteral("about stored.txt"));
        // Wrapping the name in a QByteArray compares the text; two plain char pointers would
        // compare addresses.
        QCOMPARE(uz.entryList().at(1).hasDataDescriptor(), QByteArray(archive) == "stream.zip");
        verifyAllEntries(uz, files);
    }
}

void TestZip::peersReadOurArchive()
{
    REQUIRE_TOOL("unzip");
    REQUIRE_TOOL("python3");
    QTemporaryDir dir;
    const QMap<QString, QByteArray> files = makePeerTree(dir.filePath("src"));
    QVERIFY(writeFile(dir.filePath("src/mimetype"), "application/epub+zip"));

    // Python reads every entry (zipfile checks each CRC-32) and compares it with the source tree.
    static const char verify[] = R"py(
import os, sys, zipfile
archive, base = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as z:
    assert z.testzip() is None
    for info in z.infolist():
        path = os.path.join(base, info.filename)
        if info.filename.endswith("/"):
            assert os.path.isdir(path) and not os.listdir(path), info.filename
            assert info.file_size == 0 and info.CRC == 0
        else:
            data = z.read(info)
            assert data == open(path, "rb").read(), info.filename
        print(info.filename)
)py";

    // Holds 11 names, the 3 here and the 8 files. Only the empty folders are expected as entries:
    // one for tree/ or tree/sub/ would make the final comparison fail.
    QStringList expected{"mimetype", "tree/emptydir/", "tree/sub/emptier/"};
    expected += files.keys();
    expected.sort();
    for (int level : {int(Zip::Deflate9), int(Zip::AutoFull)}) {
        const QString archive = dir.filePath(QStringLiteral("ours-%1.zip").arg(level));
        {
            // The inner scope destroys the Zip object before the other tools open the archive.
            Zip zip;
            QCOMPARE(zip.create(archive), 0);
            QCOMPARE(zip.storeFile(dir.filePath("src/mimetype")), 0);
            QCOMPARE(zip.addTree(dir.filePath("src/tree"), "", Zip::RelativePaths, level), 0);
            QCOMPARE(zip.finish(), 0);
        }

        const Run test = run("unzip", {"-t", archive}, dir.path());
        // unzip prints its test report to standard output, so that is what a failure shows.
        QVERIFY2(test.exitCode == 0, test.out.constData());
        QVERIFY(test.out.contains("No errors detected"));

        const Run py = run("python3", {"-c", verify, archive, dir.filePath("src")}, dir.path());
        // A failed assert in the script ends Python with a non-zero code and names the entry in
        // the traceback on standard error.
        QVERIFY2(py.exitCode == 0, py.err.constData());
        QStringList listed = QString::fromUtf8(py.out).split('\n', Qt::SkipEmptyParts);
        // Must come before the sort, which would move "mimetype" to the front wherever it was
        // stored. The rest is compared sorted because the order in which the tree is added is not
        // laid down here.
        QCOMPARE(listed.first(), QStringLiteral("mimetype"));
        listed.sort();
        QCOMPARE(listed, expected);
    }
}
