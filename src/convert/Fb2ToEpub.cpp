#include "convert/Fb2ToEpub.h"

#include "common/Report.h"

// Placeholder until the converter lands.
bool fb2ToEpub(const QString& source, const QString& target, Report& report, const Settings&)
{
    report.write(QStringLiteral("EPUB conversion is not available: %1 -> %2").arg(source, target),
                 QStringLiteral("EPUB conversion is not available"));
    return false;
}
