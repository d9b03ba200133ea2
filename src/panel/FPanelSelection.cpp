#include "FPanel.h"

// Pattern selection: not built yet.

void FPanel::toggleItem(QListWidgetItem*) {}
void FPanel::selectItem(QListWidgetItem*) {}
void FPanel::unselectItem(QListWidgetItem*) {}
void FPanel::selectByPattern(const QString&, bool) {}
void FPanel::askSelect() {}
void FPanel::askUnselect() {}
