/*
 * Keeps the set of mounted paths and signals what comes and goes. start() tries the bus on a
 * thread of its own; probed() then follows the disk service's signals, or falls back to the mount
 * table, watched through a notifier or reread on a timer. Whichever source serves, its first full
 * set goes to begin() and each later one to seen(), which compares it with what was already told.
 * Losses are signalled at once, while arrivals wait for the settle timer.
 */
#include "platform/VolumeWatcher.h"

#include "platform/BusProbe.h"
#include "platform/UDisks.h"

#include <QAtomicInteger>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcWatch, "quirebay.platform")

namespace
{
// A mount table field escapes space, tab, line break and backslash as three octal digits.
QString unescapeField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // In "a\040b" the backslash is at 1, the digits 040 give 32, a space, and i moves on to 4
        // so that the loop continues at "b". A value such as 777 (511) does not fit a byte and
        // stays as written.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QDir::cleanPath(QFile::decodeName(out));
}

// The mount points of a table in the kernel's format; false when it cannot be read.
bool readTable(const QString& path, QSet<QString>& points)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A procfs file says its size is 0: read to the end.
    const QByteArray text = file.readAll();
    for (const QByteArray& line : text.split('\n')) {
        // The empty piece after the last line break has one field and is passed over, as are
        // entries whose mount point is not an absolute path.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 2 && fields[1].startsWith('/'))
            points.insert(unescapeField(fields[1]));
    }
    return true;
}
} // namespace

VolumeWatcher::VolumeWatcher(QObject* parent) : VolumeWatcher(Options(), parent) {}

VolumeWatcher::VolumeWatcher(Options o, QObject* parent) : QObject(parent), options(std::move(o))
{
    if (options.busAddress.isEmpty())
        options.busAddress = systemBusAddress();
    // Starting a running timer begins its interval anew, so a burst of arrivals is told once,
    // after the last of them.
    settle.setSingleShot(true);
    settle.setInterval(options.settleMs);
    connect(&settle, &QTimer::timeout, this, &VolumeWatcher::settled);
    look.setInterval(options.lookMs);
    connect(&look, &QTimer::timeout, this, &VolumeWatcher::readMountTable);
}

// The probe's thread writes into this object's members, so it must have ended before they are
// destroyed.
VolumeWatcher::~VolumeWatcher()
{
    // The probe ends within its own time limit.
    if (prober)
        prober->wait();
    stopBus();
    if (tableFd >= 0)
        ::close(tableFd);
}

QStringList VolumeWatcher::volumes() const
{
    // Taken from told, not current: a volume still waiting for the settle timer is not listed
    // before its mounted signal.
    QStringList list(told.cbegin(), told.cend());
    list.sort();
    return list;
}

void VolumeWatcher::start()
{
    if (prober || from != Source::None)
        return;
    // Connecting to a bus that takes the connection and never answers would hold the D-Bus
    // library for good: it is tried aside first, for a bounded time.
    const QString address = options.busAddress;
    const int waitMs = options.waitMs;
    // The thread works on copies of the options and leaves its outcome in two members, which
    // probed() reads only after the thread has ended.
    prober.reset(QThread::create([this, address, waitMs] {
        const BusProbe probe = probeBus(address, waitMs);
        probeOutcome = probe.outcome;
        probeAddress = probe.address;
    }));
    // The thread emits finished from within itself; the queued connection brings probed() back to
    // this object's thread.
    connect(prober.get(), &QThread::finished, this, &VolumeWatcher::probed, Qt::QueuedConnection);
    prober->start();
}

void VolumeWatcher::probed()
{
    // finished comes shortly before the thread has really ended, and a QThread must not be
    // destroyed while it runs.
    prober->wait();
    prober.reset();
    if (probeOutcome != BusProbe::Answers) {
        qCDebug(lcWatch) << "volume watch: no system bus at" << options.busAddress;
        watchMountTable();
        return;
    }
    // connectToBus hands back an existing connection when the name is already in use, so each gets
    // its own number.
    static QAtomicInteger<int> connections;
    connectionName = QStringLiteral("quirebay-volumes-%1").arg(connections.fetchAndAddRelaxed(1));
    QDBusConnection bus = QDBusConnection::connectToBus(probeAddress, connectionName);
    using namespace udisks;
    // The signals are subscribed to before the first question, so a change that happens while it
    // is being answered is not missed. The empty path takes property changes from every object of
    // the service, narrowed to the file system interface by the first argument.
    const bool subscribed =
        bus.isConnected() &&
        bus.connect(service, managerPath, objectManagerIface, QStringLiteral("InterfacesAdded"),
                    this, SLOT(busChanged())) &&
        bus.connect(service, managerPath, objectManagerIface, QStringLiteral("InterfacesRemoved"),
                    this, SLOT(busChanged())) &&
        bus.connect(service, QString(), propertiesIface, QStringLiteral("PropertiesChanged"),
                    {filesystemIface}, QString(), this, SLOT(busChanged()));
    if (!subscribed) {
        qCDebug(lcWatch) << "volume watch: cannot follow the disk service's signals";
        stopBus();
        watchMountTable();
        return;
    }
    askBus();
}

void VolumeWatcher::busChanged()
{
    askBus();
}

void VolumeWatcher::askBus()
{
    // One question is open at a time. Its answer may be older than the signal that came meanwhile,
    // so one more is asked afterwards: three signals during a call lead to a single further call.
    if (asking) {
        askAgain = true;
        return;
    }
    asking = true;
    askAgain = false;
    const QDBusConnection bus(connectionName);
    const QDBusMessage request = QDBusMessage::createMethodCall(
        udisks::service, udisks::managerPath, udisks::objectManagerIface,
        QStringLiteral("GetManagedObjects"));
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(request, options.waitMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &VolumeWatcher::busAnswered);
}

void VolumeWatcher::busAnswered(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    // Cleared before the reply is judged; otherwise a failed answer would block every later
    // question.
    asking = false;
    const QDBusMessage reply = call->reply();
    if (reply.type() != QDBusMessage::ReplyMessage ||
        reply.signature() != QLatin1String("a{oa{sa{sv}}}")) {
        qCDebug(lcWatch).noquote()
            << "volume watch: the disk service does not answer:" << reply.errorName()
            << reply.errorMessage();
        // At the start: the mount table instead. Later: the next signal asks again.
        if (from == Source::None) {
            stopBus();
            watchMountTable();
        }
        return;
    }
    const QStringList points = udisks::allMountPoints(
        udisks::readManagedObjects(reply.arguments().constFirst().value<QDBusArgument>()));
    const QSet<QString> now(points.cbegin(), points.cend());
    // The first answer sets the starting point without mounted signals; later ones are compared
    // with it.
    if (from == Source::None)
        begin(Source::Bus, now);
    else
        seen(now);
    if (askAgain)
        askBus();
}

void VolumeWatcher::stopBus()
{
    // An empty name means no connection is held, so a further call, as from the destructor, does
    // nothing.
    if (connectionName.isEmpty())
        return;
    QDBusConnection::disconnectFromBus(connectionName);
    connectionName.clear();
}

void VolumeWatcher::watchMountTable()
{
    QSet<QString> now;
    const bool readable = readTable(options.mountTable, now);
    // The kernel's table tells a change as an exceptional condition; a plain file cannot.
    tableFd = ::open(QFile::encodeName(options.mountTable).constData(), O_RDONLY | O_CLOEXEC);
    struct statfs fs {
    };
    if (readable && tableFd >= 0 && ::fstatfs(tableFd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
        notifier = new QSocketNotifier(tableFd, QSocketNotifier::Exception, this);
        connect(notifier, &QSocketNotifier::activated, this, &VolumeWatcher::readMountTable);
        begin(Source::MountTable, now);
        return;
    }
    if (tableFd >= 0)
        ::close(tableFd);
    tableFd = -1;
    // Without change notices from the kernel, the repeating timer rereads the table.
    look.start();
    begin(Source::Looking, now);
}

void VolumeWatcher::readMountTable()
{
    QSet<QString> now;
    // An unreadable table must not pass for an empty one, which would report every told volume as
    // unmounted; Qt's own list stands in for it.
    if (!readTable(options.mountTable, now)) {
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
            now.insert(volume.rootPath());
    }
    seen(now);
}

void VolumeWatcher::begin(Source source, const QSet<QString>& now)
{
    // Both sets are filled before the signal, so a slot that calls volumes() gets what was mounted
    // at the start.
    from = source;
    current = now;
    told = now;
    qCDebug(lcWatch) << "volume watch: started," << int(source);
    emit watching(source);
}

void VolumeWatcher::seen(const QSet<QString>& now)
{
    // Only told volumes can be reported gone: one that comes and goes before the settle timer
    // fires causes neither signal.
    QStringList gone;
    for (const QString& point : std::as_const(told))
        if (!now.contains(point))
            gone.append(point);
    std::sort(gone.begin(), gone.end());
    // A point already waiting in current is no new arrival. Otherwise each reread that still shows
    // it would start the timer again and could put off its signal without end.
    const bool arrivals = std::any_of(now.cbegin(), now.cend(), [this](const QString& p) {
        return !current.contains(p) && !told.contains(p);
    });
    current = now;
    for (const QString& point : std::as_const(gone)) {
        // Removed before the signal, so that volumes() no longer lists it when a slot asks.
        told.remove(point);
        emit unmounted(point);
    }
    if (arrivals)
        settle.start();
}

void VolumeWatcher::settled()
{
    // Works from the newest set, not from the one that started the timer: if A and B arrive and A
    // leaves in time, only B is told.
    QStringList fresh;
    for (const QString& point : std::as_const(current))
        if (!told.contains(point))
            fresh.append(point);
    std::sort(fresh.begin(), fresh.end());
    for (const QString& point : std::as_const(fresh)) {
        told.insert(point);
        emit mounted(point);
    }
}
