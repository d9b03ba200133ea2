#include "readerdb/DatabaseBackups.h"

#include "common/FileAccess.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace
{

// The mount table writes a space, tab, line break and backslash as \040, \011, \012 and \134.
QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return QFile::decodeName(out);
}

// The device mounted at dir (canonical), the last mount there winning; empty when none is.
QString deviceMountedAt(const QString& dir, const QString& mounts)
{
    QFile table(mounts);
    if (!table.open(QIODevice::ReadOnly))
        return QString();
    QString device;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 2 && unescapeMountField(fields.at(1)) == dir)
            device = unescapeMountField(fields.at(0));
    }
    return device;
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
