#include "common/Report.h"
#include "readerdb/CollectionLog.h"
#include "readerdb/Media.h"
#include "readerdb/UpdateRun.h"
#include "settings/Settings.h"

#include <utility>

bool Media::updateCollections(Report& report, const Settings& settings)
{
    if (!loaded)
        return false;
    if (!doc->document_element()) {
        QString error;
        if (!readDocumentAgain(error)) {
            // The load's messages are HTML.
            QString plain = error;
            plain.replace(QLatin1String("<br>"), QLatin1String("\n"));
            report.writeAndPump(tr("Can't read the database again: %1").arg(plain),
                                tr("Can't read the database again: %1").arg(error));
            return false;
        }
    }
    // Whatever this run leaves in the document, a preview taken before it is stale.
    ++generation;
    plan.reset();
    writeUpdateHeading(report, tr("Scan for books"), true);
    {
        // The run's working state goes before the document grows.
        UpdateRun run(*this, report, settings);
        if (!run.makePlan())
            return false;
        plan = std::move(run.plan);
    }
    return applyPlan(*plan, report, settings);
}
