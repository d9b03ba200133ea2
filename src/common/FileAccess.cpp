#include "common/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString cleanRoot(QString root)
{
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

bool sameDirectory(const QString& a, const QString& b)
{
    struct stat sa;
    struct stat sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Where an open descriptor really leads, links resolved.
QString pathOf(int fd, const QString& fallback)
{
    const QString link = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
    return link.isEmpty() ? QFileInfo(fallback).canonicalFilePath() : link;
}
} // namespace

bool openRegularFile(QFile& file, const QString& path, const QString& volume, QString* error)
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
        const QString root = QFileInfo(volume).canonicalFilePath();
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

bool isWithinRoot(const QString& path, const QString& rootText)
{
    if (rootText.isEmpty())
        return true;
    const QString root = cleanRoot(rootText);
    if (!path.startsWith(root, Qt::CaseInsensitive))
        return false;
    // "/media/a" must not accept "/media/ab".
    if (path.size() != root.size() && !root.endsWith(QLatin1Char('/')) &&
        path.at(root.size()) != QLatin1Char('/'))
        return false;
    if (path.startsWith(root, Qt::CaseSensitive))
        return true;
    // A spelling that differs in case is the root only on a file system that ignores case; on
    // any other it is a sibling, perhaps reached through a link.
    return sameDirectory(path.left(root.size()), root);
}

bool replaceFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    const auto failed = [&] {
        if (error)
            *error = f.errorString();
        return false;
    };
    if (!f.open(QIODevice::WriteOnly))
        return failed();
    // commit() flushes too, but loses what that flush reports: flush first and look.
    if (f.write(bytes) != bytes.size() || !f.flush() || f.error() != QFileDevice::NoError) {
        failed();
        f.cancelWriting();
        return false;
    }
    return f.commit() || failed();
}
