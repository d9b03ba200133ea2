#pragma once

#include <QCoreApplication>

// Where the settings and data live: the same for the commands and for the window.
inline void setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Keltravo"));
    QCoreApplication::setApplicationName(QStringLiteral("quirebay"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUIREBAY_VERSION));
}
