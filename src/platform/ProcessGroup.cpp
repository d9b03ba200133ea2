#include "platform/ProcessGroup.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

void startInOwnGroup(QProcess& process)
{
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void signalGroup(const QProcess& process, bool hard)
{
    const qint64 pid = process.processId();
    if (pid <= 0)
        return;
    const int signal = hard ? SIGKILL : SIGTERM;
    // The leader may not have reached setpgid yet; then it is signalled alone.
    if (::kill(-pid_t(pid), signal) != 0)
        ::kill(pid_t(pid), signal);
}
