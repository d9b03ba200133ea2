/*
 * Turns the command template of the settings into a program with its arguments, and merges
 * configured variables into a process environment. Both are pure functions of their parameters:
 * nothing is started and nothing is read from the running process.
 */
#include "convert/ConverterCommand.h"

#include "settings/Settings.h"

#include <QMap>

namespace
{
// NAME=value entries; the name ends at the first "=", entries without one are dropped.
QMap<QString, QString> readEntries(const QStringList& entries)
{
    QMap<QString, QString> map;
    for (const QString& entry : entries) {
        // "A=b=c" gives the name A and the value "b=c". A name that occurs twice keeps its last
        // value, since insert() overwrites.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq >= 0)
            map.insert(entry.left(eq), entry.mid(eq + 1));
    }
    return map;
}

// One pass over the piece: a file name that holds "%OUT" is not read as a placeholder again.
QString substitute(const QString& piece,
                   const QList<std::pair<QLatin1String, QString>>& placeholders)
{
    QString result;
    qsizetype at = 0;
    while (at < piece.size()) {
        bool matched = false;
        // The first name that matches at this position wins, and its value goes straight to
        // result. With a source of "/a/%OUT.fb2", the piece "-i%INP" becomes "-i/a/%OUT.fb2".
        for (const auto& [name, value] : placeholders) {
            if (QStringView(piece).mid(at).startsWith(name)) {
                result += value;
                at += name.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            result += piece.at(at++);
    }
    return result;
}
} // namespace

QString ConverterCommand::shown() const
{
    QString line = program;
    for (const QString& argument : arguments)
        line += QLatin1Char(' ') + argument;
    return line;
}

ConverterCommand buildConverterCommand(const Settings& settings, const QString& source,
                                       const QString& output, const QString& tempDir)
{
    const QList<std::pair<QLatin1String, QString>> placeholders = {
        {QLatin1String("%FB2LRF"), settings.fb2lrf},
        {QLatin1String("%STYLES"), settings.fb2lrf_styles_file},
        {QLatin1String("%TEMP"), tempDir},
        {QLatin1String("%INP"), source},
        {QLatin1String("%OUT"), output},
    };
    QStringList pieces = settings.fb2lrf_cmd.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& piece : pieces)
        piece = substitute(piece, placeholders);
    ConverterCommand command;
    // A template that is empty or all spaces gives no pieces, and takeFirst() needs one; program
    // and arguments then stay empty.
    if (!pieces.isEmpty())
        command.program = pieces.takeFirst();
    command.arguments = pieces;
    return command;
}

QProcessEnvironment converterEnvironment(const QProcessEnvironment& own, const QString& configured,
                                         bool override)
{
    QMap<QString, QString> merged = readEntries(own.toStringList());
    const QMap<QString, QString> extra =
        readEntries(configured.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        // With PATH in both sources, the application's value stays when override is off and the
        // configured one replaces it when on. Names found only in the configured text are added
        // either way.
        if (override || !merged.contains(it.key()))
            merged.insert(it.key(), it.value());
    }
    QProcessEnvironment environment;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}
