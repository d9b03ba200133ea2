#include "app/quirebay.h"

#include "common/FileAccess.h"
#include "common/Questions.h"
#include "panel/FPanel.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>
#include <utility>

// Copying the whole store to and from an INI file, and going back to the defaults.

void quirebay::config_import()
{
    const QString file =
        questions().openFileName(this, tr("Select configuration file for import"),
                                 QStringLiteral("."), tr("Configuration file (*.ini)"));
    if (file.isEmpty())
        return;
    const QStringList discovery = discoverySettings();
    {
        const QSettings source(file, QSettings::IniFormat);
        QSettings store;
        for (const QString& key : source.allKeys())
            store.setValue(key, source.value(key));
    }
    settings().load();
    settingsApplied(discovery);
}

namespace
{

// The store in Qt's INI form. QSettings writes only to files, and on a full disk it may report
// success for a file it cut short: it writes to a temporary file that is read back and checked.
std::optional<QByteArray> storeAsIni(QString* why)
{
    // Read everything first: the chosen file may be the store itself.
    QList<std::pair<QString, QVariant>> values;
    {
        const QSettings store;
        for (const QString& key : store.allKeys())
            values.append({key, store.value(key)});
    }
    const QTemporaryDir work;
    const QString staged = work.filePath(QStringLiteral("export.ini"));
    {
        QSettings target(staged, QSettings::IniFormat);
        for (const auto& [key, value] : values)
            target.setValue(key, value);
        target.sync();
    }
    QFile file(staged);
    if (work.isValid() &&
        QSettings(staged, QSettings::IniFormat).allKeys().size() == values.size() &&
        file.open(QIODevice::ReadOnly)) {
        const QByteArray ini = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return ini;
    }
    *why = quirebay::tr("no complete copy could be made in the temporary folder %1")
               .arg(QDir::toNativeSeparators(QDir::tempPath()));
    return std::nullopt;
}

} // namespace

void quirebay::config_export()
{
    QString file = questions().saveFileName(this, tr("Select configuration file for export"),
                                            QStringLiteral("."), tr("Configuration file (*.ini)"));
    if (file.isEmpty())
        return;
    // The import dialog lists only *.ini: a name typed without the suffix gets it, and a file
    // of that name, which the save dialog did not ask about, is asked about here.
    if (QFileInfo(file).suffix().compare(QLatin1String("ini"), Qt::CaseInsensitive) != 0) {
        file += QStringLiteral(".ini");
        if (QFileInfo(file).exists() &&
            questions().question(this, tr("Export configuration"),
                                 tr("%1 already exists.\nDo you want to replace it?")
                                     .arg(QDir::toNativeSeparators(file)),
                                 Questions::Yes | Questions::No, Questions::No) != Questions::Yes)
            return;
    }
    // The file holds what the store holds, nothing left from an earlier file of that name; a
    // failed export leaves that earlier file as it was and says why, so no one counts on a
    // backup that is not there.
    QString why;
    const std::optional<QByteArray> ini = storeAsIni(&why);
    if (ini && replaceFileAtomically(file, *ini, &why))
        return;
    questions().warning(this, tr("Export configuration"),
                        tr("The configuration was not exported to %1:\n%2")
                            .arg(QDir::toNativeSeparators(file), why));
}

namespace
{
// How many settings differ from their defaults (the dialog's open tab is no setting).
int settingsOffDefault(const Settings& now)
{
    Settings defaults;
    defaults.setDefaults();
    int count = 0;
#define QUIREBAY_COUNT_CHANGED(type, key, def)                                                     \
    if (QLatin1String(#key) != QLatin1String("current_index") && now.key != defaults.key)          \
        ++count;
    QUIREBAY_SETTINGS_KEYS(QUIREBAY_COUNT_CHANGED)
#undef QUIREBAY_COUNT_CHANGED
    return count;
}
} // namespace

void quirebay::config_revert()
{
    const int changed = settingsOffDefault(settings());
    if (changed > 0 &&
        questions().question(this, tr("Revert to default"),
                             tr("%1 setting(s) differ from their defaults and will be reset.\n"
                                "Window positions are kept.\n\nDo you want to revert every "
                                "setting to its default?")
                                 .arg(changed),
                             Questions::Yes | Questions::No, Questions::No) != Questions::Yes)
        return;
    const QStringList discovery = discoverySettings();
    settings().setDefaults();
    settings().store();
    settings().load();
    settingsApplied(discovery);
}
