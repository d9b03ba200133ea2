/*
 * Records what code under test reports, by installing a factory that hands out this object and
 * restoring the previous one on destruction. The factory captures this, so nested instances must
 * be destroyed in reverse order.
 */
#include "support/CaptureReport.h"

CaptureReport::CaptureReport()
{
    previous = installReportFactory([this](QWidget*) {
        ++opened;
        finished = false;
        return this;
    });
}

CaptureReport::~CaptureReport()
{
    installReportFactory(previous);
}

void CaptureReport::write(const QString& plainText, const QString& htmlText)
{
    plain += plainText;
    html += htmlText;
    ++writes;
}

void CaptureReport::pump()
{
    ++pumps;
}

void CaptureReport::replaceLastLine(const QString& text)
{
    // Without a line break lastIndexOf gives -1, so everything is cleared; "a\nb" keeps "a\n".
    plain.truncate(plain.lastIndexOf(QLatin1Char('\n')) + 1);
    const qsizetype br = html.lastIndexOf(QLatin1String("<br>"));
    html.truncate(br < 0 ? 0 : br + 4);
    plain += text;
    html += text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
    ++writes;
}

bool CaptureReport::cancelRequested() const
{
    return cancelAfterWrites >= 0 && writes >= cancelAfterWrites;
}

void CaptureReport::finish(bool wasClean)
{
    finished = true;
    clean = wasClean;
}
