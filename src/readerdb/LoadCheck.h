#pragma once

#include <QByteArray>
#include <QString>

// Whether data would load as a reader database of its kind (card: cache.xml, else media.xml)
// with that kind's element outermost, as the device reads it. When not, false with the reason
// (HTML, the loader's message) in why. root, booksDir and dbFile are the load's arguments;
// dbFile only names the file in the message.
bool loadsAsDatabase(bool card, const QByteArray& data, const QString& root,
                     const QString& booksDir, const QString& dbFile, QString& why);
