#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Opens path for reading only when it is a regular file, and never waits for one: a FIFO, a
// device or a socket counts as absent. With a non-empty volume, a path whose links lead out of
// that directory counts as absent too. On success file is open and reads from the file found;
// otherwise the reason goes to *error when asked for.
bool openRegularFile(QFile& file, const QString& path, const QString& volume = QString(),
                     QString* error = nullptr);
// openRegularFile with the volume's real path, when the caller has it already: a scan that
// opens many files below one volume looks it up once. An empty canonicalVolume looks it up.
bool openRegularFileBelow(QFile& file, const QString& path, const QString& volume,
                          const QString& canonicalVolume, QString* error = nullptr);

// Replaces the file at path with bytes, or leaves it as it was: they go to a temporary file
// beside it that is flushed and checked before it is renamed over the old one. On failure the
// reason goes to *error when asked for.
bool replaceFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Why writing path would reach a file outside volume: a folder on the way, or path itself as a
// link, leads out of it. Empty when it would not; a link that stays inside is no obstacle, as
// replaceFileOnVolume replaces such a link instead of writing through it. An empty volume
// accepts every path.
QString leadsOutOfVolume(const QString& path, const QString& volume);

// Which step of replaceFileOnVolume failed.
enum class ReplaceFailure { None, Refused, Open, Write };

// replaceFileAtomically that writes nothing outside volume (leadsOutOfVolume refuses) and never
// writes through a link: a link at path is itself replaced by the file. With an empty volume,
// replaceFileAtomically as it is. On failure the reason goes to *error and the step to *failure
// when asked for.
bool replaceFileOnVolume(const QString& path, const QByteArray& bytes, const QString& volume,
                         QString* error = nullptr, ReplaceFailure* failure = nullptr);
