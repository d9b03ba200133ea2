#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class Questions;

// A way back for a volume whose database does not load: its backup on the volume
// (media.xml.bak or cache.xml.bak), put back in its place.

// A database that did not load and the backup that does.
struct BackupOffer {
    QString dbFile;
    bool card = false; // cache.xml of an SD card
    QString volume;
    QString loadError; // why the database did not load: the loader's message, HTML
    QDateTime dbModified;
    qint64 dbSize = 0;
    QString backupFile;
    QDateTime backupModified;
    QByteArray backup; // the backup as it loaded: what a restore writes
};

// Where the file that a restore replaces is kept: beside it, with ".damaged" added.
QString damagedCopyPath(const QString& dbFile);

// The offer for dbFile on volume, which did not load with loadError: there when the file is a
// regular one of the volume and its backup, also one of the volume, loads as the same kind.
// booksDir is the load's absolute books directory. Without an offer, the reason (HTML) goes to
// *whyNot when asked for.
std::optional<BackupOffer> backupOffer(const QString& dbFile, bool card, const QString& volume,
                                       const QString& booksDir, const QString& loadError,
                                       QString* whyNot = nullptr);

// Puts the backup in the database's place and keeps the file it replaces beside it (see
// damagedCopyPath); each of the two is replaced whole or not at all, and nothing is written
// outside the volume or through a link. The caller holds the database's lock. On failure false
// with the reason in error (plain text), and the database as it was.
bool restoreBackup(const BackupOffer& offer, QString& error);

// Device discovery's question: when dbFile did not load and its backup does, asks whether to
// restore it, naming both files' dates and sizes, and on Yes restores it under the database's
// lock; a failure is shown. True when the backup is now in place.
bool offerBackupRestore(Questions& questions, const QString& dbFile, bool card,
                        const QString& volume, const QString& booksDir, const QString& loadError);
