#include "common/FileAccess.h"
#include "common/Questions.h"
#include "readerdb/DatabaseBackups.h"
#include "readerdb/LoadCheck.h"
#include "readerdb/Media.h"
#include "readerdb/MediaXml.h"
#include "readerdb/ReaderDbLog.h"

#include <QFile>
#include <QFileInfo>

// Writing the changed database back to the device, and throwing the change away.

namespace
{

QString nbsp(QString text)
{
    return text.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
}

// Whether data would load as media's kind: what the loader refuses could never be read back by
// the next start either. The reason in why (HTML, the loader's message) when not.
bool loadsAgain(const Media& media, const QByteArray& data, QString& why)
{
    return loadsAsDatabase(media.cacheMode, data, media.root, media.booksDir, media.dbPath, why);
}

} // namespace

bool Media::acceptsPreview(const QString& text, QString& why) const
{
    return loadsAgain(*this, encodeXmlText(text), why);
}

bool Media::writeBack(QString& title, QString& error)
{
    if (dbPath.isEmpty() || !doc->document_element()) {
        title = tr("Can't open file");
        error = tr("Can't open <b><font color=#0000ff>%1</font><b>:<br> <b><font "
                   "color=#ff0000>%2</font><b>")
                    .arg(dbPath.toHtmlEscaped(), tr("No database is loaded."));
        return false;
    }

    // A preview made before the last load or update describes another document.
    const bool useEdited = edited && editedGeneration == generation;
    QByteArray content;
    if (useEdited) {
        QString why; // a load's message, HTML already
        if (!acceptsPreview(editedText, why)) {
            title = tr("Can't save preview");
            error = tr("The edited preview is not written to <b><font "
                       "color=#0000ff>%1</font></b>:<br><b><font color=#ff0000>%2</font></b>"
                       "<br>Revert or correct it in a new preview, or write the document "
                       "without it.")
                        .arg(dbPath.toHtmlEscaped(), why);
            return false;
        }
        content = encodeXmlText(editedText);
    } else {
        content = serialized();
        // A document the next load refuses (a database grown past the loader's limits) would
        // lock the user out of the reader's database: the old one stays.
        QString why; // a load's message, HTML already
        if (!loadsAgain(*this, content, why)) {
            title = tr("Can't save file");
            error = tr("The new database is not written to <b><font color=#0000ff>%1</font></b>: "
                       "it would not load again.<br><b><font color=#ff0000>%2</font></b><br>The "
                       "file on the device is unchanged.")
                        .arg(dbPath.toHtmlEscaped(), why);
            return false;
        }
    }

    const QString backupPath = dbPath + QStringLiteral(".bak");
    const auto refused = [&](const QString& path, const QString& why) {
        title = tr("Can't write file");
        error = tr("Can't write <b><font color=#0000ff>%1</font></b>: <b><font "
                   "color=#ff0000>%2</font></b><br>Nothing was written.")
                    .arg(path.toHtmlEscaped(), why.toHtmlEscaped());
        return false;
    };
    // Nothing outside the volume is written: both files are looked at before either changes.
    for (const QString& path : {backupPath, dbPath})
        if (const QString why = leadsOutOfVolume(path, root); !why.isEmpty())
            return refused(path, why);

    // A regular backup, or a link, is replaced by the rename below; anything else in its place
    // has to go.
    const QFileInfo backupInfo(backupPath);
    if (!backupInfo.isSymLink() && backupInfo.exists() && !backupInfo.isFile()) {
        QFile old(backupPath);
        if (!old.remove()) {
            title = tr("Can't remove file");
            error = tr("Can't remove<b><font color=#0000ff>%1</font><b>: <b><font "
                       "color=#ff0000>%2</font><b>")
                        .arg(backupPath.toHtmlEscaped(), old.errorString().toHtmlEscaped());
            return false;
        }
    }

    // The backup is complete on the device before the database is touched.
    const auto backupFailed = [&](const QString& why) {
        title = tr("Can't backup file");
        error = tr("Can't copy <b><font color=#0000ff>%1</font><b> to <b><font "
                   "color=#0000ff>%2</font><b>: <b><font color=#ff0000>%3</font><b>")
                    .arg(dbPath.toHtmlEscaped(), backupPath.toHtmlEscaped(), why.toHtmlEscaped());
        return false;
    };
    QByteArray previous;
    {
        QFile source(dbPath);
        QString why;
        if (!openRegularFile(source, dbPath, root, &why))
            return backupFailed(why);
        previous = source.readAll();
        if (source.error() != QFileDevice::NoError)
            return backupFailed(source.errorString());
    }
    QString why;
    ReplaceFailure failure = ReplaceFailure::None;
    if (!replaceFileOnVolume(backupPath, previous, root, &why, &failure))
        return failure == ReplaceFailure::Refused ? refused(backupPath, why) : backupFailed(why);
    // The volume's backup goes at the next write-back; a copy on the computer stays longer.
    if (QString copyError; !keepDatabaseCopy(previous, dbPath, root, copyError))
        qCWarning(lcReaderDb).noquote()
            << "No copy of" << dbPath << "kept on the computer:" << copyError;

    if (!replaceFileOnVolume(dbPath, content, root, &why, &failure)) {
        if (failure == ReplaceFailure::Refused)
            return refused(dbPath, why);
        if (failure == ReplaceFailure::Open) {
            title = tr("Can't open file");
            error = tr("Can't open <b><font color=#0000ff>%1</font><b>:<br> <b><font "
                       "color=#ff0000>%2</font><b>")
                        .arg(dbPath.toHtmlEscaped(), why.toHtmlEscaped());
        } else {
            title = tr("Can't flush file");
            error = tr("Can't flush data to<b><font color=#0000ff>%1</font><b>:<br> <b><font "
                       "color=#ff0000>%2</font><b>")
                        .arg(dbPath.toHtmlEscaped(), why.toHtmlEscaped());
        }
        return false;
    }
    qCDebug(lcReaderDb) << "Database" << dbPath << "written," << content.size() << "bytes"
                        << (useEdited ? "from the edited preview" : "");

    edited = false;
    editedText.clear();
    if (useEdited) {
        // The device now holds the edited text: the document in memory follows it, so that the
        // next update starts from what the reader sees.
        QString reloadError;
        if (!loadFile(cacheMode, root, booksDir, dbPath, reloadError))
            qCDebug(lcReaderDb) << "Written preview does not load again:" << reloadError;
    }
    return true;
}

bool Media::saveXml(Questions& questions)
{
    QString title;
    QString error;
    if (!writeBack(title, error)) {
        questions.critical(nullptr, title, error);
        return false;
    }
    questions.information(nullptr, QStringLiteral("OK"),
                          tr("File  <b><font color=#0000ff>%1</font> <font "
                             "color=#008000><br>saved successfully</font></b>")
                              .arg(nbsp(dbPath)));
    return true;
}

bool Media::cancelXml(Questions& questions)
{
    QString error;
    if (loadFile(cacheMode, root, booksDir, dbPath, error))
        return true;
    const QString kind = cacheMode ? tr("Cache") : tr("Media");
    questions.warning(
        nullptr, tr("%1 file error").arg(kind),
        tr("<b>%1 file error:</b><br><font color=#ff0000><b>%2</b></font>").arg(kind, error));
    return false;
}
