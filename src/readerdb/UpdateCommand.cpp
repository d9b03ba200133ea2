#include "readerdb/UpdateCommand.h"

#include "common/StreamReport.h"
#include "readerdb/Media.h"
#include "readerdb/ReaderVolume.h"
#include "readerdb/UpdateSummary.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace
{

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

int fail(QTextStream& err, const QString& message)
{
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

} // namespace

int runUpdate(const UpdateRequest& request, Settings& settings, QTextStream& out, QTextStream& err)
{
    QString error;
    if (!loadSettings(request.configFile, settings, error))
        return fail(err, error);
    if (request.keepOtherCollections)
        settings.keep_other_collections = true;

    const std::optional<ReaderDatabase> db = findReaderDatabase(request.volume);
    if (!db)
        return fail(err, Text::tr("%1: no reader database (database/cache/media.xml or Sony "
                                  "Reader/database/cache.xml).")
                             .arg(request.volume));
    const QString booksDir =
        joinVolumePath(request.volume, db->card ? settings.root_sd : settings.root_prs);
    if (!QFileInfo(booksDir).isDir())
        return fail(err, Text::tr("%1: books directory not found.").arg(booksDir));

    // From the load to the write-back no other update of the volume runs. A dry run writes
    // nothing, not even the lock file, and another update does not disturb what it reads.
    DatabaseLock lock;
    if (!request.dryRun && !lock.acquire(db->file, request.volume, error))
        return fail(err, error);

    BookCache bookCache;
    QList<BookInfo> dbBooks;
    Media media(bookCache, dbBooks);
    const bool loaded = db->card ? media.readCacheXml(request.volume, booksDir, db->file, error)
                                 : media.readMediaXml(request.volume, booksDir, db->file, error);
    if (!loaded)
        return fail(err, plainText(error));

    StreamReport report(out);
    if (!media.updateCollections(report, settings))
        return fail(err, Text::tr("The update did not finish; %1 is unchanged.").arg(db->file));
    out << QLatin1Char('\n') << summaryText(*media.plan);

    if (request.dryRun) {
        out << QLatin1Char('\n') << Text::tr("Dry run: nothing written to %1").arg(db->file)
            << QLatin1Char('\n');
        out.flush();
        return 0;
    }
    QString title;
    if (!media.writeBack(title, error))
        return fail(err, plainText(title + QStringLiteral(": ") + error));
    out << QLatin1Char('\n')
        << Text::tr("Written %1 (the previous file is kept as %1.bak)").arg(db->file)
        << QLatin1Char('\n');
    out.flush();
    return 0;
}
