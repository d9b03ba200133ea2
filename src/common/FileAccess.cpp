#include "common/FileAccess.h"
#include "common/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The context under which the catalogue keeps these texts; a class, so that its tools find
// them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(FileAccess)
};

// Where an open descriptor really leads, links resolved.
QString pathOf(int fd, const QString& fallback)
{
    const QString link = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
    return link.isEmpty() ? QFileInfo(fallback).canonicalFilePath() : link;
}

bool failWith(ReplaceFailure step, const QString& why, QString* error, ReplaceFailure* failure)
{
    if (error)
        *error = why;
    if (failure)
        *failure = step;
    return false;
}

bool saveFile(const QString& path, const QByteArray& bytes, QString* error, ReplaceFailure* failure)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return failWith(ReplaceFailure::Open, f.errorString(), error, failure);
    // commit() flushes too, but loses what that flush reports: flush first and look.
    if (f.write(bytes) != bytes.size() || !f.flush() || f.error() != QFileDevice::NoError) {
        const QString why = f.errorString();
        f.cancelWriting();
        return failWith(ReplaceFailure::Write, why, error, failure);
    }
    if (!f.commit())
        return failWith(ReplaceFailure::Write, f.errorString(), error, failure);
    return true;
}

// QSaveFile writes where a link points; here the new file is made beside the link and renamed
// over the link itself.
bool replaceLink(const QString& path, const QByteArray& bytes, QString* error,
                 ReplaceFailure* failure)
{
    const QFileInfo link(path);
    QTemporaryFile temp(link.absolutePath() + QLatin1Char('/') + link.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return failWith(ReplaceFailure::Open, temp.errorString(), error, failure);
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        return failWith(ReplaceFailure::Write, temp.errorString(), error, failure);
    if (::fsync(temp.handle()) != 0)
        return failWith(ReplaceFailure::Write, qt_error_string(errno), error, failure);
    // A temporary file is private; the file it becomes is an ordinary one.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (::rename(QFile::encodeName(temp.fileName()).constData(),
                 QFile::encodeName(path).constData()) != 0)
        return failWith(ReplaceFailure::Write, qt_error_string(errno), error, failure);
    temp.setAutoRemove(false);
    return true;
}
} // namespace

bool openRegularFile(QFile& file, const QString& path, const QString& volume, QString* error)
{
    return openRegularFileBelow(file, path, volume, QString(), error);
}

bool openRegularFileBelow(QFile& file, const QString& path, const QString& volume,
                          const QString& canonicalVolume, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(qt_error_string(errno));
    QString why;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        why = qt_error_string(errno);
    else if (!S_ISREG(st.st_mode))
        why = QStringLiteral("not a regular file");
    if (why.isEmpty() && !volume.isEmpty()) {
        const QString real = pathOf(fd, path);
        const QString root =
            canonicalVolume.isEmpty() ? QFileInfo(volume).canonicalFilePath() : canonicalVolume;
        if (real.isEmpty() || root.isEmpty() || !isWithinRoot(real, root))
            why = QStringLiteral("leads out of the volume %1").arg(volume);
    }
    if (why.isEmpty() && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        why = file.errorString();
    if (why.isEmpty())
        return true;
    ::close(fd);
    return fail(why);
}

bool replaceFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    return saveFile(path, bytes, error, nullptr);
}

QString leadsOutOfVolume(const QString& path, const QString& volume)
{
    if (volume.isEmpty())
        return QString();
    const QString root = QFileInfo(volume).canonicalFilePath();
    const QFileInfo target(path);
    // A folder that does not exist leads nowhere: the write fails there with its own reason.
    const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty() && (root.isEmpty() || !isWithinRoot(folder, root)))
        return Text::tr("the folder %1 leads out of the volume %2")
            .arg(target.absolutePath(), volume);
    if (!target.isSymLink())
        return QString();
    QString leadsTo = target.canonicalFilePath();
    if (leadsTo.isEmpty()) {
        // A link to a file yet to be made: where that file would be.
        const QFileInfo end(target.symLinkTarget());
        const QString endFolder = QFileInfo(end.absolutePath()).canonicalFilePath();
        if (!endFolder.isEmpty())
            leadsTo = endFolder + QLatin1Char('/') + end.fileName();
    }
    if (leadsTo.isEmpty() || root.isEmpty() || !isWithinRoot(leadsTo, root))
        return Text::tr("it is a link that leads out of the volume %1").arg(volume);
    return QString();
}

bool replaceFileOnVolume(const QString& path, const QByteArray& bytes, const QString& volume,
                         QString* error, ReplaceFailure* failure)
{
    if (failure)
        *failure = ReplaceFailure::None;
    if (volume.isEmpty())
        return saveFile(path, bytes, error, failure);
    if (const QString why = leadsOutOfVolume(path, volume); !why.isEmpty())
        return failWith(ReplaceFailure::Refused, why, error, failure);
    if (QFileInfo(path).isSymLink())
        return replaceLink(path, bytes, error, failure);
    return saveFile(path, bytes, error, failure);
}
