#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// Made before the application: widgets without a screen unless one is asked for, and the
// settings in a folder of their own, so that a benchmark never touches the user's.
class PrivateSession
{
public:
    PrivateSession()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }

private:
    QTemporaryDir config;
};
