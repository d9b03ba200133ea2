#pragma once

#include "common/FileIdentity.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What a copy, move or conversion will write, worked out before its first byte: the names it
// writes, the bytes it needs, and what it must refuse. The confirmation shows it, the run follows
// it, and nothing of a refused plan is written.

// What the volume a copy writes to can hold.
struct TargetVolume {
    // \ : * ? " < > | and control characters cannot be stored, trailing dots and spaces vanish.
    bool fatNames = false;
    // Names that differ only in letter case are one name.
    bool ignoresCase = false;
    // Symbolic links can be made there.
    bool storesLinks = true;
    // The largest file it holds; 0 for no limit but its space.
    qint64 maxFileBytes = 0;
    bool spaceKnown = false;
    quint64 available = 0;
    // Every file and new directory takes whole blocks of this size.
    qint64 blockSize = 1;
};

// FAT32's limit on one file.
constexpr qint64 fat32MaxFileBytes = (qint64(1) << 32) - 1;

// The volume that holds the existing directory dir.
TargetVolume targetVolumeOf(const QString& dir);

// Whether a volume with FAT's rules stores name as it is.
bool fatCanStore(const QString& name);
// name with each character FAT cannot store as "_" and its trailing dots and spaces trimmed.
QString fatSafeName(const QString& name);

// Why a plan cannot be carried out; names what is refused.
struct PlanProblem {
    enum Kind {
        NoSpace,     // the target lacks the bytes the copy needs
        TooLarge,    // source is larger than a file of the target may be
        SameName,    // source and other would land on one name of the target
        NameTaken,   // source, renamed to be stored, would land on other that is there already
        TargetGone,  // the target folder (name) is no longer there
        OtherVolume, // the target folder (name) now lies on another volume than planned
    };
    Kind kind = NoSpace;
    QString source;
    QString other;
    QString name; // the name on the target
};

struct CopyPlan {
    // A source the target cannot store under its own name, and the name it gets there.
    struct Renamed {
        QString source;
        QString name;
    };
    QList<Renamed> renamed;
    // Files other systems leave, which the run passes over.
    QStringList leftOut;
    // Links to folders or to nothing, which a target without links cannot hold: passed over.
    QStringList linksLeftOut;
    // What will be copied, for the progress: entries other than directories, and their bytes.
    qint64 files = 0;
    qint64 bytes = 0;
    // Bytes of the target the copy takes (whole blocks, less what replaced files give back).
    quint64 needed = 0;
    bool spaceKnown = false;
    quint64 available = 0;
    qint64 maxFileBytes = 0;
    // The target folder as planned: the run writes only into this folder on this volume.
    FileIdentity target;
    QList<PlanProblem> problems;

    bool refused() const { return !problems.isEmpty(); }
    // The name the entry at source gets on the target: its own unless renamed.
    QString targetName(const QString& source, const QString& ownName) const
    {
        return renamedTo.value(source, ownName);
    }
    bool leavesOut(const QString& source) const { return leftOutSet.contains(source); }
    // Whether the source directory keeps entries the run leaves out (a move cannot remove it).
    bool keepsLeftOut(const QString& dir) const { return dirsKeeping.contains(dir); }

    QHash<QString, QString> renamedTo;
    QSet<QString> leftOutSet;
    QSet<QString> dirsKeeping;
};

struct PlanOptions {
    bool move = false;
    bool convert = false; // FB2 books by fb2Pattern get the converted name
    bool lrf = false;     // converted names end in ".lrf", else ".epub"
    bool skipCompanions = true;
    QString fb2Pattern;
};

// The plan for copying the entries of sourceDir into the existing directory targetDir on
// volume. Reads the sources' and the targets' directories; writes nothing.
CopyPlan planCopy(const QString& sourceDir, const QStringList& entries, const QString& targetDir,
                  const PlanOptions& options, const TargetVolume& volume);

// Right before the first byte: whether the target folder is still there on the volume the plan
// was made for, and, when the plan knew the free space, whether it still has the room. What
// changed is added to the plan's problems, with the free space as it is now.
void recheckTarget(CopyPlan& plan, const QString& targetDir, const TargetVolume& now);

// The refusal's text: every problem of the plan, one a line, at most maxLines of them (0 for
// all), in HTML or plain.
QString planRefusalText(const CopyPlan& plan, int maxLines, bool html = true);
// What the confirmation adds to its list (HTML): the names that will be written otherwise, at
// most maxLines of them (0 for all), and the files that will be left out. Empty when there is
// nothing to say.
QString planConfirmNotes(const CopyPlan& plan, const QString& sourceDir, int maxLines);
