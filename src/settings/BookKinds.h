#pragma once

#include "settings/Settings.h"

// The kind of a book file against a given fb2_pattern, for runs whose settings are not the
// process-wide ones (an update run with an exported configuration).
bool isFb2File(const QString& name, const QString& fb2Pattern);
BookKind bookKindOf(const QString& name, const QString& fb2Pattern);
