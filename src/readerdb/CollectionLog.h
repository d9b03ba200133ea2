#pragma once

#include "common/Report.h"

#include <QString>

// Lines of the collection update's log. A heading is bold in the HTML variant; a plain line
// keeps its spacing there, since the log aligns its columns with spaces.
inline void writeUpdateHeading(Report& report, const QString& text, bool first)
{
    report.writeAndPump((first ? QString() : QStringLiteral("\n")) + text + QLatin1Char('\n'),
                        (first ? QString() : QStringLiteral("<br>")) + QStringLiteral("<h3>") +
                            text.toHtmlEscaped() + QStringLiteral("</h3><br>"));
}

inline void writeUpdateLine(Report& report, const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    report.writeAndPump(text, html);
}
