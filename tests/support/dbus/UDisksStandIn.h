#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

class QDBusConnection;
class QDBusMessage;
class UDisksService;

// A stand-in for the UDisks2 daemon on a private bus: it owns org.freedesktop.UDisks2, answers
// GetManagedObjects and the Filesystem.Unmount, Drive.Eject and Drive.PowerOff calls, records
// every call, and signals the devices that come and go and the mount points that change. It runs in
// a thread of its own so that the blocking calls of the code under test, made from the main thread,
// get their answers.
class UDisksStandIn
{
public:
    struct Block {
        QString path;            // object path
        QStringList mountPoints; // file-system paths; empty for a block without file system
        QString drive;           // object path of its drive, "/" for none
        bool hintSystem = false; // a system device, as the fixed disks of the machine are
    };
    struct Drive {
        QString path;
        bool ejectable = true;
        bool canPowerOff = true;
        // A drive of which none of these holds is a fixed disk.
        bool removable = true;
        bool mediaRemovable = true;
    };

    UDisksStandIn();
    ~UDisksStandIn();
    UDisksStandIn(const UDisksStandIn&) = delete;
    UDisksStandIn& operator=(const UDisksStandIn&) = delete;

    // Connects to the bus at address and takes the service name; false with *error otherwise.
    bool start(const QString& address, QString* error);

    // The objects offered; replaces what was there and forgets the failures and calls.
    void reset(const QList<Block>& blocks, const QList<Drive>& drives);
    // The call method ("Unmount", "Eject", "PowerOff") on the object at path answers with the
    // D-Bus error errorName; with an empty errorName it is never answered.
    void failOn(const QString& path, const QString& method, const QString& errorName);
    // Every call received, as "Method path" (GetManagedObjects included), in order.
    QStringList calls() const;
    // Each of these changes the objects and says so on the bus as UDisks2 does:
    // InterfacesAdded, InterfacesRemoved and PropertiesChanged of MountPoints.
    void addBlock(const Block& block);
    void removeBlock(const QString& path);
    void setMountPoints(const QString& path, const QStringList& points);
    // The drives that were powered off, in order.
    QStringList poweredOffDrives() const;
    // Mount points still listed for the block at path (a successful Unmount clears them).
    QStringList mountPointsOf(const QString& path) const;

    static QString blockPath(const QString& name);
    static QString drivePath(const QString& name);

private:
    friend class UDisksService;
    static QDBusMessage mountPointsSignal(const QString& path, const QStringList& points);
    mutable QMutex mutex;
    QList<Block> blocks;
    QList<Drive> drives;
    QMap<QString, QString> failures; // "Method path" -> error name
    QStringList received;
    QStringList poweredOff;
    QThread thread;
    std::unique_ptr<UDisksService> service;
    QString connectionName;
};
