/*
 * Produces the contents of a folder's order and name files and hands each over in one piece to
 * replace the old file. The writers return false on failure and pass the reason out through error,
 * which warnFileOpen can then show to the user.
 */
#include "fileops/OrderFiles.h"

#include "common/FileAccess.h"
#include "common/Paths.h"
#include "common/Questions.h"
#include "fileops/PanelListing.h"

#include <QCoreApplication>
#include <QFileInfo>

QString collectionNameOf(const QString& dir, const QString& volume)
{
    if (std::optional<QString> name = readCollectionName(dir, volume))
        return *name;
    return QFileInfo(dir).fileName();
}

bool writeOrderFile(const QString& dir, const QStringList& names, const QString& volume,
                    QString& error)
{
    QByteArray bytes;
    // The names "a" and "b" give four bytes, each letter followed by its line feed; an empty list
    // gives an empty file.
    for (const QString& name : names) {
        bytes += name.toUtf8();
        bytes += '\n';
    }
    return replaceFileOnVolume(childPath(dir, QLatin1String(orderFileName)), bytes, volume, &error);
}

bool writeCollectionName(const QString& dir, const QString& name, const QString& volume,
                         QString& error)
{
    return replaceFileOnVolume(childPath(dir, QLatin1String(nameFileName)), name.toUtf8(), volume,
                               &error);
}

void warnFileOpen(Questions& questions, QWidget* parent, const QString& path, const QString& error)
{
    // The message is HTML, so markup characters in a path or an error must be escaped to show as
    // they are.
    questions.warning(parent, QCoreApplication::translate("FPanel", "File open error"),
                      QCoreApplication::translate("FPanel",
                                                  "Can't open file: <b>%1</b><br><center><b><font "
                                                  "color=#ff0000>%2</font></b></center>")
                          .arg(path.toHtmlEscaped(), error.toHtmlEscaped()));
}
