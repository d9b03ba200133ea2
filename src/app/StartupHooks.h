#pragma once

#include <QStringList>

// The command-line modes that live in other parts of the program.

// --info FILE...: prints what is known of each book; returns the exit code.
int runInfoMode(const QStringList& files);
// --demo: prepares the sample reader and returns its volume directories.
QStringList demoVolumes();
