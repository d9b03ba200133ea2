/*
 * Changes the set of selected names in PanelState, one name at a time or by wildcard.
 * selectByPattern walks the rows and hands each match to selectName or unselectName, so the
 * exclusion of dot entries and unselectable directories holds for selecting by pattern too.
 * toggleName bypasses it.
 */
#include "fileops/Selection.h"

#include "common/Questions.h"
#include "fileops/PanelState.h"
#include "settings/Settings.h"

#include <QCoreApplication>

void toggleName(PanelState& state, const QString& name)
{
    // remove returns false when the name was not in the set, and only then is it inserted.
    if (!state.selected.remove(name))
        state.selected.insert(name);
}

bool selectName(PanelState& state, const SelectableEntry& entry, const Settings& settings)
{
    if (entry.name == QLatin1String(".") || entry.name == QLatin1String(".."))
        return false;
    if (entry.isDir && !settings.select_directories)
        return false;
    state.selected.insert(entry.name);
    return true;
}

void unselectName(PanelState& state, const QString& name)
{
    state.selected.remove(name);
}

bool selectByPattern(PanelState& state, const QList<SelectableEntry>& entries,
                     const QString& pattern, bool select, const Settings& settings,
                     Questions& questions, QWidget* parent)
{
    const QRegularExpression rx = wildcardToRegex(pattern, Qt::CaseSensitive);
    if (!rx.isValid()) {
        questions.warning(parent, QCoreApplication::translate("FPanel", "Selection error"),
                          QCoreApplication::translate("FPanel",
                                                      "Expression: <b>%1</b><br><center><b><font "
                                                      "color=#ff0000>%2</font></b></center>")
                              .arg(pattern.toHtmlEscaped(), rx.errorString().toHtmlEscaped()));
        return false;
    }
    for (const SelectableEntry& entry : entries) {
        if (!rx.match(entry.name).hasMatch())
            continue;
        if (select)
            selectName(state, entry, settings);
        else
            unselectName(state, entry.name);
    }
    // Reached only with a valid pattern, so a rejected one leaves the previous pattern in place; a
    // pattern that matches no entry is still remembered.
    state.lastPattern = pattern;
    return true;
}
