#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QDBusPendingCallWatcher;
class QSocketNotifier;
class QThread;

// Tells when a volume is mounted or leaves, as events: the disk service (UDisks2) on the system
// bus signals new and removed devices and changed mount points; without it the mount table of
// the kernel says when it changes; where neither can be watched, the mount table is looked at
// every few seconds. A new mount is told once it has stayed for the settle time, so that a
// device still being set up is seen once; a volume that leaves is told at once, so that nothing
// more is written to it. Volumes mounted before start() are not told.
class VolumeWatcher : public QObject
{
    Q_OBJECT
public:
    struct Options {
        QString busAddress;                                       // empty: the system bus
        QString mountTable = QStringLiteral("/proc/self/mounts"); // the kernel's, or a test's file
        // Most of the time from a mount to the reader shown, which should stay under a second.
        int settleMs = 750;
        int waitMs = 3000; // at most this long for the bus and for each answer on it
        int lookMs = 2000; // the last resort's interval
    };
    enum class Source { None, Bus, MountTable, Looking };

    explicit VolumeWatcher(QObject* parent = nullptr);
    VolumeWatcher(Options options, QObject* parent);
    ~VolumeWatcher() override;

    // Finds out what can be watched (the bus is asked aside, for at most waitMs) and begins.
    void start();
    Source source() const { return from; }
    // The mount points told or found at the start, sorted.
    QStringList volumes() const;

Q_SIGNALS:
    // The watch is set up; from now on changes are told.
    void watching(VolumeWatcher::Source source);
    void mounted(const QString& root);
    void unmounted(const QString& root);

private Q_SLOTS:
    // A signal of the disk service: what it has is asked again.
    void busChanged();

private:
    void probed();
    void askBus();
    void busAnswered(QDBusPendingCallWatcher* call);
    void watchMountTable();
    void readMountTable();
    // The mount points seen now: departures are told, arrivals wait for the settle time.
    void seen(const QSet<QString>& now);
    void settled();
    void begin(Source source, const QSet<QString>& now);
    void stopBus();

    Options options;
    Source from = Source::None;
    int probeOutcome = 0;
    QString probeAddress;
    std::unique_ptr<QThread> prober;
    QString connectionName;
    bool asking = false;
    bool askAgain = false;
    QSocketNotifier* notifier = nullptr;
    int tableFd = -1;
    QTimer settle;
    QTimer look;
    QSet<QString> current; // mounted as last seen
    QSet<QString> told;    // mounted as the listeners know it
};
