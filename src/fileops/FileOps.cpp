/*
 * Copies, moves, converts and deletes the entries chosen in a panel, and reports the work in plain
 * text and HTML side by side. A copy follows a plan: copyEntries rechecks it against the target,
 * sends directories through copyDir and files through copyFile, then ends in flushWritten. A
 * delete goes through deleteDir and deleteFile, which empty a directory before its caller removes
 * it. The flags, progress and remembered answers are set when a run starts, and the helpers rely
 * on them. A failure is reported where it happens and turns the result false while the remaining
 * entries are still tried; a cancel is looked for between entries.
 */
#include "fileops/FileOps.h"

#include "common/FileIdentity.h"
#include "common/Paths.h"
#include "common/Questions.h"
#include "convert/Fb2ToEpub.h"
#include "convert/Fb2ToLrf.h"
#include "fileops/PanelListing.h"
#include "fileops/PanelState.h"
#include "platform/EntryTotals.h"
#include "platform/FileCopy.h"
#include "platform/Volumes.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace
{
// The local bool ok in copyDir hides this constant there.
const QString ok = QStringLiteral("OK");
const QString okHtml = QStringLiteral("<b><font color=#00ff00>OK</font></b>");
const QString failHtml = QStringLiteral("<b><font color=#ff0000>FAIL</font></b><br>");
// HTML collapses a run of ordinary spaces, so the padding that aligns the results is made of
// these.
const QString nbsp = QStringLiteral("&nbsp;");

// Translated at each use: a constant is made before the translator is installed.
QString skipHtml()
{
    return QStringLiteral("<b><font color=#00ff00>%1</font></b><br>").arg(FileOps::tr("SKIP"));
}

// The panel's own lists can hold these two names. Each walk over entries drops them, or a delete
// or copy would climb to the parent directory.
bool isDotEntry(const QString& name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

// A directory the operations descend into; a link to one is handled like a file, so that a
// delete never follows it and a copy never loops through it.
bool isRealDir(const QFileInfo& info)
{
    return info.isDir() && !info.isSymLink();
}

// QFileInfo::exists follows a link and is false when the link leads nowhere, yet such a link still
// occupies its name.
bool existsOrLink(const QFileInfo& info)
{
    return info.exists() || info.isSymLink();
}

// File names and system messages go into HTML through here, so a name such as a<b shows as written
// instead of opening a tag.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// Sends the progress as it stands when the operation ends, however it ends: the last state shown
// is the final one.
class FinalProgress
{
public:
    // Both arguments are held by reference and must outlive this object.
    FinalProgress(Report& report, const ReportProgress& progress)
        : report(report), progress(progress)
    {
    }
    ~FinalProgress() { report.progress(progress); }
    // A copy would send the final progress a second time from its own destructor.
    FinalProgress(const FinalProgress&) = delete;
    FinalProgress& operator=(const FinalProgress&) = delete;

private:
    Report& report;
    // A reference, not a copy: the destructor has to send the values reached by the end, not those
    // at construction.
    const ReportProgress& progress;
};

// Length of the longest name, 0 for an empty list. Each file line is padded by this width less its
// own name, so names of 5 and 9 characters get 4 and 0 spaces and their results line up.
qsizetype reportWidth(const QStringList& names)
{
    qsizetype width = 0;
    for (const QString& name : names)
        width = qMax(width, name.size());
    return width;
}

// The system's reason when an empty directory cannot be removed; empty on success.
QString removeDirectory(const QString& path)
{
    if (onGoneVolume(path))
        return qt_error_string(ENODEV);
    // With an error code the call reports failure instead of throwing. It removes a directory only
    // when it is empty, and callers rely on that: a directory still holding something stays.
    std::error_code error;
    if (std::filesystem::remove(std::filesystem::path(QFile::encodeName(path).toStdString()),
                                error))
        return {};
    // remove returns false with no error set when nothing was there, so that case needs words of
    // its own; an empty string would read as success.
    return error ? QString::fromLocal8Bit(error.message()) : QStringLiteral("No such directory");
}

// The system's reason when the directory cannot be made; empty on success. A volume that has
// gone gets no folder, as it gets no file.
QString makeDirectory(const QString& path)
{
    if (onGoneVolume(path))
        return qt_error_string(ENODEV);
    std::error_code error;
    if (std::filesystem::create_directory(
            std::filesystem::path(QFile::encodeName(path).toStdString()), error))
        return {};
    // create_directory returns false with a clear error code when the directory already stands.
    // That is reported as a failure, since callers ask for a new one.
    return error ? QString::fromLocal8Bit(error.message()) : QStringLiteral("File exists");
}

// A free hidden name beside path for a folder being built in its place.
QString hiddenBeside(const QString& path)
{
    // Kept across calls, so several folders built in one run get different numbers; the process id
    // keeps two running programs apart. The loop still tests the disk, as a name may be left from
    // an earlier run.
    static int counter = 0;
    const QFileInfo info(path);
    QString name;
    do {
        name = childPath(info.path(), QStringLiteral(".quirebay-%1-%2.dir")
                                          .arg(QCoreApplication::applicationPid())
                                          .arg(counter++));
    } while (existsOrLink(QFileInfo(name)));
    return name;
}

// Puts the folder built beside target in target's place, where a file (or link) stands; the
// system's reason when that fails, the folder then kept under its hidden name.
QString replaceByFolder(const QString& built, const QString& target)
{
    // A rename cannot put a directory over a file, so the file is unlinked first. When the unlink
    // fails the rename is not tried, and the old file is still in place.
    const QByteArray to = QFile::encodeName(target);
    if (::unlink(to.constData()) != 0 ||
        ::rename(QFile::encodeName(built).constData(), to.constData()) != 0)
        return FileOps::tr("%1 (the folder is kept as %2)")
            .arg(qt_error_string(errno), QFileInfo(built).fileName());
    return {};
}

// Files and real subdirectories of a directory in listing order, "." and ".." left out. The
// system's reason when the directory cannot be read (or only in part); empty otherwise.
QString splitListing(const QString& dir, QStringList& files, QStringList& dirs)
{
    QString error;
    for (const ListingEntry& e : readListing(dir, &error)) {
        if (isDotEntry(e.name))
            continue;
        // A link to a directory goes with the files, in line with isRealDir, so the recursive
        // walks never enter it.
        if (e.isDir && !e.isSymLink)
            dirs.append(e.name);
        else
            files.append(e.name);
    }
    return error;
}

// Lists the entries in one colour for directories and another for the rest; a maxFiles of 0 means
// no limit. The cut comes after maxFiles + 1 entries and only if more follow: with a limit of 10,
// twelve entries show eleven and the note, while eleven show in full.
QString flistHtml(const QString& dir, const QStringList& entries, int maxFiles)
{
    QString html;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& name = entries.at(i);
        // isDir follows links here, so a link to a directory is coloured as a directory although
        // the operations treat it as a file.
        html += QFileInfo(childPath(dir, name)).isDir()
                    ? QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#a00000>")
                    : QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>");
        html += esc(name) + QStringLiteral("</font></b><br>");
        if (maxFiles != 0 && i + 1 == qsizetype(maxFiles) + 1 && i + 1 < entries.size()) {
            html += QCoreApplication::translate("FPanel", "... more files/dirs skipped<br>");
            break;
        }
    }
    return html;
}
} // namespace

// Name of a book without its extensions; the caller adds the new one. For book.fb2.zip the loop
// cuts .zip, the last dot then ends the name at book, and copyFile makes book.epub or book.lrf of
// it.
QString convertedName(const QString& name)
{
    QString n = name;
    static const char* const suffixes[] = {".zip", ".tgz", ".tbz", ".tar.gz", ".tar.bz2"};
    for (const char* suffix : suffixes) {
        if (n.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            n.chop(4);
    }
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        n.truncate(dot);
    return n;
}

// The line templates are translated once here and filled in by fileText for each file, so a change
// of language reaches them only through a new object.
FileOps::FileOps(PanelState& panel, Questions& questions, Report& report, const Settings& settings,
                 QWidget* dialogParent)
    : panel(panel), questions(questions), report(report), settings(settings),
      dialogParent(dialogParent), filePlain(tr("File: %1 ...")),
      fileHtml(tr("File: <b><font color=#00c0c0>%1</font></b> ... ")),
      deletePlain(tr("File: %1 ... ")),
      deleteHtml(tr("<font color=#ff0000>File:</font> <b><font color=#00c0c0>%1</font></b> ... "))
{
}

// Returns the reason, as HTML, why the copy must not start, or an empty string when nothing speaks
// against it.
QString FileOps::copyRefusal(const QString& sourceDir, const QString& targetDir,
                             const QStringList& entries, bool convert)
{
    // By identity: two panels may reach one directory by paths that differ.
    const FileIdentity target = fileIdentity(targetDir);
    // Without an identity for the target there is nothing to compare, so no refusal is given.
    if (!target.valid)
        return {};
    // A converted book gets a name of its own beside its source; the files that would land on
    // themselves are refused one by one.
    if (!convert && target == fileIdentity(sourceDir))
        return tr("Source and target are the same directory: "
                  "<b><font color=#0000ff>%1</font></b>")
            .arg(esc(targetDir));
    for (const QString& name : entries) {
        if (isDotEntry(name))
            continue;
        const QFileInfo info(childPath(sourceDir, name));
        // Copying /a/b into /a/b/c would keep finding its own output as new source. Only real
        // directories are tested, because a link is not descended into.
        if (isRealDir(info) && isSameOrBelow(targetDir, fileIdentity(info.filePath())))
            return tr("Can't copy the directory <b><font color=#0000ff>%1</font></b> into "
                      "itself")
                .arg(esc(info.filePath()));
    }
    return {};
}

// Turns the settings into plan options, so the plan shown for confirmation and the one made by the
// short copyEntries follow the same rules.
CopyPlan FileOps::planCopy(const QString& sourceDir, const QStringList& entries,
                           const QString& targetDir, bool move, bool convert,
                           const Settings& settings)
{
    PlanOptions options;
    options.move = move;
    options.convert = convert;
    options.lrf = settings.f9_lrf;
    options.skipCompanions = settings.skip_companions;
    options.fb2Pattern = settings.fb2_pattern;
    // The leading :: picks the free function; the plain name would find this member instead.
    return ::planCopy(sourceDir, entries, targetDir, options, targetVolumeOf(targetDir));
}

// Builds the text of the confirmation: the headings, the entry list cut at maxFiles, and the notes
// on what the plan renames or leaves out. It touches no files, and names and paths are escaped
// because the text is HTML.
ConfirmText FileOps::copyConfirmText(const QString& sourceDir, const QString& targetDir,
                                     const QStringList& entries, bool move, bool convert,
                                     int maxFiles, const CopyPlan& plan)
{
    QString operation = move ? tr("Move") : tr("Copy");
    QString done = move ? tr("moved") : tr("copied");
    if (convert) {
        operation += QStringLiteral(" and convert");
        done += tr(" and converted");
    }
    ConfirmText text;
    text.t1 = tr("%1 %2 files/dirs from:").arg(operation).arg(entries.size());
    text.t2 = tr("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>%1</font></b><br>To:<br>&nbsp;"
                 "&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>%2</font></b><br>")
                  .arg(esc(sourceDir), esc(targetDir));
    text.t3 = tr("Follow file(s)/dir(s) will be %1:").arg(done);
    text.flist =
        flistHtml(sourceDir, entries, maxFiles) + planConfirmNotes(plan, sourceDir, maxFiles);
    return text;
}

ConfirmText FileOps::deleteConfirmText(const QString& dir, const QStringList& entries, int maxFiles)
{
    ConfirmText text;
    text.t1 = tr("Directory:");
    text.t2 = tr("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>%1</font></b>").arg(esc(dir));
    text.t3 = tr("Delete %1 file(s)/dir(s):").arg(entries.size());
    text.flist = flistHtml(dir, entries, maxFiles);
    return text;
}

// ---- copy and move

bool FileOps::copyEntries(const QStringList& entries, const QString& targetDir, bool moving,
                          bool converting)
{
    // For callers that have no confirmed plan: one is made from the current settings and disk, and
    // a refused plan ends the run before anything is written.
    const CopyPlan planned =
        planCopy(panel.currentPath, entries, targetDir, moving, converting, settings);
    if (planned.refused())
        return refusePlan(planned, targetDir);
    return copyEntries(entries, targetDir, moving, converting, planned);
}

// Runs a plan that was made earlier, possibly while a question stood open. Returns true only if
// every entry was done and the written volumes were flushed; entries that succeed leave the
// selection, so what stays selected is what is left to do.
bool FileOps::copyEntries(const QStringList& entries, const QString& targetDir, bool moving,
                          bool converting, const CopyPlan& followed)
{
    // The disk may have changed since the plan was confirmed.
    CopyPlan now = followed;
    // Only the copy named now is rechecked, to decide on a refusal. The run itself follows the
    // plan as it was handed in.
    recheckTarget(now, targetDir, targetVolumeOf(targetDir));
    if (now.refused())
        return refusePlan(now, targetDir);
    move = moving;
    convert = converting;
    // Points at the caller's plan, which must stay alive and unchanged until this call returns, as
    // copyFile and copyDir read it for each entry.
    plan = &followed;
    targetDirs.clear();
    // 2 means no answer for all has been given yet. askAll turns it into 0 or 1, so a Yes to all
    // from an earlier run must be cleared here.
    panel.fileAnswer = panel.dirFileAnswer = panel.dirAnswer = 2;
    progress = {};
    progress.filesTotal = followed.files;
    progress.bytesTotal = followed.bytes;

    QString doing = move ? tr("Moving") : tr("Copying");
    if (convert)
        doing += tr(" and converting");
    report.write(
        tr("%1 files to %2\n\n").arg(doing, targetDir),
        tr("%1 files to <b><font color=#0000ff>%2</font></b><br><br>").arg(doing, esc(targetDir)));
    writePlanNotes();
    report.progress(progress);
    report.pump();
    // Declared after the totals are set; its destructor runs at each return below, once
    // flushWritten has finished.
    const FinalProgress final(report, progress);

    bool allOk = true;
    QStringList files;
    for (const QString& name : entries) {
        if (isDotEntry(name))
            continue;
        const QString path = childPath(panel.currentPath, name);
        if (isRealDir(QFileInfo(path))) {
            const bool done = copyDir(path, targetDir);
            allOk = allOk && done;
            if (done) {
                panel.selected.remove(name);
                // The outcome is not looked at: a source directory that still holds files the plan
                // left out is not empty, so it stays.
                if (move)
                    removeDirectory(path); // gone already when it was renamed
            }
        } else if (!plan->leavesOut(path)) {
            // Files wait until the directories are done, because the width of the report column
            // needs all their names.
            files.append(name);
        }
        if (cancelled())
            return flushWritten(false);
    }
    const qsizetype width = reportWidth(files);
    for (const QString& name : std::as_const(files)) {
        const bool done = copyFile(childPath(panel.currentPath, name), targetDir, width);
        allOk = allOk && done;
        if (done)
            panel.selected.remove(name);
        if (cancelled())
            return flushWritten(false);
    }
    return flushWritten(allOk);
}

// Reports why a plan cannot be followed and returns false, so callers can return its result
// directly. It uses only its arguments, as the plan member is not set yet when it is called.
bool FileOps::refusePlan(const CopyPlan& refused, const QString& targetDir)
{
    report.write(
        tr("Nothing is written to %1:\n").arg(targetDir),
        tr("Nothing is written to <b><font color=#0000ff>%1</font></b>:<br>").arg(esc(targetDir)));
    report.write(planRefusalText(refused, 0, false) + u'\n',
                 planRefusalText(refused, 0, true) + QStringLiteral("<br>"));
    report.pump();
    return false;
}

// Tells before the first file what will differ from a plain copy: changed names, links and
// companion files left out. The plan member must be set. The closing blank line appears only when
// there was a note.
void FileOps::writePlanNotes()
{
    for (const CopyPlan::Renamed& renamed : plan->renamed)
        report.write(tr("%1 is written as %2\n").arg(renamed.source, renamed.name),
                     tr("<b><font color=#00c0c0>%1</font></b> is written as "
                        "<b><font color=#0000ff>%2</font></b><br>")
                         .arg(esc(renamed.source), esc(renamed.name)));
    for (const QString& link : plan->linksLeftOut)
        report.write(tr("Left out the link %1: the target stores no links\n").arg(link),
                     tr("Left out the link <b><font color=#00c0c0>%1</font></b>: the target "
                        "stores no links<br>")
                         .arg(esc(link)));
    if (!plan->leftOut.isEmpty())
        report.write(tr("Left out %1 files that other systems leave (._*, .DS_Store, "
                        "Thumbs.db)\n")
                         .arg(plan->leftOut.size()),
                     tr("Left out %1 files that other systems leave (._*, .DS_Store, "
                        "Thumbs.db)<br>")
                         .arg(plan->leftOut.size()));
    if (!plan->renamed.isEmpty() || !plan->linksLeftOut.isEmpty() || !plan->leftOut.isEmpty())
        report.write(QStringLiteral("\n"), QStringLiteral("<br>"));
}

// Tries the cheapest way first: conversion for a book when asked, a rename for a move, then a new
// copy, and only if the name is taken a replacement after mayReplace agrees. Returns true only
// when the file has arrived and, for a move, its source is gone.
bool FileOps::copyFile(const QString& source, const QString& targetDir, qsizetype width)
{
    const QString name = QFileInfo(source).fileName();
    const qsizetype align = width - name.size();
    if (convert && isFb2File(source, settings.fb2_pattern)) {
        const QString targetName =
            convertedName(name) +
            (settings.f9_lrf ? QStringLiteral(".lrf") : QStringLiteral(".epub"));
        // The plan is asked with the converted name, since that is the one the target must be able
        // to store.
        return convertFile(source, childPath(targetDir, plan->targetName(source, targetName)),
                           align);
    }
    const QString target = childPath(targetDir, plan->targetName(source, name));
    EntryCopy copy(source);

    // A link to a book is moved as the book: the link itself is all that leaves the source.
    if (move && !copy.readsThroughLink() && renameNoReplace(source, target)) {
        written.wrote(target);
        okLine(fileText(source, align, false));
        // Measured at the target, because after the rename the source path is empty.
        fileDone(measureEntries(target, true).bytes);
        return true;
    }

    EntryCopy::Start start = copy.startNew(target);
    // A folder in the target's place goes once the copy is whole beside it.
    QString built;
    if (start == EntryCopy::Start::Exists) {
        if (!mayReplace(source, target, align))
            return false;
        if (isRealDir(QFileInfo(target))) {
            // startReplace serves a file in the way. For a folder the copy is made under a hidden
            // name, and finishCopy removes the folder and renames the copy.
            built = hiddenBeside(target);
            start = copy.startNew(built);
        } else {
            start = copy.startReplace(target);
        }
    }
    LogText line = fileText(source, align, false);
    // Also catches a second start that did not succeed, such as a hidden name taken in the
    // meantime.
    if (start != EntryCopy::Start::Made) {
        failLine(copy.error(), line);
        return false;
    }
    // Written with its result unless the user is to watch a long copy.
    if (copy.size() > copyChunkBytes) {
        report.write(line.plain, line.html);
        // An empty line tells the later steps that the beginning is already in the report, so
        // okLine and failLine add only the result.
        line = {};
    }
    return finishCopy(copy, source, target, line, built, align);
}

// Decides whether an existing target may give way, and writes the FAIL or SKIP line itself when
// not, so the caller just returns false. Nothing on disk changes here.
bool FileOps::mayReplace(const QString& source, const QString& target, qsizetype align)
{
    // Checked before any question: answering Yes must never cost the source. By identity, as
    // one file may be reached by two paths.
    const QFileInfo targetInfo(target);
    QString refusal;
    if (fileIdentity(source) == fileIdentity(target))
        refusal = tr("Source and target are the same file");
    else if (isRealDir(targetInfo) &&
             (isSameOrBelow(source, fileIdentity(target)) ||
              isSameOrBelow(QFileInfo(source).canonicalFilePath(), fileIdentity(target))))
        refusal = tr("The directory to be replaced holds the source");
    if (!refusal.isEmpty()) {
        fileLine(source, align, false);
        failLine(refusal);
        return false;
    }
    const bool replace = isRealDir(targetInfo) ? askReplaceDir(target) : askOverwriteFile(target);
    if (!replace) {
        skipLine(source, align);
        report.pump();
    }
    return replace;
}

// Writes a book in the new format under target. The questions and the removal of a folder in the
// way come before the conversion, so a folder is already gone if the conversion then fails.
bool FileOps::convertFile(const QString& source, const QString& target, qsizetype align)
{
    const bool existed = entryExists(target);
    if (existed && !mayReplace(source, target, align))
        return false;
    // The converters replace a file only: a folder in the way goes first.
    if (existed && isRealDir(QFileInfo(target)) && !removeReplacedDir(target)) {
        skipLine(source, align);
        report.pump();
        return false;
    }
    fileLine(source, align, false);
    // The old book goes only when the new one is complete, and stays when the conversion fails.
    const bool converted = settings.f9_lrf ? fb2ToLrf(source, target, report, settings, existed)
                                           : fb2ToEpub(source, target, report, settings, existed);
    if (converted) {
        written.wrote(target);
        // Progress advances by the size of the source, not of the book that was written.
        fileDone(QFileInfo(source).size());
    }
    report.pump();
    return converted;
}

// Writes the data, puts the copy in its final place, and for a move removes the source, in that
// order. built is empty unless a folder stands at target; line is empty when its text is already
// in the report.
bool FileOps::finishCopy(EntryCopy& copy, const QString& source, const QString& target,
                         LogText line, const QString& built, qsizetype align)
{
    // The callback raises the count chunk by chunk for display, then it is set back and fileDone
    // adds the whole size. With 100 bytes done and a file of 40 it climbs to 140, returns to 100
    // and ends at 140; a failed file adds nothing.
    const qint64 bytesBefore = progress.bytesDone;
    const CopyResult copied = copy.finish([&](qint64 bytes) {
        // The first call writes the held-back line, so the user sees the file's name before any
        // long wait, and empties it so it is not written twice.
        if (!line.plain.isEmpty() || !line.html.isEmpty()) {
            report.write(line.plain, line.html);
            line = {};
        }
        progress.bytesDone += bytes;
        report.progress(progress);
        report.pump();
        // Returning false stops the copy, which is how a cancel takes effect in the middle of a
        // file.
        return !report.cancelRequested();
    });
    progress.bytesDone = bytesBefore;

    if (!copied.ok) {
        failLine(copied.cancelled ? tr("Cancelled") : copied.error, line);
        return false;
    }
    if (!built.isEmpty()) {
        const QByteArray copyPath = QFile::encodeName(built);
        // A folder that stays keeps the copy out: the file is skipped.
        if (!removeReplacedDir(target)) {
            ::unlink(copyPath.constData());
            if (line.plain.isEmpty())
                report.write(tr("SKIP") + u'\n', skipHtml());
            else
                skipLine(source, align);
            report.pump();
            return false;
        }
        // Read before the rename, which may change it.
        const FileTime time = modificationTime(built);
        if (::rename(copyPath.constData(), QFile::encodeName(target).constData()) != 0) {
            // Kept before the unlink, which may overwrite errno.
            const QString error = qt_error_string(errno);
            ::unlink(copyPath.constData());
            failLine(error, line);
            return false;
        }
        // FAT through FUSE gives a renamed file the time of the rename.
        setModificationTime(target, time);
    }
    written.wrote(target);
    // From here the copy stands at the target whatever happens to the source. The source is
    // removed only if movedCopyRefusal has no objection; otherwise the line reads OK with Not
    // removed, and false keeps the entry selected and its directory in place.
    if (move && entryExists(source)) {
        QString error = movedCopyRefusal(source, target);
        if (error.isEmpty()) {
            QFile file(source);
            if (!file.remove())
                error = file.errorString();
        }
        if (!error.isEmpty()) {
            report.write(line.plain + ok + tr(",Not removed\n"),
                         line.html + okHtml +
                             tr(",<b><font color=#ff0000>Not removed</font></b><br>"));
            errorLine(error);
            report.write(QStringLiteral("\n"), QStringLiteral("<br>"));
            report.pump();
            return false;
        }
    }
    okLine(line);
    fileDone(copy.size());
    return true;
}

// Copies or moves one directory into targetParent and recurses into its subdirectories. It leaves
// the emptied source directory for the caller to remove. An existing target directory is merged
// into, without a question for the directory itself.
bool FileOps::copyDir(const QString& source, const QString& targetParent)
{
    const QString name = QFileInfo(source).fileName();
    dirHeader(source, false);
    const QString target = childPath(targetParent, plan->targetName(source, name));
    const QFileInfo targetInfo(target);

    // Whole by one rename, unless a link in it leads to a book that must arrive as the book.
    if (move && !existsOrLink(targetInfo) && measureEntries(source, false).fileLinks == 0 &&
        renameNoReplace(source, target)) {
        written.wrote(target);
        reportMovedTree(source, target);
        return true;
    }

    // A directory this run writes into, met again as a source, lies inside the source by a way
    // that paths need not show (a bind mount, another spelling): copying on would never end.
    const FileIdentity sourceId = fileIdentity(source);
    // Merging a directory with itself would set each file against itself, so it is refused here
    // once for the whole directory.
    const bool same = isRealDir(targetInfo) && sourceId == fileIdentity(target);
    if (same || targetDirs.contains(sourceId)) {
        errorLine(same ? tr("Source and target are the same directory")
                       : tr("Can't copy a directory into itself"));
        dirFooter(source, false, false);
        return false;
    }
    QStringList files, dirs;
    // A listing that is only partly read ends the directory before anything is made at the target,
    // as a move could otherwise pass for complete.
    if (const QString error = splitListing(source, files, dirs); !error.isEmpty()) {
        errorLine(error);
        dirFooter(source, false, false);
        return false;
    }

    // Taken before the work, since moving files out changes the time of the source directory.
    const FileTime time = modificationTime(source);
    // True from the start when a directory already stands at the target. Otherwise it turns true
    // only after makeDirectory succeeds, so a No to the question leaves it false and nothing below
    // is copied.
    bool ok = isRealDir(targetInfo);
    // A folder that replaces a file is made beside it and takes the file's place once whole.
    const bool replacesFile = !ok && existsOrLink(targetInfo);
    const QString into = replacesFile ? hiddenBeside(target) : target;
    if (!ok && (!replacesFile || askOverwriteFile(target))) {
        const QString error = makeDirectory(into);
        if (!error.isEmpty())
            errorLine(error);
        ok = error.isEmpty();
        if (ok)
            written.wrote(into);
    }
    // Existing and new directories are both recorded, before any file or subdirectory is handled,
    // so the check above can recognise them deeper in the walk.
    if (const FileIdentity made = fileIdentity(into); ok && made.valid)
        targetDirs.insert(made);
    bool result = ok;
    // A cancelled run settles a folder being built in a file's place before it ends.
    const auto stopped = [&] {
        if (into != target)
            settleBuilt(into, target, false);
        return false;
    };
    if (ok) {
        // Dropped before the width is taken, so names that never appear in the report do not widen
        // its column.
        files.removeIf(
            [&](const QString& file) { return plan->leavesOut(childPath(source, file)); });
        const qsizetype width = reportWidth(files);
        for (const QString& file : std::as_const(files)) {
            // The call stands before && result so that it runs even after a failure; the other way
            // round, one failed file would skip all that follow.
            result = copyFile(childPath(source, file), into, width) && result;
            if (cancelled())
                return stopped();
        }
        for (const QString& dir : std::as_const(dirs)) {
            const QString sub = childPath(source, dir);
            result = copyDir(sub, into) && result;
            // A renamed subdirectory is gone already; one that keeps what was left out stays.
            if (move && result && QFileInfo::exists(sub) && !plan->keepsLeftOut(sub))
                result = removeDirectory(sub).isEmpty();
            if (cancelled())
                return stopped();
        }
        if (into != target)
            result = settleBuilt(into, target, result);
        // Set last and on the final name, because each entry written into the directory changes
        // its time.
        setModificationTime(target, time);
    }
    dirFooter(source, result, false);
    return result;
}

// Ends the building of a folder in a file's place. Returns true only when the folder was whole and
// now stands at target; a partial folder of a move is put in place too but still counts as a
// failure.
bool FileOps::settleBuilt(const QString& built, const QString& target, bool whole)
{
    // A move's copies are all that is left of their sources: they must stay reachable.
    if (whole || move) {
        const QString error = replaceByFolder(built, target);
        if (!error.isEmpty())
            errorLine(error);
        return whole && error.isEmpty();
    }
    // Only what this run made is removed; the old file stays.
    std::error_code error;
    // remove_all does not follow links, so a copied link goes without touching what it leads to. A
    // failure here is not reported, as the result is false already.
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(built).toStdString()),
                                error);
    return false;
}

// Writes the report a file by file move would have written, after one rename moved the whole tree.
// The listing is read at the new place, while the lines show the source paths. Its caller has
// written the header of the directory, and the footer is written here.
void FileOps::reportMovedTree(const QString& source, const QString& now)
{
    QStringList files, dirs;
    splitListing(now, files, dirs);
    const qsizetype width = reportWidth(files);
    for (const QString& file : std::as_const(files)) {
        fileDone(measureEntries(childPath(now, file), true).bytes);
        okLine(fileText(childPath(source, file), width - file.size(), false));
    }
    for (const QString& dir : std::as_const(dirs)) {
        dirHeader(childPath(source, dir), false);
        reportMovedTree(childPath(source, dir), childPath(now, dir));
    }
    dirFooter(source, true, false);
}

// Returns why the source of a move must stay, or an empty string when it may be deleted. The
// checks need the copy under its final name, and the full comparison comes last because it reads
// both files.
QString FileOps::movedCopyRefusal(const QString& source, const QString& target)
{
    // On a removable volume the copy must be on the device before the source goes.
    if (written.wrote(target)) {
        if (const QString error = flushFile(target); !error.isEmpty())
            return tr("The copy could not be written to the device: %1").arg(error);
    }
    if (QFileInfo(target).size() != QFileInfo(source).size())
        return tr("The copy differs in size from the source");
    QString error;
    // A false result with no error text means the contents differ; with a text, the text is the
    // reason given.
    if (settings.verify_move && !sameContentReadBack(source, target, error))
        return error.isEmpty() ? tr("The copy read back differs from the source") : error;
    return {};
}

// Flushes the volumes written to and combines the outcome with clean. With two volumes and one
// failure, flushed holds one name against two, so the result is false even if each file was copied
// without an error.
bool FileOps::flushWritten(bool clean)
{
    const QStringList volumes = written.volumes();
    if (volumes.isEmpty())
        return clean;
    QStringList flushed = volumes;
    for (const FlushFailure& failure : written.flush()) {
        flushed.removeOne(failure.volume);
        const QString device = tr("Writing to the device %1 ... ");
        report.write(
            device.arg(failure.volume) + QStringLiteral("FAIL\n"),
            device.arg(
                QStringLiteral("<b><font color=#0000ff>%1</font></b>").arg(esc(failure.volume))) +
                failHtml);
        errorLine(failure.reason);
    }
    if (!flushed.isEmpty()) {
        const QString onDevice = tr("The data is on the device: %1\n");
        report.write(onDevice.arg(flushed.join(QStringLiteral(", "))),
                     tr("The data is on the device: <b><font color=#0000ff>%1</font></b><br>")
                         .arg(esc(flushed.join(QStringLiteral(", ")))));
    }
    report.pump();
    return clean && flushed.size() == volumes.size();
}

// Asked for a file that a file or a folder is to replace, so one Yes to all covers both. With
// conf_overwrite off the answer is yes without a question.
bool FileOps::askOverwriteFile(const QString& path)
{
    // Nothing is removed here: the finished copy replaces the old file in one step.
    if (!settings.conf_overwrite)
        return true;
    return askAll(tr("File %1 exists. Overwrite ?").arg(path), panel.fileAnswer);
}

// Keeps its own remembered answer, so a Yes to all given for files does not let whole folders be
// replaced.
bool FileOps::askReplaceDir(const QString& path)
{
    return !settings.conf_overwrite ||
           askAll(tr("Directory %1 is exists. Overwrite with a file ?").arg(path),
                  panel.dirFileAnswer);
}

// Deletes the folder a finished file or a book is to replace. False may mean that part of its
// contents is already gone. The line breaks set the lines of the deletion apart from the file's
// own line.
bool FileOps::removeReplacedDir(const QString& path)
{
    report.write(QStringLiteral("\n"), QStringLiteral("<br>"));
    // topLevel is false, so no question about a non-empty directory follows; askReplaceDir has
    // dealt with that.
    bool done = deleteDir(path, false);
    if (done) {
        const QString error = removeDirectory(path);
        if (!error.isEmpty())
            errorLine(error);
        done = error.isEmpty();
    }
    report.write(QStringLiteral("\n"), QStringLiteral("<br>"));
    return done;
}

bool FileOps::askDeleteNonEmpty(const QString& path)
{
    if (!settings.conf_non_empty_dirs)
        return true;
    return askAll(tr("Directory %1 is not empty. Delete anyway ?").arg(path), panel.dirAnswer);
}

// answer is 0 for yes to all, 1 for no to all, and any other value asks. A plain Yes or No counts
// for this one question and leaves answer as it is; closing the dialog without Yes counts as No.
bool FileOps::askAll(const QString& text, qint32& answer)
{
    if (answer == 0)
        return true;
    if (answer == 1)
        return false;
    const Questions::Button button = questions.question(dialogParent, tr("Confirmation"), text,
                                                        Questions::Yes | Questions::YesToAll |
                                                            Questions::No | Questions::NoToAll,
                                                        Questions::NoButton);
    if (button == Questions::YesToAll)
        answer = 0;
    else if (button == Questions::NoToAll)
        answer = 1;
    return button == Questions::Yes || button == Questions::YesToAll;
}

// ---- delete

bool FileOps::deleteEntries(const QStringList& entries)
{
    // These members outlive a run, so the values of an earlier copy are cleared.
    move = false;
    convert = false;
    panel.fileAnswer = panel.dirFileAnswer = panel.dirAnswer = 2;
    // Bytes are not counted for a delete; deleteFile accordingly adds 0 for each file.
    countTotals(entries, false);
    report.write(tr("Remove files from %1\n").arg(panel.currentPath),
                 tr("Remove files from <b><font color=#0000ff>%1</font></b><br><br>")
                     .arg(esc(panel.currentPath)));
    report.progress(progress);
    report.pump();
    const FinalProgress final(report, progress);

    bool allOk = true;
    QStringList files;
    for (const QString& name : entries) {
        if (isDotEntry(name))
            continue;
        const QString path = childPath(panel.currentPath, name);
        if (isRealDir(QFileInfo(path))) {
            // True lets deleteDir ask about a directory with contents. It is asked only for the
            // chosen directories, not for those below them.
            bool done = deleteDir(path, true);
            if (done) {
                const QString error = removeDirectory(path);
                if (!error.isEmpty()) {
                    errorLine(error);
                    done = false;
                }
            }
            allOk = allOk && done;
            // Only what is really gone leaves the selection; skipped and failed entries stay
            // selected.
            if (done)
                panel.selected.remove(name);
        } else {
            files.append(name);
        }
        if (cancelled())
            return false;
    }
    const qsizetype width = reportWidth(files);
    for (const QString& name : std::as_const(files)) {
        const bool done = deleteFile(childPath(panel.currentPath, name), width);
        allOk = allOk && done;
        if (done)
            panel.selected.remove(name);
        if (cancelled())
            return false;
    }
    return allOk;
}

bool FileOps::deleteFile(const QString& path, qsizetype width)
{
    const LogText line = fileText(path, width - QFileInfo(path).fileName().size(), true);
    if (onGoneVolume(path)) {
        failLine(qt_error_string(ENODEV), line);
        return false;
    }
    QFile file(path);
    if (!file.remove()) {
        failLine(file.errorString(), line);
        return false;
    }
    okLine(line);
    fileDone(0);
    return true;
}

// Empties the directory but does not remove it; each caller does that with removeDirectory when
// the result is true. Links to directories come in files, so the link is deleted and its target is
// left alone.
bool FileOps::deleteDir(const QString& path, bool topLevel)
{
    QStringList files, dirs;
    // A gone volume's folder may still be there: nothing below it is touched.
    const QString unreadable =
        onGoneVolume(path) ? qt_error_string(ENODEV) : splitListing(path, files, dirs);
    dirHeader(path, true);
    // A directory read only in part is not touched, as the question and the result would rest on
    // an incomplete list.
    if (!unreadable.isEmpty()) {
        errorLine(unreadable);
        dirFooter(path, false, true);
        return false;
    }
    if (topLevel && files.size() + dirs.size() > 0 && !askDeleteNonEmpty(path)) {
        report.write(tr("<Dir: %1 - ").arg(path) + tr("SKIP") + u'\n',
                     tr("<font color=#ff0000>&lt;Dir:</font> <b><font "
                        "color=#808000>%1</font></b> - ")
                             .arg(esc(path)) +
                         skipHtml());
        report.pump();
        return false;
    }
    bool result = true;
    const qsizetype width = reportWidth(files);
    for (const QString& file : std::as_const(files)) {
        // The deletion stands first so that one file that cannot be removed does not keep the rest
        // from being tried.
        result = deleteFile(childPath(path, file), width) && result;
        if (cancelled())
            return false;
    }
    for (const QString& dir : std::as_const(dirs)) {
        const QString sub = childPath(path, dir);
        bool done = deleteDir(sub, false);
        if (done) {
            const QString error = removeDirectory(sub);
            if (!error.isEmpty())
                errorLine(error);
            done = error.isEmpty();
        }
        result = done && result;
        // A cancel returns without the footer line, and false keeps the caller from removing the
        // directory.
        if (cancelled())
            return false;
    }
    dirFooter(path, result, true);
    return result;
}

// ---- progress and report lines

void FileOps::countTotals(const QStringList& entries, bool withBytes)
{
    // Starts from zero, so the counts of an earlier run do not carry over.
    progress = {};
    for (const QString& name : entries) {
        if (isDotEntry(name))
            continue;
        const EntryTotals totals = measureEntries(childPath(panel.currentPath, name), withBytes);
        progress.filesTotal += totals.files;
        progress.bytesTotal += totals.bytes;
    }
}

// Called once for each finished file, never for a failed one. It sends the progress but does not
// pump; the report lines do that.
void FileOps::fileDone(qint64 bytes)
{
    ++progress.filesDone;
    progress.bytesDone += bytes;
    report.progress(progress);
}

bool FileOps::cancelled() const
{
    return report.cancelRequested();
}

FileOps::LogText FileOps::fileText(const QString& path, qsizetype align, bool deleting) const
{
    // A negative number would make resize cut the end of the text instead of padding it.
    const qsizetype spaces = qMax<qsizetype>(0, align);
    LogText text;
    text.plain = (deleting ? deletePlain : filePlain).arg(path);
    text.plain.resize(text.plain.size() + spaces, u' ');
    text.html = (deleting ? deleteHtml : fileHtml).arg(esc(path)) + nbsp.repeated(spaces);
    return text;
}

void FileOps::fileLine(const QString& path, qsizetype align, bool deleting)
{
    const LogText text = fileText(path, align, deleting);
    report.write(text.plain, text.html);
}

// Completes the line begun by fileText. If that text went out earlier, line is empty and only the
// result is added.
void FileOps::okLine(const LogText& line)
{
    report.write(line.plain + ok + u'\n', line.html + okHtml + QStringLiteral("<br>"));
    report.pump();
}

void FileOps::skipLine(const QString& path, qsizetype align)
{
    const qsizetype spaces = qMax<qsizetype>(0, align);
    report.write(tr("File: %1 ... ").arg(path) + QString(spaces, u' ') + tr("SKIP") + u'\n',
                 tr("File: <b><font color=#00c0c0>%1</font></b> ... ").arg(esc(path)) +
                     nbsp.repeated(spaces) + skipHtml());
}

// Opens the block of a directory; dirFooter closes it with the result, and the lines of its
// contents stand between the two.
void FileOps::dirHeader(const QString& path, bool deleting)
{
    if (deleting)
        report.write(tr(">Dir: %1\n").arg(path), tr("<font color=#ff0000>&gt;Dir:</font> <b><font "
                                                    "color=#808000>%1</font></b><br>")
                                                     .arg(esc(path)));
    else
        report.write(tr(">Dir: %1\n").arg(path),
                     tr("&gt;Dir: <b><font color=#808000>%1</font></b><br>").arg(esc(path)));
    report.pump();
}

void FileOps::dirFooter(const QString& path, bool result, bool deleting)
{
    const QString html =
        deleting ? tr("<font color=#ff0000>&lt;Dir:</font> <b><font color=#808000>%1</font></b> - ")
                 : tr("&lt;Dir: <b><font color=#808000>%1</font></b> - ");
    report.write(tr("<Dir: %1 - ").arg(path) +
                     (result ? QStringLiteral("OK\n") : QStringLiteral("FAIL\n")),
                 html.arg(esc(path)) + (result ? okHtml + QStringLiteral("<br>") : failHtml));
    report.pump();
}

// Writes FAIL on the file's line and the reason on a line below. Callers that have already written
// the beginning pass an empty line.
void FileOps::failLine(const QString& error, const LogText& line)
{
    report.write(line.plain + QStringLiteral("FAIL\n"), line.html + failHtml);
    errorLine(error);
    report.pump();
}

// Writes an indented reason without pumping, so it can stand within a block whose next header,
// footer or result line does that.
void FileOps::errorLine(const QString& error)
{
    report.write(QStringLiteral("      %1\n").arg(error),
                 QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<b><font "
                                "color=#ff0000>%1</font></b><br>")
                     .arg(esc(error)));
}
