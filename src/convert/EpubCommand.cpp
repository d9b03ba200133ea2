#include "convert/EpubCommand.h"

#include "common/StreamReport.h"
#include "convert/Fb2ToEpub.h"

#include <QCoreApplication>
#include <QFileInfo>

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
