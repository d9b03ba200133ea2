#pragma once

#include "common/Report.h"

#include <QTextStream>

// The plain log on a text stream, for the commands that run without a window. Each line goes out
// at once, so a script sees how far the work came; nobody can ask it to stop.
class StreamReport : public Report
{
public:
    explicit StreamReport(QTextStream& out) : out(out) {}
    void write(const QString& plain, const QString&) override
    {
        out << plain;
        out.flush();
    }
    void pump() override {}
    bool cancelRequested() const override { return false; }
    void finish(bool) override { out.flush(); }

private:
    QTextStream& out;
};
