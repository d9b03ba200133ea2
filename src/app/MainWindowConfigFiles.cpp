#include "quirebay.h"

#include "FPanel.h"
#include "Questions.h"
#include "Settings.h"

#include <QSettings>

// Copying the whole store to and from an INI file, and going back to the defaults.

void quirebay::config_import()
{
    const QString file =
        questions().openFileName(this, tr("Select configuration file for import"),
                                 QStringLiteral("."), tr("Configuration file (*.ini)"));
    if (file.isEmpty())
        return;
    {
        const QSettings source(file, QSettings::IniFormat);
        QSettings store;
        for (const QString& key : source.allKeys())
            store.setValue(key, source.value(key));
    }
    settings().load();
    lFPanel->findDevice();
}

void quirebay::config_export()
{
    const QString file =
        questions().saveFileName(this, tr("Select configuration file for export"),
                                 QStringLiteral("."), tr("Configuration file (*.ini)"));
    if (file.isEmpty())
        return;
    const QSettings store;
    QSettings target(file, QSettings::IniFormat);
    // The file holds what the store holds, nothing left from an earlier file of that name.
    target.clear();
    for (const QString& key : store.allKeys())
        target.setValue(key, store.value(key));
    target.sync();
}

void quirebay::config_revert()
{
    settings().setDefaults();
    settings().store();
    settings().load();
    lFPanel->findDevice();
}
