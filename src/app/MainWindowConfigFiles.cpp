#include "app/quirebay.h"

#include "common/Questions.h"
#include "panel/FPanel.h"
#include "settings/Settings.h"

#include <QList>
#include <QSettings>

#include <utility>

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
    // Read everything first: the chosen file may be the store itself.
    QList<std::pair<QString, QVariant>> values;
    {
        const QSettings store;
        for (const QString& key : store.allKeys())
            values.append({key, store.value(key)});
    }
    QSettings target(file, QSettings::IniFormat);
    // The file holds what the store holds, nothing left from an earlier file of that name.
    target.clear();
    for (const auto& [key, value] : values)
        target.setValue(key, value);
    target.sync();
}

void quirebay::config_revert()
{
    settings().setDefaults();
    settings().store();
    settings().load();
    lFPanel->findDevice();
}
