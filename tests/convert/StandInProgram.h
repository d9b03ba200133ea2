#pragma once

#include <QFile>
#include <QString>

// Writes an executable shell script standing in for an outside program (converter, viewer).
inline QString writeStandIn(const QString& path, const QByteArray& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
