/*
 * Compares files by device and inode, not by path text. isSameOrBelow tries the path itself, then
 * climbs from its real parent folder to the root, testing each folder.
 */
#include "common/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

FileIdentity fileIdentity(const struct stat& status)
{
    return {quint64(status.st_dev), quint64(status.st_ino), true};
}

FileIdentity fileIdentity(const QString& path)
{
    struct stat st {
    };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return fileIdentity(st);
}

bool isSameOrBelow(const QString& path, const FileIdentity& dir)
{
    if (!dir.valid)
        return false;
    if (fileIdentity(path) == dir)
        return true;
    // The directory that holds the entry, not where a link named by path leads.
    QString above = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    while (!above.isEmpty()) {
        if (fileIdentity(above) == dir)
            return true;
        // The root's path() is the root again, so without this stop the loop would not end.
        if (above == QDir::rootPath())
            break;
        above = QFileInfo(above).path();
    }
    return false;
}
