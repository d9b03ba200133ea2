#pragma once

#include <QCoreApplication>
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

// One update of a volume's database at a time, between processes and within one: an exclusive
// advisory lock (flock) on a file beside the database, its name with ".lock" added. The lock
// ends with this object and with its process however that ends, so a killed update locks nobody
// out; a normal end also removes the file.
class DatabaseLock
{
    Q_DECLARE_TR_FUNCTIONS(DatabaseLock)
public:
    DatabaseLock() = default;
    DatabaseLock(DatabaseLock&& other) noexcept;
    DatabaseLock& operator=(DatabaseLock&& other) noexcept;
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;
    ~DatabaseLock();

    // Takes the lock of dbFile on volume. False with a plain sentence for the user in error when
    // another update holds it or the lock file cannot be made (never outside the volume). Where
    // no file can be made beside the database (a read-only volume) nothing can write it either:
    // true without a lock.
    bool acquire(const QString& dbFile, const QString& volume, QString& error);
    void release();
    bool held() const { return fd >= 0; }

private:
    int fd = -1;
    QString path;
};
