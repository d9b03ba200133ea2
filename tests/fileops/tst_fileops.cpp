/*
 * Runs copying, moving, converting and deleting against real directories, bind and tmpfs mounts
 * and FAT volumes, and checks what is left on disk. Most operation tests follow one path: a Rig is
 * built, makeTree fills its source and perhaps its target, answers are scripted, copy() or
 * remove() runs a fresh FileOps, and then the result, the log, both trees and the panel's
 * selection are compared. The settings are shared by all tests, so they go back to their defaults
 * before each one. Tests that need a mount or a FAT volume skip themselves where none can be had.
 */
#include "common/Paths.h"
#include "fileops/FileOps.h"
#include "fileops/Ordering.h"
#include "fileops/PanelState.h"
#include "platform/Volumes.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/FailingFlush.h"
#include "support/FatVolume.h"
#include "support/FileTree.h"
#include "support/Mounts.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"
#include "support/WithoutFileOverride.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
// A report that also keeps every progress call and can press Cancel within a file.
class ProgressReport : public CaptureReport
{
public:
    // steps and lastLines grow by one entry in each progress call, so an index found in one is
    // good for the other. watchedTrees keeps in step with them only if watched is set before the
    // first call, which is why the tests set it before they copy.
    QList<ReportProgress> steps;
    QStringList lastLines; // the unfinished line of the log at each step
    QString watched;       // a directory whose entries are kept at each step
    QList<QStringList> watchedTrees;
    // The trigger is the operation's running byte count, not that of one file. A small file
    // finished earlier would already set it off, so the large file has to be the first one with
    // bytes.
    bool cancelInsideFile = false;
    bool cancelled = false;

    void progress(const ReportProgress& p) override
    {
        steps.append(p);
        // With no line break in the log yet, lastIndexOf gives -1 and the text is taken from 0, so
        // the whole log counts as the unfinished line. After a finished line the result is empty.
        lastLines.append(plain.mid(plain.lastIndexOf(QLatin1Char('\n')) + 1));
        if (!watched.isEmpty())
            watchedTrees.append(treeOf(watched));
        // Once set, cancelled stays set for the life of the report, so a later operation on the
        // same Rig would be cancelled too.
        if (cancelInsideFile && p.bytesDone > 0)
            cancelled = true;
    }
    // The base class is still asked, so a test may cancel through the base's cancelAfterWrites
    // just as well as from within a file.
    bool cancelRequested() const override { return cancelled || CaptureReport::cancelRequested(); }
};

// One panel on a source directory, copying into a target directory.
struct Rig {
    // Both directories normally come from the same temporary location, which lets a move between
    // them be a plain rename and lets files be hard-linked across. Tests that need a second file
    // system pass another target to copy().
    QTemporaryDir source;
    QTemporaryDir target;
    PanelState panel;
    ScriptedQuestions questions;
    // Questions, report and panel outlive a single operation: asked, plain and steps go on growing
    // over several calls to copy() or remove(). A test that runs two operations has to clear them
    // or count the earlier entries in.
    ProgressReport report;

    Rig() { panel.currentPath = source.path(); }
    QString s(const QString& rel = {}) const { return childPath(source.path(), rel); }
    // The answer changes once targetOnFat() has run. A path taken from t() before that still names
    // the temporary directory, so it has to be asked for again.
    QString t(const QString& rel = {}) const
    {
        return childPath(fat ? fat->path() : target.path(), rel);
    }
    // Copies onto a FAT volume of this size in place of the target directory.
    void targetOnFat(qint64 bytes = qint64(16) << 20,
                     FatVolume::Format format = FatVolume::Format::Fat)
    {
        // The default of 16 << 20 is 16 MiB. The volume may turn out to be unavailable, so callers
        // check it with QUIREBAY_SKIP_WITHOUT before they use t().
        fat = std::make_unique<FatVolume>(bytes, format);
    }
    std::unique_ptr<FatVolume> fat;
    // An empty rel gives the directory without a trailing slash. The expected log lines are built
    // from these strings and compared exactly, so an extra slash would make them differ.
    static QString childPath(const QString& dir, const QString& rel)
    {
        return rel.isEmpty() ? dir : dir + QLatin1Char('/') + rel;
    }
    // Set to copy as when the disk filled up after the copy was planned.
    bool filledSincePlanned = false;

    // Returns what FileOps returns: true only for a clean run, so a skipped, failed or cancelled
    // entry makes it false. An empty to stands for t(), which is the FAT volume if there is one.
    bool copy(const QStringList& entries, bool move = false, const QString& to = {},
              bool convert = false)
    {
        FileOps ops(panel, questions, report, settings());
        const QString into = to.isEmpty() ? t() : to;
        if (!filledSincePlanned)
            return ops.copyEntries(entries, into, move, convert);
        // The plan is made ahead with a default-constructed TargetVolume instead of the real one,
        // then handed in. It therefore does not turn the copy down for lack of space, and the
        // failure comes from the writing itself, which is what these tests want to see.
        PlanOptions options;
        options.move = move;
        const CopyPlan plan = planCopy(panel.currentPath, entries, into, options, TargetVolume());
        return ops.copyEntries(entries, into, move, convert, plan);
    }
    bool remove(const QStringList& entries)
    {
        FileOps ops(panel, questions, report, settings());
        return ops.deleteEntries(entries);
    }
};

// The marker for a file that cannot be opened keeps it apart from an empty file. A directory at
// that path cannot be opened for reading either, so it gives the marker as well.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The second is even on purpose of use with FAT, whose times go in steps of two seconds: 26 can be
// stored as it is, while one second more cannot. UTC keeps the comparison free of the machine's
// time zone.
const QDateTime oldTime = QDateTime(QDate(2009, 3, 14), QTime(15, 9, 26), Qt::UTC);

// QVERIFY leaves only the function it stands in, so a failure here marks the test as failed but
// the caller still runs on. ReadWrite would create an absent file, so the path has to come from
// makeTree first.
void setOldTime(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(oldTime, QFileDevice::FileModificationTime));
}

// Gives the text stored in the link, such as "nowhere", where QFileInfo::symLinkTarget would make
// an absolute path of it. The error_code overload does not throw for a path that is no link, and
// the result is then empty.
std::string linkText(const QString& path)
{
    std::error_code error;
    return std::filesystem::read_symlink(QFile::encodeName(path).toStdString(), error).string();
}

// An unchanged number before and after a move shows that the file was renamed and not copied.
// Numbers can be compared only within one file system. lstat looks at the entry itself, so a link
// gives its own number and not that of its target.
ino_t inodeOf(const QString& path)
{
    struct stat st {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}
} // namespace

// Qt Test runs the private slots in the order of their declaration and takes a slot whose name
// ends in _data as the table of the test before the suffix. Such a test runs once for each row,
// with init() before every run.
class TestFileOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Tests change conf_overwrite, f9_lrf and verify_move in the one shared settings object and do
    // not put them back. Without this reset a test would depend on which ones ran before it.
    void init() { settings().setDefaults(); }

    void convertedName_data();
    void convertedName();
    void confirmText_data();
    void confirmText();
    void refusal_data();
    void refusal();

    void copyTreeDirectoriesFirst();
    void htmlReport();
    void overwriteAnswers_data();
    void overwriteAnswers();
    void fileReplacesDirectory();
    void folderReplacesFile_data();
    void folderReplacesFile();
    void directoryHoldingSourceIsNeverReplaced();
    void oneDirectoryByTwoPaths_data();
    void oneDirectoryByTwoPaths();
    void copyIntoOwnSubtreeEnds_data();
    void copyIntoOwnSubtreeEnds();
    void convertTargetNames_data();
    void convertTargetNames();

    void moveWithinFileSystemRenames();
    void moveAcrossFileSystems();
    void moveKeepsWhatCannotBeRemoved();

    void failureGoesOn_data();
    void failureGoesOn();
    void goneVolumeGetsNothing_data();
    void goneVolumeGetsNothing();
    void cancelBetweenFiles();
    void cancelInsideLargeFile();
    void replacedTargetStaysWhole_data();
    void replacedTargetStaysWhole();
    void unreadableSourceAsksNothing();
    void unreadableDirectoryFails_data();
    void unreadableDirectoryFails();
    void newFileAppearsWhole();
    void links_data();
    void links();
    void progressCountsFilesAndBytes();
    void progressEndsOnWhatWasDone();

    void fatCopyAndMove_data();
    void fatCopyAndMove();
    void fatTwoSpellings();
    void fatFlushFails_data();
    void fatFlushFails();
    void fatFull();
    void fatFileReplacesFolder();
    void cyrillicCase_data();
    void cyrillicCase();

    void deleteTree();
    void deleteFollowsNoLink();
    void deleteFailureStaysSelected();
    void deleteNothing();
};

// The rows fix three rules: the suffix is found whatever its case while the rest of the name keeps
// its own, a double suffix goes as a whole, and a dot further left stays. So "a.b.tar.gz" becomes
// "a.b" and not "a".
void TestFileOps::convertedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fb2") << "book.fb2"
                         << "book";
    QTest::newRow("fb2.zip") << "book.fb2.zip"
                             << "book";
    QTest::newRow("upper case") << "BOOK.FB2.ZIP"
                                << "BOOK";
    QTest::newRow("tar.gz cuts four") << "a.b.tar.gz"
                                      << "a.b";
    QTest::newRow("tar.bz2 cuts four") << "x.tar.bz2"
                                       << "x";
    QTest::newRow("no dot") << "readme"
                            << "readme";
}

void TestFileOps::convertedName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The leading :: is needed, because inside this class the plain name would find the test slot
    // and not the function under test.
    QCOMPARE(::convertedName(name), expected);
}

// A limit lets one entry more than its number through, and the closing line appears only if
// something is left out after that. With a limit of 100, 101 entries are all listed without the
// line, while 102 entries list 101 and add it. A limit of 0 lists everything.
void TestFileOps::confirmText_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("maxFiles");
    QTest::addColumn<int>("listed");
    QTest::addColumn<bool>("cut");
    QTest::newRow("150 over 100") << 150 << 100 << 101 << true;
    QTest::newRow("101 over 100") << 101 << 100 << 101 << false;
    QTest::newRow("102 over 100") << 102 << 100 << 101 << true;
    QTest::newRow("no limit") << 150 << 0 << 150 << false;
}

void TestFileOps::confirmText()
{
    QFETCH(int, entries);
    QFETCH(int, maxFiles);
    QFETCH(int, listed);
    QFETCH(bool, cut);
    QTemporaryDir dir;
    // Only the directory d exists on disk; the names f1, f2 and so on are made up. The text can
    // therefore tell directories from the rest, and a name that is not there is shown like a file.
    makeTree(dir.path(), {"d/"});
    QStringList names{"d"};
    // Counting starts at 1 because d is already in the list, so 150 entries are d and f1 to f149.
    for (int i = 1; i < entries; ++i)
        names.append(QStringLiteral("f%1").arg(i));

    const ConfirmText copy =
        FileOps::copyConfirmText(dir.path(), "/to", names, false, true, maxFiles);
    QCOMPARE(copy.t1, QStringLiteral("Copy and convert %1 files/dirs from:").arg(entries));
    QCOMPARE(copy.t2, QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>%1</font>"
                                     "</b><br>To:<br>&nbsp;&nbsp;&nbsp;&nbsp;<b><font "
                                     "color=#0000ff>/to</font></b><br>")
                          .arg(dir.path()));
    QCOMPARE(copy.t3, QStringLiteral("Follow file(s)/dir(s) will be copied and converted:"));
    // Each listed entry ends in this closing markup, while the line about skipped entries has
    // none. The count is therefore the number of entries alone.
    QCOMPARE(copy.flist.count(QStringLiteral("</font></b><br>")), listed);
    // The directory d is shown in another colour than the file f1, and the order is that of the
    // names passed in.
    QVERIFY(copy.flist.startsWith(
        QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#a00000>d</font></b><br>"
                       "&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>f1</font></b><br>")));
    QCOMPARE(copy.flist.endsWith(QStringLiteral("... more files/dirs skipped<br>")), cut);

    const ConfirmText del = FileOps::deleteConfirmText(dir.path(), names, maxFiles);
    QCOMPARE(del.t3, QStringLiteral("Delete %1 file(s)/dir(s):").arg(entries));
    QCOMPARE(del.flist, copy.flist);
    QCOMPARE(FileOps::copyConfirmText(dir.path(), "/to", names, true, false, 0).t3,
             QStringLiteral("Follow file(s)/dir(s) will be moved:"));
}

// Each row gives a target, the chosen entries and a part of the refusal. One bad entry is enough
// to refuse the whole operation: in "into itself", f could well be copied into d, but d could not.
void TestFileOps::refusal_data()
{
    // Relative to the source panel's directory; after "bound:" relative to a second path to it
    // that is no link (a bind mount).
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("refused"); // part of the message, empty when allowed
    QTest::newRow("same directory") << "." << QStringList{"f"} << "same directory";
    QTest::newRow("through a link") << "link" << QStringList{"f"} << "same directory";
    QTest::newRow("into itself") << "d" << QStringList{"f", "d"} << "into itself";
    QTest::newRow("into its subtree") << "d/sub" << QStringList{"d"} << "into itself";
    QTest::newRow("into itself through a link") << "link/d" << QStringList{"d"} << "into itself";
    QTest::newRow("same directory, bound") << "bound:." << QStringList{"f"} << "same directory";
    QTest::newRow("into its subtree, bound")
        << "bound:d/sub" << QStringList{"f", "d"} << "into itself";
    // The path of dd begins with the path of d, yet it lies beside it. A plain comparison of text
    // beginnings would refuse this copy, so the test has to reach a whole path component.
    QTest::newRow("sibling with a longer name") << "dd" << QStringList{"d"} << "";
    QTest::newRow("sibling, bound") << "bound:dd" << QStringList{"d"} << "";
    QTest::newRow("file named like the target") << "d" << QStringList{"f"} << "";
}

void TestFileOps::refusal()
{
    QFETCH(QString, target);
    QFETCH(QStringList, entries);
    QFETCH(QString, refused);
    QTemporaryDir dir;
    makeTree(dir.path(), {"f", "d/sub/", "dd/"});
    // The link lies in the directory and points back at it, so "link" is the source directory
    // itself and "link/d" is d by another path. Comparing the paths as written would miss both.
    QVERIFY(QFile::link(dir.path(), dir.path() + "/link"));
    QString to = QDir(dir.path()).filePath(target);
    // second is declared before bound, so the mount object is destroyed first and the directory
    // under it afterwards.
    QTemporaryDir second;
    std::unique_ptr<BindMount> bound;
    if (target.startsWith("bound:")) {
        if (const QString why = mountUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        bound = std::make_unique<BindMount>(dir.path(), second.path());
        QVERIFY(bound->mounted);
        // The prefix "bound:" has six characters, so "bound:d/sub" leaves "d/sub", which is then
        // looked up below the mount.
        to = QDir(second.path()).filePath(target.mid(6));
    }
    const QString message = FileOps::copyRefusal(dir.path(), to, entries);
    if (refused.isEmpty())
        QVERIFY2(message.isEmpty(), qPrintable(message));
    else
        QVERIFY2(message.contains(refused), qPrintable(message));
}

// The order of the log is not that of the request: d comes before b.txt although it was named
// second, and within d the files come before the folder sub. The files of one level keep the order
// they were given in.
void TestFileOps::copyTreeDirectoriesFirst()
{
    Rig rig;
    makeTree(rig.s(), {"b.txt", "d/x", "d/sub/y", "a_long.txt", "d/.hidden"},
             {{"d/sub/y", "why"}, {"a_long.txt", "long"}});
    setOldTime(rig.s("d/sub/y"));
    // "other" is selected but not part of the copy. It has to stay selected, while the three names
    // copied without failure are taken out of the selection.
    rig.panel.selected = {"b.txt", "d", "a_long.txt", "other"};

    QVERIFY(rig.copy({"b.txt", "d", "a_long.txt"}));

    const QString s = rig.s();
    // The results of one directory's files line up, padded to the longest name among them.
    // ".hidden" has 7 characters and "x" has 1, so x gets 6 spaces; "a_long.txt" has 10 and
    // "b.txt" has 5, so b.txt gets 5. The file y is alone in its folder and gets none.
    QCOMPARE(rig.report.plain, QStringLiteral("Copying files to %1\n\n"
                                              ">Dir: %2/d\n"
                                              "File: %2/d/.hidden ...OK\n"
                                              "File: %2/d/x ...      OK\n"
                                              ">Dir: %2/d/sub\n"
                                              "File: %2/d/sub/y ...OK\n"
                                              "<Dir: %2/d/sub - OK\n"
                                              "<Dir: %2/d - OK\n"
                                              "File: %2/b.txt ...     OK\n"
                                              "File: %2/a_long.txt ...OK\n")
                                   .arg(rig.t(), s));
    QCOMPARE(treeOf(rig.t()),
             QStringList({"a_long.txt", "b.txt", "d/", "d/.hidden", "d/sub/", "d/sub/y", "d/x"}));
    QCOMPARE(contentOf(rig.t("d/sub/y")), QByteArray("why"));
    QCOMPARE(contentOf(rig.t("a_long.txt")), QByteArray("long"));
    QCOMPARE(QFileInfo(rig.t("d/sub/y")).lastModified().toUTC(), oldTime);
    QCOMPARE(treeOf(rig.s()).size(), 7); // a copy leaves the source alone
    QCOMPARE(rig.panel.selected, QSet<QString>{"other"});
}

void TestFileOps::htmlReport()
{
    Rig rig;
    // "a&b" makes the escaping show. "ccc" is just as long, so no padding gets into the expected
    // markup.
    makeTree(rig.s(), {"a&b", "ccc", "d/x"});
    QVERIFY(rig.copy({"a&b", "ccc", "d"}));
    const QString s = rig.s().toHtmlEscaped();
    QVERIFY(rig.report.html.startsWith(
        QStringLiteral("Copying files to <b><font color=#0000ff>%1</font></b><br><br>"
                       "&gt;Dir: <b><font color=#808000>%2/d</font></b><br>"
                       "File: <b><font color=#00c0c0>%2/d/x</font></b> ... "
                       "<b><font color=#00ff00>OK</font></b><br>"
                       "&lt;Dir: <b><font color=#808000>%2/d</font></b> - "
                       "<b><font color=#00ff00>OK</font></b><br>"
                       "File: <b><font color=#00c0c0>%2/a&amp;b</font></b> ... "
                       "<b><font color=#00ff00>OK</font></b><br>"
                       "File: <b><font color=#00c0c0>%2/ccc</font></b> ... "
                       "<b><font color=#00ff00>OK</font></b><br>")
            .arg(rig.t().toHtmlEscaped(), s)));
    // The plain log has lines beginning with "<Dir:", so a bare "<" proves nothing. It is the tag
    // that must not turn up there.
    QVERIFY(!rig.report.plain.contains(QLatin1Char('<') + QStringLiteral("b>")));
}

// Directories are copied first, so the questions come for d/b, then a, then c. The answers Yes,
// No, Yes thus replace d/b and c and leave a as it was. A single skipped file is enough for the
// run not to be clean.
void TestFileOps::overwriteAnswers_data()
{
    QTest::addColumn<bool>("confOverwrite");
    QTest::addColumn<QList<Questions::Button>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("replaced"); // of the existing targets a, d/b, c
    QTest::addColumn<bool>("clean");

    QTest::newRow("no to all") << true << QList<Questions::Button>{Questions::NoToAll} << 1
                               << QStringList{} << false;
    QTest::newRow("yes to all") << true << QList<Questions::Button>{Questions::YesToAll} << 1
                                << QStringList{"a", "d/b", "c"} << true;
    QTest::newRow("yes, no, yes") << true
                                  << QList<Questions::Button>{Questions::Yes, Questions::No,
                                                              Questions::Yes}
                                  << 3 << QStringList{"d/b", "c"} << false;
    QTest::newRow("not asked") << false << QList<Questions::Button>{} << 0
                               << QStringList{"a", "d/b", "c"} << true;
}

void TestFileOps::overwriteAnswers()
{
    QFETCH(bool, confOverwrite);
    QFETCH(QList<Questions::Button>, answers);
    QFETCH(int, questions);
    QFETCH(QStringList, replaced);
    QFETCH(bool, clean);
    settings().conf_overwrite = confOverwrite;

    Rig rig;
    // No content is given for e, so makeTree writes its default, a single "x". The target has no
    // e, so this file is copied without a question in every row.
    const QHash<QString, QByteArray> fresh{{"a", "new"}, {"d/b", "new"}, {"c", "new"}};
    makeTree(rig.s(), {"a", "d/b", "c", "e"}, fresh);
    makeTree(rig.t(), {"a", "d/b", "c"}, {{"a", "old"}, {"d/b", "old"}, {"c", "old"}});
    rig.questions.answers = answers;

    QCOMPARE(rig.copy({"a", "c", "d", "e"}), clean);
    QCOMPARE(rig.questions.asked.size(), questions);
    if (questions > 0) {
        // The first question is about d/b although a was named first, which pins the order in
        // which directories and files are worked through.
        const Questions::Message& m = rig.questions.asked.first();
        QCOMPARE(m.title, QStringLiteral("Confirmation"));
        QCOMPARE(m.text, QStringLiteral("File %1 exists. Overwrite ?").arg(rig.t("d/b")));
        QCOMPARE(m.buttons,
                 int(Questions::Yes | Questions::YesToAll | Questions::No | Questions::NoToAll));
    }
    for (const QString& name : QStringList{"a", "d/b", "c"})
        QCOMPARE(contentOf(rig.t(name)), replaced.contains(name) ? "new" : "old");
    QCOMPARE(contentOf(rig.t("e")), QByteArray("x"));
    // Each of the three existing targets is either replaced or logged as skipped, so the two
    // counts add up to 3.
    QCOMPARE(rig.report.plain.count(QStringLiteral("SKIP\n")), 3 - replaced.size());
    QVERIFY(treeOf(rig.t()).filter(QStringLiteral(".tmp")).isEmpty());

    // The next operation asks again.
    rig.questions.asked.clear();
    // By now e exists in the target as well, so the second copy has one question to ask. An answer
    // "to all" from the first run must not hold for it; with the confirmation switched off there
    // is no question again.
    rig.questions.answers = {Questions::No};
    rig.copy({"e"});
    QCOMPARE(rig.questions.asked.size(), confOverwrite ? 1 : 0);
}

// A folder in the way has its own question, and No leaves it with all it holds. The second half
// runs without confirmations, where the file takes the folder's place.
void TestFileOps::fileReplacesDirectory()
{
    Rig rig;
    makeTree(rig.s(), {"a"}, {{"a", "file"}});
    makeTree(rig.t(), {"a/inner/deep"});

    rig.questions.answers = {Questions::No};
    QVERIFY(!rig.copy({"a"}));
    QCOMPARE(rig.questions.asked.first().text,
             QStringLiteral("Directory %1 is exists. Overwrite with a file ?").arg(rig.t("a")));
    QVERIFY(QFileInfo(rig.t("a/inner/deep")).isFile());

    // The folder goes once the copy is whole beside it, its deletions logged before the file.
    settings().conf_overwrite = false;
    rig.report.plain.clear();
    QVERIFY(rig.copy({"a"}));
    QCOMPARE(contentOf(rig.t("a")), QByteArray("file"));
    // The one question is still the one from the first run, as asked was not cleared, so the
    // second run asked nothing.
    QCOMPARE(rig.questions.asked.size(), 1);
    QCOMPARE(treeOf(rig.t()), QStringList{"a"});
    // Leaving out the first two sections drops the heading and the empty line after it. What
    // remains opens with an empty line, then the removal of the folder from the inside out,
    // another empty line, and last the result of the file itself.
    QCOMPARE(rig.report.plain.section('\n', 2),
             QStringLiteral("\n>Dir: %1\n>Dir: %1/inner\nFile: %1/inner/deep ... OK\n"
                            "<Dir: %1/inner - OK\n<Dir: %1 - OK\n\nFile: %2 ...OK\n")
                 .arg(rig.t("a"), rig.s("a")));
}

// The rows differ in what a failure inside the folder does. A copy can be given up, since its
// source is still whole, and the old file stays. After a move x and y exist only in the new
// folder, so giving it up would lose them.
void TestFileOps::folderReplacesFile_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("failing"); // a FIFO inside the folder cannot be copied
    QTest::addColumn<QStringList>("after");
    const QStringList folder{"a/", "a/x", "a/y"};
    QTest::newRow("copy") << false << false << folder;
    QTest::newRow("copy failing inside keeps the file") << false << true << QStringList{"a"};
    QTest::newRow("move") << true << false << folder;
    // What moved has left its source: it takes the file's place all the same.
    QTest::newRow("move failing inside") << true << true << QStringList{"a/", "a/x", "a/y"};
}

// A folder copied where a file of its name stands is made beside it and takes its place once
// whole: the old file is never gone before the folder is there.
void TestFileOps::folderReplacesFile()
{
    QFETCH(bool, move);
    QFETCH(bool, failing);
    QFETCH(QStringList, after);
    // Between the Rig's two directories a move could be a rename, with no copy to fail. The move
    // rows therefore need a second file system and skip without mounts; the copy rows run without
    // them.
    if (move)
        if (const QString why = mountUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
    Rig rig;
    TmpfsMount volume(8 << 20); // a move that copies
    QVERIFY(!move || volume.mounted);
    const QString to = move ? volume.path() : rig.t();
    makeTree(rig.s(), {"a/x", "a/y"});
    if (failing)
        QCOMPARE(::mkfifo(QFile::encodeName(rig.s("a/z")).constData(), 0600), 0);
    makeTree(to, {"a"}, {{"a", "old"}});
    rig.questions.answers = {Questions::Yes};
    // Has to be set before the copy, so that each progress call records what stands in the target
    // at that moment.
    rig.report.watched = to;

    QCOMPARE(rig.copy({"a"}, move, to), !failing);
    // One question covers the whole folder; the files inside it meet nothing and ask nothing.
    QCOMPARE(rig.questions.asked.size(), 1);
    QCOMPARE(treeOf(to), after);
    if (after == QStringList{"a"})
        QCOMPARE(contentOf(to + "/a"), QByteArray("old"));
    // While the folder was filled the old file kept its name.
    for (const QStringList& during : std::as_const(rig.report.watchedTrees))
        QVERIFY2(during.contains("a") || during == after, qPrintable(during.join(' ')));
    // A copy leaves the source as it was, with the FIFO if there is one. A clean move leaves
    // nothing, and a failing one leaves the FIFO and the folder that still holds it.
    QStringList source{"a/", "a/x", "a/y"};
    if (failing)
        source.append("a/z");
    if (move)
        source = failing ? QStringList{"a/", "a/z"} : QStringList();
    QCOMPARE(treeOf(rig.s()), source);
}

void TestFileOps::directoryHoldingSourceIsNeverReplaced()
{
    // The source panel shows x/, the target its parent: the file x would replace x/ itself.
    settings().conf_overwrite = false;
    QTemporaryDir parent;
    makeTree(parent.path(), {"x/x", "x/keep"});
    PanelState panel;
    panel.currentPath = parent.path() + "/x";
    ScriptedQuestions questions;
    CaptureReport report;
    FileOps ops(panel, questions, report, settings());
    // No question stands in the way here, since confirmations are off. The refusal has to come
    // from seeing that the folder to be replaced holds the very file being copied.
    QVERIFY(!ops.copyEntries({"x"}, parent.path(), false, false));
    QCOMPARE(treeOf(parent.path()), QStringList({"x/", "x/keep", "x/x"}));
    QVERIFY(report.plain.contains(QStringLiteral("FAIL\n")));

    // Neither when both names lead to one file.
    makeTree(parent.path(), {"y/"});
    // A link to a file is copied as the file's content, and here that content belongs to the
    // target itself. Clearing the target away first would leave nothing to copy from, and the move
    // would then take the link as well.
    QVERIFY(QFile::link(parent.path() + "/x/keep", parent.path() + "/y/keep"));
    panel.currentPath = parent.path() + "/y";
    QVERIFY(!ops.copyEntries({"keep"}, parent.path() + "/x", true, false));
    QCOMPARE(contentOf(parent.path() + "/x/keep"), QByteArray("x"));
}

void TestFileOps::oneDirectoryByTwoPaths_data()
{
    // How the target reaches the source's directory.
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QList<Questions::Button>>("answers");
    // Three files could be asked about, a, b and d/x, so there is a Yes for each. A question asked
    // by mistake would then go through and do its harm, and the checks of content would show it.
    const QList<Questions::Button> yes{Questions::Yes, Questions::Yes, Questions::Yes};
    QTest::newRow("bind mount, F6, Yes") << "bind" << true << yes;
    QTest::newRow("bind mount, F6, Yes to All")
        << "bind" << true << QList<Questions::Button>{Questions::YesToAll};
    QTest::newRow("bind mount, F5, Yes") << "bind" << false << yes;
    QTest::newRow("link, F6, Yes") << "link" << true << yes;
    QTest::newRow("hard links, F6, Yes to All")
        << "hard links" << true << QList<Questions::Button>{Questions::YesToAll};
}

void TestFileOps::oneDirectoryByTwoPaths()
{
    // Every target is the source itself: nothing may be asked, replaced or removed.
    QFETCH(QString, way);
    QFETCH(bool, move);
    QFETCH(QList<Questions::Button>, answers);
    Rig rig;
    const QHash<QString, QByteArray> contents{{"a", "A"}, {"b", "B"}, {"d/x", "X"}};
    makeTree(rig.s(), contents.keys(), contents);
    QTemporaryDir second;
    std::unique_ptr<BindMount> bound;
    QString to = second.path();
    if (way == "link") {
        to = second.path() + "/link";
        QVERIFY(QFile::link(rig.s(), to));
    } else if (way == "bind") {
        if (const QString why = mountUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        bound = std::make_unique<BindMount>(rig.s(), second.path());
        QVERIFY(bound->mounted);
    } else {
        // A directory cannot have hard links, so the second place gets a d of its own and only the
        // files are shared. link() works within one file system only, so both temporary
        // directories have to lie on the same one.
        makeTree(to, {"d/"});
        for (const QString& name : contents.keys())
            QCOMPARE(::link(QFile::encodeName(rig.s(name)).constData(),
                            QFile::encodeName(to + "/" + name).constData()),
                     0);
    }
    rig.questions.answers = answers;
    rig.panel.selected = {"a", "b", "d"};

    QVERIFY(!rig.copy({"d", "a", "b"}, move, to));
    QVERIFY(rig.questions.asked.isEmpty());
    QCOMPARE(treeOf(rig.s()), QStringList({"a", "b", "d/", "d/x"}));
    for (auto it = contents.begin(); it != contents.end(); ++it)
        QCOMPARE(contentOf(rig.s(it.key())), it.value());
    // With a bind mount or a link, d is the same directory on both sides and is refused as a
    // whole: two files and one directory in the log. With hard links the two d differ, so the copy
    // goes into them and meets x as a third identical file.
    const bool hardLinks = way == "hard links";
    QCOMPARE(rig.report.plain.count("FAIL\n      Source and target are the same file\n"),
             hardLinks ? 3 : 2);
    QCOMPARE(rig.report.plain.count("      Source and target are the same directory\n"),
             hardLinks ? 0 : 1);
    QCOMPARE(rig.panel.selected, QSet<QString>({"a", "b", "d"}));
}

void TestFileOps::copyIntoOwnSubtreeEnds_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QStringList>("tree"); // of the source's directory afterwards
    // Copying d into d/sub makes d/sub/d with f and sub in it. When the walk through the source
    // then enters d/sub, it finds the new d there and stops, so d/sub/d/sub stays empty and
    // nothing nests deeper.
    const QStringList copied{"d/", "d/f", "d/sub/", "d/sub/d/", "d/sub/d/f", "d/sub/d/sub/"};
    // The move takes f out of d, but d and d/sub have to stay, because what was moved now lies
    // inside them.
    const QStringList moved{"d/", "d/sub/", "d/sub/d/", "d/sub/d/f", "d/sub/d/sub/"};
    QTest::newRow("bind mount, F5") << "bind" << false << copied;
    QTest::newRow("bind mount, F6") << "bind" << true << moved;
    QTest::newRow("link, F5") << "link" << false << copied;
    QTest::newRow("link, F6") << "link" << true << moved;
}

void TestFileOps::copyIntoOwnSubtreeEnds()
{
    // The target lies inside the source by a way that the panel's paths need not show; the
    // copy stops where it would meet itself instead of running away.
    QFETCH(QString, way);
    QFETCH(bool, move);
    QFETCH(QStringList, tree);
    Rig rig;
    makeTree(rig.s(), {"d/f", "d/sub/"});
    QTemporaryDir second;
    std::unique_ptr<BindMount> bound;
    QString view = second.path();
    if (way == "link") {
        view = second.path() + "/view";
        QVERIFY(QFile::link(rig.s("d"), view));
    } else {
        if (const QString why = mountUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        bound = std::make_unique<BindMount>(rig.s("d"), view);
        QVERIFY(bound->mounted);
    }

    // The target is d/sub reached through the second path, so comparing the written paths would
    // not show that it lies in d. The run is not clean, as the inner d is refused and logged with
    // its reason.
    QVERIFY(!rig.copy({"d"}, move, view + "/sub"));
    QVERIFY2(rig.report.plain.contains(
                 QStringLiteral(">Dir: %1\n      Can't copy a directory into itself\n<Dir: %1 - "
                                "FAIL\n")
                     .arg(rig.s("d/sub/d"))),
             qPrintable(rig.report.plain));
    QCOMPARE(treeOf(rig.s()), tree);
}

void TestFileOps::convertTargetNames_data()
{
    QTest::addColumn<bool>("lrf");
    QTest::addColumn<QString>("targetName");
    QTest::newRow("epub") << false << "book.epub";
    QTest::newRow("lrf") << true << "book.lrf";
}

// Only the book gets a new name, by the format set in f9_lrf; notes.txt is copied as it is. The
// clash has to be looked for under the converted name, so the one question is about book.epub or
// book.lrf and not about book.fb2.zip.
void TestFileOps::convertTargetNames()
{
    QFETCH(bool, lrf);
    QFETCH(QString, targetName);
    settings().f9_lrf = lrf;
    Rig rig;
    makeTree(rig.s(), {"book.fb2.zip", "notes.txt"});
    makeTree(rig.t(), {targetName}, {{targetName, "old"}});
    rig.questions.answers = {Questions::No};

    QVERIFY(!rig.copy({"book.fb2.zip", "notes.txt"}, false, {}, true));
    QCOMPARE(rig.questions.asked.size(), 1);
    QCOMPARE(rig.questions.asked.first().text,
             QStringLiteral("File %1 exists. Overwrite ?").arg(rig.t(targetName)));
    QCOMPARE(contentOf(rig.t("notes.txt")), QByteArray("x"));
    QVERIFY(!QFileInfo::exists(rig.t("book.fb2.zip")));

    // Converted or not, the source stays.
    rig.questions.answers = {Questions::Yes};
    // The result is left unchecked, because the source holds just the default "x" and is no real
    // archive. What counts is that the source is not touched and that no unconverted book.fb2.zip
    // gets into the target.
    rig.copy({"book.fb2.zip"}, false, {}, true);
    QVERIFY(QFileInfo::exists(rig.s("book.fb2.zip")));
    QVERIFY(!QFileInfo::exists(rig.t("book.fb2.zip")));
}

// Two Rigs with the same tree are used, one copied and one moved. The log of the copy, with its
// paths and the first word swapped, is the pattern for the log of the move, so a folder renamed in
// one step must still be logged file by file.
void TestFileOps::moveWithinFileSystemRenames()
{
    Rig copied;
    Rig moved;
    for (Rig* rig : {&copied, &moved})
        makeTree(rig->s(), {"d/x", "d/sub/y", "f"});
    setOldTime(moved.s("d/sub/y"));
    const ino_t inode = inodeOf(moved.s("d/sub/y"));
    moved.panel.selected = {"d", "f"};

    QVERIFY(copied.copy({"f", "d"}));
    QVERIFY(moved.copy({"f", "d"}, true));

    // The same lines as a copy's.
    QString expected = copied.report.plain;
    expected.replace(copied.s(), moved.s()).replace(copied.t(), moved.t());
    expected.replace(QStringLiteral("Copying"), QStringLiteral("Moving"));
    QCOMPARE(moved.report.plain, expected);
    QCOMPARE(treeOf(moved.s()), QStringList());
    QCOMPARE(treeOf(moved.t()), QStringList({"d/", "d/sub/", "d/sub/y", "d/x", "f"}));
    // The same inode in the new place proves a rename. A copy followed by a removal would have
    // made a new file.
    QCOMPARE(inodeOf(moved.t("d/sub/y")), inode);
    QCOMPARE(QFileInfo(moved.t("d/sub/y")).lastModified().toUTC(), oldTime);
    QVERIFY(moved.panel.selected.isEmpty());

    // Into an existing directory each file is renamed on its own.
    makeTree(moved.s(), {"d/z"});
    QVERIFY(moved.copy({"d"}, true));
    QCOMPARE(treeOf(moved.t()), QStringList({"d/", "d/sub/", "d/sub/y", "d/x", "d/z", "f"}));
    QVERIFY(!QFileInfo::exists(moved.s("d")));
}

// A rename does not work across file systems, so this move has to copy and then remove. Whatever a
// rename would have kept by itself has to be carried over: the empty folder, the link that leads
// nowhere and the modification times.
void TestFileOps::moveAcrossFileSystems()
{
    if (const QString why = mountUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TmpfsMount volume(8 << 20);
    QVERIFY(volume.mounted);
    Rig rig;
    makeTree(rig.s(), {"d/x", "d/sub/y", "d/sub/deeper/", "f"}, {{"d/sub/y", "why"}});
    QVERIFY(QFile::link("nowhere", rig.s("d/dangling")));
    setOldTime(rig.s("d/sub/y"));
    setOldTime(rig.s("f"));

    QVERIFY(rig.copy({"d", "f"}, true, volume.path()));
    QCOMPARE(treeOf(rig.s()), QStringList());
    QCOMPARE(treeOf(volume.path()),
             QStringList({"d/", "d/dangling", "d/sub/", "d/sub/deeper/", "d/sub/y", "d/x", "f"}));
    QCOMPARE(contentOf(volume.path() + "/d/sub/y"), QByteArray("why"));
    QCOMPARE(QFileInfo(volume.path() + "/f").lastModified().toUTC(), oldTime);
    QCOMPARE(QFileInfo(volume.path() + "/d/sub/y").lastModified().toUTC(), oldTime);
}

// The files under d/stuck can be read but not removed, so their copies are good while their
// sources stay. Their folder and d stay with them, whereas d/a and d/free, which could be removed,
// are gone.
void TestFileOps::moveKeepsWhatCannotBeRemoved()
{
    if (const QString why = mountUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TmpfsMount volume(8 << 20);
    QVERIFY(volume.mounted);
    Rig rig;
    makeTree(rig.s(), {"d/a", "d/stuck/y", "d/stuck/z", "d/free/w"});
    // Declared after rig, so it is destroyed first and the temporary directory below it is cleaned
    // up only then.
    ReadOnlyBind stuck(rig.s("d/stuck"));
    QVERIFY(stuck.readOnly);
    rig.panel.selected = {"d"};

    QVERIFY(!rig.copy({"d"}, true, volume.path()));
    QCOMPARE(treeOf(rig.s()), QStringList({"d/", "d/stuck/", "d/stuck/y", "d/stuck/z"}));
    QCOMPARE(treeOf(volume.path()), QStringList({"d/", "d/a", "d/free/", "d/free/w", "d/stuck/",
                                                 "d/stuck/y", "d/stuck/z"}));
    // The line tells two results apart: the copy is OK, and the reason below belongs to the
    // removal of the source. The folder above still ends in FAIL, so d keeps its selection.
    QVERIFY(rig.report.plain.contains(
        QStringLiteral("File: %1/y ...OK,Not removed\n      Read-only file system\n\n")
            .arg(rig.s("d/stuck"))));
    QVERIFY(rig.report.plain.endsWith(QStringLiteral("<Dir: %1 - FAIL\n").arg(rig.s("d"))));
    QCOMPARE(rig.panel.selected, QSet<QString>{"d"});
}

void TestFileOps::failureGoesOn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << "full"
                               << "No space left on device";
    QTest::newRow("read-only target") << "readonly"
                                      << "Read-only file system";
    QTest::newRow("not a regular file") << "fifo"
                                        << "Not a regular file";
}

void TestFileOps::failureGoesOn()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    if (kind != "fifo")
        if (const QString why = mountUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));

    Rig rig;
    TmpfsMount volume(1 << 20);
    QString target = rig.t();
    // The 3 MiB of big cannot fit on a volume of 1 MiB, while small has a single byte and still
    // fits once big has failed. This shows that one failure does not stop the files after it.
    makeTree(rig.s(), {"big", "small"}, {{"big", QByteArray(3 << 20, 'b')}});
    std::unique_ptr<ReadOnlyBind> readOnly;
    if (kind == "full") {
        QVERIFY(volume.mounted);
        target = volume.path();
        rig.filledSincePlanned = true;
    } else if (kind == "readonly") {
        readOnly = std::make_unique<ReadOnlyBind>(rig.t());
        QVERIFY(readOnly->readOnly);
    } else {
        QFile::remove(rig.s("big"));
        QCOMPARE(::mkfifo(QFile::encodeName(rig.s("big")).constData(), 0600), 0);
    }
    rig.panel.selected = {"big", "small"};

    // A move must keep a source whose copy failed; a FIFO would simply be renamed.
    QVERIFY(!rig.copy({"big", "small"}, kind != "fifo", target));
    // The two spaces before FAIL are padding: "big" has 3 characters and "small" has 5.
    QVERIFY2(rig.report.plain.contains(
                 QStringLiteral("File: %1 ...  FAIL\n      %2\n").arg(rig.s("big"), reason)),
             qPrintable(rig.report.plain));
    QVERIFY(QFileInfo::exists(rig.s("big")));
    // On a read-only target small fails as well, so the log ends with its failure and both names
    // stay selected. In the other cases small arrives, and no unfinished part of big is left
    // beside it.
    if (kind == "readonly") {
        QVERIFY(rig.report.plain.endsWith(QStringLiteral("FAIL\n      %1\n").arg(reason)));
        QCOMPARE(treeOf(target), QStringList());
        QCOMPARE(rig.panel.selected, QSet<QString>({"big", "small"}));
    } else {
        QCOMPARE(treeOf(target), QStringList{"small"});
        QCOMPARE(rig.panel.selected, QSet<QString>{"big"});
    }
}

void TestFileOps::goneVolumeGetsNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("copy") << "copy";
    QTest::newRow("move") << "move";
    QTest::newRow("delete") << "delete";
}

// A volume pulled while its folder is still there: neither files nor folders are made or removed
// in it, each entry fails with the system's reason, and every source stays.
void TestFileOps::goneVolumeGetsNothing()
{
    QFETCH(QString, operation);
    Rig rig;
    makeTree(rig.s(), {"d/x", "d/sub/y", "f"});
    rig.panel.selected = {"d", "f"};
    // A deletion works on the source and a copy or move writes to the target, so the side that
    // vanishes depends on the operation.
    const QString gone = operation == "delete" ? rig.s() : rig.t();
    setVolumeGone(gone, true);
    // A failing check leaves the function at once, so the volume is brought back by a guard.
    // Declared after rig, the guard runs before the temporary directories are cleaned up.
    const auto back = qScopeGuard([&] { setVolumeGone(gone, false); });
    // Deleting the folder d, which is not empty, asks first. Without a Yes the run would end in a
    // skip and never get to the device.
    rig.questions.answers = {Questions::Yes};

    QVERIFY(operation == "delete" ? !rig.remove({"d", "f"})
                                  : !rig.copy({"d", "f"}, operation == "move"));
    QCOMPARE(treeOf(rig.t()), QStringList());
    QCOMPARE(treeOf(rig.s()), QStringList({"d/", "d/sub/", "d/sub/y", "d/x", "f"}));
    QVERIFY2(
        rig.report.plain.contains(
            QStringLiteral(">Dir: %1\n      No such device\n<Dir: %1 - FAIL\n").arg(rig.s("d"))),
        qPrintable(rig.report.plain));
    // The two logs differ in one space before the result. A copy pads after the dots, and f is
    // alone on its level and needs no padding; a deletion always puts a single space there.
    const QString file = operation == "delete" ? "File: %1 ... FAIL\n      No such device\n"
                                               : "File: %1 ...FAIL\n      No such device\n";
    QVERIFY2(rig.report.plain.contains(file.arg(rig.s("f"))), qPrintable(rig.report.plain));
    QCOMPARE(rig.panel.selected, QSet<QString>({"d", "f"}));
}

void TestFileOps::cancelBetweenFiles()
{
    Rig rig;
    makeTree(rig.s(), {"a", "b", "c"});
    // Cancel pressed while a is copied: a is finished, b is never started.
    rig.report.cancelAfterWrites = 2;
    // A cancelled run is not clean even though no file failed.
    QVERIFY(!rig.copy({"a", "b", "c"}));
    QCOMPARE(treeOf(rig.t()), QStringList{"a"});
}

void TestFileOps::cancelInsideLargeFile()
{
    Rig rig;
    // The file is large so that progress is reported while it is still being copied. A small one
    // could be finished before the first count above zero is shown, and the cancel would then fall
    // between two files.
    makeTree(rig.s(), {"large", "later"}, {{"large", QByteArray(24 << 20, 'l')}});
    rig.report.cancelInsideFile = true;
    QVERIFY(!rig.copy({"large", "later"}));
    // Being the end of the log, this line also shows that "later" was never begun. Both names have
    // 5 characters, so there is no padding before FAIL.
    QVERIFY(rig.report.plain.endsWith(
        QStringLiteral("File: %1 ...FAIL\n      Cancelled\n").arg(rig.s("large"))));
    QCOMPARE(treeOf(rig.t()), QStringList());
    QCOMPARE(treeOf(rig.s()), QStringList({"large", "later"}));
}

// Each way of failing is met with a file under the target's name, and the cancel and the full disk
// also with a folder there, since a folder is replaced in another way than a file.
void TestFileOps::replacedTargetStaysWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("folder"); // a folder stands at the target's name, not a file
    QTest::newRow("cancel") << "cancel"
                            << "Cancelled" << false;
    QTest::newRow("full disk") << "full"
                               << "No space left on device" << false;
    // fusefat says EPERM where the kernel says ENOSPC.
    QTest::newRow("full card") << "full FAT"
                               << "Operation not permitted" << false;
    QTest::newRow("cancel, a folder in its place") << "cancel"
                                                   << "Cancelled" << true;
    QTest::newRow("full disk, a folder in its place") << "full"
                                                      << "No space left on device" << true;
}

// The old target goes only once its replacement is whole: a copy that fails keeps it.
void TestFileOps::replacedTargetStaysWhole()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, folder);
    if (kind == "full")
        if (const QString why = mountUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
    settings().conf_overwrite = false;
    Rig rig;
    TmpfsMount volume(1 << 20);
    QString target = rig.t();
    if (kind == "full") {
        QVERIFY(volume.mounted);
        target = volume.path();
        rig.filledSincePlanned = true;
    } else if (kind == "full FAT") {
        rig.targetOnFat(qint64(4) << 20);
        QUIREBAY_SKIP_WITHOUT(*rig.fat);
        // Asked for again because t() now leads to the FAT volume; the value taken above still
        // names the temporary directory.
        target = rig.t();
        rig.filledSincePlanned = true;
    } else {
        rig.report.cancelInsideFile = true;
    }
    // 9 MiB is more than the tmpfs of 1 MiB and the FAT volume of 4 MiB can hold, and enough for
    // the cancel rows to be stopped within the file.
    makeTree(rig.s(), {"large"}, {{"large", QByteArray(9 << 20, 'n')}});
    const QString old = folder ? "large/old" : "large";
    makeTree(target, {old}, {{old, "old"}});

    QVERIFY(!rig.copy({"large"}, false, target));
    QVERIFY2(rig.report.plain.endsWith(
                 QStringLiteral("File: %1 ...FAIL\n      %2\n").arg(rig.s("large"), reason)),
             qPrintable(rig.report.plain));
    // An exact comparison of the tree also shows that nothing of the broken-off copy is left
    // beside the old entry.
    QCOMPARE(treeOf(target), folder ? QStringList({"large/", "large/old"}) : QStringList{"large"});
    QCOMPARE(contentOf(target + "/" + old), QByteArray("old"));
}

void TestFileOps::unreadableSourceAsksNothing()
{
    // Gone since the panel listed it: nothing to offer in place of the target, so no question.
    Rig rig;
    // The old file makes an overwrite question due. The source "gone" is never created, so it has
    // to be looked at before anything is asked.
    makeTree(rig.t(), {"gone"}, {{"gone", "old"}});
    rig.panel.selected = {"gone"};
    QVERIFY(!rig.copy({"gone"}));
    QVERIFY(rig.questions.asked.isEmpty());
    QCOMPARE(
        rig.report.plain.section(QLatin1Char('\n'), 2),
        QStringLiteral("File: %1 ...FAIL\n      No such file or directory\n").arg(rig.s("gone")));
    QCOMPARE(contentOf(rig.t("gone")), QByteArray("old"));
    QCOMPARE(rig.panel.selected, QSet<QString>{"gone"});
}

void TestFileOps::unreadableDirectoryFails_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("copy") << "copy";
    QTest::newRow("move to another file system") << "move";
    QTest::newRow("delete") << "delete";
}

void TestFileOps::unreadableDirectoryFails()
{
    // What cannot be read is neither copied as empty nor left behind unsaid.
    QFETCH(QString, operation);
    Rig rig;
    makeTree(rig.s(), {"d/a", "d/locked/x", "d/z"});
    std::unique_ptr<TmpfsMount> volume;
    QString to = rig.t();
    if (operation == "move") {
        if (const QString why = mountUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        volume = std::make_unique<TmpfsMount>(8 << 20);
        QVERIFY(volume->mounted);
        to = volume->path();
    }
    const QByteArray locked = QFile::encodeName(rig.s("d/locked"));
    // Mode 0 takes away the right to list the folder as well as to enter it, so d/locked can still
    // be seen in d but not read.
    QCOMPARE(::chmod(locked.constData(), 0), 0);
    rig.panel.selected = {"d"};
    rig.questions.answers = {Questions::Yes};
    bool clean = true;
    {
        // A process running as root reads a folder of mode 0 all the same, so the mode alone would
        // not make the operation fail. The block keeps this guard to the operation itself.
        WithoutFileOverride asAnybody;
        clean =
            operation == "delete" ? rig.remove({"d"}) : rig.copy({"d"}, operation == "move", to);
    }
    // Done before any check, as a failing check leaves the function at once. treeOf below has to
    // read the folder, and so does the cleaning up of the temporary directory.
    QCOMPARE(::chmod(locked.constData(), 0700), 0);

    QVERIFY(!clean);
    QVERIFY2(rig.report.plain.contains(
                 QStringLiteral(">Dir: %1\n      %2\n<Dir: %1 - FAIL\n")
                     .arg(rig.s("d/locked"), QString::fromLocal8Bit(strerror(EACCES)))),
             qPrintable(rig.report.plain));
    QVERIFY(rig.report.plain.endsWith(QStringLiteral("<Dir: %1 - FAIL\n").arg(rig.s("d"))));
    QCOMPARE(rig.panel.selected, QSet<QString>{"d"});
    const QStringList whole{"d/", "d/a", "d/locked/", "d/locked/x", "d/z"};
    const QStringList lockedOnly{"d/", "d/locked/", "d/locked/x"};
    // A copy leaves everything in place. A move and a deletion get rid of a and z and keep just
    // the unreadable folder, what it holds and its parent.
    QCOMPARE(treeOf(rig.s()), operation == "copy" ? whole : lockedOnly);
    // d/locked does not turn up in the target at all. An empty folder there would look like a good
    // copy of an empty one.
    if (operation != "delete")
        QCOMPARE(treeOf(to), QStringList({"d/", "d/a", "d/z"}));
}

void TestFileOps::newFileAppearsWhole()
{
    // What a kill -9 midway would leave: never a part of the book under its real name.
    Rig rig;
    makeTree(rig.s(), {"large"}, {{"large", QByteArray(9 << 20, 'l')}});
    rig.report.watched = rig.t();
    QVERIFY(rig.copy({"large"}));
    const QList<ReportProgress>& steps = rig.report.steps;
    // Looks for a moment when bytes have been written but no file is finished yet. The position
    // found is then used in watchedTrees, which has an entry for each step because watched was set
    // before the copy.
    const auto midway = std::find_if(steps.begin(), steps.end(), [](const ReportProgress& p) {
        return p.filesDone == 0 && p.bytesDone > 0;
    });
    QVERIFY(midway != steps.end());
    const QStringList during = rig.report.watchedTrees.at(midway - steps.begin());
    // The one entry in the target at that moment has a temporary name and not that of the book.
    // The finished copy gets the real name and leaves nothing else behind.
    QCOMPARE(during.size(), 1);
    QVERIFY2(during.first().startsWith(".quirebay-"), qPrintable(during.first()));
    QCOMPARE(treeOf(rig.t()), QStringList{"large"});
    QCOMPARE(contentOf(rig.t("large")), QByteArray(9 << 20, 'l'));
}

void TestFileOps::links_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QByteArray>("existing"); // at the target's name beforehand, if any
    QTest::addColumn<QString>("arrived");     // the target entry to look at
    QTest::addColumn<QString>("expected");    // "book" for the book's bytes, else "link:" + text

    QTest::newRow("link to a book, F5") << "to-book" << false << QByteArray() << "to-book"
                                        << "book";
    QTest::newRow("link to a book, F6") << "to-book" << true << QByteArray() << "to-book"
                                        << "book";
    QTest::newRow("link to a book over an old file, F5")
        << "to-book" << false << QByteArray("old") << "to-book"
        << "book";
    // The link lies inside the folder being moved. Renaming the folder in one step would carry the
    // link along as a link, yet the book itself is expected to arrive, so links inside a folder
    // have to be looked at too.
    QTest::newRow("link to a book in a folder, F6") << "shelf" << true << QByteArray() << "shelf/ln"
                                                    << "book";
    QTest::newRow("link to a folder, F5") << "to-dir" << false << QByteArray() << "to-dir"
                                          << "link:d";
    QTest::newRow("link to a folder, F6") << "to-dir" << true << QByteArray() << "to-dir"
                                          << "link:d";
    QTest::newRow("link to a folder over an old file, F5")
        << "to-dir" << false << QByteArray("old") << "to-dir"
        << "link:d";
    QTest::newRow("link to nothing, F5") << "dangling" << false << QByteArray() << "dangling"
                                         << "link:nowhere";
}

void TestFileOps::links()
{
    // A link to a book is copied as the book and a move takes only the link away; any other
    // link is copied as the link, never followed.
    QFETCH(QString, entry);
    QFETCH(bool, move);
    QFETCH(QByteArray, existing);
    QFETCH(QString, arrived);
    QFETCH(QString, expected);
    settings().conf_overwrite = false;
    Rig rig;
    makeTree(rig.s(), {"d/book", "shelf/"}, {{"d/book", "book"}});
    QVERIFY(QFile::link("d/book", rig.s("to-book")));
    QVERIFY(QFile::link("d", rig.s("to-dir")));
    QVERIFY(QFile::link("nowhere", rig.s("dangling")));
    QVERIFY(QFile::link("../d/book", rig.s("shelf/ln")));
    const QStringList before = treeOf(rig.s());
    if (!existing.isEmpty())
        makeTree(rig.t(), {entry}, {{entry, existing}});

    QVERIFY(rig.copy({entry}, move));
    QStringList left = before;
    // Takes away the entry and everything below it by comparing the first path component: "shelf/"
    // and "shelf/ln" both give "shelf". All else has to stay, above all d/book, which the links
    // lead to.
    if (move)
        left.removeIf([&](const QString& e) { return e.section('/', 0, 0) == entry; });
    QCOMPARE(treeOf(rig.s()), left);
    QCOMPARE(contentOf(rig.s("d/book")), QByteArray("book"));
    const QFileInfo target(rig.t(arrived));
    if (expected == "book") {
        QVERIFY(!target.isSymLink());
        QCOMPARE(contentOf(target.filePath()), QByteArray("book"));
    } else {
        QVERIFY(target.isSymLink());
        // The prefix "link:" has five characters, so "link:nowhere" leaves "nowhere". The raw text
        // is compared, so a link rewritten to an absolute path would not pass.
        QCOMPARE(linkText(target.filePath()), expected.mid(5).toStdString());
    }
}

void TestFileOps::progressCountsFilesAndBytes()
{
    Rig rig;
    makeTree(rig.s(), {"d/a", "d/e/b", "c"}, {{"d/a", "12345"}, {"c", QByteArray(9 << 20, 'c')}});
    // A link to a book brings the book's bytes; one to a directory is an entry without bytes.
    QVERIFY(QFile::link("../a", rig.s("d/e/link")));
    QVERIFY(QFile::link("..", rig.s("d/e/up")));
    QVERIFY(rig.copy({"d", "c"}));
    const QList<ReportProgress>& steps = rig.report.steps;
    QVERIFY(steps.size() >= 6);
    // The 11 bytes beside the 9 MiB of c are 5 for d/a, 1 for the default content of d/e/b and 5
    // more for the link to a. The link "up" leads to a directory and adds nothing, but it still
    // counts as one of the five entries.
    const qint64 bytes = (qint64(9) << 20) + 11;
    for (const ReportProgress& p : steps) {
        QCOMPARE(p.filesTotal, qint64(5));
        QCOMPARE(p.bytesTotal, bytes);
    }
    QCOMPARE(steps.first().filesDone, qint64(0));
    QCOMPARE(steps.last().filesDone, qint64(5));
    QCOMPARE(steps.last().bytesDone, bytes);
    // The large file reports within itself, with its name already in the log.
    const auto within = std::find_if(steps.begin(), steps.end(), [](const ReportProgress& p) {
        // d is copied before c, so four entries and 11 bytes are done when c begins. Any count
        // above 11 with four entries finished is therefore a report from within c.
        return p.filesDone == 4 && p.bytesDone > 11;
    });
    QVERIFY(within != steps.end());
    // The step's index also finds the unfinished log line of that moment: the name is written, the
    // result is not.
    QCOMPARE(rig.report.lastLines.at(within - steps.begin()),
             QStringLiteral("File: %1 ...").arg(rig.s("c")));
}

void TestFileOps::progressEndsOnWhatWasDone()
{
    // The last state shown is the work done: skipped, failed and cancelled files add nothing.
    Rig rig;
    makeTree(rig.s(), {"a", "b", "c", "d"});
    makeTree(rig.t(), {"b", "d"});
    // b and d exist in the target and are both refused. That leaves a and c with one byte each:
    // two files and two bytes done, out of a total of four that still includes the skipped ones.
    rig.questions.answers = {Questions::No, Questions::No};
    QVERIFY(!rig.copy({"a", "b", "c", "d"}));
    // Taken as a copy, since the list grows and is cleared further on.
    ReportProgress last = rig.report.steps.last();
    QCOMPARE(last.filesDone, qint64(2));
    QCOMPARE(last.filesTotal, qint64(4));
    QCOMPARE(last.bytesDone, qint64(2));

    // A conversion that failed.
    makeTree(rig.s(), {"broken.fb2"}, {{"broken.fb2", "<FictionBook><body>"}});
    QVERIFY(!rig.copy({"broken.fb2"}, false, {}, true));
    last = rig.report.steps.last();
    QCOMPARE(last.filesDone, qint64(0));
    QCOMPARE(last.bytesDone, qint64(0));
    QCOMPARE(last.filesTotal, qint64(1));

    // A large file cancelled midway gives back the bytes it had shown.
    rig.report.steps.clear();
    // Clearing steps first makes the count below speak for this run only. More than two steps show
    // that bytes were reported on the way before the last step returned to 0.
    makeTree(rig.s(), {"large"}, {{"large", QByteArray(12 << 20, 'l')}});
    rig.report.cancelInsideFile = true;
    QVERIFY(!rig.copy({"large"}));
    QVERIFY(rig.report.steps.size() > 2);
    QCOMPARE(rig.report.steps.last().bytesDone, qint64(0));
}

void TestFileOps::fatCopyAndMove_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("verify");
    QTest::newRow("copy") << false << false;
    QTest::newRow("move") << true << false;
    QTest::newRow("move, read back") << true << true;
}

// Onto the reader's card: the tree arrives whole, times within FAT's 2-second step, and the
// log ends once the data is on the device.
void TestFileOps::fatCopyAndMove()
{
    QFETCH(bool, move);
    // The tag is a plain character pointer, and comparing it with a QByteArray compares the text
    // and not the address.
    settings().verify_move = QTest::currentDataTag() == QByteArray("move, read back");
    Rig rig;
    rig.targetOnFat();
    QUIREBAY_SKIP_WITHOUT(*rig.fat);
    makeTree(rig.s(), {"d/x", "d/sub/y", "Book.fb2"},
             {{"d/sub/y", "why"}, {"Book.fb2", QByteArray(3 << 20, 'b')}});
    // 27 seconds is odd, so FAT cannot store it exactly.
    const QDateTime oddTime = oldTime.addSecs(1);
    for (const char* file : {"d/sub/y", "Book.fb2"}) {
        QFile f(rig.s(file));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(oddTime, QFileDevice::FileModificationTime));
    }

    QVERIFY2(rig.copy({"d", "Book.fb2"}, move), qPrintable(rig.report.plain));
    QCOMPARE(treeOf(rig.t()), QStringList({"Book.fb2", "d/", "d/sub/", "d/sub/y", "d/x"}));
    QCOMPARE(contentOf(rig.t("d/sub/y")), QByteArray("why"));
    QCOMPARE(contentOf(rig.t("Book.fb2")), QByteArray(3 << 20, 'b'));
    for (const char* file : {"d/sub/y", "Book.fb2"}) {
        // Rounded down from 27 to 26 seconds, the stored time gives -1. The allowed range takes in
        // 0 and -1: the copy may be older by less than one step of FAT but never newer than its
        // source.
        const qint64 late = oddTime.secsTo(QFileInfo(rig.t(file)).lastModified());
        QVERIFY2(late <= 0 && late > -2, file);
    }
    QCOMPARE(treeOf(rig.s()).isEmpty(), move);
    // This line has to be the last one of the log, as it may be written only after everything has
    // been flushed. It names the volume by its canonical path, so the path from t() is resolved
    // before the comparison.
    QVERIFY2(rig.report.plain.endsWith(QStringLiteral("The data is on the device: %1\n")
                                           .arg(QFileInfo(rig.t()).canonicalFilePath())),
             qPrintable(rig.report.plain));
}

// One name in two spellings is one entry on FAT: a folder merges into the one there, and a
// file replaces the old one (after the question) instead of standing beside it.
void TestFileOps::fatTwoSpellings()
{
    Rig rig;
    rig.targetOnFat();
    QUIREBAY_SKIP_WITHOUT(*rig.fat);
    makeTree(rig.t(), {"Books/a", "BOOK.FB2"}, {{"BOOK.FB2", "old"}});
    makeTree(rig.s(), {"books/b", "Book.fb2"}, {{"Book.fb2", "new"}});
    rig.questions.answers = {Questions::Yes};

    QVERIFY2(rig.copy({"books", "Book.fb2"}), qPrintable(rig.report.plain));
    // Only the file asks. The folder "books" meets "Books" and goes into it without a question,
    // and it keeps the spelling it had.
    QCOMPARE(rig.questions.asked.size(), 1);
    const QStringList tree = treeOf(rig.t());
    // Four entries are the book and Books with a and b; a second spelling standing beside the
    // first would make more. The book's name is compared in lower case, so either spelling of it
    // is accepted.
    QCOMPARE(tree.size(), 4);
    QCOMPARE(tree.mid(1), QStringList({"Books/", "Books/a", "Books/b"}));
    QCOMPARE(tree.first().toLower(), QStringLiteral("book.fb2"));
    QCOMPARE(contentOf(rig.t("Book.fb2")), QByteArray("new"));
}

void TestFileOps::fatFlushFails_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move") << true;
}

// A card that fails to take the data: the run is not clean, the log names the volume and the
// reason, and a move keeps its source.
void TestFileOps::fatFlushFails()
{
    QFETCH(bool, move);
    Rig rig;
    rig.targetOnFat();
    QUIREBAY_SKIP_WITHOUT(*rig.fat);
    makeTree(rig.s(), {"book.epub"}, {{"book.epub", "text"}});
    const FailingFlush failing(rig.t());

    QVERIFY(!rig.copy({"book.epub"}, move));
    // Shows that a flush was really tried and refused, so the failure checked below does not come
    // from something else.
    QVERIFY(FailingFlush::refused() > 0);
    const QString volume = QFileInfo(rig.t()).canonicalFilePath();
    QVERIFY2(rig.report.plain.endsWith(
                 QStringLiteral("Writing to the device %1 ... FAIL\n      Input/output error\n")
                     .arg(volume)),
             qPrintable(rig.report.plain));
    QVERIFY(QFileInfo::exists(rig.s("book.epub")));
    // The source may go only after its copy is on the device, so the failed flush turns the
    // removal down. The copying itself is still reported as OK, with the reason for the source
    // that stayed below it.
    if (move)
        QVERIFY2(rig.report.plain.contains(
                     QStringLiteral("OK,Not removed\n      The copy could not be written to the "
                                    "device: Input/output error\n")),
                 qPrintable(rig.report.plain));
}

// A full card: fusefat answers with EPERM where the kernel says ENOSPC; the move keeps its
// source and the rest goes on.
void TestFileOps::fatFull()
{
    Rig rig;
    rig.targetOnFat(qint64(4) << 20);
    QUIREBAY_SKIP_WITHOUT(*rig.fat);
    // 6 MiB do not fit on a volume of 4 MiB, while the single byte of small does once the part of
    // big has been cleared away.
    makeTree(rig.s(), {"big", "small"}, {{"big", QByteArray(6 << 20, 'b')}});
    // The plan would refuse what does not fit; here the card fills while the move runs.
    rig.filledSincePlanned = true;

    QVERIFY(!rig.copy({"big", "small"}, true));
    QVERIFY2(rig.report.plain.contains(QStringLiteral("File: %1 ...  FAIL\n").arg(rig.s("big"))),
             qPrintable(rig.report.plain));
    QCOMPARE(treeOf(rig.s()), QStringList{"big"});
    QCOMPARE(treeOf(rig.t()), QStringList{"small"});
    // One failed file does not spare the flush: small was moved, so the log still has to end by
    // saying that its data has arrived.
    QVERIFY(rig.report.plain.endsWith(QStringLiteral("The data is on the device: %1\n")
                                          .arg(QFileInfo(rig.t()).canonicalFilePath())));
}

// The copy made beside the folder takes its name by a rename, which fusefat stamps with its own
// time: the book keeps its time all the same.
void TestFileOps::fatFileReplacesFolder()
{
    settings().conf_overwrite = false;
    Rig rig;
    rig.targetOnFat();
    QUIREBAY_SKIP_WITHOUT(*rig.fat);
    makeTree(rig.t(), {"book.fb2/x"});
    makeTree(rig.s(), {"book.fb2"}, {{"book.fb2", "new"}});
    setOldTime(rig.s("book.fb2"));

    QVERIFY2(rig.copy({"book.fb2"}), qPrintable(rig.report.plain));
    QCOMPARE(treeOf(rig.t()), QStringList{"book.fb2"});
    QCOMPARE(contentOf(rig.t("book.fb2")), QByteArray("new"));
    // 26 seconds fits FAT's step, so the difference should be 0; the range leaves room for the
    // usual rounding. If the time of the rename had stayed, the book would be years newer and the
    // difference far above 0.
    const qint64 late = oldTime.secsTo(QFileInfo(rig.t("book.fb2")).lastModified());
    QVERIFY2(late <= 0 && late > -2, qPrintable(QString::number(late)));
}

void TestFileOps::cyrillicCase_data()
{
    QTest::addColumn<bool>("exFat");
    QTest::newRow("exFAT") << true;
    QTest::newRow("FAT through fusefat") << false;
}

// Cyrillic letters have case too: on exFAT "Книга.fb2" and "книга.fb2" are one entry. fusefat
// stores no name outside ASCII at all; the plan refuses two spellings before that matters.
void TestFileOps::cyrillicCase()
{
    QFETCH(bool, exFat);
    Rig rig;
    rig.targetOnFat(qint64(16) << 20, exFat ? FatVolume::Format::ExFat : FatVolume::Format::Fat);
    QUIREBAY_SKIP_WITHOUT(*rig.fat);
    // The source directory has to tell case apart, or these two names would be one file and there
    // would be no clash to refuse.
    makeTree(rig.s(), {"Ёж.fb2", "ёж.fb2"});
    QVERIFY(!rig.copy({"Ёж.fb2", "ёж.fb2"}));
    QVERIFY2(rig.report.plain.contains(QStringLiteral("%1 and %2 would both be written as ёж.fb2")
                                           .arg(rig.s("Ёж.fb2"), rig.s("ёж.fb2"))),
             qPrintable(rig.report.plain));
    // The clash is found before the copying begins, so not even the first of the two files is
    // written.
    QCOMPARE(treeOf(rig.t()), QStringList());

    makeTree(rig.s(), {"Книга.fb2", "Папка/b"}, {{"Книга.fb2", "new"}});
    if (!exFat) {
        // The move fails as the card refuses the name, and keeps its source.
        QVERIFY(!rig.copy({"Книга.fb2"}, true));
        QVERIFY2(rig.report.plain.endsWith(
                     QStringLiteral("File: %1 ...FAIL\n      Operation not permitted\n")
                         .arg(rig.s("Книга.fb2"))),
                 qPrintable(rig.report.plain));
        QCOMPARE(contentOf(rig.s("Книга.fb2")), QByteArray("new"));
        QCOMPARE(treeOf(rig.t()), QStringList());
        return;
    }

    // Another spelling of an entry there is that entry: the book replaces it after the
    // question, the folder merges into it.
    makeTree(rig.t(), {"книга.fb2", "папка/a"}, {{"книга.fb2", "old"}});
    rig.questions.answers = {Questions::Yes};
    QVERIFY2(rig.copy({"Папка", "Книга.fb2"}), qPrintable(rig.report.plain));
    QCOMPARE(rig.questions.asked.size(), 1);
    // The question uses the spelling of the source, although the entry in the target is written
    // with a small letter.
    QCOMPARE(rig.questions.asked.first().text,
             QStringLiteral("File %1 exists. Overwrite ?").arg(rig.t("Книга.fb2")));
    QStringList tree = treeOf(rig.t());
    QCOMPARE(tree.size(), 4);
    // The merged folder keeps the spelling it had on the volume and now holds the files of both
    // sides.
    QCOMPARE(tree.mid(1), QStringList({"папка/", "папка/a", "папка/b"}));
    // A third spelling opens the same file, so the new content has taken the place of the old and
    // does not stand beside it.
    QCOMPARE(contentOf(rig.t("КНИГА.FB2")), QByteArray("new"));

    // F4 that changes only the case of a Cyrillic name renames the entry in place; another
    // entry's spelling is refused.
    const QString book = tree.first();
    PanelState state;
    state.currentPath = rig.t();
    // By case-blind comparison the new name is already taken, by the entry itself. That must not
    // count as a clash, or a change of case alone could never be made.
    QVERIFY(renameInPlace(state, "папка", "ПАПКА"));
    // By now the folder is called "ПАПКА", which is the same name to exFAT, so the book may not
    // take it. The checks below find both entries as they were.
    QVERIFY(!renameInPlace(state, book, "Папка"));
    tree = treeOf(rig.t());
    QVERIFY(tree.removeOne(book));
    QCOMPARE(tree, QStringList({"ПАПКА/", "ПАПКА/a", "ПАПКА/b"}));
}

void TestFileOps::deleteTree()
{
    Rig rig;
    makeTree(rig.s(), {"full/x", "full/sub/y", "full/sub/deeper/", "empty/", "f", "also/z"});
    rig.panel.selected = {"full", "empty", "f", "also"};
    // Directories are handled first and in the order given, so No is for full and Yes is for also.
    // empty holds nothing and f is a file, so neither uses up an answer.
    rig.questions.answers = {Questions::No, Questions::Yes};

    QVERIFY(!rig.remove({"f", "full", "empty", "also"}));
    // Only non-empty directories of the top level are asked about.
    QCOMPARE(rig.questions.asked.size(), 2);
    QCOMPARE(rig.questions.asked.at(0).text,
             QStringLiteral("Directory %1 is not empty. Delete anyway ?").arg(rig.s("full")));
    QCOMPARE(treeOf(rig.s()),
             QStringList({"full/", "full/sub/", "full/sub/deeper/", "full/sub/y", "full/x"}));
    QCOMPARE(rig.panel.selected, QSet<QString>{"full"});
    const QString s = rig.s();
    // f was named first but is logged last, after the folders. A skipped folder still gets its
    // opening and closing line, with nothing in between.
    QCOMPARE(rig.report.plain, QStringLiteral("Remove files from %1\n"
                                              ">Dir: %1/full\n"
                                              "<Dir: %1/full - SKIP\n"
                                              ">Dir: %1/empty\n"
                                              "<Dir: %1/empty - OK\n"
                                              ">Dir: %1/also\n"
                                              "File: %1/also/z ... OK\n"
                                              "<Dir: %1/also - OK\n"
                                              "File: %1/f ... OK\n")
                                   .arg(s));

    // full is now deleted with all its levels on one answer; its inner folders were not asked
    // about before either.
    rig.questions.answers = {Questions::YesToAll};
    QVERIFY(rig.remove({"full"}));
    QCOMPARE(treeOf(rig.s()), QStringList());
}

void TestFileOps::deleteFollowsNoLink()
{
    Rig rig;
    makeTree(rig.t(), {"precious/book"});
    QVERIFY(QFile::link(rig.t("precious"), rig.s("link")));
    makeTree(rig.s(), {"d/"});
    // The link makes d a folder that is not empty, so its deletion asks and needs the Yes below.
    // The removal has to take the link away without going through it, both here and at the top
    // level.
    QVERIFY(QFile::link(rig.t("precious"), rig.s("d/inner")));
    rig.questions.answers = {Questions::Yes};

    QVERIFY(rig.remove({"link", "d"}));
    QCOMPARE(treeOf(rig.s()), QStringList());
    QCOMPARE(treeOf(rig.t()), QStringList({"precious/", "precious/book"}));
}

void TestFileOps::deleteFailureStaysSelected()
{
    if (const QString why = mountUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    Rig rig;
    makeTree(rig.s(), {"d/a", "d/locked/b", "f"});
    // b can neither be removed nor its folder emptied, so d fails as a whole. a and f are deleted
    // all the same, and just d keeps its selection.
    ReadOnlyBind locked(rig.s("d/locked"));
    QVERIFY(locked.readOnly);
    rig.panel.selected = {"d", "f"};
    rig.questions.answers = {Questions::Yes};

    QVERIFY(!rig.remove({"d", "f"}));
    QCOMPARE(treeOf(rig.s()), QStringList({"d/", "d/locked/", "d/locked/b"}));
    QCOMPARE(rig.panel.selected, QSet<QString>{"d"});
    QVERIFY(rig.report.plain.contains(QStringLiteral("<Dir: %1 - FAIL\n").arg(rig.s("d"))));
}

void TestFileOps::deleteNothing()
{
    Rig rig;
    makeTree(rig.s(), {"f"});
    // An empty list counts as a clean run: nothing was skipped and nothing failed.
    QVERIFY(rig.remove({}));
    QCOMPARE(treeOf(rig.s()), QStringList{"f"});
    QCOMPARE(FileOps::deleteConfirmText(rig.s(), {}, 100).t3,
             QStringLiteral("Delete 0 file(s)/dir(s):"));
}

// The class with Q_OBJECT is defined in a .cpp, so the code that moc generates for it has to be
// included after it. Without that include the test's meta-object would not be there to link
// against.
QUIREBAY_TEST_MAIN(TestFileOps)
#include "tst_fileops.moc"
