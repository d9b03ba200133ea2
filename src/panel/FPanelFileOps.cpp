#include "panel/FPanel.h"

// Copy, move, delete and make directory: not built yet.

void FPanel::copyItems(bool, bool) {}
void FPanel::makeDir() {}
void FPanel::deleteItems() {}
