#pragma once

#include "platform/FileCopy.h"

#include <QString>

// Puts a finished book at target, which must not exist unless replace is set. A new target is
// made from it (renamed where both lie on one file system); with replace an existing target is
// replaced in one step by a complete copy, so the old book stays whole until the new one is.
// The built file may be gone afterwards. Result as for a copy.
CopyResult placeBook(const QString& built, const QString& target, bool replace,
                     const CopyProgress& progress);
