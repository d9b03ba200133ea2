/*
 * Prints what applyCommandLine() left behind as plain lines on standard output: volumes, flags,
 * then files.
 */
#include "platform/CommandLine.h"
#include "platform/Volumes.h"

#include <QCoreApplication>

#include <cstdio>

// Runs the command-line handling as main() does, then prints what it registered.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CommandLineOptions options;
    // Zero or more is an exit code; a negative value means go on.
    const int rc = applyCommandLine(options);
    if (rc >= 0)
        return rc;
    for (const QString& dir : extraVolumes())
        std::printf("volume %s\n", qPrintable(dir));
    std::printf("demo %d info %d files %lld\n", int(options.demo), int(options.info),
                static_cast<long long>(options.files.size()));
    // Hex carries bytes that are no valid text unharmed.
    for (const QByteArray& file : nativeFileArguments(options.files, argc, argv))
        std::printf("file %s\n", file.toHex().constData());
    return 0;
}
