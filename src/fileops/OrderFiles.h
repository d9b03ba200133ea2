#pragma once

#include "readerdb/OrderFileReading.h"

#include <QString>
#include <QStringList>

class Questions;
class QWidget;

// The name a panel shows for dir: index.name when it has content, else the directory's own name.
QString collectionNameOf(const QString& dir, const QString& volume = QString());

// Replaces dir's index.order with one line per name, each ended by a line feed (UTF-8, no
// byte-order mark). The old file stays whole unless the new one is complete. Nothing outside
// volume (when given) is written, and a link there is replaced, never written through. On
// failure error holds the reason.
bool writeOrderFile(const QString& dir, const QStringList& names, const QString& volume,
                    QString& error);

// Replaces dir's index.name with the name as given, without a line end.
bool writeCollectionName(const QString& dir, const QString& name, const QString& volume,
                         QString& error);

// The "File open error" box for a file that could not be written.
void warnFileOpen(Questions& questions, QWidget* parent, const QString& path, const QString& error);
