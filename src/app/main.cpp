#include "app/quirebay.h"
#include "bookinfo/InfoCommand.h"
#include "dialogs/LogWidget.h"
#include "dialogs/QtQuestions.h"
#include "dialogs/WindowState.h"
#include "platform/CommandLine.h"
#include "platform/Volumes.h"
#include "readerdb/Demo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>

#include <memory>

namespace
{
void setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Keltravo"));
    QCoreApplication::setApplicationName(QStringLiteral("quirebay"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUIREBAY_VERSION));
}

// The application's catalogue: the working directory first, then the installed data directory,
// then the one built into the program.
bool loadOwnCatalogue(QTranslator& translator, const QString& locale)
{
    const QString name = QStringLiteral("quirebay_") + locale;
    return translator.load(name, QDir::currentPath()) ||
           translator.load(name, QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                     QStringLiteral(QUIREBAY_TRANSLATIONS_RELDIR)) ||
           translator.load(name, QStringLiteral(":/i18n"));
}
} // namespace

int main(int argc, char** argv)
{
    // Help, version, usage errors and --info need no display: decide before any window system.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLineResult parsed = parseCommandLine(rawArguments);
    if (parsed.action != CommandLineResult::Run || parsed.options.info) {
        QCoreApplication app(argc, argv);
        setIdentity();
        CommandLineOptions options;
        const int code = applyCommandLine(options);
        if (code >= 0)
            return code;
        QTextStream out(stdout);
        QTextStream err(stderr);
        return runInfo(options.files, out, err);
    }

    QApplication app(argc, argv);
    setIdentity();
    CommandLineOptions options;
    if (const int code = applyCommandLine(options); code >= 0)
        return code;
    if (options.demo) {
        for (const QString& volume : prepareDemoVolumes())
            addExtraVolume(volume);
    }

    const QString locale = QLocale::system().name();
    auto qtTranslator = std::make_unique<QTranslator>();
    if (qtTranslator->load(QStringLiteral("qt_") + locale,
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator.get());
    auto ownTranslator = std::make_unique<QTranslator>();
    if (loadOwnCatalogue(*ownTranslator, locale))
        QCoreApplication::installTranslator(ownTranslator.get());

    initQuirebayResources();
    QtQuestions dialogs;
    installQuestions(&dialogs);
    installLogWindowReports();

    auto window = std::make_unique<quirebay>();
    window->restoreAndShow();
    const int code = app.exec();
    window.reset();
    ownTranslator.reset();
    qtTranslator.reset();
    return code;
}
