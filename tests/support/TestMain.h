#pragma once

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Every test runs offscreen with a private settings store and data directory, so that a test
// never reads or writes the user's own configuration.
#define QUIREBAY_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QTemporaryDir home;                                                                        \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));                    \
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));                        \
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + "/cache"));                      \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QApplication app(argc, argv);                                                              \
        QCoreApplication::setOrganizationName(QStringLiteral("Keltravo"));                         \
        QCoreApplication::setApplicationName(QStringLiteral("quirebay"));                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
