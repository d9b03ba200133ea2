#pragma once

#include <QString>

#include <optional>

// Where a reader volume keeps its database: the internal memory's media.xml or the card's
// cache.xml. Discovery and the command-line update look in the same two places, in this order.
struct ReaderDatabase {
    QString file;         // full path of the database file
    QString relativePath; // the same, relative to the volume root
    bool card = false;    // cache.xml of an SD card
};

// The database of the volume at root, or nothing when neither file is there.
std::optional<ReaderDatabase> findReaderDatabase(const QString& root);

// base + "/" + relative with one separator between them; a volume root may be "/" itself.
QString joinVolumePath(QString base, const QString& relative);
