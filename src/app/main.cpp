#include "app/Identity.h"
#include "app/WindowEntry.h"
#include "bookinfo/InfoCommand.h"
#include "convert/EpubCommand.h"
#include "platform/CommandLine.h"
#include "readerdb/UpdateCommand.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <dlfcn.h>

namespace
{
// Help, version, usage errors, --info, --convert and --update need no display.
int runCommand(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setIdentity();
    CommandLineOptions options;
    const int code = applyCommandLine(options);
    if (code >= 0)
        return code;
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (options.convert) {
        settings().load();
        const QList<QByteArray> files = nativeFileArguments(options.files, argc, argv);
        return runConvert(files.at(0), files.at(1), settings(), out, err);
    }
    if (!options.update.isEmpty()) {
        // Standard error is for the reason of a failure; QT_LOGGING_RULES still overrides.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        UpdateRequest request{options.update, options.dryRun, options.configFile};
        request.restoreBackup = options.restoreBackup;
        request.keepOtherCollections = options.keepOtherCollections;
        return runUpdate(request, settings(), out, err);
    }
    return runInfo(nativeFileArguments(options.files, argc, argv), settings().fb2_pattern, out,
                   err);
}

// The window module is installed below the library folder, relative to the program so that the
// tree can live under any prefix; in the build tree it lies beside the program.
std::filesystem::path windowModulePath()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = program.parent_path();
    const std::filesystem::path installed =
        (folder / QUIREBAY_WINDOW_MODULE_RELDIR / QUIREBAY_WINDOW_MODULE).lexically_normal();
    const std::filesystem::path built = folder / QUIREBAY_WINDOW_MODULE;
    return std::filesystem::exists(installed, error) || !std::filesystem::exists(built, error)
               ? installed
               : built;
}

int runWindow(int argc, char** argv)
{
    const std::filesystem::path path = windowModulePath();
    // Global, as the window's libraries were when the program linked them: the plugins Qt
    // loads later find them the same way.
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    const auto run =
        module ? reinterpret_cast<RunWindow>(dlsym(module, runWindowSymbol)) : RunWindow();
    if (!run) {
        const QString message =
            QCoreApplication::translate("main", "Can't open the window's module %1: %2")
                .arg(QString::fromLocal8Bit(path.c_str()), QString::fromLocal8Bit(dlerror()));
        std::fprintf(stderr, "quirebay: %s\n", message.toLocal8Bit().constData());
        return 1;
    }
    // Never closed: the window's objects may outlive the call until the process ends.
    return run(argc, argv);
}
} // namespace

int main(int argc, char** argv)
{
    // Decided before any window system is loaded.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLineResult parsed = parseCommandLine(rawArguments);
    if (parsed.action != CommandLineResult::Run || parsed.options.info || parsed.options.convert ||
        !parsed.options.update.isEmpty())
        return runCommand(argc, argv);
    return runWindow(argc, argv);
}
