/*
 * Exercises the platform layer: which volumes are listed, how they are named and measured, how the
 * command line is read, and how a file is copied to a new place. Most tests call the functions in
 * process, while two start the program at QUIREBAY_CLI_PROBE and read its exit code and output.
 * The extra volumes are state of the whole process, so they are emptied before a test starts. The
 * temporary directory, in contrast, is shared by the tests and keeps what earlier ones put there,
 * so a new test needs names that do not clash with those already used.
 */
#include "platform/CommandLine.h"
#include "platform/FileCopy.h"
#include "platform/Volumes.h"
#include "support/TestMain.h"

#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QStorageInfo>

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so a volume registered by
    // one test, even one that failed halfway, does not show up in the next.
    void init() { clearExtraVolumes(); }
    void volumeRootsShape();
    void mountTableAgainstQt();
    void hungVolumeLeftOut();
    void extraVolumesOnce();
    void displayNames();
    void space();
    void home();
    void parse_data();
    void parse();
    void helpAndVersion();
    void mainExitCodes_data();
    void mainExitCodes();
    void nativeFileNames();
    void copyToNewFileOnly();

private:
    QTemporaryDir tmp;
    // Takes the string by value because replace() changes it in place. "%TMP/a" becomes the
    // temporary directory's path followed by "/a"; "%CTMP" is left alone, since the C breaks the
    // match.
    QString expand(QString s) const { return s.replace(QStringLiteral("%TMP"), tmp.path()); }
    // The temporary path may lead through a symbolic link, while volumes are reported by their
    // canonical path, so expected volume paths are built from this one.
    QString canonicalTmp() const { return QFileInfo(tmp.path()).canonicalFilePath(); }
};

void TestPlatform::volumeRootsShape()
{
    const QStringList roots = volumeRoots();
    QVERIFY(!roots.isEmpty());
    QCOMPARE(roots.first(), QStringLiteral("/"));
    for (const QString& r : roots) {
        QVERIFY2(QFileInfo(r).isDir(), qPrintable(r));
        // Counting each entry in the whole list rules out duplicates without sorting it, which
        // would lose the order.
        QCOMPARE(roots.count(r), 1);
        const QByteArray type = QStorageInfo(r).fileSystemType();
        // The root is exempt: it has to be listed whatever file system it lies on, for instance a
        // tmpfs.
        if (r != QLatin1String("/"))
            QVERIFY2(type != "proc" && type != "sysfs" && type != "tmpfs", qPrintable(r));
    }
    QVERIFY(!roots.contains(QStringLiteral("/proc")));
    QVERIFY(!roots.contains(QStringLiteral("/sys")));
}

// The mount table read without asking the volumes lists what Qt's own list of ready volumes
// holds, and the volumes that answer are exactly those.
void TestPlatform::mountTableAgainstQt()
{
    const QStringList mounted = mountedRoots();
    const QStringList roots = volumeRoots();
    QCOMPARE(mounted.first(), QStringLiteral("/"));
    // The same order, some left out.
    qsizetype at = 0;
    for (const QString& r : roots) {
        // The search starts at the previous hit, so a root standing earlier in the table than its
        // predecessor is not found and gives -1. Entries of the table that are skipped on the way
        // are the ones left out.
        at = mounted.indexOf(r, at);
        QVERIFY2(at >= 0, qPrintable(r));
    }
    QStringList ready;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QByteArray type = v.fileSystemType();
        // These conditions rebuild the expected selection from Qt's data: ready directories,
        // without tmpfs, overlay and cgroup mounts. The root is left out here because its place is
        // checked separately.
        if (v.isValid() && v.isReady() && QFileInfo(v.rootPath()).isDir() && type != "tmpfs" &&
            type != "overlay" && !type.startsWith("cgroup") && v.rootPath() != QLatin1String("/"))
            ready.append(v.rootPath());
    }
    // The two loops check both directions, so together they require equal sets. Order and repeated
    // entries in Qt's list do not matter.
    for (const QString& r : std::as_const(ready))
        QVERIFY2(roots.contains(r), qPrintable(r));
    // mid(1) skips "/", which was kept out of the ready list above.
    for (const QString& r : roots.mid(1))
        QVERIFY2(ready.contains(r), qPrintable(r));
}

// A volume that never answers (a hung FUSE daemon) costs the wait and no more; the others are
// told apart as usual.
void TestPlatform::hungVolumeLeftOut()
{
    // The semaphore starts at zero, so acquire() blocks until the test calls release(). The
    // counter is atomic because the blocked question must run on another thread than the one that
    // gets the result back.
    struct Hung {
        QSemaphore release;
        QAtomicInt asked;
    };
    // Shared ownership keeps the semaphore alive for a question that is still blocked: a failed
    // comparison returns from the test at once, and the lambda's copy of the pointer then still
    // holds the state.
    auto hung = std::make_shared<Hung>();
    const QStringList roots{QStringLiteral("/a"), QStringLiteral("/hung"), QStringLiteral("/no"),
                            QStringLiteral("/b")};
    const auto answers = [hung](const QString& root) {
        if (root == QLatin1String("/hung")) {
            hung->asked.ref();
            hung->release.acquire();
        }
        // "/no" answers promptly with a refusal, so the expected list shows two ways of being left
        // out: saying no and saying nothing.
        return root != QLatin1String("/no");
    };
    const QStringList expected{QStringLiteral("/a"), QStringLiteral("/b")};
    QCOMPARE(answeringRoots(roots, 200, answers), expected);
    // Still hung: a second look waits for the same question rather than asking again.
    QCOMPARE(answeringRoots(roots, 200, answers), expected);
    // Two looks, one question: had the second look called the function again for "/hung", the
    // count would be 2.
    QCOMPARE(hung->asked.loadRelaxed(), 1);
    // Once it answers, it is asked afresh.
    hung->release.release();
    // The released question finishes on its own thread in its own time, so the look is repeated
    // until "/hung" is listed. The function passed here does not block.
    QTRY_COMPARE(
        answeringRoots({QStringLiteral("/hung")}, 200, [](const QString&) { return true; }),
        QStringList{QStringLiteral("/hung")});
    // With no roots there is nothing to ask, and the result is an empty list.
    QCOMPARE(answeringRoots({}, 200), QStringList());
}

void TestPlatform::extraVolumesOnce()
{
    QVERIFY(tmp.isValid());
    const QString canonical = canonicalTmp();
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("a/b")));
    // The link lies inside the directory it points to, which gives a path that differs in text but
    // resolves to the temporary directory itself.
    QVERIFY(QFile::link(canonical, tmp.path() + QStringLiteral("/a/link")));

    // These four spellings name one directory. Each call reports success, also when the directory
    // is already registered, so true means that the path is usable and not that the list grew.
    QVERIFY(addExtraVolume(tmp.path()));
    QVERIFY(addExtraVolume(tmp.path() + QStringLiteral("/")));
    QVERIFY(addExtraVolume(tmp.path() + QStringLiteral("/a/../.")));
    QVERIFY(addExtraVolume(tmp.path() + QStringLiteral("/a/link"))); // the same directory
    QVERIFY(addExtraVolume(tmp.path() + QStringLiteral("/a/b")));
    // A path that does not exist and an empty path are refused, and the list stays as it was.
    QVERIFY(!addExtraVolume(tmp.path() + QStringLiteral("/missing")));
    QVERIFY(!addExtraVolume(QString()));
    QVERIFY(addExtraVolume(QStringLiteral("/"))); // already a root: not listed twice

    const QStringList roots = volumeRoots();
    QCOMPARE(roots.first(), QStringLiteral("/"));
    QCOMPARE(roots.count(QStringLiteral("/")), 1);
    QCOMPARE(roots.count(canonical), 1);
    const QString b = canonical + QStringLiteral("/a/b");
    QCOMPARE(roots.count(b), 1);
    // Extra volumes come last, in the order given.
    QCOMPARE(roots.at(roots.size() - 2), canonical);
    QCOMPARE(roots.last(), b);
    QVERIFY(!roots.contains(canonical + QStringLiteral("/missing")));

    clearExtraVolumes();
    // a/b is a plain directory and no mount, so nothing but the registration put it in the list.
    QVERIFY(!volumeRoots().contains(b));
}

void TestPlatform::displayNames()
{
    const QString canonical = canonicalTmp();
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("books/deep")));
    QVERIFY(addExtraVolume(tmp.path()));
    const QString name = QFileInfo(canonical).fileName();
    // Any path inside an extra volume gets the name of that volume's directory, not its own last
    // part: books/deep is still shown under the temporary directory's name.
    QCOMPARE(volumeDisplayName(tmp.path()), name);
    QCOMPARE(volumeDisplayName(tmp.path() + QStringLiteral("/books/deep")), name);
    // A deeper extra volume takes over for its subtree.
    QVERIFY(addExtraVolume(tmp.path() + QStringLiteral("/books")));
    // Both extra volumes contain this path now, and the innermost one decides.
    QCOMPARE(volumeDisplayName(tmp.path() + QStringLiteral("/books/deep")),
             QStringLiteral("books"));
    // Outside every extra volume: the file system's own name.
    clearExtraVolumes();
    QCOMPARE(volumeDisplayName(tmp.path()), QStorageInfo(tmp.path()).displayName());
    QVERIFY(!volumeDisplayName(QStringLiteral("/")).isEmpty());
}

void TestPlatform::space()
{
    // No extra volume is registered yet, so the name comes from the file system and can only be
    // checked for not being empty.
    const SpaceInfo s = spaceOf(tmp.path());
    QVERIFY(s.ok);
    QVERIFY(s.total > 0);
    QVERIFY(s.available <= s.total);
    QVERIFY(!s.name.isEmpty());

    QVERIFY(addExtraVolume(tmp.path()));
    // Once registered, the directory gives its own name to the result, in agreement with
    // volumeDisplayName().
    QCOMPARE(spaceOf(tmp.path()).name, QFileInfo(canonicalTmp()).fileName());

    // A failed query leaves both figures at zero as well as clearing ok, so a caller that shows
    // them gets no stray numbers.
    const SpaceInfo missing = spaceOf(tmp.path() + QStringLiteral("/no/such/dir"));
    QVERIFY(!missing.ok);
    QCOMPARE(missing.total, quint64(0));
    QCOMPARE(missing.available, quint64(0));
}

void TestPlatform::home()
{
    QCOMPARE(systemHome(), QDir::homePath());
}

// One command line per row, without the program name. %TMP is filled in by parse(), in the
// arguments and in the expected values alike. In rows that expect an error, the columns between
// action and error are not compared.
void TestPlatform::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("volumes");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("info");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("error"); // part of the error text

    // The actions travel as plain int, which Qt Test can store and print without registering the
    // enum.
    const int run = CommandLineResult::Run, err = CommandLineResult::Error;
    QTest::newRow("nothing") << QStringList{} << run << QStringList{} << false << false
                             << QStringList{} << QString();
    QTest::newRow("one volume") << QStringList{"--volume", "%TMP"} << run << QStringList{"%TMP"}
                                << false << false << QStringList{} << QString();
    QTest::newRow("volume with =") << QStringList{"--volume=%TMP/a"} << run << QStringList{"%TMP/a"}
                                   << false << false << QStringList{} << QString();
    // The first mention fixes the order, and "%TMP/a/" is recognised as the "%TMP/a" given before,
    // so three options leave two volumes.
    QTest::newRow("repeated volumes")
        << QStringList{"--volume", "%TMP/a", "--volume", "%TMP", "--volume", "%TMP/a/"} << run
        << QStringList{"%TMP/a", "%TMP"} << false << false << QStringList{} << QString();
    // One bad directory fails the whole command line, although the volume before it is fine.
    QTest::newRow("missing directory")
        << QStringList{"--volume", "%TMP", "--volume", "%TMP/missing"} << err << QStringList{}
        << false << false << QStringList{} << "\"%TMP/missing\" is not an existing directory";
    QTest::newRow("a file is no volume")
        << QStringList{"--volume", "%TMP/file.fb2"} << err << QStringList{} << false << false
        << QStringList{} << "\"%TMP/file.fb2\" is not an existing directory";
    QTest::newRow("volume without value") << QStringList{"--volume"} << err << QStringList{}
                                          << false << false << QStringList{} << "volume";
    QTest::newRow("demo") << QStringList{"--demo"} << run << QStringList{} << true << false
                          << QStringList{} << QString();
    // The files are not created by the test: parsing hands the names on without looking for them.
    // The space must survive inside one argument.
    QTest::newRow("info with files")
        << QStringList{"--info", "a.fb2", "%TMP/b c.epub"} << run << QStringList{} << false << true
        << QStringList{"a.fb2", "%TMP/b c.epub"} << QString();
    QTest::newRow("files before info") << QStringList{"x.lrf", "--info"} << run << QStringList{}
                                       << false << true << QStringList{"x.lrf"} << QString();
    QTest::newRow("info and volume and demo")
        << QStringList{"--demo", "--volume", "%TMP", "--info", "y.txt"} << run
        << QStringList{"%TMP"} << true << true << QStringList{"y.txt"} << QString();
    // File names need --info, and the message has to mention that option.
    QTest::newRow("files without info") << QStringList{"a.fb2"} << err << QStringList{} << false
                                        << false << QStringList{} << "--info";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << err << QStringList{} << false
                                    << false << QStringList{} << "frobnicate";
}

void TestPlatform::parse()
{
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QStringList, volumes);
    QFETCH(bool, demo);
    QFETCH(bool, info);
    QFETCH(QStringList, files);
    QFETCH(QString, error);

    // The directory and the file that the rows refer to are made here each time, so a single row
    // can be run alone.
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("a")));
    QFile f(tmp.path() + QStringLiteral("/file.fb2"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    // The first argument is a full path, but the error text checked below starts with the bare
    // program name.
    QStringList argv{QStringLiteral("/usr/bin/quirebay")};
    for (const QString& a : std::as_const(args))
        argv << expand(a);
    const CommandLineResult r = parseCommandLine(argv);
    QCOMPARE(int(r.action), action);
    if (action == CommandLineResult::Error) {
        QVERIFY2(r.text.startsWith(QStringLiteral("quirebay: ")), qPrintable(r.text));
        QVERIFY2(r.text.contains(expand(error)), qPrintable(r.text));
        // After an error the options carry no promise, so they are not looked at.
        return;
    }
    QStringList expectedVolumes;
    // Volumes come back as canonical paths, whereas the files below are expected exactly as typed.
    for (const QString& v : std::as_const(volumes))
        expectedVolumes << QFileInfo(expand(v)).canonicalFilePath();
    QCOMPARE(r.options.volumes, expectedVolumes);
    QCOMPARE(r.options.demo, demo);
    QCOMPARE(r.options.info, info);
    QStringList expectedFiles;
    for (const QString& v : std::as_const(files))
        expectedFiles << expand(v);
    QCOMPARE(r.options.files, expectedFiles);
    // Parsing alone registers nothing.
    QVERIFY(extraVolumes().isEmpty());
}

void TestPlatform::helpAndVersion()
{
    const CommandLineResult help = parseCommandLine({QStringLiteral("quirebay"), "--help"});
    QCOMPARE(int(help.action), int(CommandLineResult::ShowHelp));
    for (const char* word : {"--volume <DIR>", "--demo", "--info", "--version", "FILE", "--help"})
        QVERIFY2(help.text.contains(QLatin1String(word)), word);

    const CommandLineResult version = parseCommandLine({QStringLiteral("quirebay"), "--version"});
    QCOMPARE(int(version.action), int(CommandLineResult::ShowVersion));
    // The full text is compared, so a new version number has to be entered here and in the
    // "version" row of mainExitCodes_data().
    QCOMPARE(version.text, QStringLiteral("quirebay 1.12"));
}

// Here the arguments go to a real process. A command line error is expected to end with 2,
// anything else with 0. %CTMP stands for the canonical temporary directory, as the program prints
// volumes in that form.
void TestPlatform::mainExitCodes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Both spellings name one directory, so a single volume line is expected.
    QTest::newRow("run") << QStringList{"--volume", "%TMP", "--volume", "%TMP/"} << 0
                         << "volume %CTMP\ndemo 0 info 0 files 0\n"
                         << "";
    QTest::newRow("missing volume") << QStringList{"--volume", "%TMP/gone"} << 2 << ""
                                    << "\"%TMP/gone\" is not an existing directory";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--volume <DIR>"
                          << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "1.12"
                             << "";
    QTest::newRow("unknown") << QStringList{"--nope"} << 2 << ""
                             << "--help";
}

void TestPlatform::mainExitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QStringList argv;
    for (const QString& a : std::as_const(args))
        argv << expand(a);
    // Fills in both placeholders: %CTMP here, then %TMP through expand(). "volume %CTMP" ends up
    // as "volume " and the canonical path.
    const auto expandAll = [&](QString s) {
        return expand(s.replace(QStringLiteral("%CTMP"), canonicalTmp()));
    };

    QProcess p;
    p.start(QStringLiteral(QUIREBAY_CLI_PROBE), argv);
    QVERIFY(p.waitForFinished(60000));
    // Checked before the exit code, which means something only when the process ended by itself
    // and did not crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString stdoutText = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString stderrText = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitCode(), exitCode);
    // A successful run with volumes prints little and is compared in full, so an extra line would
    // fail. Help and version are searched for a part of their text.
    if (exitCode == 0 && !out.startsWith(QLatin1String("-")) && args.first() == "--volume")
        QCOMPARE(stdoutText, expandAll(out));
    else
        QVERIFY2(stdoutText.contains(expandAll(out)), qPrintable(stdoutText));
    // A row without error text demands silence on standard error, so a stray warning fails it too.
    if (err.isEmpty())
        QVERIFY2(stderrText.isEmpty(), qPrintable(stderrText));
    else
        QVERIFY2(stderrText.contains(expandAll(err)), qPrintable(stderrText));
}

// The FILE arguments keep the command line's bytes, also where they are not valid UTF-8.
void TestPlatform::nativeFileNames()
{
    // QProcess would encode the arguments itself: the shell passes the bytes as they are.
    QProcess p;
    // After -c and the script, sh assigns the next arguments to $0 and $1: the probe's path and
    // the temporary directory. exec replaces the shell, so the exit code is the probe's own. Octal
    // 351 is the byte 0xE9, which cannot stand before a plain "." in UTF-8.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec \"$0\" --volume \"$1\" --info a.fb2 \"$(printf 'caf\\351.fb2')\" "
                            "a.fb2"),
             QStringLiteral(QUIREBAY_CLI_PROBE), tmp.path()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray out = p.readAllStandardOutput();
    // The probe prints names in hexadecimal, so odd bytes survive the pipe: "a.fb2" reads
    // 612e666232. The repeated a.fb2 is expected twice and in its place, as files are not merged
    // the way volumes are.
    QVERIFY2(out.contains("files 3\nfile " + QByteArray("a.fb2").toHex() + "\nfile " +
                          QByteArray("caf\xe9.fb2").toHex() + "\nfile " +
                          QByteArray("a.fb2").toHex() + "\n"),
             out.constData());
}

void TestPlatform::copyToNewFileOnly()
{
    const QString target = tmp.filePath(QStringLiteral("status"));
    // The kernel's files tell no size; the copy still takes all they have.
    const CopyResult copied = copyToNewFile(QStringLiteral("/proc/self/status"), target, {});
    QVERIFY2(copied.ok, qPrintable(copied.error));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The content of this file may differ from one read to the next, so the test checks two known
    // fields and not the whole text.
    const QByteArray text = f.readAll();
    QVERIFY(text.startsWith("Name:"));
    QVERIFY(text.contains("\nPid:"));
    // The reported count must match what was really written, not the size the source claims.
    QCOMPARE(copied.bytes, qint64(text.size()));

    // What is there stays.
    const CopyResult again = copyToNewFile(QStringLiteral("/proc/self/status"), target, {});
    QVERIFY(!again.ok);
    // This is the system's text for EEXIST, passed on unchanged.
    QCOMPARE(again.error, QStringLiteral("File exists"));
    QCOMPARE(QFileInfo(target).size(), text.size());
}

QUIREBAY_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
