#pragma once

#include <QString>
#include <QStringList>

// The sample reader of --demo: an internal-memory volume "Reader" and an SD-card volume
// "SD card" under base (by default the user's data directory + "/demo"). A volume is unpacked
// only when its directory does not exist yet, so whatever the user changed in it later stays.
// Returns the roots of the volumes that exist afterwards; why a volume could not be unpacked
// (the file and the system's reason, a full disk for one) goes to *problems when asked for.
QStringList prepareDemoVolumes(QStringList* problems = nullptr);
QStringList prepareDemoVolumes(const QString& base, QStringList* problems = nullptr);
