#include "panel/FPanel.h"

#include "settings/Settings.h"

// Pattern selection dialogs: not built yet.

void FPanel::toggleItem(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString name = item->text();
    if (!selected.remove(name))
        selected.insert(name);
    paintItem(item);
}

void FPanel::selectItem(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString name = item->text();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    const FPanelItem* entry = asEntry(item);
    if (entry && entry->fileInfo.isDir() && !settings().select_directories)
        return;
    selected.insert(name);
    paintItem(item);
}

void FPanel::unselectItem(QListWidgetItem* item)
{
    if (!item)
        return;
    selected.remove(item->text());
    paintItem(item);
}

void FPanel::selectByPattern(const QString&, bool) {}
void FPanel::askSelect() {}
void FPanel::askUnselect() {}
