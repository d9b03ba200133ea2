/*
 * Turns the program's arguments into options, or into a text to print and an exit status. Parsing
 * prints nothing itself: its checks run in order, and the first to object decides the message.
 * Applying the result prints that text or, when the program is to run, stores the options and
 * registers the extra volumes. A separate helper finds the original bytes of file arguments, which
 * decoding to QString may not preserve.
 */
#include "platform/CommandLine.h"

#include "platform/Volumes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace
{

// The context under which the catalogue keeps these texts; a class, so that its tools find
// them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// A text that already ends in a newline gets no second one, which would show as a blank line.
QString withNewline(const QString& text)
{
    return text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n');
}

} // namespace

CommandLineResult parseCommandLine(const QStringList& arguments)
{
    CommandLineResult result;

    QCommandLineParser parser;
    parser.setApplicationDescription(
        Text::tr("Two-panel file manager for the Sony eBook Reader PRS505: copies, converts and "
                 "orders books and keeps the reader's collections."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     Text::tr("Displays version information."));
    parser.addOption(version);
    const QCommandLineOption volume(
        QStringLiteral("volume"),
        Text::tr("Treat DIR like a mounted volume: it is listed with the drives and searched for a "
                 "reader. May be given several times."),
        QStringLiteral("DIR"));
    parser.addOption(volume);
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        Text::tr("Start on a sample reader (internal memory and SD card), created once in the data "
                 "directory."));
    parser.addOption(demo);
    const QCommandLineOption info(QStringLiteral("info"),
                                  Text::tr("Print the book information of each FILE and exit: one "
                                           "tab-separated line per file with path, kind, author, "
                                           "title, date (UTC) and size in bytes; tabs, line breaks "
                                           "and backslashes in a field are written as \\t, \\n, "
                                           "\\r and \\\\. Exit status 1 when a file could not be "
                                           "read."));
    parser.addOption(info);
    const QCommandLineOption convert(
        QStringLiteral("convert"),
        Text::tr(
            "Convert the FB2 book IN (plain or zipped) into the EPUB book OUT and exit, printing "
            "the conversion's log. OUT must not exist yet. Exit status 1 when the book could not "
            "be converted; nothing is left at OUT then. The working files go to a private folder "
            "inside the configured EPUB temporary directory."));
    parser.addOption(convert);
    const QCommandLineOption update(
        QStringLiteral("update"),
        Text::tr("Scan and create the collections of the reader volume at DIR without the window: "
                 "finds its database (database/cache/media.xml or Sony Reader/database/cache.xml), "
                 "runs the update with the stored settings, prints the log and writes the database "
                 "back, keeping the previous file as .bak. Exit status 0 on success, 1 on failure "
                 "(nothing written), 2 for a wrong command line."),
        QStringLiteral("DIR"));
    parser.addOption(update);
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    Text::tr("With --update: run the update and print its log, but "
                                             "write nothing."));
    parser.addOption(dryRun);
    const QCommandLineOption config(
        QStringLiteral("config"),
        Text::tr("With --update: take the settings from FILE, a configuration file exported by the "
                 "program, for this run only; the stored settings stay as they are."),
        QStringLiteral("FILE"));
    parser.addOption(config);
    const QCommandLineOption restoreBackup(
        QStringLiteral("restore-backup"),
        Text::tr("With --update: when the database does not load and its backup (.bak) does, put "
                 "the backup back first, keeping the file that does not load as .damaged."));
    parser.addOption(restoreBackup);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 Text::tr("Book files for --info; IN and OUT for --convert."),
                                 QStringLiteral("[FILE...]"));

    // Messages begin with the bare program name: "/usr/bin/quirebay" gives "quirebay". The
    // fallback serves an empty argument list.
    const QString program = QFileInfo(arguments.value(0, QStringLiteral("quirebay"))).fileName();
    // parse() only reports, whereas process() would print and end the program by itself; this way
    // the caller decides what happens.
    if (!parser.parse(arguments)) {
        result.action = CommandLineResult::Error;
        result.text = program + QStringLiteral(": ") + parser.errorText();
        return result;
    }
    // addHelpOption also defines help-all but returns only the help option, so the other is asked
    // for by name. Help comes before version, and both before the checks of values: --help with a
    // --volume that does not exist still shows the help.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result.action = CommandLineResult::ShowHelp;
        result.text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLineResult::ShowVersion;
        // QUIREBAY_VERSION has to be a string literal, as QStringLiteral takes nothing else.
        result.text = program + QStringLiteral(" ") + QStringLiteral(QUIREBAY_VERSION);
        return result;
    }

    CommandLineOptions& options = result.options;
    const QStringList dirs = parser.values(volume);
    for (const QString& dir : dirs) {
        const QFileInfo fi(dir);
        // One bad directory rejects the whole command line, and the message names it as it was
        // typed.
        if (dir.isEmpty() || !fi.isDir()) {
            result.action = CommandLineResult::Error;
            result.text = program + QStringLiteral(": ") +
                          Text::tr("--volume: \"%1\" is not an existing directory.").arg(dir);
            return result;
        }
        // The canonical path resolves links and "..", so a directory given twice in different
        // spellings is kept once, at its first place.
        const QString canonical = fi.canonicalFilePath();
        if (!options.volumes.contains(canonical))
            options.volumes.append(canonical);
    }
    const auto usage = [&](const QString& text) {
        result.action = CommandLineResult::Error;
        result.text = program + QStringLiteral(": ") + text;
        return result;
    };
    if (parser.isSet(update)) {
        const QStringList values = parser.values(update);
        // constLast() needs a non-empty list, which isSet() ensures: parsing has already failed
        // for an option without its value. Once the count below is known to be one, this is also
        // the first value, the one the messages quote.
        const QFileInfo fi(values.constLast());
        if (values.size() > 1)
            return usage(Text::tr("--update takes one reader volume."));
        if (values.constFirst().isEmpty() || !fi.isDir())
            return usage(Text::tr("--update: \"%1\" is not an existing directory.")
                             .arg(values.constFirst()));
        if (parser.isSet(info) || parser.isSet(convert))
            return usage(Text::tr("--update cannot be combined with --info or --convert."));
        options.update = fi.canonicalFilePath();
        options.dryRun = parser.isSet(dryRun);
        options.configFile = parser.value(config);
        // value() is empty both when the option is missing and when it is given as "--config=", so
        // isSet() is needed to reject only the second.
        if (parser.isSet(config) && options.configFile.isEmpty())
            return usage(Text::tr("--config needs a file name."));
        options.restoreBackup = parser.isSet(restoreBackup);
    } else if (parser.isSet(dryRun) || parser.isSet(config)) {
        // Options that only modify an update are refused without one, rather than silently
        // ignored.
        return usage(Text::tr("--dry-run and --config are only taken with --update."));
    } else if (parser.isSet(restoreBackup)) {
        return usage(Text::tr("--restore-backup is only taken with --update."));
    }
    options.demo = parser.isSet(demo);
    options.info = parser.isSet(info);
    options.convert = parser.isSet(convert);
    options.files = parser.positionalArguments();
    // Exactly two files are needed, so "--convert a.fb2" ends here. When --info is given too, that
    // conflict is reported whatever the number of files.
    if (options.convert && (options.info || options.files.size() != 2)) {
        result.action = CommandLineResult::Error;
        result.text = program + QStringLiteral(": ") +
                      (options.info ? Text::tr("--convert and --info cannot be combined.")
                                    : Text::tr("--convert takes two files, IN and OUT."));
        return result;
    }
    // Also catches files given with --update, which sets neither info nor convert: "--update DIR
    // a.fb2" is an error.
    if (!options.files.isEmpty() && !options.info && !options.convert) {
        result.action = CommandLineResult::Error;
        result.text =
            program + QStringLiteral(": ") +
            Text::tr("FILE arguments are only taken with --info or --convert (first one: \"%1\").")
                .arg(options.files.first());
        return result;
    }
    return result;
}

// Walks argv once, matching each file against the decoded arguments, so the files must be in
// command-line order. For "prog --info a b" the search passes --info, takes a at 2 and b at 3.
QList<QByteArray> nativeFileArguments(const QStringList& files, int argc, const char* const* argv)
{
    QList<QByteArray> native;
    int next = 1;
    for (const QString& file : files) {
        while (next < argc && QString::fromLocal8Bit(argv[next]) != file)
            ++next;
        // Moving past the match lets a name given twice take two separate arguments. A file that
        // is not found leaves next at argc, so it and all files after it are encoded from their
        // QString instead.
        native.append(next < argc ? QByteArray(argv[next++]) : QFile::encodeName(file));
    }
    return native;
}

// Returns the exit status, or -1 when the program should go on; the statuses used here are 0 and
// 2, so -1 cannot be mistaken for one. The application object must exist already, as the arguments
// come from it.
int applyCommandLine(CommandLineOptions& options)
{
    const CommandLineResult result = parseCommandLine(QCoreApplication::arguments());
    switch (result.action) {
    case CommandLineResult::ShowHelp:
    case CommandLineResult::ShowVersion:
        // Requested text goes to standard output, where it can be piped; errors go to standard
        // error.
        std::fputs(qPrintable(withNewline(result.text)), stdout);
        return 0;
    case CommandLineResult::Error:
        std::fputs(qPrintable(withNewline(result.text)), stderr);
        std::fputs(qPrintable(withNewline(Text::tr("Try --help for the options."))), stderr);
        return 2;
    case CommandLineResult::Run:
        break;
    }
    // Reached only for Run, so help, version and errors leave the caller's options untouched and
    // register no volume.
    options = result.options;
    for (const QString& dir : std::as_const(options.volumes))
        addExtraVolume(dir);
    return -1;
}
