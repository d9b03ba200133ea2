#include "readerdb/RestoreBackup.h"

#include "common/FileAccess.h"
#include "common/Questions.h"
#include "readerdb/LoadCheck.h"
#include "readerdb/Media.h"
#include "readerdb/ReaderDbLog.h"
#include "readerdb/ReaderVolume.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace
{
// The context under which the catalogue keeps these texts; a class, so that its tools find
// them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(RestoreBackup)
};

std::optional<BackupOffer> noOffer(const QString& why, QString* whyNot)
{
    if (whyNot)
        *whyNot = why;
    return std::nullopt;
}

QString dateOf(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Copies the open source to path a block at a time, so that a file of any size costs one buffer,
// through a temporary file beside path renamed over it: path is replaced whole, and a link
// there is replaced rather than written through.
bool copyAside(QFile& source, const QString& path, QString& error)
{
    const auto failed = [&](const QString& file, const QString& why) {
        error = Text::tr("Can't write %1: %2").arg(file, why);
        return false;
    };
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return failed(path, temp.errorString());
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (source.error() != QFileDevice::NoError) {
            error = Text::tr("Can't read %1: %2").arg(source.fileName(), source.errorString());
            return false;
        }
        if (temp.write(block) != block.size())
            return failed(path, temp.errorString());
    }
    if (!temp.flush())
        return failed(path, temp.errorString());
    if (::fsync(temp.handle()) != 0)
        return failed(path, qt_error_string(errno));
    // A temporary file is private; the copy is an ordinary one.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (::rename(QFile::encodeName(temp.fileName()).constData(),
                 QFile::encodeName(path).constData()) != 0)
        return failed(path, qt_error_string(errno));
    temp.setAutoRemove(false);
    return true;
}

QString blue(const QString& text)
{
    return QStringLiteral("<b><font color=#0000ff>%1</font></b>").arg(text.toHtmlEscaped());
}
} // namespace

QString damagedCopyPath(const QString& dbFile)
{
    return dbFile + QStringLiteral(".damaged");
}

std::optional<BackupOffer> backupOffer(const QString& dbFile, bool card, const QString& volume,
                                       const QString& booksDir, const QString& loadError,
                                       QString* whyNot)
{
    QString why;
    {
        // The file in the database's place is kept aside when the backup replaces it, so it has
        // to be the volume's own.
        QFile current(dbFile);
        if (!openRegularFile(current, dbFile, volume, &why))
            return noOffer(QStringLiteral("%1: %2").arg(dbFile, why).toHtmlEscaped(), whyNot);
    }
    BackupOffer offer;
    offer.dbFile = dbFile;
    offer.card = card;
    offer.volume = volume;
    offer.loadError = loadError;
    offer.backupFile = dbFile + QStringLiteral(".bak");
    QFile backup(offer.backupFile);
    if (!openRegularFile(backup, offer.backupFile, volume, &why))
        return noOffer(QStringLiteral("%1: %2").arg(offer.backupFile, why).toHtmlEscaped(), whyNot);
    // No more than one byte past what the loader takes: a larger file is refused by it anyway.
    offer.backup = backup.read(Media::kMaxDatabaseBytes + 1);
    if (backup.error() != QFileDevice::NoError)
        return noOffer(
            QStringLiteral("%1: %2").arg(offer.backupFile, backup.errorString()).toHtmlEscaped(),
            whyNot);
    if (!loadsAsDatabase(card, offer.backup, volume, booksDir, offer.backupFile, why)) {
        qCDebug(lcReaderDb) << "Backup" << offer.backupFile << "does not load:" << why;
        return noOffer(why, whyNot);
    }
    const QFileInfo dbInfo(dbFile);
    offer.dbModified = dbInfo.lastModified();
    offer.dbSize = dbInfo.size();
    offer.backupModified = QFileInfo(offer.backupFile).lastModified();
    return offer;
}

bool restoreBackup(const BackupOffer& offer, QString& error)
{
    const QString kept = damagedCopyPath(offer.dbFile);
    QString why;
    // Nothing outside the volume is written: both files are looked at before either changes.
    for (const QString& path : {kept, offer.dbFile}) {
        if (why = leadsOutOfVolume(path, offer.volume); !why.isEmpty()) {
            error = QStringLiteral("%1: %2").arg(path, why);
            return false;
        }
    }
    // Copied aside rather than renamed: at every moment a database is in its place.
    QFile current(offer.dbFile);
    if (!openRegularFile(current, offer.dbFile, offer.volume, &why)) {
        error = Text::tr("Can't read %1: %2").arg(offer.dbFile, why);
        return false;
    }
    if (!copyAside(current, kept, error))
        return false;
    if (!replaceFileOnVolume(offer.dbFile, offer.backup, offer.volume, &why)) {
        error = Text::tr("Can't write %1: %2").arg(offer.dbFile, why);
        return false;
    }
    qCDebug(lcReaderDb) << "Restored" << offer.dbFile << "from" << offer.backupFile;
    return true;
}

bool offerBackupRestore(Questions& questions, const QString& dbFile, bool card,
                        const QString& volume, const QString& booksDir, const QString& loadError)
{
    const std::optional<BackupOffer> offer = backupOffer(dbFile, card, volume, booksDir, loadError);
    if (!offer)
        return false;
    const QLocale locale;
    const QString text =
        Text::tr("%1 does not load:<br><font color=#ff0000>%2</font><br><br>Its backup %3 "
                 "does.<br>Database: %4, %5<br>Backup: %6, %7<br><br>Restore the backup? The "
                 "file that does not load is kept as %8.")
            .arg(blue(dbFile), loadError, blue(offer->backupFile), dateOf(offer->dbModified),
                 locale.formattedDataSize(offer->dbSize), dateOf(offer->backupModified),
                 locale.formattedDataSize(offer->backup.size()), blue(damagedCopyPath(dbFile)));
    if (questions.question(nullptr, Text::tr("Database does not load"), text,
                           Questions::Yes | Questions::No, Questions::Yes) != Questions::Yes)
        return false;
    DatabaseLock lock;
    QString error;
    if (!lock.acquire(dbFile, volume, error) || !restoreBackup(*offer, error)) {
        questions.critical(nullptr, Text::tr("Can't restore the backup"),
                           QStringLiteral("<p>%1</p>").arg(error.toHtmlEscaped()));
        return false;
    }
    return true;
}
