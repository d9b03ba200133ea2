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

bool CaptureReport::cancelRequested() const
{
    return cancelAfterWrites >= 0 && writes >= cancelAfterWrites;
}

void CaptureReport::finish(bool wasClean)
{
    finished = true;
    clean = wasClean;
}
