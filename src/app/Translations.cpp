/*
 * Loads two catalogues for one locale and installs each only if its load succeeded.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

Translations::Translations(const QLocale& locale)
{
    const QString name = locale.name();
    if (qt.load(QStringLiteral("qt_") + name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);

    const QString ownName = QStringLiteral("quirebay_") + name;
    const QString installed = QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                              QStringLiteral(QUIREBAY_TRANSLATIONS_RELDIR);
    // The chain stops at the first catalogue that loads, so one in the working directory hides the
    // installed and built-in copies.
    if (own.load(ownName, QDir::currentPath()) || own.load(ownName, installed) ||
        own.load(ownName, QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&own);
}
