/*
 * Builds a zip archive that shows the state of one media or cache database: settings, directory
 * listing, log text, the database on disk with its backup, and the document in memory. The path is
 * asked for and remembered first, then the archive is created, and a temporary folder is filled
 * with plain files that go into the archive as one tree. The small functions above the class
 * produce text and names, while DebugArchive writes or copies single files and reports failures
 * itself. Order matters: staging must be complete before the tree is added, and success is
 * reported only after the archive has been finished.
 */
#include "common/Questions.h"
#include "readerdb/Media.h"
#include "readerdb/MediaXml.h"
#include "readerdb/UpdateSummary.h"
#include "settings/Settings.h"
#include "zip/Zip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// The archive a user sends back when an update did something unexpected on the device.

namespace
{

// Indexed by stage in step with stageDumps, so a reordering here would put a dump under the wrong
// name. Each entry is a suffix: stage 0 in cache mode gives
// cache-1-After_removing_old_collection.xml.
const char* const kStageNames[Media::kStageCount] = {"-1-After_removing_old_collection.xml",
                                                     "-2-After_removing_all_nonmedia_books.xml",
                                                     "-3-After_directory_scan.xml",
                                                     "-4-After_removing_nonexistent_entries.xml",
                                                     "-5-After_transliteration.xml",
                                                     "-6-After_collection_creation.xml",
                                                     "-7-Final.xml"};

// media.xml -> media_xml.xml: the copies never look like the database to the reader.
QString copyName(const QString& fileName)
{
    // Every dot is replaced, not just the last, so media.xml.bak becomes media_xml_bak.xml and
    // cannot collide with the copy of media.xml.
    return QString(fileName).replace(QLatin1Char('.'), QLatin1Char('_')) + QStringLiteral(".xml");
}

QString storedValue(const QVariant& value)
{
    // Lists are joined first because QVariant's own conversion to a string gives nothing for a
    // list of several entries; a and b come out as "a,b".
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    // Window sizes and positions have no text form: empty quotes.
    return value.canConvert<QString>() ? value.toString() : QString();
}

QString generalText(const Media::DebugFacts& facts)
{
    QString text;
    text += QStringLiteral("Version:   1.12\n");
    text +=
        QStringLiteral("Date:      ") + QDateTime::currentDateTime().toString() + QLatin1Char('\n');
    text += QStringLiteral("Mode:      ") + facts.modeName + QLatin1Char('\n');
    text += QStringLiteral("Parent:    ") + facts.panelName + QLatin1Char('\n');
    text += QStringLiteral("  root:    ") + facts.rootPath + QLatin1Char('\n');
    text += QStringLiteral("  pwd:     ") + facts.currentPath + QLatin1Char('\n');
    text += QStringLiteral("\nSettings:\n");
    const QSettings store;
    // allKeys goes through all groups, so the archive path stored by collectDebug a moment earlier
    // is listed too, as DebugInfo/output_file. Both values go into one arg call, which keeps a %2
    // inside a key from being replaced.
    for (const QString& key : store.allKeys())
        text += QStringLiteral("    \"%1\" = \"%2\"\n").arg(key, storedValue(store.value(key)));
    return text;
}

// Directories last, sizes right-aligned per directory. Linked directories are listed but not
// entered: a link back up the tree would never end.
void listDirectory(const QString& directory, const QString& indent, QStringList& lines)
{
    // NoDotAndDotDot is essential to the recursion, which would otherwise enter the directory
    // itself and its parent. A directory that is missing or can't be read yields no entries and so
    // adds no lines.
    const QFileInfoList entries = QDir(directory).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::DirsLast);
    // A first pass finds the widest size before any line is made. With files of 5 and 1234 bytes
    // the width is 4, and the 5 gets three spaces in front; with no files it is 1.
    qint64 largest = 0;
    for (const QFileInfo& entry : entries)
        if (!entry.isDir())
            largest = std::max(largest, entry.size());
    const int width = int(QString::number(largest).size());
    for (const QFileInfo& entry : entries) {
        // isDir follows links, so a link to a directory is handled here and gets a heading, not a
        // size.
        if (entry.isDir()) {
            lines.append(QString());
            lines.append(indent + directory + QLatin1Char('/') + entry.fileName());
            if (!entry.isSymLink())
                listDirectory(entry.filePath(), indent + QStringLiteral("  "), lines);
        } else {
            lines.append(indent + QStringLiteral("%1 ").arg(entry.size(), width) +
                         entry.fileName());
        }
    }
}

// One run of the archive; each step shows its own failure and ends the run.
class DebugArchive
{
public:
    explicit DebugArchive(Questions& questions) : questions(questions) {}

    // Success needs all three steps: a short write counts as failure, and flush brings out errors,
    // such as a full disk, that QFile's buffer would hide until the file closes. Empty data is
    // fine, since 0 bytes written equals its size.
    bool writeFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            file.write(data) == data.size() && file.flush())
            return true;
        questions.critical(nullptr, Media::tr("Can't open file"),
                           Media::tr("Can't open <b><font color=#0000ff>%1</font><b>:<br> "
                                     "<b><font color=#ff0000>%2</font><b>")
                               .arg(path.toHtmlEscaped(), file.errorString().toHtmlEscaped()));
        return false;
    }

    // QFile::copy refuses to overwrite, so the target must not exist yet; the fresh staging folder
    // and the distinct copy names see to that. The copy goes through an object because errorString
    // is needed for the message.
    bool copyFile(const QString& source, const QString& target)
    {
        QFile file(source);
        if (file.copy(target))
            return true;
        questions.critical(nullptr, Media::tr("Can't copy file"),
                           Media::tr("Can't copy <b><font color=#0000ff>%1</font><b><br> to "
                                     "<b><font color=#0000ff>%2</font><b>:<br><b><font "
                                     "color=#ff0000>%3</font><b>")
                               .arg(source.toHtmlEscaped(), target.toHtmlEscaped(),
                                    file.errorString().toHtmlEscaped()));
        return false;
    }

    Questions& questions;
};

} // namespace

// Returns nothing: failures are shown to the user on the spot, and a cancelled file dialog ends
// the run silently. The database must exist at dbPath, since failing to copy it ends the run,
// while its backup and the update plan are optional.
void Media::collectDebug(Questions& questions, const Settings& settings, const DebugFacts& facts)
{
    const QString group = QStringLiteral("DebugInfo");
    const QString key = QStringLiteral("output_file");
    QString archive;
    {
        QSettings store;
        store.beginGroup(group);
        const QString last =
            store.value(key, QDir::tempPath() + QStringLiteral("/debug_info.zip")).toString();
        archive = questions.saveFileName(nullptr, tr("Select file for debug info"), last,
                                         tr("Zip file (*.zip)"));
        if (archive.isEmpty())
            return;
        // The test is case-sensitive: report becomes report.zip, and report.ZIP becomes
        // report.ZIP.zip.
        if (!archive.endsWith(QStringLiteral(".zip")))
            archive += QStringLiteral(".zip");
        // Stored before the archive is created, so the choice is offered again even when the run
        // fails later.
        store.setValue(key, archive);
    }

    Zip zip;
    if (const int code = zip.create(archive)) {
        questions.critical(nullptr, tr("Can't open archive"),
                           tr("Can't open <b><font color=#0000ff>%1</font><b>:<br> <b><font "
                              "color=#ff0000>%2</font><b>")
                               .arg(archive, Zip::errorText(code)));
        return;
    }

    // Staged in a private folder of this run: whatever the user keeps beside the archive, a
    // folder of its name included, is left alone. The folder goes on every way out.
    const QString temp = QDir::tempPath(); // empty when the folder it names is missing
    const QString pattern = (temp.isEmpty() ? qEnvironmentVariable("TMPDIR") : temp) +
                            QStringLiteral("/quirebay-debug-XXXXXX");
    // QTemporaryDir creates its folder in the constructor, so it is built only when there is a
    // place for it. It must live until the function returns, because its destructor deletes the
    // staged files.
    std::optional<QTemporaryDir> work;
    if (!temp.isEmpty())
        work.emplace(pattern);
    const bool made = work && work->isValid();
    // Without a usable folder the unexpanded pattern stands in, only to give the warning below a
    // path to show.
    const QString folder = made ? work->path() : pattern;
    // Only the last suffix is dropped: my.report.zip is staged in a folder called my.report.
    const QString baseName = QFileInfo(archive).completeBaseName();
    const QString staging = folder + QLatin1Char('/') + baseName;
    if (!made || !QDir().mkdir(staging)) {
        questions.warning(nullptr, tr("Create directory error"),
                          tr("Can't create %1/%2 directory").arg(folder, baseName));
        return;
    }

    DebugArchive run(questions);
    const QString into = staging + QLatin1Char('/');
    if (!run.writeFile(into + QStringLiteral("general"), generalText(facts).toUtf8()))
        return;
    // listing is a member and listDirectory only appends, so without clearing a second run would
    // repeat the first one's lines.
    listing.clear();
    listing.append(facts.rootPath);
    listDirectory(facts.rootPath, QStringLiteral("  "), listing);
    if (!run.writeFile(into + QStringLiteral("full_list"),
                       (listing.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()))
        return;
    if (!run.writeFile(into + QStringLiteral("logwidget"), facts.logText.toUtf8()))
        return;
    // Without a plan the summary is left out and the run goes on.
    if (plan && !run.writeFile(into + QStringLiteral("summary"), summaryText(*plan).toUtf8()))
        return;

    const QString dbName = QFileInfo(dbPath).fileName();
    if (!run.copyFile(dbPath, into + copyName(dbName)))
        return;
    // The existence check comes first because copying an absent backup would fail and end the run.
    const QString backup = dbPath + QStringLiteral(".bak");
    if (QFileInfo::exists(backup) &&
        !run.copyFile(backup, into + copyName(dbName + QStringLiteral(".bak"))))
        return;
    // This is the document in memory, whereas the copy above is the file on disk; comparing the
    // two shows changes not yet written back.
    if (!run.writeFile(into + QStringLiteral("new-") + copyName(dbName), serialized()))
        return;
    if (settings.collect_debug) {
        const QString prefix = cacheMode ? QStringLiteral("cache") : QStringLiteral("media");
        // One file is written per stage, even for an empty dump.
        for (int stage = 0; stage < kStageCount; ++stage)
            if (!run.writeFile(into + prefix + QString::fromLatin1(kStageNames[stage]),
                               encodeXmlText(stageDumps[size_t(stage)])))
                return;
    }

    if (const int code = zip.addTree(staging, QString(), Zip::RelativePaths, Zip::AutoFull)) {
        questions.critical(nullptr, tr("Can't add directory"),
                           tr("Can't add directory <b><font color=#0000ff>%1</font><b> to "
                              "<b><font color=#0000ff>%2</font><b>:<br> <b><font "
                              "color=#ff0000>%3</font><b>")
                               .arg(staging, archive, Zip::errorText(code)));
        return;
    }
    // Checked separately from addTree, as either can fail. The staged files are still on disk here
    // because work has not been destroyed yet.
    if (const int code = zip.finish()) {
        questions.critical(nullptr, tr("Can't close archive"),
                           tr("Can't close <b><font color=#0000ff>%1</font><b>:<br> <b><font "
                              "color=#ff0000>%2</font><b>")
                               .arg(archive, Zip::errorText(code)));
        return;
    }
    questions.information(nullptr, tr("Success"),
                          tr("Debug info archive: <b><font color=#0000ff>%1</font><b><br><br> "
                             "<b><font color=#00a000>Created successfully</font><b>")
                              .arg(archive));
}
