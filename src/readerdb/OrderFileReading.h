#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The two per-directory files that carry a collection's book order and name. The collection
// update reads them; the panel reads and writes them.
inline constexpr char orderFileName[] = "index.order";
inline constexpr char nameFileName[] = "index.name";

// Each reader takes the volume the directory belongs to (empty outside a reader): an order or
// name file that is no regular file, or whose links lead out of that volume, counts as missing.
// A caller that reads many directories of one volume gives its real path too, which is then not
// looked up for each.

// The lines of dir's index.order, each trimmed, in file order (blank lines kept as empty
// strings). A missing or unreadable file gives an empty list.
QStringList readOrderLines(const QString& dir, const QString& volume = QString(),
                           const QString& canonicalVolume = QString());

// The first line of dir's index.name, trimmed; nullopt when the file is missing, unreadable or
// empty. A blank first line gives an empty name.
std::optional<QString> readCollectionName(const QString& dir, const QString& volume = QString(),
                                          const QString& canonicalVolume = QString());
