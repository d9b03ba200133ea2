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
    // One pass into room for the longest escape of every character: an update writes a line for
    // every folder and every new book.
    QString html(text.size() * 6, Qt::Uninitialized);
    QChar* out = html.data();
    const auto put = [&out](const char* escaped) {
        while (*escaped)
            *out++ = QLatin1Char(*escaped++);
    };
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<':
            put("&lt;");
            break;
        case '>':
            put("&gt;");
            break;
        case '&':
            put("&amp;");
            break;
        case '"':
            put("&quot;");
            break;
        case ' ':
            put("&nbsp;");
            break;
        case '\n':
            put("<br>");
            break;
        default:
            *out++ = c;
        }
    }
    html.truncate(out - html.constData());
    report.writeAndPump(text, html);
}
