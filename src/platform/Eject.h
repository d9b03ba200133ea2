#pragma once

#include <QString>

class QDBusConnection;

// Releases the reader volume mounted at root so that it can be unplugged: the file system is
// unmounted through UDisks2, then its drive is ejected or powered off. False when the volume is
// no UDisks2 mount point or could not be unmounted; the reason goes to the debug channel and,
// when asked for, to *reason.
bool ejectDrive(const QString& root, QString* reason = nullptr);
// The same over the given bus (the system bus above).
bool ejectDrive(const QDBusConnection& bus, const QString& root, QString* reason = nullptr);
