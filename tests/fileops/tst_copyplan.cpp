/*
 * Checks how a copy is planned against the rules of a target volume and how the run then obeys
 * that plan. Most of the planning tests hand planCopy() a TargetVolume filled in by hand, so FAT
 * names, block sizes and free space can be tried on an ordinary temporary directory, and linesOf()
 * turns the result into short texts that data rows can spell out. The run tests drive
 * FileOps::copyEntries() with scripted questions and a captured log, then compare the trees on
 * both sides. The ontoFat tests and fatTarget() work on a real FAT volume and are skipped where
 * there is none. Settings and the default locale are shared by the whole process: init() resets
 * the settings before a test, but not the locale.
 */
#include "fileops/CopyPlan.h"
#include "fileops/FileOps.h"
#include "fileops/PanelState.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/FatVolume.h"
#include "support/FileTree.h"
#include "support/Mounts.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

namespace
{
// A volume that keeps FAT's rules and has room for everything.
TargetVolume fatRules()
{
    // The size limit and the space fields keep their defaults here. A test that needs a limit sets
    // it on the returned value, as largeFile() does with maxFileBytes.
    TargetVolume volume;
    volume.fatNames = true;
    volume.ignoresCase = true;
    volume.storesLinks = false;
    return volume;
}

// The plan's renames, left-out files and problems as lines relative to the two directories.
struct PlanLines {
    QStringList renamed, leftOut, problems;
};
PlanLines linesOf(const CopyPlan& plan, const QString& from, const QString& to)
{
    // The slash is part of the prefix, so a sibling directory whose name merely begins the same
    // way is not cut. A bare name matches neither prefix and passes unchanged: a_b stays a_b,
    // while A_B inside the target directory becomes target:A_B.
    const auto rel = [&](const QString& path) {
        if (path.startsWith(from + '/'))
            return path.mid(from.size() + 1);
        if (path.startsWith(to + '/'))
            return QStringLiteral("target:") + path.mid(to.size() + 1);
        return path;
    };
    // Indexed by the numeric value of PlanProblem's kind, so the order here has to follow that
    // enum. A kind added there needs its text at the same position.
    static const char* const kinds[] = {"NoSpace",   "TooLarge",   "SameName",
                                        "NameTaken", "TargetGone", "OtherVolume"};
    PlanLines lines;
    for (const CopyPlan::Renamed& r : plan.renamed)
        lines.renamed.append(rel(r.source) + " -> " + r.name);
    for (const QString& path : plan.leftOut)
        lines.leftOut.append(rel(path));
    for (const PlanProblem& p : plan.problems) {
        QString line = QString::fromLatin1(kinds[p.kind]);
        for (const QString& part : {p.source, p.other, p.name}) {
            // Parts a problem does not use are dropped, so the number of words in a line depends
            // on the kind: a NoSpace problem with no paths gives just "NoSpace", a SameName one
            // gives both sources and the shared name.
            if (!part.isEmpty())
                line += ' ' + rel(part);
        }
        lines.problems.append(line);
    }
    return lines;
}

// Makes a file of size bytes that takes no room on the disk.
bool makeSparse(const QString& path, qint64 size)
{
    QFile file(path);
    // Growing a file with resize() writes no data, yet its size reads as the full length, which is
    // what a plan counts. False means the file system could not do it, and callers then skip or
    // fail.
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}
} // namespace

// What a copy will write, worked out before its first byte, and how the run follows it.
class TestCopyPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. Without it the
    // skip_companions set in moveLeavesCompanionsBehind() would carry over into later tests, since
    // settings() is shared.
    void init() { settings().setDefaults(); }

    void fatNames_data();
    void fatNames();
    void plan_data();
    void plan();
    void space_data();
    void space();
    void links_data();
    void links();
    void recheck_data();
    void recheck();
    void largeFile_data();
    void largeFile();
    void refusalText();
    void confirmNotes();

    void runFollowsPlan();
    void moveLeavesCompanionsBehind();
    void refusedPlanWritesNothing();

    void fatTarget();
    void ontoFat_data();
    void ontoFat();
    void ontoFatTooFull();
    void ontoFatLeavesLinks();
    void ontoFatAnotherSpellingIsReplaced();
};

void TestCopyPlan::fatNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe"); // the name itself when FAT stores it
    QTest::newRow("plain") << "Book 1.fb2"
                           << "Book 1.fb2";
    QTest::newRow("leading dot and space") << " .hidden"
                                           << " .hidden";
    // Eight characters, each replaced by one underscore, so the length stays the same. The slash
    // is not among them because it cannot be part of a file name.
    QTest::newRow("every forbidden character") << "a\\b:c*d?e\"f<g>h|i"
                                               << "a_b_c_d_e_f_g_h_i";
    // The tab, 0x01 and 0x1f each become an underscore. A digit or a letter from a to f typed
    // right after \x1f would be read as part of the escape.
    QTest::newRow("control characters") << QString("tab\there\x01\x1f") << "tab_here__";
    // Dots and spaces are stripped from the end in any mixture, not just one run of either.
    QTest::newRow("trailing dots and spaces") << "name. . "
                                              << "name";
    // The question mark becomes an underscore, which is neither dot nor space, so stripping the
    // end stops there: "what?. " gives "what_".
    QTest::newRow("forbidden then trailing") << "what?. "
                                             << "what_";
    // Stripping leaves nothing here, and an empty name cannot be written, so a single underscore
    // takes its place.
    QTest::newRow("dots alone") << "..."
                                << "_";
    QTest::newRow("Cyrillic stays") << "Книга: том 1.fb2"
                                    << "Книга_ том 1.fb2";
}

void TestCopyPlan::fatNames()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    // Ties the two functions together: a name counts as storable exactly when making it safe
    // changes nothing.
    QCOMPARE(fatCanStore(name), safe == name);
    QCOMPARE(fatSafeName(name), safe);
    // The safe name must itself pass the check, or a renamed file would still fail on the volume.
    QVERIFY(fatCanStore(fatSafeName(name)));
}

void TestCopyPlan::plan_data()
{
    QTest::addColumn<QStringList>("tree");     // the source directory
    QTest::addColumn<QStringList>("entries");  // copied from it
    QTest::addColumn<QStringList>("existing"); // the target directory before
    QTest::addColumn<bool>("fat");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<bool>("skip"); // companions
    QTest::addColumn<QStringList>("renamed");
    QTest::addColumn<QStringList>("leftOut");
    QTest::addColumn<QStringList>("problems");

    const QStringList none;
    QTest::newRow("names FAT stores")
        << QStringList{"a.fb2", "d/b c.txt"} << QStringList{"a.fb2", "d"} << none << true << false
        << true << none << none << none;
    // A folder comes before its contents, and its children are listed by source path with the bare
    // new name. d./ok has no line of its own: its path changes with the folder, but its name does
    // not.
    QTest::newRow("names FAT cannot store")
        << QStringList{"a:b.fb2", "q?.txt", "d./x*y", "d./ok"}
        << QStringList{"d.", "a:b.fb2", "q?.txt"} << none << true << false << true
        << QStringList{"d. -> d", "d./x*y -> x_y", "a:b.fb2 -> a_b.fb2", "q?.txt -> q_.txt"} << none
        << none;
    // The same kind of names as above, but with default volume rules: nothing is renamed.
    QTest::newRow("any name on other volumes")
        << QStringList{"a:b.fb2", "d./x*y"} << QStringList{"a:b.fb2", "d."} << none << false
        << false << true << none << none << none;
    // a:b turns into a_b, which another source already has. The rename is still listed although
    // the plan is refused; the problem names both sources and then the shared name.
    QTest::newRow("renamed onto another source")
        << QStringList{"a:b", "a_b"} << QStringList{"a:b", "a_b"} << none << true << false << true
        << QStringList{"a:b -> a_b"} << none << QStringList{"SameName a:b a_b a_b"};
    QTest::newRow("renamed onto an entry of the target")
        << QStringList{"d/a:b"} << QStringList{"d"} << QStringList{"d/A_B"} << true << false << true
        << QStringList{"d/a:b -> a_b"} << none << QStringList{"NameTaken d/a:b target:d/A_B a_b"};
    // The shared name is given in the spelling of the later source, book.fb2. These rows need a
    // temporary directory that tells case apart, or the two files could not exist side by side.
    QTest::newRow("two spellings of one name")
        << QStringList{"Book.fb2", "book.fb2", "x"} << QStringList{"Book.fb2", "book.fb2", "x"}
        << none << true << false << true << none << none
        << QStringList{"SameName Book.fb2 book.fb2 book.fb2"};
    QTest::newRow("two spellings inside a folder")
        << QStringList{"d/A", "d/a"} << QStringList{"d"} << none << true << false << true << none
        << none << QStringList{"SameName d/A d/a a"};
    // Both folders hold an x, yet only the folders are reported. Entering the second one would add
    // a clash for x that merely follows from the first.
    QTest::newRow("two spellings of a folder, not entered twice")
        << QStringList{"D/x", "d/x"} << QStringList{"D", "d"} << none << true << false << true
        << none << none << QStringList{"SameName D d d"};
    // Ignoring case has to cover letters outside ASCII too.
    QTest::newRow("two spellings of a Cyrillic name")
        << QStringList{"Книга.fb2", "книга.fb2"} << QStringList{"Книга.fb2", "книга.fb2"} << none
        << true << false << true << none << none
        << QStringList{"SameName Книга.fb2 книга.fb2 книга.fb2"};
    QTest::newRow("another spelling of a Cyrillic entry of the target is that entry")
        << QStringList{"Ёж.fb2", "Папка/x"} << QStringList{"Ёж.fb2", "Папка"}
        << QStringList{"ёж.fb2", "папка/X"} << true << false << true << none << none << none;
    // With default volume rules the comparison is exact, so the pair that clashes above is
    // accepted here.
    QTest::newRow("two spellings where case counts")
        << QStringList{"Book.fb2", "book.fb2"} << QStringList{"Book.fb2", "book.fb2"} << none
        << false << false << true << none << none << none;
    // Unlike d/a:b above, whose new name hits A_B in the target, these names are not changed by
    // the plan. Matching an existing entry in another spelling is then an ordinary overwrite or
    // folder merge, not NameTaken.
    QTest::newRow("another spelling of an entry of the target is that entry")
        << QStringList{"Book.fb2", "D/x"} << QStringList{"Book.fb2", "D"}
        << QStringList{"book.fb2", "d/X"} << true << false << true << none << none << none;
    // Both book.fb2 and book.fb2.zip would become book.epub, a clash even where case counts.
    // book.txt is not converted and so stays out of it. Conversion alone does not count as a
    // rename, hence the empty renamed list.
    QTest::newRow("two books converted to one name")
        << QStringList{"book.fb2", "book.fb2.zip", "book.txt"}
        << QStringList{"book.fb2", "book.fb2.zip", "book.txt"} << none << false << true << true
        << none << none << QStringList{"SameName book.fb2 book.fb2.zip book.epub"};
    // The FAT rules apply to the name after conversion, so the rename shows a_.epub and not
    // a_.fb2.
    QTest::newRow("converted name FAT cannot store")
        << QStringList{"a?.fb2"} << QStringList{"a?.fb2"} << none << true << true << true
        << QStringList{"a?.fb2 -> a_.epub"} << none << none;
    // Thumbs.db is matched in any case. A file named just "._" and a folder whose name begins with
    // "._" are not companions and are copied, which is why neither appears among the left-out
    // files.
    QTest::newRow("companions") << QStringList{"._a.fb2",     ".DS_Store", "a.fb2", "d/Thumbs.db",
                                               "d/thumbs.DB", "d/._",      "._d/x"}
                                << QStringList{"._a.fb2", ".DS_Store", "a.fb2", "d", "._d"} << none
                                << false << false << true << none
                                << QStringList{"._a.fb2", ".DS_Store", "d/Thumbs.db", "d/thumbs.DB"}
                                << none;
    QTest::newRow("companions kept")
        << QStringList{"._a.fb2", "d/Thumbs.db"} << QStringList{"._a.fb2", "d"} << none << true
        << false << false << none << none << none;
}

void TestCopyPlan::plan()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, existing);
    QFETCH(bool, fat);
    QFETCH(bool, convert);
    QFETCH(bool, skip);
    QTemporaryDir from, to;
    // Both trees must exist before planCopy() runs, because it reads the source for its contents
    // and the target for names already taken.
    makeTree(from.path(), tree);
    makeTree(to.path(), existing);
    PlanOptions options;
    options.convert = convert;
    options.skipCompanions = skip;
    options.fb2Pattern = settings().fb2_pattern;
    const CopyPlan plan =
        planCopy(from.path(), entries, to.path(), options, fat ? fatRules() : TargetVolume());

    const PlanLines lines = linesOf(plan, from.path(), to.path());
    QTEST(lines.renamed, "renamed");
    QTEST(lines.leftOut, "leftOut");
    QTEST(lines.problems, "problems");
    // Any problem refuses the whole plan; there is no kind that is a mere warning in these rows.
    QCOMPARE(plan.refused(), !lines.problems.isEmpty());
}

void TestCopyPlan::space_data()
{
    QTest::addColumn<QStringList>("tree"); // "name=bytes", all copied
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<qint64>("block");
    QTest::addColumn<qint64>("available"); // -1: unknown
    QTest::addColumn<bool>("move");
    QTest::addColumn<qint64>("needed");
    QTest::addColumn<bool>("refused");

    // In blocks of 512, 1000 bytes take 2 blocks and 2000 take 4: 1024 + 2048 = 3072. Exactly that
    // much is free, and an exact fit is accepted.
    QTest::newRow("fits") << QStringList{"a=1000", "b=2000"} << QStringList() << qint64(512)
                          << qint64(3072) << false << qint64(3072) << false;
    // Three bytes of data need three blocks, 3 x 4096 = 12288, which is more than the 8192 free.
    QTest::newRow("each file takes whole blocks")
        << QStringList{"a=1", "b=1", "c=1"} << QStringList() << qint64(4096) << qint64(8192)
        << false << qint64(12288) << true;
    // One block for the folder d and one for x make 2048, a single byte more than is free.
    QTest::newRow("a new folder takes a block")
        << QStringList{"d/x=1"} << QStringList() << qint64(1024) << qint64(2047) << false
        << qint64(2048) << true;
    // The trailing slash makes d a folder in the target beforehand, so only the block for x is
    // counted.
    QTest::newRow("an existing folder takes none")
        << QStringList{"d/x=1"} << QStringList{"d/"} << qint64(1024) << qint64(1024) << false
        << qint64(1024) << false;
    // The new file is whole before the old one goes.
    QTest::newRow("a replaced file needs room beside the old one")
        << QStringList{"a=3000", "b=100"} << QStringList{"a=3000"} << qint64(1) << qint64(3099)
        << false << qint64(3100) << true;
    // The first new file needs 1000 bytes beside its old version; once the old 3000 go, there is
    // more room than before, so the second adds nothing to the 1000.
    QTest::newRow("a replaced file gives its room back")
        << QStringList{"a=1000", "b=1000"} << QStringList{"a=3000", "b=3000"} << qint64(1)
        << qint64(1000) << false << qint64(1000) << false;
    // The need is still worked out as 5000, but with no free space to compare it with there is no
    // problem to report.
    QTest::newRow("unknown space refuses nothing")
        << QStringList{"a=5000"} << QStringList() << qint64(1) << qint64(-1) << false
        << qint64(5000) << false;
    // Such a move needs no second copy of the data, so it passes even with no free space at all.
    QTest::newRow("a move within one volume takes nothing")
        << QStringList{"a=5000", "d/x=5000"} << QStringList() << qint64(1) << qint64(0) << true
        << qint64(0) << false;
}

void TestCopyPlan::space()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, existing);
    QFETCH(qint64, block);
    QFETCH(qint64, available);
    QFETCH(bool, move);
    QFETCH(qint64, needed);
    QFETCH(bool, refused);
    // Both on one volume, as a move within one needs.
    QTemporaryDir base;
    const QString from = base.filePath("from"), to = base.filePath("to");
    QStringList entries;
    // Takes items such as "d/x=1": a file d/x of one byte, with d noted once as the entry to copy.
    // An item without "=" has an empty size, which toLongLong() reads as 0. Passing null for top
    // skips collecting entries, as for the target's own tree.
    const auto make = [](const QString& root, const QStringList& sized, QStringList* top) {
        for (const QString& item : sized) {
            const QString name = item.section('=', 0, 0);
            const qint64 bytes = item.section('=', 1).toLongLong();
            makeTree(root, {name}, {{name, QByteArray(bytes, 'x')}});
            if (top && !top->contains(name.section('/', 0, 0)))
                top->append(name.section('/', 0, 0));
        }
    };
    QVERIFY(QDir().mkpath(from) && QDir().mkpath(to));
    make(from, tree, &entries);
    make(to, existing, nullptr);
    TargetVolume volume;
    volume.blockSize = block;
    // The sign has to be looked at before the cast: -1 turned into quint64 would be an enormous
    // amount of free space, so the amount is clamped to 0 and the flag says it is unknown.
    volume.spaceKnown = available >= 0;
    volume.available = quint64(qMax<qint64>(0, available));
    PlanOptions options;
    options.move = move;
    const CopyPlan plan = planCopy(from, entries, to, options, volume);
    // The need is a peak, not the sum of what stays. Replacing a (3000) and adding b (100) needs
    // 3100, as b may already be written while the old and new a both exist. The cast gives both
    // sides of QCOMPARE one type.
    QCOMPARE(qint64(plan.needed), needed);
    QCOMPARE(plan.refused(), refused);
    // first() needs a non-empty list; the comparison above has already ended the test if the plan
    // was not refused.
    if (refused)
        QCOMPARE(plan.problems.first().kind, PlanProblem::NoSpace);
}

void TestCopyPlan::links_data()
{
    QTest::addColumn<QStringList>("entries"); // of: d/book, to-book, to-dir, dangling, shelf/
    QTest::addColumn<bool>("fat");            // onto a volume that stores no links
    QTest::addColumn<QStringList>("leftOut"); // the links passed over
    QTest::addColumn<qint64>("files");        // what is copied
    QTest::addColumn<QStringList>("keeping"); // folders a move leaves behind

    const QStringList none;
    QTest::newRow("a link to a folder")
        << QStringList{"to-dir"} << true << QStringList{"to-dir"} << qint64(0) << none;
    QTest::newRow("a link to nothing")
        << QStringList{"dangling"} << true << QStringList{"dangling"} << qint64(0) << none;
    // A link to a file is followed and its content copied, so nothing is left out even on FAT.
    QTest::newRow("a link to a book is the book")
        << QStringList{"to-book"} << true << none << qint64(1) << none;
    // shelf holds a book, a link to it, a link to its parent and one to nothing.
    QTest::newRow("links inside a folder")
        << QStringList{"shelf"} << true << QStringList{"shelf/gone", "shelf/up"} << qint64(2)
        << QStringList{"shelf"};
    // Links stored as links count as files: to-dir and dangling make 2, and shelf adds b, ln, up
    // and gone, 6 in total. Under the FAT rules shelf alone gives 2, for b and ln.
    QTest::newRow("a volume that stores links")
        << QStringList{"to-dir", "dangling", "shelf"} << false << none << qint64(6) << none;
}

// FAT stores no links: the plan passes over those that a copy would make as links, and names
// them, before the first byte.
void TestCopyPlan::links()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, fat);
    QFETCH(QStringList, leftOut);
    QFETCH(qint64, files);
    QFETCH(QStringList, keeping);
    QTemporaryDir from, to;
    makeTree(from.path(), {"d/book", "shelf/b"});
    // The first argument is the target text and the second the link to make. Relative targets are
    // resolved from the link's own directory, so "b" in shelf/ln means shelf/b.
    QVERIFY(QFile::link("d/book", from.filePath("to-book")));
    QVERIFY(QFile::link("d", from.filePath("to-dir")));
    QVERIFY(QFile::link("nowhere", from.filePath("dangling")));
    QVERIFY(QFile::link("b", from.filePath("shelf/ln")));
    // Points back to the directory that holds shelf. Following it while walking the tree would
    // come round to shelf again without end.
    QVERIFY(QFile::link("..", from.filePath("shelf/up")));
    QVERIFY(QFile::link("nowhere", from.filePath("shelf/gone")));

    const CopyPlan plan =
        planCopy(from.path(), entries, to.path(), PlanOptions(), fat ? fatRules() : TargetVolume());
    QStringList links;
    for (const QString& link : plan.linksLeftOut) {
        links.append(link.mid(from.path().size() + 1));
        // leavesOut() is asked with the full source path, not the relative one used for the
        // comparison.
        QVERIFY(plan.leavesOut(link));
    }
    // The rows list the links alphabetically, so the check does not depend on the order in which
    // the plan met them.
    links.sort();
    QCOMPARE(links, leftOut);
    QCOMPARE(plan.files, files);
    QVERIFY(!plan.refused());
    // Links have a list of their own; leftOut is for companion files, and there are none in this
    // tree.
    QVERIFY(plan.leftOut.isEmpty());
    for (const QString& dir : keeping)
        QVERIFY(plan.keepsLeftOut(from.filePath(dir)));
    // A limit of 0 lists the names without cutting them off, so each left-out link can be looked
    // for below.
    const QString notes = planConfirmNotes(plan, from.path(), 0);
    QCOMPARE(notes.contains("The target stores no links; these will be left out:"),
             !leftOut.isEmpty());
    for (const QString& link : leftOut)
        QVERIFY2(notes.contains("<b><font color=#0000ff>" + link + "</font></b><br>"),
                 qPrintable(notes));
}

void TestCopyPlan::recheck_data()
{
    QTest::addColumn<qint64>("planned"); // free space when planned; -1: unknown
    QTest::addColumn<qint64>("now");     // free space right before the first byte
    QTest::addColumn<QString>("change"); // "gone", "volume" or none
    QTest::addColumn<QString>("problem");

    QTest::newRow("unchanged") << qint64(5000) << qint64(5000) << QString() << QString();
    // The file has 3000 bytes, so exactly 3000 free is still enough.
    QTest::newRow("filled, still room") << qint64(5000) << qint64(3000) << QString() << QString();
    // One byte short. Both amounts round to 2.93 KiB, and only the exact bytes in brackets show
    // the difference.
    QTest::newRow("filled since") << qint64(5000) << qint64(2999) << QString()
                                  << "Not enough free space on the target: 2.93 KiB (3,000 "
                                     "bytes) needed, 2.93 KiB (2,999 bytes) free";
    // Free space is now known to be 0, yet nothing is reported: a plan made without knowing the
    // space is not held to it later.
    QTest::newRow("space unknown when planned")
        << qint64(-1) << qint64(0) << QString() << QString();
    QTest::newRow("target gone") << qint64(5000) << qint64(5000) << "gone"
                                 << "The target folder %1 is no longer there";
    QTest::newRow("another volume there")
        << qint64(5000) << qint64(5000) << "volume"
        << "The target folder %1 now lies on another volume than the one the copy was planned "
           "for";
}

// Right before the first byte the run looks again: the disk may have filled, or the card been
// pulled or swapped, since the plan was confirmed.
void TestCopyPlan::recheck()
{
    QFETCH(qint64, planned);
    QFETCH(qint64, now);
    QFETCH(QString, change);
    QFETCH(QString, problem);
    // The expected texts have a decimal point and commas between thousands. The default locale
    // belongs to the process and stays set after this test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir from, base;
    const QString to = base.filePath("to");
    QVERIFY(QDir().mkpath(to));
    makeTree(from.path(), {"a"}, {{"a", QByteArray(3000, 'a')}});
    TargetVolume volume;
    volume.spaceKnown = planned >= 0;
    volume.available = quint64(qMax<qint64>(0, planned));
    CopyPlan plan = planCopy(from.path(), {"a"}, to, PlanOptions(), volume);
    QVERIFY(!plan.refused());

    // The changes come after planning, so the plan itself is sound and only the second look can
    // find them.
    if (change == "gone")
        QVERIFY(QDir(to).removeRecursively());
    // Changing the number kept in the plan makes it differ from the volume found at the recheck,
    // without mounting anything.
    if (change == "volume")
        ++plan.target.device; // as a card swapped for another one at the same place
    volume.spaceKnown = true;
    volume.available = quint64(now);
    // Adds what it finds to the plan's own problems, so the same text function serves for both the
    // first check and this one. With no problem that text is empty.
    recheckTarget(plan, to, volume);
    // arg() is applied only where there is a %1; on a text without one Qt would print a warning.
    QCOMPARE(planRefusalText(plan, 0, false), problem.contains("%1") ? problem.arg(to) : problem);
}

void TestCopyPlan::largeFile_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("refused");
    // 2^32 is 4,294,967,296, one byte above the limit. The shift is done in qint64 because an int
    // cannot hold the result.
    QTest::newRow("4 GiB onto FAT32") << (qint64(1) << 32) << fat32MaxFileBytes << true;
    // The limit itself is still allowed.
    QTest::newRow("4 GiB - 1 onto FAT32") << fat32MaxFileBytes << fat32MaxFileBytes << false;
    // A limit of 0 means that the volume has none, not that nothing fits.
    QTest::newRow("4 GiB onto exFAT") << (qint64(1) << 32) << qint64(0) << false;
}

void TestCopyPlan::largeFile()
{
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    QFETCH(bool, refused);
    QTemporaryDir from, to;
    if (!makeSparse(from.filePath("big.lrf"), size))
        QSKIP("no sparse file of 4 GiB here");
    makeTree(from.path(), {"small.lrf"});
    TargetVolume volume = fatRules();
    volume.maxFileBytes = limit;
    const CopyPlan plan =
        planCopy(from.path(), {"big.lrf", "small.lrf"}, to.path(), PlanOptions(), volume);
    // The extra byte is small.lrf, which makeTree() fills with one byte when given no content.
    QCOMPARE(plan.bytes, size + 1);
    QCOMPARE(linesOf(plan, from.path(), to.path()).problems,
             refused ? QStringList{"TooLarge big.lrf big.lrf"} : QStringList());
    if (refused)
        QVERIFY(planRefusalText(plan, 0, false)
                    .startsWith(from.filePath("big.lrf") +
                                " is larger than a file on the target can be (4.00 GiB "
                                "(4,294,967,295 bytes))"));
}

void TestCopyPlan::refusalText()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Filled by hand, without planCopy(), so that one plan can hold three kinds of problem and
    // fixed paths.
    CopyPlan plan;
    plan.needed = 3u << 20;
    plan.available = 1000;
    // The fields are kind, source, other and name. For NameTaken, other is the entry already in
    // the target, not a second source.
    plan.problems = {{PlanProblem::NoSpace, {}, {}, {}},
                     {PlanProblem::SameName, "/s/Book.fb2", "/s/book.fb2", "book.fb2"},
                     {PlanProblem::NameTaken, "/s/a:b", "/t/a_b", "a_b"}};
    // With a limit of 0 all three problems are written, one to a line and without a line break at
    // the end. Amounts under 1 KiB, like the 1,000 free, are given in bytes alone.
    QCOMPARE(planRefusalText(plan, 0, false),
             QStringLiteral("Not enough free space on the target: 3.00 MiB (3,145,728 bytes) "
                            "needed, 1,000 bytes free\n"
                            "/s/Book.fb2 and /s/book.fb2 would both be written as book.fb2\n"
                            "/s/a:b would be written as a_b, which is taken by /t/a_b"));
    // With a limit of 2 the third problem is only counted, as "... 1 more". The marked-up form
    // joins lines with <br> and highlights the names.
    QCOMPARE(planRefusalText(plan, 2, true),
             QStringLiteral("Not enough free space on the target: 3.00 MiB (3,145,728 bytes) "
                            "needed, 1,000 bytes free<br>"
                            "<b><font color=#0000ff>/s/Book.fb2</font></b> and <b><font "
                            "color=#0000ff>/s/book.fb2</font></b> would both be written as "
                            "<b><font color=#0000ff>book.fb2</font></b><br>... 1 more"));
}

void TestCopyPlan::confirmNotes()
{
    QTemporaryDir from;
    makeTree(from.path(), {"a:b.fb2", "d/c?", "d/._c", "ok"});
    const QStringList entries{"a:b.fb2", "d", "ok"};
    PlanOptions options;
    options.skipCompanions = true;
    // The target need not exist for a plan. The text below is given another target, /to, since it
    // takes the path from its own argument.
    const CopyPlan plan = planCopy(from.path(), entries, "/nowhere", options, fatRules());

    const ConfirmText text =
        FileOps::copyConfirmText(from.path(), "/to", entries, false, false, 100, plan);
    // The notes follow the usual list of files, so only the end is compared. The old name is shown
    // relative to the source and the new one bare: d/c? becomes c_. The companion d/._c is
    // counted, not named.
    QVERIFY(text.flist.endsWith(
        QStringLiteral("<br>The target cannot store these names; they will be written as:<br>"
                       "&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>a:b.fb2</font></b> → "
                       "<b><font color=#0000ff>a_b.fb2</font></b><br>"
                       "&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>d/c?</font></b> → "
                       "<b><font color=#0000ff>c_</font></b><br>"
                       "<br>1 files that other systems leave (._*, .DS_Store, Thumbs.db) will be "
                       "left out.<br>")));
    // Two names change and the limit is 1, so one is shown and one counted.
    QVERIFY(FileOps::copyConfirmText(from.path(), "/to", entries, false, false, 1, plan)
                .flist.contains(QStringLiteral("<br>&nbsp;&nbsp;&nbsp;&nbsp;... 1 more<br>")));
    // Without a plan there are no notes at all.
    QVERIFY(!FileOps::copyConfirmText(from.path(), "/to", entries, false, false, 100)
                 .flist.contains("The target cannot"));
}

void TestCopyPlan::runFollowsPlan()
{
    QTemporaryDir from, to;
    makeTree(from.path(), {"a:b.fb2", "d?/x.", "d?/._x", "Thumbs.db", "ok"}, {{"a:b.fb2", "book"}});
    const QStringList entries{"a:b.fb2", "d?", "Thumbs.db", "ok"};
    PlanOptions options;
    // The target is an ordinary directory that could store these names as they are. Renames found
    // there later can therefore come only from the plan handed to the run.
    const CopyPlan plan = planCopy(from.path(), entries, to.path(), options, fatRules());
    QVERIFY(!plan.refused());
    // a:b.fb2, d?/x. and ok. The two companions are not counted, as default options leave them
    // out.
    QCOMPARE(plan.files, 3);

    PanelState panel;
    panel.currentPath = from.path();
    panel.selected = {"a:b.fb2", "d?", "Thumbs.db", "ok"};
    ScriptedQuestions questions;
    CaptureReport report;
    FileOps ops(panel, questions, report, settings());
    QVERIFY(ops.copyEntries(entries, to.path(), false, false, plan));

    QCOMPARE(treeOf(to.path()), QStringList({"a_b.fb2", "d_/", "d_/x", "ok"}));
    QCOMPARE(fileLines(to.filePath("a_b.fb2")), QStringList{"book"});
    const QString s = from.path();
    // Renames are logged in the order of the entries, while the copying takes the folder first. OK
    // is lined up with the longest name in the folder: a:b.fb2 has 7 characters and ok has 2,
    // hence five spaces. Both paths go into one arg() call, so a percent sign in the first is not
    // taken for a placeholder.
    QVERIFY2(report.plain ==
                 (QStringLiteral("Copying files to %1\n\n"
                                 "%2/a:b.fb2 is written as a_b.fb2\n"
                                 "%2/d? is written as d_\n"
                                 "%2/d?/x. is written as x\n"
                                 "Left out 2 files that other systems leave (._*, .DS_Store, "
                                 "Thumbs.db)\n\n"
                                 ">Dir: %2/d?\n"
                                 "File: %2/d?/x. ...OK\n"
                                 "<Dir: %2/d? - OK\n"
                                 "File: %2/a:b.fb2 ...OK\n"
                                 "File: %2/ok ...     OK\n")
                      .arg(to.path(), s)),
             qPrintable(report.plain));
    QVERIFY(!report.plain.contains("._x"));
    QVERIFY(!report.plain.contains("File: " + s + "/Thumbs.db"));
    // Copied entries lose their selection; the companion left out keeps it.
    QCOMPARE(panel.selected, QSet<QString>{"Thumbs.db"});
}

void TestCopyPlan::moveLeavesCompanionsBehind()
{
    // Across volumes, so that the move copies: the companions stay, and so do their folders.
    if (const QString why = mountUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QTemporaryDir from;
    TmpfsMount target(1 << 20);
    QVERIFY(target.mounted);
    const QString to = target.path();
    makeTree(from.path(), {"d/sub/x", "d/sub/._x", "d/y", ".DS_Store"});
    // No plan is passed to copyEntries() here, so the run makes its own from the settings, and the
    // option has to be set there.
    settings().skip_companions = true;

    PanelState panel;
    panel.currentPath = from.path();
    ScriptedQuestions questions;
    CaptureReport report;
    FileOps ops(panel, questions, report, settings());
    QVERIFY2(ops.copyEntries({"d", ".DS_Store"}, to, true, false), qPrintable(report.plain));
    QCOMPARE(treeOf(to), QStringList({"d/", "d/sub/", "d/sub/x", "d/y"}));
    // d/sub stays because it still holds ._x, and d because it holds sub. The moved x and y are
    // gone.
    QCOMPARE(treeOf(from.path()), QStringList({".DS_Store", "d/", "d/sub/", "d/sub/._x"}));
}

void TestCopyPlan::refusedPlanWritesNothing()
{
    QTemporaryDir from, to;
    makeTree(from.path(), {"book.fb2", "book.fb2.zip", "other.fb2"});
    PanelState panel;
    panel.currentPath = from.path();
    ScriptedQuestions questions;
    CaptureReport report;
    FileOps ops(panel, questions, report, settings());

    // other.fb2 comes first and has no clash, so a refusal found only on reaching the second book
    // would have left it in the target.
    QVERIFY(!ops.copyEntries({"other.fb2", "book.fb2", "book.fb2.zip"}, to.path(), false, true));
    QCOMPARE(treeOf(to.path()), QStringList());
    QCOMPARE(report.plain, QStringLiteral("Nothing is written to %1:\n"
                                          "%2/book.fb2 and %2/book.fb2.zip would both be written "
                                          "as book.epub\n")
                               .arg(to.path(), from.path()));
    // The refusal comes before anything the user could be asked.
    QVERIFY(questions.asked.isEmpty());
}

void TestCopyPlan::fatTarget()
{
    const FatVolume volume;
    QUIREBAY_SKIP_WITHOUT(volume);
    const TargetVolume target = targetVolumeOf(volume.path());
    QVERIFY(target.fatNames);
    QVERIFY(target.ignoresCase);
    QCOMPARE(target.maxFileBytes, fat32MaxFileBytes);
    QVERIFY(target.spaceKnown);
    QVERIFY(target.available > 0 && target.available < (quint64(64) << 20));
    QVERIFY(target.blockSize >= 512);
    // The counter-check: a function that claimed FAT for any path would pass the lines above. It
    // needs a temporary directory that is not itself on FAT.
    QVERIFY(!targetVolumeOf(QDir::tempPath()).fatNames);
}

void TestCopyPlan::ontoFat_data()
{
    QTest::addColumn<QStringList>("tree");    // all of it copied
    QTest::addColumn<QStringList>("written"); // the FAT volume afterwards
    // Holds the text from the slash after the source directory onwards; ontoFat() puts that path
    // in front and fills it in again for %1.
    QTest::addColumn<QString>("refusal");     // what the log says instead, when refused
    QTest::newRow("names FAT cannot store")
        << QStringList{"a:b.fb2", "q?/x|y.txt", "ok.txt"}
        << QStringList{"a_b.fb2", "ok.txt", "q_/", "q_/x_y.txt"} << QString();
    QTest::newRow("two spellings of one name")
        << QStringList{"Book.fb2", "book.fb2", "other.fb2"} << QStringList()
        << "/Book.fb2 and %1/book.fb2 would both be written as book.fb2";
    // fusefat stores no names outside ASCII; the plan refuses two spellings before that matters.
    QTest::newRow("two spellings of a Cyrillic name")
        << QStringList{"Книга.fb2", "книга.fb2"} << QStringList()
        << "/Книга.fb2 and %1/книга.fb2 would both be written as книга.fb2";
    QTest::newRow("renamed onto another book")
        << QStringList{"a:b.fb2", "a_b.fb2"} << QStringList()
        << "/a:b.fb2 and %1/a_b.fb2 would both be written as a_b.fb2";
    QTest::newRow("companions") << QStringList{"._a.fb2", "a.fb2", "d/.DS_Store", "d/x"}
                                << QStringList{"a.fb2", "d/", "d/x"} << QString();
    QTest::newRow("4 GiB") << QStringList{"big.lrf", "a.fb2"} << QStringList()
                           << "/big.lrf is larger than a file on the target can be";
}

// The copy as the panel's engine runs it onto a real FAT volume: planned there, refused whole or
// written as planned.
void TestCopyPlan::ontoFat()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, written);
    QFETCH(QString, refusal);
    const FatVolume volume;
    QUIREBAY_SKIP_WITHOUT(volume);
    QTemporaryDir from;
    makeTree(from.path(), tree);
    if (tree.contains("big.lrf") && !makeSparse(from.filePath("big.lrf"), qint64(1) << 32))
        QSKIP("no sparse file of 4 GiB here");
    // d/.DS_Store and d/x both belong to the entry d, which must be passed once: the same entry
    // twice would be planned twice.
    QStringList entries;
    for (const QString& name : tree) {
        if (!entries.contains(name.section('/', 0, 0)))
            entries.append(name.section('/', 0, 0));
    }
    PanelState panel;
    panel.currentPath = from.path();
    ScriptedQuestions questions;
    CaptureReport report;
    FileOps ops(panel, questions, report, settings());
    // The run plans for itself here, with the rules it reads from the mounted volume.
    const bool clean = ops.copyEntries(entries, volume.path(), false, false);
    QCOMPARE(clean, refusal.isEmpty());
    QCOMPARE(treeOf(volume.path()), written);
    if (!refusal.isEmpty())
        QVERIFY2(report.plain.contains(
                     from.path() + (refusal.contains("%1") ? refusal.arg(from.path()) : refusal)),
                 qPrintable(report.plain));
}

void TestCopyPlan::ontoFatTooFull()
{
    const FatVolume volume(qint64(16) << 20);
    QUIREBAY_SKIP_WITHOUT(volume);
    QTemporaryDir from;
    makeTree(from.path(), {"a.fb2"});
    // One MiB more than the whole volume. The plan goes by the length of the file, so a sparse one
    // is enough to fill it.
    QVERIFY(makeSparse(from.filePath("large.lrf"), qint64(17) << 20));
    PanelState panel;
    panel.currentPath = from.path();
    ScriptedQuestions questions;
    CaptureReport report;
    FileOps ops(panel, questions, report, settings());

    QVERIFY(!ops.copyEntries({"a.fb2", "large.lrf"}, volume.path(), false, false));
    QCOMPARE(treeOf(volume.path()), QStringList());
    // Reading the free space after the run gives the number the log should show, because the
    // refused copy wrote nothing.
    const QString free = QLocale().toString(qulonglong(targetVolumeOf(volume.path()).available));
    // The need is a little over 17 MiB because of a.fb2 and whole blocks, so its decimals are left
    // open, while the free bytes must match exactly.
    QVERIFY2(report.plain.contains(QRegularExpression(
                 "Not enough free space on the target: 17\\.\\d\\d MiB \\([0-9,]+ bytes\\) "
                 "needed, .* \\(" +
                 free + " bytes\\) free")),
             qPrintable(report.plain));
}

// A move onto the card: links to folders and to nothing stay behind, named in the log, with the
// folders that hold them; a link to a book arrives as the book.
void TestCopyPlan::ontoFatLeavesLinks()
{
    const FatVolume volume;
    QUIREBAY_SKIP_WITHOUT(volume);
    QTemporaryDir from;
    makeTree(from.path(), {"d/book", "shelf/b"}, {{"d/book", "book"}});
    QVERIFY(QFile::link("d/book", from.filePath("to-book")));
    QVERIFY(QFile::link("d", from.filePath("to-dir")));
    QVERIFY(QFile::link("..", from.filePath("shelf/up")));
    QVERIFY(QFile::link("nowhere", from.filePath("shelf/gone")));
    PanelState panel;
    panel.currentPath = from.path();
    panel.selected = {"shelf", "to-book", "to-dir"};
    ScriptedQuestions questions;
    CaptureReport report;
    FileOps ops(panel, questions, report, settings());

    QVERIFY2(ops.copyEntries({"shelf", "to-book", "to-dir"}, volume.path(), true, false),
             qPrintable(report.plain));
    QCOMPARE(treeOf(volume.path()), QStringList({"shelf/", "shelf/b", "to-book"}));
    QCOMPARE(fileLines(volume.path("to-book")), QStringList{"book"});
    // Moving to-book removes the link but not the file it points to, so d/book is still here.
    // shelf stays for the sake of its two links, without b.
    QCOMPARE(treeOf(from.path()),
             QStringList({"d/", "d/book", "shelf/", "shelf/gone", "shelf/up", "to-dir"}));
    for (const char* link : {"shelf/gone", "shelf/up", "to-dir"})
        QVERIFY2(report.plain.contains(
                     QStringLiteral("Left out the link %1: the target stores no links\n")
                         .arg(from.filePath(link))),
                 qPrintable(report.plain));
    // shelf loses its selection although the folder remains with its links; to-dir, itself left
    // out, keeps it.
    QCOMPARE(panel.selected, QSet<QString>{"to-dir"});
}

// Another spelling of an entry that is there names that entry: the usual question, one file.
void TestCopyPlan::ontoFatAnotherSpellingIsReplaced()
{
    const FatVolume volume;
    QUIREBAY_SKIP_WITHOUT(volume);
    makeTree(volume.path(), {"book.fb2"}, {{"book.fb2", "old"}});
    QTemporaryDir from;
    makeTree(from.path(), {"Book.fb2"}, {{"Book.fb2", "new"}});
    PanelState panel;
    panel.currentPath = from.path();
    ScriptedQuestions questions;
    // One answer for the one question expected; the size check below makes sure no further
    // question was asked.
    questions.answers = {Questions::Yes};
    CaptureReport report;
    FileOps ops(panel, questions, report, settings());

    QVERIFY2(ops.copyEntries({"Book.fb2"}, volume.path(), false, false), qPrintable(report.plain));
    QCOMPARE(questions.asked.size(), 1);
    QVERIFY(questions.asked.first().text.endsWith("Book.fb2 exists. Overwrite ?"));
    // Only the number of entries is checked, since either spelling may remain after the overwrite.
    QCOMPARE(treeOf(volume.path()).size(), 1);
    // A third spelling opens the file too, because the volume ignores case; the content shows that
    // the new book replaced the old.
    QCOMPARE(fileLines(volume.path("BOOK.FB2")), QStringList{"new"});
}

// The class with Q_OBJECT is defined in a source file, not a header, so moc's output has to be
// included below, after the class.
QUIREBAY_TEST_MAIN(TestCopyPlan)
#include "tst_copyplan.moc"
