#pragma once

#include <QList>
#include <QString>

class PanelState;
class Questions;
class Settings;
class QWidget;

// One row of a panel as the selection rules see it.
struct SelectableEntry {
    QString name;
    bool isDir = false;
};

// Flips name in or out of the selection; anything can be toggled, ".." included.
void toggleName(PanelState& state, const QString& name);
// Adds name unless it is "." or "..", or a directory while directories are not selectable.
// True when the name may be selected.
bool selectName(PanelState& state, const SelectableEntry& entry, const Settings& settings);
void unselectName(PanelState& state, const QString& name);

// Selects (or unselects) every entry whose whole name matches the wildcard pattern, case
// sensitively, and remembers the pattern. An invalid pattern gets the "Selection error" box and
// changes nothing; false then.
bool selectByPattern(PanelState& state, const QList<SelectableEntry>& entries,
                     const QString& pattern, bool select, const Settings& settings,
                     Questions& questions, QWidget* parent);
