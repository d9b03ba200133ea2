/*
 * Works out what a copy, move or conversion would put on a target volume, without writing
 * anything. planCopy() sets up a Planner whose walk() descends the source tree and fills one
 * CopyPlan with counts, changed names, left-out entries and problems; finish() must follow,
 * because the space check needs the complete sum. recheckTarget() later compares that plan with
 * the target as it then is and may append further problems. The text functions at the end only
 * read the plan.
 */
#include "fileops/CopyPlan.h"

#include "common/Companions.h"
#include "common/FileIdentity.h"
#include "common/Paths.h"
#include "fileops/FileOps.h"
#include "fileops/PanelListing.h"
#include "platform/VolumeKind.h"
#include "platform/Volumes.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

#include <sys/stat.h>

namespace
{
// The texts are the panel's, where the user reads them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(FPanel)
};

const QString indent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");

// Escaping keeps a file name that contains < or & from being read as markup.
QString blue(const QString& text)
{
    return QStringLiteral("<b><font color=#0000ff>%1</font></b>").arg(text.toHtmlEscaped());
}

bool isDotEntry(const QString& name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

// The slash is not in the set because it separates paths and so cannot occur in an entry's name.
bool fatForbids(QChar c)
{
    return c.unicode() < 0x20 || QStringView(u"\\:*?\"<>|").contains(c);
}

// A source entry as the copy sees it.
struct Entry {
    bool isDir = false;  // a real directory, not a link to one
    bool isLink = false; // a link copied as the link: to a folder, to nothing, to no file
    qint64 bytes = 0;    // what copying it reads
};
// lstat() sees the link itself; for a link, stat() then overwrites st with what it points to. A
// link to a regular file therefore passes on to the last line and counts as a file with its
// target's size. An entry that cannot be read comes back as a plain file of 0 bytes.
Entry entryAt(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {
    };
    if (::lstat(native.constData(), &st) != 0)
        return {};
    // What a link to a book copies is the book; any other link is copied as it stands.
    if (S_ISLNK(st.st_mode) && (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)))
        return {false, true, 0};
    return {S_ISDIR(st.st_mode), false, S_ISREG(st.st_mode) ? qint64(st.st_size) : 0};
}

// One entry of a target directory that is there before the copy.
struct Present {
    QString name;
    bool isDir = false;
};

// Collects into the caller's plan and keeps references to the options and the volume, so all three
// must outlive it. Call walk() for the top directory, then finish() once.
class Planner
{
public:
    // top: the directory the copied entries are in.
    Planner(const QString& top, const PlanOptions& options, const TargetVolume& volume,
            bool renamesOnly, CopyPlan& plan)
        : top(top), options(options), volume(volume), renamesOnly(renamesOnly), plan(plan)
    {
    }

    // Plans one directory level and calls itself for subdirectories. With targetExists false the
    // target directory is still to be created, so nothing is looked up there and no name can be
    // taken.
    void walk(const QString& sourceDir, const QStringList& names, const QString& targetDir,
              bool targetExists)
    {
        const QHash<QString, Present> present =
            targetExists ? presentEntries(targetDir) : QHash<QString, Present>();
        // Starts empty for each directory, as names can only clash within the same one.
        QHash<QString, QString> landed; // name on the target → the source landing there
        for (const QString& name : names) {
            if (isDotEntry(name))
                continue;
            const QString source = childPath(sourceDir, name);
            const Entry entry = entryAt(source);
            const bool isDir = entry.isDir;
            // Following the link instead could bring a tree from elsewhere, or loop.
            if (entry.isLink && !volume.storesLinks && !renamesOnly) {
                leaveOut(sourceDir, source, plan.linksLeftOut);
                continue;
            }
            // Only entries that are not directories are skipped by name; a directory is walked
            // whatever it is called. A move that merely renames leaves nothing out.
            if (!isDir && options.skipCompanions && !renamesOnly && isForeignCompanion(name)) {
                leaveOut(sourceDir, source, plan.leftOut);
                continue;
            }
            // The converted name is settled before the FAT check, so that the check and any
            // renaming apply to the name really written.
            QString targetName = name;
            if (!isDir && options.convert && isFb2File(source, options.fb2Pattern))
                targetName = convertedName(name) +
                             (options.lrf ? QStringLiteral(".lrf") : QStringLiteral(".epub"));
            const bool renamed = volume.fatNames && !fatCanStore(targetName);
            if (renamed) {
                targetName = fatSafeName(targetName);
                plan.renamed.append({source, targetName});
                plan.renamedTo.insert(source, targetName);
            }
            const QString key = keyOf(targetName);
            // On a volume that ignores case, "Book.txt" and "book.TXT" have the same key; on a FAT
            // volume "a?b" and "a*b" both become "a_b". The second source is reported and skipped,
            // so it adds nothing to the counts or the space.
            if (const auto first = landed.constFind(key); first != landed.constEnd()) {
                plan.problems.append({PlanProblem::SameName, *first, source, targetName});
                continue;
            }
            landed.insert(key, source);
            const auto there = present.constFind(key);
            const QString target = childPath(targetDir, targetName);
            // Only a name the plan made up is refused here. An entry that keeps its own name may
            // meet an existing one, and for a file the space sum below treats that as a
            // replacement.
            if (renamed && there != present.constEnd()) {
                plan.problems.append({PlanProblem::NameTaken, source,
                                      childPath(targetDir, there->name), targetName});
                continue;
            }
            const bool targetIsDir = there != present.constEnd() && there->isDir;
            if (isDir) {
                // A new directory is charged one block; one that is already there costs nothing.
                if (!targetIsDir)
                    take(volume.blockSize);
                QStringList children;
                for (const ListingEntry& e : readListing(source))
                    children.append(e.name);
                walk(source, children, target, targetIsDir);
                continue;
            }
            const qint64 bytes = entry.bytes;
            // The count and bytes are those of the source, even for a book that will be converted.
            ++plan.files;
            plan.bytes += bytes;
            // The file is still added to the sums below, so one plan can report both this problem
            // and a lack of space.
            if (volume.maxFileBytes > 0 && bytes > volume.maxFileBytes)
                plan.problems.append({PlanProblem::TooLarge, source, {}, targetName});
            const qint64 written = blocks(bytes);
            if (there != present.constEnd() && !targetIsDir) {
                // The old file goes once the new one is whole: until then both take space.
                const qint64 old = blocks(QFileInfo(childPath(targetDir, there->name)).size());
                // With blocks of 4096, replacing 10000 bytes (12288 on disk) by 20000 (20480) adds
                // 8192 here and offers 12288 as the overlap, together the 20480 that must be free
                // while both exist. A smaller new file adds 0, not a negative amount.
                take(qMax<qint64>(0, written - old));
                coexisting = qMax(coexisting, qMin(old, written));
            } else {
                take(written);
            }
        }
    }

    // Adds the largest overlap once instead of the sum of all, since a replaced file's space is
    // free again before the next one is written. When the free space is unknown, nothing is
    // refused for lack of it.
    void finish()
    {
        take(coexisting);
        if (plan.spaceKnown && plan.needed > plan.available)
            plan.problems.append({PlanProblem::NoSpace, {}, {}, {}});
    }

private:
    QString keyOf(const QString& name) const
    {
        return volume.ignoresCase ? name.toCaseFolded() : name;
    }

    // Indexed by keyOf(), so lookups must use the same key; the value keeps the name as it is
    // really spelled. A link to a directory is not counted as a directory.
    QHash<QString, Present> presentEntries(const QString& dir) const
    {
        QHash<QString, Present> entries;
        for (const ListingEntry& e : readListing(dir)) {
            if (!isDotEntry(e.name))
                entries.insert(keyOf(e.name), {e.name, e.isDir && !e.isSymLink});
        }
        return entries;
    }

    qint64 blocks(qint64 bytes) const
    {
        const qint64 block = qMax<qint64>(1, volume.blockSize);
        // Rounds up to whole blocks: 5000 bytes in blocks of 4096 give 9095 / 4096 = 2 blocks, or
        // 8192. An empty file takes 0. The minimum of 1 above prevents a division by zero.
        return (bytes + block - 1) / block * block;
    }

    // A move within one volume renames what it moves and takes nothing.
    void take(qint64 bytes)
    {
        if (!renamesOnly)
            plan.needed += quint64(bytes);
    }

    // Records the entry twice, in a list that keeps the order for display and in a set for quick
    // lookup.
    void leaveOut(const QString& dir, const QString& source, QStringList& list)
    {
        list.append(source);
        plan.leftOutSet.insert(source);
        // The folders up to the copied entries keep it; the top one is the panel's own.
        for (QString d = dir; d.size() > top.size() && !plan.dirsKeeping.contains(d);
             d = QFileInfo(d).path())
            plan.dirsKeeping.insert(d);
    }

    const QString top;
    const PlanOptions& options;
    const TargetVolume& volume;
    const bool renamesOnly;
    CopyPlan& plan;
    // The largest overlap of an old and a new file seen so far, in whole blocks; finish() adds it
    // to the plan.
    qint64 coexisting = 0;
};

// Below 1024 the exact count stands alone; from there on a rounded size comes first, with the
// exact count in brackets.
QString sizeText(quint64 bytes)
{
    const QLocale locale;
    const QString exact = Text::tr("%1 bytes").arg(locale.toString(qulonglong(bytes)));
    return bytes < 1024
               ? exact
               : QStringLiteral("%1 (%2)").arg(locale.formattedDataSize(qint64(bytes)), exact);
}

QString problemText(const PlanProblem& problem, const CopyPlan& plan, bool html)
{
    // Hides the function of the same name, so that plain text gets the names without colour and
    // without HTML escapes.
    const auto blue = [html](const QString& text) { return html ? ::blue(text) : text; };
    switch (problem.kind) {
    case PlanProblem::NoSpace:
        // The figures come from the plan and not from the problem, so after recheckTarget() the
        // text shows the free space found then.
        return Text::tr("Not enough free space on the target: %1 needed, %2 free")
            .arg(sizeText(plan.needed), sizeText(plan.available));
    case PlanProblem::TooLarge:
        return Text::tr("%1 is larger than a file on the target can be (%2)")
            .arg(blue(problem.source), sizeText(quint64(plan.maxFileBytes)));
    case PlanProblem::SameName:
        // All names go into one arg() call: with chained calls, a file name containing "%2" would
        // itself be filled in.
        return Text::tr("%1 and %2 would both be written as %3")
            .arg(blue(problem.source), blue(problem.other), blue(problem.name));
    case PlanProblem::NameTaken:
        return Text::tr("%1 would be written as %2, which is taken by %3")
            .arg(blue(problem.source), blue(problem.name), blue(problem.other));
    case PlanProblem::TargetGone:
        return Text::tr("The target folder %1 is no longer there").arg(blue(problem.name));
    case PlanProblem::OtherVolume:
        return Text::tr("The target folder %1 now lies on another volume than the one the copy "
                        "was planned for")
            .arg(blue(problem.name));
    }
    return {};
}

QString relativeTo(const QString& dir, const QString& path)
{
    // The closing slash keeps "/a/b" from matching "/a/bc/x". A path outside dir is returned
    // whole.
    const QString prefix = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}
} // namespace

TargetVolume targetVolumeOf(const QString& dir)
{
    TargetVolume volume;
    const SpaceInfo space = spaceOf(dir);
    volume.spaceKnown = space.ok;
    volume.available = space.available;
    // Bounds what the platform reports: a block is at least 1 byte, and a negative file limit
    // below becomes 0, which means no limit.
    volume.blockSize = qMax<qint64>(1, space.blockSize);
    const VolumeKind kind = volumeKindOf(dir);
    volume.fatNames = volume.ignoresCase = kind.keepsFatRules();
    volume.storesLinks = !kind.keepsFatRules();
    volume.maxFileBytes = qMax<qint64>(0, kind.largestFile());
    return volume;
}

bool fatCanStore(const QString& name)
{
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    return std::none_of(name.begin(), name.end(), fatForbids);
}

// Forbidden characters are replaced before the end is trimmed, so trimming stops at an underscore:
// "What?. " becomes "What_. " and then "What_".
QString fatSafeName(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (fatForbids(c))
            c = QLatin1Char('_');
    }
    while (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' ')))
        safe.chop(1);
    // A name of dots and spaces alone keeps one character of its own.
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

CopyPlan planCopy(const QString& sourceDir, const QStringList& entries, const QString& targetDir,
                  const PlanOptions& options, const TargetVolume& volume)
{
    CopyPlan plan;
    plan.spaceKnown = volume.spaceKnown;
    plan.available = volume.available;
    plan.maxFileBytes = volume.maxFileBytes;
    plan.target = fileIdentity(targetDir);
    const FileIdentity from = fileIdentity(sourceDir);
    // A move whose source and target lie on the same device needs no space and leaves nothing out,
    // but the walk still runs to find name clashes and count files. If the source cannot be
    // identified, the move is planned like a copy.
    const bool renamesOnly = options.move && from.valid && from.device == plan.target.device;
    Planner planner(sourceDir, options, volume, renamesOnly, plan);
    planner.walk(sourceDir, entries, targetDir, true);
    planner.finish();
    return plan;
}

void recheckTarget(CopyPlan& plan, const QString& targetDir, const TargetVolume& now)
{
    const FileIdentity target = fileIdentity(targetDir);
    // The identity alone is not enough, since a file could now stand at the folder's path.
    if (!target.valid || !QFileInfo(targetDir).isDir()) {
        plan.problems.append({PlanProblem::TargetGone, {}, {}, targetDir});
        return;
    }
    // By the volume alone: a folder's number through FUSE may change while it stays the same.
    if (plan.target.valid && target.device != plan.target.device) {
        plan.problems.append({PlanProblem::OtherVolume, {}, {}, targetDir});
        return;
    }
    if (plan.spaceKnown && now.spaceKnown) {
        // Updated even when the room suffices, so the plan holds the latest figure. If either
        // figure is unknown, the plan stays as it was.
        plan.available = now.available;
        if (plan.needed > plan.available)
            plan.problems.append({PlanProblem::NoSpace, {}, {}, {}});
    }
}

QString planRefusalText(const CopyPlan& plan, int maxLines, bool html)
{
    QStringList lines;
    for (const PlanProblem& problem : plan.problems) {
        // With maxLines 10 and 12 problems, ten are listed and an eleventh line says that 2 more
        // follow.
        if (maxLines > 0 && lines.size() == maxLines) {
            lines.append(Text::tr("... %1 more").arg(plan.problems.size() - maxLines));
            break;
        }
        lines.append(problemText(problem, plan, html));
    }
    return lines.join(html ? QStringLiteral("<br>") : QStringLiteral("\n"));
}

QString planConfirmNotes(const CopyPlan& plan, const QString& sourceDir, int maxLines)
{
    QString html;
    // A heading and its lines (HTML), at most maxLines of them.
    const auto section = [&](const QString& heading, const QStringList& lines) {
        if (lines.isEmpty())
            return;
        html += QStringLiteral("<br>") + heading + QStringLiteral("<br>");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (maxLines > 0 && i == maxLines) {
                html += indent + Text::tr("... %1 more").arg(lines.size() - maxLines) +
                        QStringLiteral("<br>");
                break;
            }
            html += indent + lines.at(i) + QStringLiteral("<br>");
        }
    };
    QStringList renamed, links;
    for (const CopyPlan::Renamed& r : plan.renamed)
        renamed.append(blue(relativeTo(sourceDir, r.source)) + QStringLiteral(" → ") +
                       blue(r.name));
    for (const QString& link : plan.linksLeftOut)
        links.append(blue(relativeTo(sourceDir, link)));
    section(Text::tr("The target cannot store these names; they will be written as:"), renamed);
    section(Text::tr("The target stores no links; these will be left out:"), links);
    // Given as a number only, so maxLines has no bearing on it.
    if (!plan.leftOut.isEmpty())
        html += QStringLiteral("<br>") +
                Text::tr("%1 files that other systems leave (._*, .DS_Store, Thumbs.db) will be "
                         "left out.")
                    .arg(plan.leftOut.size()) +
                QStringLiteral("<br>");
    return html;
}
