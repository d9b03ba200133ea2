#include "convert/EpubCommand.h"

#include "common/Report.h"
#include "convert/Fb2ToEpub.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace
{

// The log as text on a stream; nobody can ask it to stop.
class StreamReport : public Report
{
public:
    explicit StreamReport(QTextStream& out) : m_out(out) {}
    void write(const QString& plain, const QString&) override { m_out << plain; }
    void pump() override { m_out.flush(); }
    bool cancelRequested() const override { return false; }
    void finish(bool) override { m_out.flush(); }

private:
    QTextStream& m_out;
};

} // namespace

int runConvert(const QString& source, const QString& target, const Settings& settings,
               QTextStream& out, QTextStream& err)
{
    const QString in = QFileInfo(source).absoluteFilePath();
    const QString to = QFileInfo(target).absoluteFilePath();
    StreamReport report(out);
    out << in;
    const bool ok = fb2ToEpub(in, to, report, settings);
    out << Qt::endl;
    if (!ok) {
        err << QStringLiteral("quirebay: ")
            << QCoreApplication::translate("EpubCommand", "%1 was not converted.").arg(source)
            << Qt::endl;
        return 1;
    }
    return 0;
}
