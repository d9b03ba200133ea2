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
    if (questions().runDialog(dialog) == QDialog::Accepted) {
        s.store();
        // The case and greedy flags reach the compiled rules only through a load.
        s.load();
        lFPanel->findDevice();
    } else {
        s.loadValues();
        dialog.syncDependents();
    }
}
