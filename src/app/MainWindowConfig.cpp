#include "app/quirebay.h"

#include "common/Questions.h"
#include "dialogs/Config.h"
#include "dialogs/WindowState.h"
#include "panel/FPanel.h"
#include "settings/Settings.h"
#include "ui_quirebay.h"

void quirebay::config()
{
    Config dialog(this);
    connect(&dialog, &Config::f9LabelChanged, ui->F9, &QPushButton::setText);
    restoreWindowGeometry(&dialog, QStringLiteral("Config"));
    Settings& s = settings();
    const QStringList discovery = discoverySettings();
    if (questions().runDialog(dialog) == QDialog::Accepted) {
        s.store();
        // The case and greedy flags reach the compiled rules only through a load.
        s.load();
        settingsApplied(discovery);
    } else {
        s.loadValues();
        dialog.syncDependents();
    }
}

QStringList quirebay::discoverySettings()
{
    return {settings().root_prs, settings().root_sd};
}

void quirebay::settingsApplied(const QStringList& discoveryBefore)
{
    // Looking for the reader again asks the user and moves the left panel to the books; only a
    // new books directory calls for it.
    if (discoverySettings() != discoveryBefore)
        lFPanel->findDevice();
    lFPanel->reapplySettings();
    rFPanel->reapplySettings();
}
