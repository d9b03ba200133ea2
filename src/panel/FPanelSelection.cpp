/*
 * Changes the panel's selection by entry name through the selection functions and repaints the
 * rows concerned. Single rows are handled directly, while a pattern, often typed by the user, is
 * matched against a list built from all rows.
 */
#include "panel/FPanel.h"

#include "common/Questions.h"
#include "fileops/Selection.h"
#include "settings/Settings.h"

namespace
{
// Reads the text unconditionally, so the item must not be null; one that asEntry does not
// recognise counts as no directory.
SelectableEntry selectable(QListWidgetItem* item)
{
    const FPanelItem* entry = asEntry(item);
    return {item->text(), entry && entry->isDir};
}
} // namespace

void FPanel::toggleItem(QListWidgetItem* item)
{
    if (!item)
        return;
    toggleName(*this, item->text());
    paintItem(item);
}

void FPanel::selectItem(QListWidgetItem* item)
{
    // Repainted only when selectName reports success, unlike toggling and unselecting, which
    // repaint regardless.
    if (item && selectName(*this, selectable(item), settings()))
        paintItem(item);
}

void FPanel::unselectItem(QListWidgetItem* item)
{
    if (!item)
        return;
    unselectName(*this, item->text());
    paintItem(item);
}

void FPanel::selectByPattern(const QString& pattern, bool select)
{
    QList<SelectableEntry> entries;
    entries.reserve(count());
    for (int r = 0; r < count(); ++r)
        entries.append(selectable(item(r)));
    if (::selectByPattern(*this, entries, pattern, select, settings(), questions(), this))
        paintRow(-1);
}

void FPanel::askSelect()
{
    // Without a pattern from the question the selection stays as it is.
    if (const std::optional<QString> pattern =
            questions().getText(this, tr("Select"), tr("Add selection: "), lastPattern))
        selectByPattern(*pattern, true);
}

void FPanel::askUnselect()
{
    if (const std::optional<QString> pattern =
            questions().getText(this, tr("UnSelect"), tr("Clear selection: "), lastPattern))
        selectByPattern(*pattern, false);
}
