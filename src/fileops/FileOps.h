#pragma once

#include "common/FileIdentity.h"
#include "common/Report.h"
#include "fileops/CopyPlan.h"
#include "platform/DeviceFlush.h"

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QStringList>

class EntryCopy;
class PanelState;
class Questions;
class Settings;
class QWidget;

// What the confirmation dialog shows before a copy, move or delete; t2 and flist are HTML.
struct ConfirmText {
    QString t1;
    QString t2;
    QString t3;
    QString flist;
};

// The name a converted book keeps before its new suffix: "book.fb2.zip" gives "book".
QString convertedName(const QString& name);

// Copy, move, copy with conversion and delete of entries of one panel's directory, reported
// line by line. Messages are translated in the panel's context, where the user sees them.
class FileOps
{
    Q_DECLARE_TR_FUNCTIONS(FPanel)
public:
    // dialogParent only parents the questions asked on the way.
    FileOps(PanelState& panel, Questions& questions, Report& report, const Settings& settings,
            QWidget* dialogParent = nullptr);

    // Why entries of sourceDir must not be copied or moved into targetDir: onto themselves or a
    // directory into its own subtree. Empty when the operation may start. A conversion may write
    // into the source's own directory.
    static QString copyRefusal(const QString& sourceDir, const QString& targetDir,
                               const QStringList& entries, bool convert = false);
    // The plan of copying entries of sourceDir into targetDir as the settings say, onto the
    // volume that holds targetDir.
    static CopyPlan planCopy(const QString& sourceDir, const QStringList& entries,
                             const QString& targetDir, bool move, bool convert,
                             const Settings& settings);
    // The list ends with what the plan writes otherwise than asked and what it leaves out.
    static ConfirmText copyConfirmText(const QString& sourceDir, const QString& targetDir,
                                       const QStringList& entries, bool move, bool convert,
                                       int maxFiles, const CopyPlan& plan = {});
    static ConfirmText deleteConfirmText(const QString& dir, const QStringList& entries,
                                         int maxFiles);

    // Directories first, then files; what succeeded leaves the panel's selection. True for a
    // clean run (nothing failed, skipped or cancelled). Follows plan, which must have been made
    // for these entries and must not be refused; without one, plans first and writes nothing
    // when the plan is refused.
    bool copyEntries(const QStringList& entries, const QString& targetDir, bool move, bool convert);
    bool copyEntries(const QStringList& entries, const QString& targetDir, bool move, bool convert,
                     const CopyPlan& plan);
    bool deleteEntries(const QStringList& entries);

private:
    bool refusePlan(const CopyPlan& refused, const QString& targetDir);
    // The names written otherwise and the files left out, before the first copy.
    void writePlanNotes();
    bool copyFile(const QString& source, const QString& targetDir, qsizetype width);
    // Whether the existing target may go; the refusal or the skip is reported.
    bool mayReplace(const QString& source, const QString& target, qsizetype align);
    bool convertFile(const QString& source, const QString& target, qsizetype align);
    // One line of the log in both forms.
    struct LogText {
        QString plain;
        QString html;
    };
    // line: the file's part of the log line when not yet written.
    // built: where the copy was made to replace the folder at target, which goes once the copy
    // is whole; empty when the copy is made at target. align: of the file's line.
    bool finishCopy(EntryCopy& copy, const QString& source, const QString& target, LogText line,
                    const QString& built, qsizetype align);
    bool copyDir(const QString& source, const QString& targetParent);
    // Ends a folder built beside target to replace the file there: a whole one, or a move's,
    // takes the file's place; a copy's that failed goes. Whether the folder is whole in place.
    bool settleBuilt(const QString& built, const QString& target, bool whole);
    void reportMovedTree(const QString& source, const QString& now);
    // Why a moved file's source must stay: the copy is not on the device, or differs. Empty
    // when the source may go.
    QString movedCopyRefusal(const QString& source, const QString& target);
    // Puts what the run wrote to removable volumes on their devices; clean and flushed.
    bool flushWritten(bool clean);
    bool deleteFile(const QString& path, qsizetype width);
    bool deleteDir(const QString& path, bool topLevel);
    bool askOverwriteFile(const QString& path);
    bool askReplaceDir(const QString& path);
    // Deletes the folder a file is to replace, reported as deletions; whether it is gone.
    bool removeReplacedDir(const QString& path);
    bool askDeleteNonEmpty(const QString& path);
    bool askAll(const QString& text, qint32& answer);

    void countTotals(const QStringList& entries, bool withBytes);
    void fileDone(qint64 bytes);
    bool cancelled() const;

    LogText fileText(const QString& path, qsizetype align, bool deleting) const;
    void fileLine(const QString& path, qsizetype align, bool deleting);
    void okLine(const LogText& line);
    void skipLine(const QString& path, qsizetype align);
    void dirHeader(const QString& path, bool deleting);
    void dirFooter(const QString& path, bool ok, bool deleting);
    // line: the start of the line, when not yet written.
    void failLine(const QString& error, const LogText& line = {});
    void errorLine(const QString& error);

    PanelState& panel;
    Questions& questions;
    Report& report;
    const Settings& settings;
    QWidget* dialogParent;
    bool move = false;
    bool convert = false;
    // What this copy follows.
    const CopyPlan* plan = nullptr;
    // The directories this run writes into.
    QSet<FileIdentity> targetDirs;
    WrittenVolumes written;
    ReportProgress progress;
    // The start of a file's line, translated once per operation.
    const QString filePlain;
    const QString fileHtml;
    const QString deletePlain;
    const QString deleteHtml;
};
