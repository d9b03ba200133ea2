#pragma once

#include <QString>

// Writes a file at path until the file system holding it has no room for one more byte, so that
// what a test writes there next fails as on a full disk. True when that point was reached; false
// when the file could not be made or writing failed for another reason.
bool fillDisk(const QString& path);
