#pragma once

#include <QString>
#include <QStringList>

struct CommandLineOptions {
    QStringList volumes; // canonical directories given with --volume, in order
    bool demo = false;
    bool info = false;
    bool convert = false;
    QStringList files; // FILE arguments of --info; IN and OUT of --convert
};

struct CommandLineResult {
    enum Action { Run, ShowHelp, ShowVersion, Error };
    Action action = Run;
    CommandLineOptions options;
    QString text; // help text, version line or error message, by action
};

// Parses an argument list (program name first) without side effects and without exiting.
CommandLineResult parseCommandLine(const QStringList& arguments);

// For main(): parses QCoreApplication::arguments(), prints help or version to stdout and
// errors to stderr, registers the --volume directories. Returns the exit code when the
// program should end now (0 after help or version, 2 on a usage error), or -1 to go on.
int applyCommandLine(CommandLineOptions& options);
