#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <sys/types.h>

// Writes to a removable volume sit in the kernel's buffers until flushed: a book reported
// written must be on the device before the user pulls the cable.

struct FlushFailure {
    QString volume; // the volume's mount point
    QString reason;
};

// The removable volumes a run wrote to, flushed once each at the end (one syncfs costs less
// than a flush of every file: measured in bench/fileops/bench_fat.cpp).
class WrittenVolumes
{
public:
    // Notes the volume that holds path, an entry just written; one that is not removable needs
    // no flush. Whether it is removable.
    bool wrote(const QString& path);
    // Flushes every noted removable volume and forgets them; the volumes that failed.
    QList<FlushFailure> flush();
    // The removable volumes noted since the last flush.
    QStringList volumes() const;

private:
    struct Volume {
        bool removable = false;
        QString mountPoint;
        QString folder; // a folder on the volume, opened for the flush
    };
    QHash<dev_t, Volume> seen;
};

// Puts one file and the folder entry that names it on the device (a move removes its source
// next). The system's reason on failure; empty on success.
QString flushFile(const QString& path);

// Whether the copy on the device holds the bytes of the source, the copy read back past the
// kernel's buffers. False with error set when either cannot be read, with error empty when
// they differ.
bool sameContentReadBack(const QString& source, const QString& copy, QString& error);
