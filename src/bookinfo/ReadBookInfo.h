#pragma once

#include "BookInfo.h"

// Fills info for the file at path (directory + "/" + name) of the given kind, through cache:
// a cached path is never read again. True when info now describes the file.
bool readBookInfo(BookInfo& info, BookCache& cache, const QString& path, BookKind kind);

// The panels' shared read: directory + "/" + name with the kind of the name.
bool readPanelBookInfo(const QString& name, BookCache& cache, const QString& directory,
                       BookInfo& info);
