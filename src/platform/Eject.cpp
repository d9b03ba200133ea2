/*
 * Unmounts volumes through UDisks2 and then ejects or powers off their drives. A request runs on a
 * worker thread through runAside, and onBus probes the bus before opening a private connection for
 * it. The work takes one snapshot of the UDisks2 objects, finds the block device by mount point,
 * refuses fixed disks, unmounts, and only then touches the drive. A single volume goes through
 * release; several go through releaseReader, which holds back a drive until its volumes are all
 * unmounted. Errors come back as an EjectResult made by fail, which also logs them.
 */
#include "platform/Eject.h"

#include "platform/BusProbe.h"
#include "platform/UDisks.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QVariantMap>

#include <QDirIterator>
#include <QSet>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcEject, "quirebay.platform")

namespace
{
using namespace udisks;

EjectResult fail(EjectFailure failure, const QString& text)
{
    qCDebug(lcEject).noquote() << "eject:" << text;
    return {failure, text};
}

// Sorts a D-Bus error name into the few causes callers tell apart. Names not listed, such as a
// missing authorisation, end up as Refused, so a new error name still counts as a failure.
EjectFailure failureOf(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    auto is = [&name](const char* error) { return name == QLatin1String(error); };
    if (is("org.freedesktop.DBus.Error.NoReply") || is("org.freedesktop.DBus.Error.Timeout") ||
        is("org.freedesktop.DBus.Error.TimedOut"))
        return EjectFailure::TimedOut;
    if (is("org.freedesktop.DBus.Error.ServiceUnknown") ||
        is("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return EjectFailure::NoService;
    if (is("org.freedesktop.DBus.Error.Disconnected") || is("org.freedesktop.DBus.Error.NoServer"))
        return EjectFailure::NoBus;
    if (is("org.freedesktop.UDisks2.Error.DeviceBusy"))
        return EjectFailure::Busy;
    return EjectFailure::Refused;
}

QString errorText(const QDBusMessage& reply)
{
    return reply.errorName() + QLatin1String(": ") + reply.errorMessage();
}

// One call with empty options.
QDBusMessage callWithOptions(const QDBusConnection& bus, const QString& path, const QString& iface,
                             const QString& method, int timeoutMs)
{
    // The empty map is the options argument that the UDisks2 methods Unmount, Eject and PowerOff
    // expect; without it the call's signature would not match.
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, iface, method);
    call << QVariantMap();
    return bus.call(call, QDBus::Block, timeoutMs);
}

bool answered(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// UDisks2 writes "/" for a block device without a drive, while an empty path is what remains when
// no block device was found. Both mean there is nothing to release.
bool noDrive(const QString& drivePath)
{
    return drivePath.isEmpty() || drivePath == QLatin1String("/");
}

// Fixed disks are never ejected: the block must not be a system device, and its drive, when it
// has one, must be removable in some way.
bool onFixedDisk(const QVariantMap& block, const QString& drivePath, const ManagedObjects& objects)
{
    // The system hint decides first, even for a drive that calls itself removable.
    if (block.value(QStringLiteral("HintSystem")).toBool())
        return true;
    if (noDrive(drivePath))
        return false;
    // Missing entries read as false, so a drive that is absent from the snapshot counts as fixed
    // and is refused. A USB stick with Removable set passes on that property alone.
    const QVariantMap drive = objects.value(drivePath).value(driveIface);
    return !drive.value(QStringLiteral("Removable")).toBool() &&
           !drive.value(QStringLiteral("MediaRemovable")).toBool() &&
           !drive.value(QStringLiteral("Ejectable")).toBool();
}

// What the disk service knows of the machine's objects.
EjectResult managedObjects(const QDBusConnection& bus, int timeoutMs, ManagedObjects& objects)
{
    const QDBusMessage request = QDBusMessage::createMethodCall(
        service, managerPath, objectManagerIface, QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(request, QDBus::Block, timeoutMs);
    if (!answered(reply))
        return fail(failureOf(reply),
                    QStringLiteral("UDisks2 is not available: %1").arg(errorText(reply)));
    // The signature is checked before the argument is unpacked, because QDBusArgument has to be
    // read in exactly the layout it was sent in. Another layout is reported as Refused.
    if (reply.signature() != QLatin1String("a{oa{sa{sv}}}") || reply.arguments().isEmpty())
        return fail(EjectFailure::Refused,
                    QStringLiteral("unexpected answer from UDisks2 (%1)").arg(reply.signature()));
    objects = readManagedObjects(reply.arguments().constFirst().value<QDBusArgument>());
    return {};
}

// The file system mounted at root, unmounted; its drive's object path goes to *drivePath.
EjectResult unmount(const QDBusConnection& bus, const ManagedObjects& objects, const QString& root,
                    const EjectLimits& limits, QString* drivePath)
{
    // The mount point may be named through a link or with a trailing "/".
    QStringList wanted{QDir::cleanPath(root)};
    // The path is empty when root does not exist, and then just the cleaned spelling is compared.
    // For a link /mnt/reader to /run/media/u/READER both spellings are in the list, and either one
    // matches.
    const QString canonical = QFileInfo(root).canonicalFilePath();
    if (!canonical.isEmpty() && !wanted.contains(canonical))
        wanted.append(canonical);

    QString blockPath;
    // The inner break leaves just the list of mount points; the test for an empty blockPath in
    // this condition is what ends the outer loop after a match.
    for (auto it = objects.cbegin(); it != objects.cend() && blockPath.isEmpty(); ++it) {
        const auto fs = it.value().constFind(filesystemIface);
        if (fs == it.value().cend())
            continue;
        for (const QString& point : mountPoints(fs.value().value(QStringLiteral("MountPoints")))) {
            if (wanted.contains(point)) {
                // The drive path is handed out as soon as the block device is found, before the
                // checks below. releaseReader relies on this: after a refused or failed unmount it
                // still learns which drive must stay on. When no mount point matches, the path
                // stays as the caller passed it.
                blockPath = it.key();
                *drivePath =
                    objectPath(it.value().value(blockIface).value(QStringLiteral("Drive")));
                break;
            }
        }
    }
    if (blockPath.isEmpty())
        return fail(EjectFailure::NotMounted,
                    QStringLiteral("%1 is not the mount point of a file system known to UDisks2")
                        .arg(root));
    // This must come before the Unmount call, so that a fixed disk is still mounted after the
    // refusal.
    if (onFixedDisk(objects.value(blockPath).value(blockIface), *drivePath, objects))
        return fail(EjectFailure::FixedDisk,
                    QStringLiteral("%1 (%2) lies on a fixed disk").arg(root, blockPath));

    const QDBusMessage unmounted = callWithOptions(bus, blockPath, filesystemIface,
                                                   QStringLiteral("Unmount"), limits.unmountMs);
    if (!answered(unmounted))
        return fail(failureOf(unmounted), QStringLiteral("unmounting %1 (%2) failed: %3")
                                              .arg(root, blockPath, errorText(unmounted)));
    qCDebug(lcEject).noquote() << "eject:" << blockPath << "unmounted from" << root;
    return {};
}

// One drive method; true when the drive did it.
bool driveCall(const QDBusConnection& bus, const QString& drivePath, const char* method,
               const EjectLimits& limits)
{
    // The outcome is logged and reduced to true or false, so that releaseDrive can go on to the
    // other method when this one fails.
    const QDBusMessage r =
        callWithOptions(bus, drivePath, driveIface, QLatin1String(method), limits.releaseMs);
    qCDebug(lcEject).noquote() << "eject:" << drivePath << method
                               << (answered(r) ? QStringLiteral("done") : errorText(r));
    return answered(r);
}

// The file systems are gone, so the volumes are safe to unplug whatever the drive does next; a
// drive that cannot be released is only noted. The reader's memory and card are best powered
// off (the reader leaves its USB mode); a single volume is ejected first, as a card reader's
// slot would be.
bool releaseDrive(const QDBusConnection& bus, const ManagedObjects& objects,
                  const QString& drivePath, bool powerOffFirst, const EjectLimits& limits)
{
    if (noDrive(drivePath)) {
        qCDebug(lcEject).noquote() << "eject: no drive to release";
        return false;
    }
    const QVariantMap drive = objects.value(drivePath).value(driveIface);
    // A drive without this property is taken as ejectable and gets an attempt; a failed call costs
    // no more than a log line. CanPowerOff has no such default and must be stated.
    const bool ejectable = drive.value(QStringLiteral("Ejectable"), true).toBool();
    const bool canPowerOff = drive.value(QStringLiteral("CanPowerOff")).toBool();
    // A failed or unsupported PowerOff falls through to Eject. With powerOffFirst false this test
    // is skipped and the order is Eject, then PowerOff, so each method is tried at most once.
    if (powerOffFirst && canPowerOff && driveCall(bus, drivePath, "PowerOff", limits))
        return true;
    if (ejectable && driveCall(bus, drivePath, "Eject", limits))
        return true;
    if (!powerOffFirst && canPowerOff && driveCall(bus, drivePath, "PowerOff", limits))
        return true;
    qCDebug(lcEject).noquote() << "eject:" << drivePath
                               << "stays attached; its file system is unmounted";
    return false;
}

EjectResult release(const QDBusConnection& bus, const QString& root, const EjectLimits& limits)
{
    ManagedObjects objects;
    if (const EjectResult asked = managedObjects(bus, limits.queryMs, objects); !asked.ok())
        return asked;
    QString drivePath;
    const EjectResult result = unmount(bus, objects, root, limits, &drivePath);
    // The outcome of releaseDrive is dropped on purpose: the result tells whether the volume was
    // unmounted, and a drive that stays attached does not turn that into a failure.
    if (result.ok())
        releaseDrive(bus, objects, drivePath, false, limits);
    return result;
}

// Writes out what the kernel still holds for the file system at root.
void flush(const QString& root)
{
    // The descriptor serves only to name the file system to syncfs. It has to be closed before
    // unmount is called, since an open folder on the volume would itself keep it busy. Failures
    // here do not stop the eject.
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::syncfs(fd) != 0)
        qCDebug(lcEject).noquote() << "eject: flushing" << root << "failed";
    ::close(fd);
}

// Handles the volumes one after another and goes on after a failure, so the result holds one entry
// per root in the given order. Drives are released after the loop, because two volumes may share
// one and powering it off early would cut off the second.
ReaderEject releaseReader(const QDBusConnection& bus, const QStringList& roots,
                          const EjectLimits& limits)
{
    ReaderEject result;
    ManagedObjects objects;
    const EjectResult asked = managedObjects(bus, limits.queryMs, objects);
    QStringList drives;
    // Drives with at least one volume that did not unmount. If the memory on drive A unmounts and
    // the card on drive B is busy, A is released and B stays on. If both lie on A, the busy one
    // keeps A on.
    QSet<QString> keptOn;
    for (const QString& root : roots) {
        // Starts with the outcome of the object query. When that failed, the block below is
        // skipped, each volume reports the same failure, and no drive is collected.
        VolumeRelease volume{root, asked, {}};
        if (asked.ok()) {
            flush(root);
            QString drivePath;
            volume.result = unmount(bus, objects, root, limits, &drivePath);
            if (!drives.contains(drivePath))
                drives.append(drivePath);
            if (!volume.result.ok())
                keptOn.insert(drivePath);
        }
        // The holders are looked up just for Busy, as this walks through /proc and the other
        // failures are not caused by open files.
        if (volume.result.failure == EjectFailure::Busy)
            volume.holders = programsUsing(root);
        result.volumes.append(volume);
    }
    // A drive with a volume still mounted stays on.
    for (const QString& drive : std::as_const(drives))
        if (!keptOn.contains(drive) && !noDrive(drive) &&
            releaseDrive(bus, objects, drive, true, limits))
            result.releasedDrives.append(drive);
    return result;
}

// Connects to the bus at busAddress and runs work on it; a bus that cannot be reached gives
// its failure instead.
template <typename Work>
EjectResult onBus(const QString& busAddress, const EjectLimits& limits, const Work& work)
{
    // The D-Bus library would wait for a silent bus without end, holding its connection thread.
    const BusProbe probe = probeBus(busAddress, limits.connectMs);
    if (probe.outcome == BusProbe::Unreachable)
        return fail(EjectFailure::NoBus, QStringLiteral("no system bus: %1").arg(probe.detail));
    if (probe.outcome == BusProbe::Silent)
        return fail(EjectFailure::TimedOut,
                    QStringLiteral("the system bus does not answer: %1").arg(probe.detail));

    // Qt keeps connections by name, and connecting under a name in use would return the existing
    // one. The atomic counter keeps names apart even when requests run on several threads.
    static QAtomicInteger<int> connections;
    const QString name = QStringLiteral("quirebay-eject-%1").arg(connections.fetchAndAddRelaxed(1));
    EjectResult result;
    {
        // The inner scope drops this handle before disconnectFromBus, since Qt keeps a connection
        // open while a QDBusConnection still refers to it. For the same reason work must not store
        // a copy of bus.
        const QDBusConnection bus = QDBusConnection::connectToBus(probe.address, name);
        result = bus.isConnected()
                     ? work(bus)
                     : fail(EjectFailure::NoBus,
                            QStringLiteral("no system bus: %1").arg(bus.lastError().message()));
    }
    QDBusConnection::disconnectFromBus(name);
    return result;
}

// Runs work on a thread of its own while this thread goes on with its events, user input held
// back until the work is done.
template <typename Result> Result runAside(const std::function<Result()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application, or on a thread other than its main one, the work runs directly and
    // blocks the caller; no event loop is started.
    if (!app || QThread::currentThread() != app->thread())
        return work();
    Result result;
    // The lambda refers to locals of this function, which is sound because the function does not
    // return before the thread has ended.
    const std::unique_ptr<QThread> worker(QThread::create([&result, &work] { result = work(); }));
    QEventLoop loop;
    // Connected before the start so that the signal cannot be missed. It is emitted on the worker
    // and queued to this thread, so even work that ends before exec is entered still stops the
    // loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // Timers and other events still run here, so code of the caller's thread can be entered again
    // while the work is under way.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The finished signal comes slightly before the thread is really over, and destroying a
    // running QThread aborts the program. Waiting also makes result ready to read.
    worker->wait();
    return result;
}

// "name (pid)" of the process whose /proc entry is dir.
QString processName(const QString& dir)
{
    QFile comm(dir + QStringLiteral("/comm"));
    QString name;
    // The kernel ends the name with a newline, which trimmed removes. If the process has ended
    // meanwhile, the name is empty and the number alone is shown.
    if (comm.open(QIODevice::ReadOnly))
        name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    return QStringLiteral("%1 (%2)").arg(name, QFileInfo(dir).fileName());
}

bool inside(const QString& path, const QString& root)
{
    // The added "/" keeps neighbours apart: /media/READER2/a is not inside /media/READER, while
    // /media/READER/a is. An empty path, as from a link that cannot be read, does not match a root
    // that has a name.
    return path == root || path.startsWith(root + QLatin1Char('/'));
}
} // namespace

bool ReaderEject::ok() const
{
    // A list without volumes gives true.
    for (const VolumeRelease& volume : volumes)
        if (!volume.result.ok())
            return false;
    return true;
}

QStringList programsUsing(const QString& root)
{
    // The links in /proc show real paths, so root has to be resolved before it is compared. A path
    // that cannot be resolved is used in its cleaned form.
    QString canonical = QFileInfo(root).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(root);
    QStringList found;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        // Process folders in /proc are named by number. Just the success flag matters, which
        // filters out entries such as "sys" or "net".
        pid.toInt(&number);
        if (!number)
            continue;
        const QString dir = proc.filePath(pid);
        // The working folder is tested first, and the descriptors are gone through only until one
        // matches, so a process is listed once however many files it holds. Processes whose links
        // this user may not read are left out.
        bool holds = inside(QFileInfo(dir + QStringLiteral("/cwd")).symLinkTarget(), canonical);
        QDirIterator fds(dir + QStringLiteral("/fd"), QDir::Files | QDir::System);
        while (!holds && fds.hasNext())
            holds = inside(QFileInfo(fds.next()).symLinkTarget(), canonical);
        if (holds)
            found.append(processName(dir));
    }
    return found;
}

EjectResult ejectDrive(const QString& root, const EjectLimits& limits)
{
    return ejectDrive(systemBusAddress(), root, limits);
}

EjectResult ejectDrive(const QString& busAddress, const QString& root, const EjectLimits& limits)
{
    // The result type is spelled out because it cannot be deduced from a lambda passed as
    // std::function. The captured references stay valid, as runAside returns after the work is
    // done.
    return runAside<EjectResult>([&] {
        if (root.isEmpty())
            return fail(EjectFailure::NotMounted, QStringLiteral("no volume given"));
        return onBus(busAddress, limits,
                     [&](const QDBusConnection& bus) { return release(bus, root, limits); });
    });
}

ReaderEject ejectReader(const QStringList& roots, const EjectLimits& limits)
{
    return ejectReader(systemBusAddress(), roots, limits);
}

ReaderEject ejectReader(const QString& busAddress, const QStringList& roots,
                        const EjectLimits& limits)
{
    return runAside<ReaderEject>([&] {
        ReaderEject result;
        // Two results are kept apart here: connected tells whether the bus could be used, while
        // the outcome of each volume goes into result through the capture. The lambda therefore
        // returns success even when volumes stayed mounted.
        const EjectResult connected = onBus(busAddress, limits, [&](const QDBusConnection& bus) {
            result = releaseReader(bus, roots, limits);
            return EjectResult{};
        });
        // The work did not run, so each root is given the bus failure and callers find the reason
        // in the same place as for a failed unmount.
        if (!connected.ok()) {
            result = {};
            for (const QString& root : roots)
                result.volumes.append({root, connected, {}});
        }
        return result;
    });
}
