/*
 * Sets up everything the window needs, runs the event loop and returns its exit code. The order
 * matters: the application object comes first, then the command line, the translators and the
 * question handler, and only then the window that uses them all.
 */
#include "app/FirstFrameExit.h"
#include "app/Identity.h"
#include "app/Translations.h"
#include "app/WindowEntry.h"
#include "app/quirebay.h"
#include "common/HeapPolicy.h"
#include "common/Questions.h"
#include "convert/Viewer.h"
#include "dialogs/LogWidget.h"
#include "dialogs/QtQuestions.h"
#include "dialogs/WindowState.h"
#include "panel/FPanel.h"
#include "platform/CommandLine.h"
#include "platform/Volumes.h"
#include "readerdb/Demo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <memory>

int quirebayRunWindow(int argc, char** argv)
{
    keepFreedHeapForReuse();
    QApplication app(argc, argv);
    FirstFrameExit::installIfAsked();
    setIdentity();
    CommandLineOptions options;
    // Zero also ends the run here; only a negative code goes on to the window.
    if (const int code = applyCommandLine(options); code >= 0)
        return code;
    // Problems are only collected at this point, because the question handler that can show them
    // is installed further down.
    QStringList demoProblems;
    if (options.demo) {
        for (const QString& volume : prepareDemoVolumes(&demoProblems))
            addExtraVolume(volume);
    }

    const Translations translations;

    initQuirebayResources();
    QtQuestions dialogs;
    // The handler is a local of this function, so it has to outlive the window whose code asks
    // through it.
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
    // Destroys the window while the application, the translators and the question handler still
    // exist.
    window.reset();
    return code;
}
