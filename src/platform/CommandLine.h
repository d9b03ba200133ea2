#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct CommandLineOptions {
    QStringList volumes; // canonical directories given with --volume, in order
    bool demo = false;
    bool info = false;
    bool convert = false;
    QStringList files; // FILE arguments of --info; IN and OUT of --convert
    QString update;    // reader volume of --update, canonical; empty without it
    bool dryRun = false;
    QString configFile;                // --config FILE of --update
    bool restoreBackup = false;        // --restore-backup of --update
    bool keepOtherCollections = false; // --keep-other-collections of --update
};

struct CommandLineResult {
    enum Action { Run, ShowHelp, ShowVersion, Error };
    Action action = Run;
    CommandLineOptions options;
    QString text; // help text, version line or error message, by action
};

// Parses an argument list (program name first) without side effects and without exiting.
CommandLineResult parseCommandLine(const QStringList& arguments);

// The FILE arguments as the file system names them: the bytes of the command line itself. A
// name that is not valid in the locale's encoding does not survive the way through QString, so
// each of files is matched, in order, to the argv entry it was decoded from.
QList<QByteArray> nativeFileArguments(const QStringList& files, int argc, const char* const* argv);

// For main(): parses QCoreApplication::arguments(), prints help or version to stdout and
// errors to stderr, registers the --volume directories. Returns the exit code when the
// program should end now (0 after help or version, 2 on a usage error), or -1 to go on.
int applyCommandLine(CommandLineOptions& options);
