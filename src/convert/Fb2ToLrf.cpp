#include "convert/Fb2ToLrf.h"

#include "common/Report.h"

// Placeholder until the converter lands.
bool fb2ToLrf(const QString& source, const QString& target, Report& report, const Settings&)
{
    report.write(QStringLiteral("LRF conversion is not available: %1 -> %2").arg(source, target),
                 QStringLiteral("LRF conversion is not available"));
    return false;
}
