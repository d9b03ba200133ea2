#include "StartupHooks.h"

#include <cstdio>

int runInfoMode(const QStringList&)
{
    std::fputs("quirebay: --info is not available yet\n", stderr);
    return 1;
}

QStringList demoVolumes()
{
    std::fputs("quirebay: --demo is not available yet\n", stderr);
    return {};
}
