#pragma once

#include "common/Report.h"

#include <QElapsedTimer>
#include <QTextStream>

// The plain log on a text stream, for the commands that run without a window; nobody can ask it
// to stop. A script sees how far the work came: the first line goes out at once, the rest in
// batches at most a tenth of a second old when the next line or pump comes, all by finish() or
// the end of the report, without a system call for every line.
class StreamReport : public Report
{
public:
    explicit StreamReport(QTextStream& out) : out(out) {}
    ~StreamReport() override { flush(); }
    void write(const QString& plain, const QString&) override
    {
        out << plain;
        pending = true;
        flushIfDue();
    }
    void pump() override { flushIfDue(); }
    bool cancelRequested() const override { return false; }
    void finish(bool) override { flush(); }

private:
    static constexpr qint64 batchMs = 100;

    void flushIfDue()
    {
        if (pending && (!sinceFlush.isValid() || sinceFlush.hasExpired(batchMs)))
            flush();
    }
    void flush()
    {
        out.flush();
        pending = false;
        sinceFlush.start();
    }

    QTextStream& out;
    QElapsedTimer sinceFlush;
    bool pending = false;
};
