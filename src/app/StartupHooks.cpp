/*
 * Forwards the information and sample-reader modes to their implementations, giving the former the
 * standard streams.
 */
#include "StartupHooks.h"

#include "Demo.h"
#include "InfoCommand.h"

#include <QTextStream>

int runInfoMode(const QStringList& files)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runInfo(files, out, err);
}

QStringList demoVolumes()
{
    return prepareDemoVolumes();
}
