#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class PanelState;
class Questions;
class QWidget;

// The ordering commands of a panel over the texts of its rows, top to bottom ("..", when shown,
// included). The widget keeps the list itself and re-reads it afterwards.

// Writes index.order from every row but "..", and index.name from name. A file that cannot be
// written gets the "File open error" box; the other one is still written.
void saveOrder(const PanelState& state, const QStringList& rows, const QString& name,
               Questions& questions, QWidget* parent);

// Digits of the row numbers that enumerate gives a list of count rows.
int enumerateWidth(qsizetype count);
// text with its position as prefix: "07-name"; an old numeric prefix is replaced.
QString enumeratedName(qsizetype row, int width, const QString& text);
// text without one leading run of digits followed by "-", unless nothing would remain.
QString withoutNumberPrefix(const QString& text);

// The renames that renumberEntries makes, old name and new, top to bottom.
QList<std::pair<QString, QString>> renumberedNames(const QStringList& rows, bool enumerate);

// Renames every entry to its enumerated name (enumerate) or without its number prefix. The first
// rename that fails gets the "Rename error" box and stops the run. When every rename succeeded
// index.order, whose names are gone, is removed; true then.
bool renumberEntries(const PanelState& state, const QStringList& rows, bool enumerate,
                     Questions& questions, QWidget* parent);

// Renames the entry from to to within dir. Refused, with the reason in error, when to is not a
// plain name or an entry of that name exists: a rename never replaces another entry.
bool renameEntry(const QString& dir, const QString& from, const QString& to, QString& error);

// The in-place rename of an entry of the current directory; a selected entry stays selected
// under its new name. False, with nothing changed, when to equals from or the rename is refused.
bool renameInPlace(PanelState& state, const QString& from, const QString& to);
