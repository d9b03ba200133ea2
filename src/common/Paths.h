#pragma once

#include <QString>

// Paths as texts: joining them and telling where one lies. Where a text alone cannot tell (a
// spelling in other letters, a link or a second mount) the file system is asked by identity, so
// letter case counts exactly where the file system counts it.

// dir + "/" + name with one separator between them, whatever separators dir ends with or name
// begins with; dir may be the file-system root.
QString childPath(const QString& dir, const QString& name);

// True when path lies inside root: equal to it or below it on a path-component boundary. An
// empty root accepts every path. The same spelling is inside; another one is inside when the
// path itself or a folder above it is root's own directory.
bool isWithinRoot(const QString& path, const QString& root);

// The part of path below root (isWithinRoot), without leading separators: empty for root
// itself, and path as it is when it does not lie inside root.
QString relativeToRoot(const QString& path, const QString& root);
