#pragma once

#include <QRegularExpression>
#include <QString>

class Settings;

// The checks the configuration dialog runs while the user types. They need no widget, so they
// live here and are tested on their own.

// A viewer or converter: not a directory, executable.
bool isExecutableFile(const QString& path);
// The converter's styles file: not a directory, readable.
bool isReadableFile(const QString& path);
bool isDirectory(const QString& path);
// The converter command line must name its input and output.
bool isConverterCommandValid(const QString& commandLine);
// One VAR=VALUE per line; empty lines are allowed.
bool isEnvironmentValid(const QString& text);

struct RuleCheck {
    enum State {
        Empty,      // no rule: valid, the compiled rule becomes empty
        Valid,      // parsed, and the pattern compiles
        Unparsable, // not of the form s/regexp/replacement/; no message
        BadPattern  // parsed, but the pattern is not a regular expression
    };
    State state = Empty;
    QString pattern;
    QString replacement;
    QString error; // the regular-expression error of BadPattern

    bool valid() const { return state == Empty || state == Valid; }
};
RuleCheck checkReplacementRule(const QString& text);

// Each of author, title and date is the criterion of exactly one level.
bool isSortSetupValid(const Settings& s);
