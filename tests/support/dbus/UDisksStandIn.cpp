/*
 * Answers D-Bus calls the way a small UDisks2 would. UDisksService receives the messages for the
 * whole object tree in a worker thread and replies from the lists held by UDisksStandIn, while the
 * test changes or reads those lists from its own thread; one mutex guards them. The methods that
 * add, remove or remount a block update the list first and then signal the change over the
 * connection, which start() has to open beforehand.
 */
#include "support/dbus/UDisksStandIn.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMutexLocker>
#include <QVariantMap>

namespace
{
using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

const QString root = QStringLiteral("/org/freedesktop/UDisks2");
const QString blockIface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString filesystemIface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");

// The MountPoints property is an array of byte strings, each ending in a NUL that has to be part
// of the data: "/mnt/a" is sent as 7 bytes.
QVariant mountPointsValue(const QStringList& mountPoints)
{
    QByteArrayList points;
    for (const QString& point : mountPoints)
        points.append(QFile::encodeName(point) + '\0');
    return QVariant::fromValue(points);
}

// Both interfaces are offered for each block; one without mount points gets an empty list, not a
// missing Filesystem interface.
Interfaces interfacesOf(const UDisksStandIn::Block& block)
{
    Interfaces interfaces;
    interfaces.insert(blockIface,
                      {{QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(block.drive))},
                       {QStringLiteral("HintSystem"), block.hintSystem}});
    interfaces.insert(filesystemIface,
                      {{QStringLiteral("MountPoints"), mountPointsValue(block.mountPoints)}});
    return interfaces;
}
} // namespace

// Keeps no state of its own: it works on the owner's lists under the owner's mutex, so the owner
// must outlive it.
class UDisksService : public QDBusVirtualObject
{
public:
    explicit UDisksService(UDisksStandIn& owner) : owner(owner) {}

    QString introspect(const QString&) const override { return QString(); }

    // Returning true tells QtDBus that the message was dealt with; false makes it send an error
    // reply itself. Calls are told apart by method name and path, the interface is not looked at.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Has the same form as the keys made by failOn(), for example "Eject" and a drive path
        // with one space between. It is recorded before anything is decided, so refused,
        // unanswered and unknown calls are listed too.
        const QString call = message.member() + QLatin1Char(' ') + message.path();
        QMutexLocker lock(&owner.mutex);
        owner.received.append(call);
        if (message.member() == QLatin1String("GetManagedObjects") && message.path() == root) {
            QDBusMessage reply = message.createReply();
            reply << QVariant::fromValue(managedObjects());
            return connection.send(reply);
        }
        const bool known = message.member() == QLatin1String("Unmount") ||
                           message.member() == QLatin1String("Eject") ||
                           message.member() == QLatin1String("PowerOff");
        if (!known)
            return false;
        // No entry means success, an empty error name means silence, any other name is sent back
        // as the error. A failing call returns here and changes no state.
        const auto failure = owner.failures.constFind(call);
        if (failure != owner.failures.cend() && failure.value().isEmpty())
            return true; // left unanswered
        if (failure != owner.failures.cend())
            return connection.send(message.createErrorReply(
                failure.value(), QStringLiteral("refused by the stand-in: ") + call));
        // The reply leaves before the lists are updated, but the mutex is still held: a test that
        // gets the reply and then asks mountPointsOf() or poweredOffDrives() waits until the
        // update is done.
        const bool sent = connection.send(message.createReply());
        if (message.member() == QLatin1String("Unmount")) {
            for (UDisksStandIn::Block& block : owner.blocks)
                if (block.path == message.path())
                    block.mountPoints.clear();
            connection.send(UDisksStandIn::mountPointsSignal(message.path(), {}));
        }
        // Only noted: the drive and its blocks stay among the objects until the test changes them.
        if (message.member() == QLatin1String("PowerOff"))
            owner.poweredOff.append(message.path());
        return sent;
    }

private:
    UDisksStandIn& owner;

    // Expects the caller to hold the mutex, which is not recursive and so must not be locked again
    // here.
    ManagedObjects managedObjects() const
    {
        ManagedObjects objects;
        for (const UDisksStandIn::Block& block : owner.blocks)
            objects.insert(QDBusObjectPath(block.path), interfacesOf(block));
        for (const UDisksStandIn::Drive& drive : owner.drives) {
            Interfaces interfaces;
            interfaces.insert(QStringLiteral("org.freedesktop.UDisks2.Drive"),
                              {{QStringLiteral("Ejectable"), drive.ejectable},
                               {QStringLiteral("CanPowerOff"), drive.canPowerOff},
                               {QStringLiteral("Removable"), drive.removable},
                               {QStringLiteral("MediaRemovable"), drive.mediaRemovable}});
            objects.insert(QDBusObjectPath(drive.path), interfaces);
        }
        return objects;
    }
};

// Defined here because the unique_ptr member needs the complete UDisksService, which the header
// only declares.
UDisksStandIn::UDisksStandIn() = default;

UDisksStandIn::~UDisksStandIn()
{
    // The order matters: the tree is unregistered and the connection dropped first, then the
    // thread is stopped, and only afterwards is the service destroyed as a member. Without a
    // start() the name is empty and the thread calls return at once.
    if (!connectionName.isEmpty()) {
        QDBusConnection bus(connectionName);
        bus.unregisterObject(root, QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(connectionName);
    }
    thread.quit();
    thread.wait();
}

bool UDisksStandIn::start(const QString& address, QString* error)
{
    // QtDBus can only marshal these nested types inside a QVariant once they are registered, so
    // this precedes any message.
    qDBusRegisterMetaType<QByteArrayList>();
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<ManagedObjects>();

    service = std::make_unique<UDisksService>(*this);
    // Set before connecting, so that the destructor also cleans up after a start() that failed
    // halfway.
    connectionName = QStringLiteral("udisks-stand-in");
    QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
    if (!bus.isConnected()) {
        *error = bus.lastError().message();
        return false;
    }
    // SubPath routes calls for all paths below the root to the one service object, so blocks and
    // drives need no registration when they come and go.
    if (!bus.registerVirtualObject(root, service.get(), QDBusConnection::SubPath)) {
        *error = QStringLiteral("cannot register the object tree");
        return false;
    }
    // Registered first: the registration gives the object children, which must be created in
    // its own thread.
    thread.start();
    service->moveToThread(&thread);
    // The name is claimed last: a client that sees it on the bus finds the object tree already
    // answering.
    if (!bus.registerService(QStringLiteral("org.freedesktop.UDisks2"))) {
        *error = bus.lastError().message();
        return false;
    }
    return true;
}

// Sends no signals, so a client that already listens does not learn of the new objects this way.
void UDisksStandIn::reset(const QList<Block>& newBlocks, const QList<Drive>& newDrives)
{
    QMutexLocker lock(&mutex);
    blocks = newBlocks;
    drives = newDrives;
    failures.clear();
    received.clear();
    poweredOff.clear();
}

void UDisksStandIn::failOn(const QString& path, const QString& method, const QString& errorName)
{
    QMutexLocker lock(&mutex);
    // Stays in force for repeated calls until reset(); a second entry for the same call replaces
    // the first.
    failures.insert(method + QLatin1Char(' ') + path, errorName);
}

QStringList UDisksStandIn::calls() const
{
    QMutexLocker lock(&mutex);
    return received;
}

QStringList UDisksStandIn::mountPointsOf(const QString& path) const
{
    QMutexLocker lock(&mutex);
    for (const Block& block : blocks)
        if (block.path == path)
            return block.mountPoints;
    // An unknown path gives the same empty list as a block that is not mounted.
    return {};
}

QString UDisksStandIn::blockPath(const QString& name)
{
    return root + QStringLiteral("/block_devices/") + name;
}

QString UDisksStandIn::drivePath(const QString& name)
{
    return root + QStringLiteral("/drives/") + name;
}

// Takes no lock, because handleMessage() calls it with the mutex already held. The last argument,
// the list of invalidated properties, is empty since the new value is sent along.
QDBusMessage UDisksStandIn::mountPointsSignal(const QString& path, const QStringList& points)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << filesystemIface
           << QVariantMap{{QStringLiteral("MountPoints"), mountPointsValue(points)}}
           << QStringList();
    return signal;
}

void UDisksStandIn::addBlock(const Block& block)
{
    {
        // The block is in the list before the signal goes out, so a client that reacts with
        // GetManagedObjects finds it. The inner scope releases the mutex before sending.
        QMutexLocker lock(&mutex);
        blocks.append(block);
    }
    QDBusMessage signal =
        QDBusMessage::createSignal(root, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                   QStringLiteral("InterfacesAdded"));
    signal << QVariant::fromValue(QDBusObjectPath(block.path))
           << QVariant::fromValue(interfacesOf(block));
    QDBusConnection(connectionName).send(signal);
}

void UDisksStandIn::removeBlock(const QString& path)
{
    {
        QMutexLocker lock(&mutex);
        blocks.removeIf([&path](const Block& block) { return block.path == path; });
    }
    QDBusMessage signal =
        QDBusMessage::createSignal(root, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                   QStringLiteral("InterfacesRemoved"));
    // The signal names the same two interfaces that interfacesOf() offers, so the object
    // disappears as a whole. It is sent even when no block had this path.
    signal << QVariant::fromValue(QDBusObjectPath(path))
           << QStringList{blockIface, filesystemIface};
    QDBusConnection(connectionName).send(signal);
}

void UDisksStandIn::setMountPoints(const QString& path, const QStringList& points)
{
    {
        QMutexLocker lock(&mutex);
        for (Block& block : blocks)
            if (block.path == path)
                block.mountPoints = points;
    }
    QDBusConnection(connectionName).send(mountPointsSignal(path, points));
}

QStringList UDisksStandIn::poweredOffDrives() const
{
    QMutexLocker lock(&mutex);
    return poweredOff;
}
