#include "app/FirstFrameExit.h"
#include "app/Translations.h"
#include "app/quirebay.h"
#include "bookinfo/InfoCommand.h"
#include "common/Questions.h"
#include "convert/EpubCommand.h"
#include "convert/Viewer.h"
#include "dialogs/LogWidget.h"
#include "dialogs/QtQuestions.h"
#include "dialogs/WindowState.h"
#include "panel/FPanel.h"
#include "platform/CommandLine.h"
#include "platform/Volumes.h"
#include "readerdb/Demo.h"
#include "readerdb/UpdateCommand.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QTextStream>
#include <QUrl>

#include <memory>

namespace
{
void setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Keltravo"));
    QCoreApplication::setApplicationName(QStringLiteral("quirebay"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUIREBAY_VERSION));
}
} // namespace

int main(int argc, char** argv)
{
    // Help, version, usage errors, --info, --convert and --update need no display: decide
    // before any window system.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLineResult parsed = parseCommandLine(rawArguments);
    if (parsed.action != CommandLineResult::Run || parsed.options.info || parsed.options.convert ||
        !parsed.options.update.isEmpty()) {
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

    QApplication app(argc, argv);
    FirstFrameExit::installIfAsked();
    setIdentity();
    CommandLineOptions options;
    if (const int code = applyCommandLine(options); code >= 0)
        return code;
    QStringList demoProblems;
    if (options.demo) {
        for (const QString& volume : prepareDemoVolumes(&demoProblems))
            addExtraVolume(volume);
    }

    const Translations translations;

    initQuirebayResources();
    QtQuestions dialogs;
    installQuestions(&dialogs);
    installLogWindowReports();
    // Each viewer is watched by a Viewer that deletes itself when the viewer has ended; a book
    // without a viewer of its own opens in the desktop's default application.
    FPanel::installViewerLauncher([](const QString& program, const QString& path) {
        if (!program.isEmpty())
            new Viewer(program, path, questions());
        else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            questions().warning(
                nullptr, QCoreApplication::translate("Viewer", "Viewer status"),
                QCoreApplication::translate("main", "No application opens %1").arg(path));
    });
    // Said before the search for a reader, which then finds none.
    if (!demoProblems.isEmpty()) {
        questions().warning(
            nullptr, QCoreApplication::translate("main", "Sample reader"),
            QCoreApplication::translate("main", "The sample reader could not be unpacked:\n%1")
                .arg(demoProblems.join(QLatin1Char('\n'))));
    }

    auto window = std::make_unique<quirebay>();
    window->restoreAndShowFirst();
    const int code = app.exec();
    window.reset();
    return code;
}
