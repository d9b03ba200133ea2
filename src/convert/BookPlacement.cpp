/*
 * Moves a built book to its target by a rename first and, when that fails, by an EntryCopy, whose
 * start decides between copying, "exists" and failure.
 */
#include "convert/BookPlacement.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

CopyResult placeBook(const QString& built, const QString& target, bool replace,
                     const CopyProgress& progress)
{
    CopyResult moved;
    moved.ok = true;
    if (replace) {
        // rename() swaps an existing target in one step but cannot cross file systems; whatever
        // the cause, a failure goes on to the copy.
        if (std::rename(QFile::encodeName(built).constData(),
                        QFile::encodeName(target).constData()) == 0)
            return moved;
    } else if (renameNoReplace(built, target)) {
        return moved;
    }
    EntryCopy copy(built);
    switch (replace ? copy.startReplace(target) : copy.startNew(target)) {
    case EntryCopy::Start::Made:
        return copy.finish(progress);
    case EntryCopy::Start::Exists: {
        CopyResult exists;
        exists.error = qt_error_string(EEXIST);
        return exists;
    }
    case EntryCopy::Start::Failed:
        break;
    }
    CopyResult failed;
    failed.error = copy.error();
    return failed;
}
