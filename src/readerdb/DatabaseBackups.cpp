#include "readerdb/DatabaseBackups.h"

#include "common/FileAccess.h"
#include "platform/VolumeKind.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace
{

// The device mounted at dir (canonical), the last mount there winning; empty when none is.
QString deviceMountedAt(const QString& dir, const QString& mounts)
{
    QFile table(mounts);
    if (!table.open(QIODevice::ReadOnly))
        return QString();
    const VolumeKind kind = volumeKindOf(dir, table.readAll());
    return kind.mountPoint == dir ? kind.device : QString();
}

// The entry of linkDir that links to device, or empty.
QString linkTo(const QString& device, const QString& linkDir)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return QString();
    const QDir dir(linkDir);
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (QFileInfo(dir.filePath(name)).canonicalFilePath() == target)
            return name;
    return QString();
}

// udev names a label's unsafe characters (a space, a slash) as \xHH.
QString decodeUdevName(const QString& name)
{
    QByteArray out;
    const QByteArray in = QFile::encodeName(name);
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) == '\\' && i + 3 < in.size() && in.at(i + 1) == 'x') {
            bool ok = false;
            const int code = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(in.at(i));
    }
    return QString::fromUtf8(out);
}

// Letters and digits of any script, '.', '-' and '_' stay; anything else becomes '_'.
QString safeName(QString name)
{
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return name;
}

// The copies' names: the time in UTC, then the database's own name.
const QRegularExpression& copyName()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{8}-\\d{9}-(media|cache)\\.xml$"));
    return pattern;
}

} // namespace

QString databaseCopiesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/database-backups");
}

QString volumeFolderName(const QString& volume, const QString& mounts, const QString& diskDir)
{
    const QString canonical = QFileInfo(volume).canonicalFilePath();
    // A reader copied into a folder of another disk is not that disk: only a mount point counts.
    if (const QString device = deviceMountedAt(canonical, mounts); !device.isEmpty()) {
        if (const QString uuid = linkTo(device, diskDir + QStringLiteral("/by-uuid"));
            !uuid.isEmpty())
            return QStringLiteral("uuid-") + safeName(uuid);
        if (const QString label = linkTo(device, diskDir + QStringLiteral("/by-label"));
            !label.isEmpty())
            return QStringLiteral("label-") + safeName(decodeUdevName(label));
    }
    // Two paths that read alike once made safe stay apart by a hash of the path itself.
    const QString path = canonical.isEmpty() ? volume : canonical;
    QString readable = path;
    while (readable.startsWith(QLatin1Char('/')))
        readable.remove(0, 1);
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return QStringLiteral("path-") + safeName(readable) + QLatin1Char('-') +
           QString::fromLatin1(hash);
}

bool keepDatabaseCopy(const QByteArray& content, const QString& dbFile, const QString& volume,
                      QString& error, const QString& folder)
{
    const QString dirPath = folder + QLatin1Char('/') + volumeFolderName(volume);
    if (!QDir().mkpath(dirPath)) {
        error = QStringLiteral("cannot create the folder %1").arg(dirPath);
        return false;
    }
    const QDir dir(dirPath);
    QDateTime now = QDateTime::currentDateTimeUtc();
    QString name;
    // Two write-backs within one millisecond still keep two copies.
    do {
        name = now.toString(QStringLiteral("yyyyMMdd-HHmmsszzz-")) + QFileInfo(dbFile).fileName();
        now = now.addMSecs(1);
    } while (QFileInfo::exists(dir.filePath(name)));
    if (!replaceFileAtomically(dir.filePath(name), content, &error)) {
        error = QStringLiteral("%1: %2").arg(dir.filePath(name), error);
        return false;
    }
    // The copy just made stays even when the clock went back: the oldest of the others go.
    QStringList older = dir.entryList(QDir::Files, QDir::Name).filter(copyName());
    older.removeOne(name);
    while (older.size() >= kKeptDatabaseCopies) {
        const QString oldest = older.takeFirst();
        if (!QFile::remove(dir.filePath(oldest))) {
            error = QStringLiteral("cannot remove the old copy %1").arg(dir.filePath(oldest));
            return false;
        }
    }
    return true;
}
