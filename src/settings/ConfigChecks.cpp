/*
 * Judges configuration values without changing them: paths by the file system, texts and sort
 * levels by their content alone. A replacement rule is split by the same parser that
 * Settings::rebuildRules uses, so both accept the same form.
 */
#include "settings/ConfigChecks.h"

#include "settings/Settings.h"

#include <QFileInfo>
#include <QStringList>

bool isExecutableFile(const QString& path)
{
    // Directories commonly carry the execute permission too, so they are ruled out by name of
    // type.
    const QFileInfo info(path);
    return !path.isEmpty() && !info.isDir() && info.isExecutable();
}

bool isReadableFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && !info.isDir() && info.isReadable();
}

bool isDirectory(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool isConverterCommandValid(const QString& commandLine)
{
    return commandLine.contains(QLatin1String("%INP")) &&
           commandLine.contains(QLatin1String("%OUT"));
}

bool isEnvironmentValid(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (!line.contains(QLatin1Char('=')))
            return false;
    }
    return true;
}

RuleCheck checkReplacementRule(const QString& text)
{
    RuleCheck result;
    if (text.isEmpty())
        return result;
    // "s/(/x/" has the right form but ends as BadPattern, since "(" does not compile.
    if (!parseReplacementRule(text, result.pattern, result.replacement)) {
        result.state = RuleCheck::Unparsable;
        return result;
    }
    const QRegularExpression rx(result.pattern);
    if (rx.isValid()) {
        result.state = RuleCheck::Valid;
    } else {
        result.state = RuleCheck::BadPattern;
        result.error = rx.errorString();
    }
    return result;
}

bool isSortSetupValid(const Settings& s)
{
    // Criteria 1..3 each used once: a permutation.
    int used = 0;
    // Criteria 2, 3, 1 give 4 | 8 | 2 = 0b1110. A repeated criterion leaves a bit unset, and a
    // level without one sets bit 0.
    for (int level = 1; level <= 3; ++level)
        used |= 1 << s.sortCriterion(level);
    return used == 0b1110;
}
