/*
 * Sorts either this panel's folder, refreshing when the sort returns true, or everything from a
 * confirmed start, with a log.
 */
#include "panel/FPanel.h"

#include "common/Questions.h"
#include "common/Report.h"
#include "dialogs/LogWidget.h"
#include "fileops/Sorting.h"
#include "settings/Settings.h"

void FPanel::sortHere(bool byDatabase)
{
    if (sortDirectory(*this, byDatabase, settings(), questions(), this))
        refresh();
}

void FPanel::sort()
{
    sortHere(false);
}

void FPanel::bsort()
{
    sortHere(true);
}

void FPanel::asort()
{
    const std::optional<QString> start = confirmSortAll(*this, settings(), questions(), this);
    if (!start)
        return;
    // Opened only after the confirmation, so declining leaves no log behind.
    Report* report = openReport(this);
    sortLog = LogWidget::fromReport(report);
    sortAll(*start, *this, settings(), questions(), *report, this);
    // The log stays until the user closes it.
    report->finish(false);
}
