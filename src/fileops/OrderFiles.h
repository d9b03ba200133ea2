#pragma once

#include "readerdb/OrderFileReading.h"

#include <QString>

// The name a panel shows for dir: index.name when it has content, else the directory's own name.
QString collectionNameOf(const QString& dir, const QString& volume = QString());
