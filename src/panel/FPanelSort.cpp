#include "panel/FPanel.h"

// Sorting of collections: not built yet.

void FPanel::sort() {}
void FPanel::asort() {}
void FPanel::bsort() {}
