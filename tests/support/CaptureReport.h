#pragma once

#include "common/Report.h"

#include <QList>
#include <QString>

// A report for tests: keeps both variants of every message and how the run ended.
// Installs a factory for its lifetime; every report opened meanwhile writes into this one.
class CaptureReport : public Report
{
public:
    CaptureReport();
    ~CaptureReport() override;

    QString plain; // every plain variant, concatenated
    QString html;  // every HTML variant, concatenated
    int pumps = 0;
    int opened = 0;
    bool finished = false;
    bool clean = false;
    // Set to make cancelRequested() answer true after this many writes (-1: never).
    int cancelAfterWrites = -1;
    int writes = 0;

    void write(const QString& plainText, const QString& htmlText) override;
    void pump() override;
    // Rewrites the text after the last line break of both variants, as the log window does.
    void replaceLastLine(const QString& text) override;
    bool cancelRequested() const override;
    void finish(bool wasClean) override;

private:
    ReportFactory previous;
};
