#pragma once

#include <QString>
#include <QTextStream>

class Settings;

// quirebay --update DIR [--dry-run] [--config FILE] [--restore-backup]: the collection update
// without the window, for scripts and for trying it on a copy of a reader.
struct UpdateRequest {
    QString volume;      // root of the reader volume
    bool dryRun = false; // run the update, write nothing
    QString configFile;  // exported configuration file to run with; empty: the settings store
    // A database that does not load is replaced by its backup when that loads (a dry run only
    // updates the backup's content in memory).
    bool restoreBackup = false;
};

// Finds the database of the volume, loads settings (from the store, or from the configuration
// file without touching the store), runs the update with its plain log on out, and writes the
// database back with its ".bak" copy as the log window's Ok does, holding the volume's
// DatabaseLock from the load to the write-back. Failures go to err as one plain line each.
// Result: 0 success, 1 failure (nothing written; also when another update of the volume runs).
int runUpdate(const UpdateRequest& request, Settings& settings, QTextStream& out, QTextStream& err);
