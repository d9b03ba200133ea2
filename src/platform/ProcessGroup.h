#pragma once

class QProcess;

// An outside program and every process it starts, ended together: a converter that runs helpers
// of its own must not leave them running when it is stopped.

// Makes the process, once started, the leader of a group of its own.
void startInOwnGroup(QProcess& process);
// Asks the whole group to end (SIGTERM), or ends it at once (SIGKILL) when hard is set.
void signalGroup(const QProcess& process, bool hard);
