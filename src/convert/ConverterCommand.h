#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class Settings;

// The external FB2-to-LRF converter's command line, built from the fb2lrf_cmd template.
struct ConverterCommand {
    QString program;
    QStringList arguments;

    // The executable and each argument after one space, as the log shows it.
    QString shown() const;
};

// Splits the template at single spaces first and substitutes the placeholders in each piece
// afterwards, so a path with spaces or quotes stays one argument and is never read by a shell.
// tempDir stands for %TEMP.
ConverterCommand buildConverterCommand(const Settings& settings, const QString& source,
                                       const QString& output, const QString& tempDir);

// The application's environment with the NAME=value lines of fb2lrf_env added; a configured
// name the environment already has replaces its value only when override is on.
QProcessEnvironment converterEnvironment(const QProcessEnvironment& own, const QString& configured,
                                         bool override);
