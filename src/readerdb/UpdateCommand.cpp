#include "readerdb/UpdateCommand.h"

#include "common/HeapPolicy.h"
#include "common/Paths.h"
#include "common/StreamReport.h"
#include "readerdb/Media.h"
#include "readerdb/ReaderVolume.h"
#include "readerdb/RestoreBackup.h"
#include "readerdb/UpdateSummary.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace
{

// The heap an update fills, per byte of its database: the text and its document take about
// three times the file, the scan's lists and the plan the rest.
constexpr qint64 kHeapPerDatabaseByte = 5;

// The context under which the catalogue keeps these texts; a class, so that its tools find
// them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(UpdateCommand)
};

// The messages are made for message boxes; a terminal gets their words.
QString plainText(QString html)
{
    html.replace(
        QRegularExpression(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral(" "));
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html.simplified();
}

// What the log said comes out before the reason it ends on.
int fail(QTextStream& out, QTextStream& err, const QString& message)
{
    out.flush();
    err << QStringLiteral("quirebay: ") << message << QLatin1Char('\n');
    err.flush();
    return 1;
}

bool loadSettings(const QString& configFile, Settings& settings, QString& error)
{
    if (configFile.isEmpty()) {
        settings.load();
        return true;
    }
    const QFileInfo info(configFile);
    if (!info.isFile() || !info.isReadable()) {
        error = Text::tr("%1: no readable configuration file.").arg(configFile);
        return false;
    }
    QSettings file(configFile, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        error = Text::tr("%1: not a configuration file.").arg(configFile);
        return false;
    }
    // An exported file holds the whole store; without its Config group it is some other file.
    file.beginGroup(QStringLiteral("Config"));
    const bool hasConfig = !file.childKeys().isEmpty();
    file.endGroup();
    if (!hasConfig) {
        error = Text::tr("%1: holds no [Config] settings.").arg(configFile);
        return false;
    }
    settings.loadFrom(file);
    return true;
}

// The database did not load (error): with --restore-backup its backup takes its place when that
// loads (in memory only, for a dry run; restored tells whether the volume's file changed);
// without, the failure names the backup that would. True when media now holds the backup;
// otherwise error holds the message, plain.
bool loadBackupInstead(const UpdateRequest& request, const ReaderDatabase& db,
                       const QString& booksDir, Media& media, QString& error, bool& restored,
                       QTextStream& out)
{
    QString whyNot;
    const std::optional<BackupOffer> offer =
        backupOffer(db.file, db.card, request.volume, booksDir, error, &whyNot);
    error = plainText(error);
    if (!request.restoreBackup) {
        if (offer)
            error += QLatin1Char(' ') +
                     Text::tr("Its backup %1 loads: --restore-backup puts it back, keeping this "
                              "file as %2.")
                         .arg(offer->backupFile, damagedCopyPath(db.file));
        return false;
    }
    if (!offer) {
        error += QLatin1Char(' ') + Text::tr("Nothing restored: %1").arg(plainText(whyNot));
        return false;
    }
    if (request.dryRun) {
        out << Text::tr("Dry run: %1 does not load; the update runs on its backup %2, which a run "
                        "without --dry-run puts back.")
                   .arg(db.file, offer->backupFile)
            << QLatin1Char('\n');
    } else {
        QString why;
        if (!restoreBackup(*offer, why)) {
            error = Text::tr("Can't restore %1 from its backup: %2").arg(db.file, why);
            return false;
        }
        restored = true;
        out << Text::tr("Restored %1 from its backup %2; the file that did not load is kept as %3.")
                   .arg(db.file, offer->backupFile, damagedCopyPath(db.file))
            << QLatin1Char('\n');
    }
    out.flush();
    const bool loaded =
        db.card ? media.readCacheXmlData(offer->backup, request.volume, booksDir, db.file, error)
                : media.readMediaXmlData(offer->backup, request.volume, booksDir, db.file, error);
    if (!loaded)
        error = plainText(error);
    return loaded;
}

} // namespace

int runUpdate(const UpdateRequest& request, Settings& settings, QTextStream& out, QTextStream& err)
{
    QString error;
    if (!loadSettings(request.configFile, settings, error))
        return fail(out, err, error);
    if (request.keepOtherCollections)
        settings.keep_other_collections = true;

    const std::optional<ReaderDatabase> db = findReaderDatabase(request.volume);
    if (!db)
        return fail(out, err,
                    Text::tr("%1: no reader database (database/cache/media.xml or Sony "
                             "Reader/database/cache.xml).")
                        .arg(request.volume));
    const QString booksDir =
        childPath(request.volume, db->card ? settings.root_sd : settings.root_prs);
    if (!QFileInfo(booksDir).isDir())
        return fail(out, err, Text::tr("%1: books directory not found.").arg(booksDir));

    // From the load to the write-back no other update of the volume runs. A dry run writes
    // nothing, not even the lock file, and another update does not disturb what it reads.
    DatabaseLock lock;
    if (!request.dryRun && !lock.acquire(db->file, request.volume, error))
        return fail(out, err, error);

    preferHugeHeapPages(kHeapPerDatabaseByte * QFileInfo(db->file).size());
    BookCache bookCache;
    QList<BookInfo> dbBooks;
    Media media(bookCache, dbBooks);
    media.keepRecords = false;
    const bool loaded = db->card ? media.readCacheXml(request.volume, booksDir, db->file, error)
                                 : media.readMediaXml(request.volume, booksDir, db->file, error);
    bool restored = false;
    if (!loaded && !loadBackupInstead(request, *db, booksDir, media, error, restored, out))
        return fail(out, err, error);

    StreamReport report(out);
    if (!media.updateCollections(report, settings))
        return fail(out, err,
                    restored
                        ? Text::tr("The update did not finish; %1 holds the restored "
                                   "backup, not updated.")
                              .arg(db->file)
                        : Text::tr("The update did not finish; %1 is unchanged.").arg(db->file));
    out << QLatin1Char('\n') << summaryText(*media.plan);

    if (request.dryRun) {
        out << QLatin1Char('\n') << Text::tr("Dry run: nothing written to %1").arg(db->file)
            << QLatin1Char('\n');
        out.flush();
        return 0;
    }
    QString title;
    if (!media.writeBack(title, error))
        return fail(out, err, plainText(title + QStringLiteral(": ") + error));
    out << QLatin1Char('\n')
        << Text::tr("Written %1 (the previous file is kept as %1.bak)").arg(db->file)
        << QLatin1Char('\n');
    out.flush();
    return 0;
}
