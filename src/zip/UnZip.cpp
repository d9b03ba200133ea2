#include "UnZip.h"

#include <QByteArray>
#include <QIODevice>

class UnZipPrivate
{
};

UnZip::UnZip() : d(std::make_unique<UnZipPrivate>()) {}
UnZip::~UnZip() = default;
int UnZip::openFile(const QString&)
{
    return FileNotFound;
}
int UnZip::openDevice(QIODevice* device)
{
    delete device;
    return InvalidDevice;
}
int UnZip::openData(const QByteArray&)
{
    return InvalidArchive;
}
void UnZip::closeArchive() {}
bool UnZip::isOpen() const
{
    return false;
}
QStringList UnZip::entryNames() const
{
    return {};
}
QList<ArchiveEntry> UnZip::entryList() const
{
    return {};
}
bool UnZip::contains(const QString&) const
{
    return false;
}
int UnZip::extractEntry(const QString&, QIODevice*, qint64)
{
    return FileNotFound;
}
int UnZip::extractToMemory(const QString&, QByteArray* out, qint64)
{
    if (out)
        out->clear();
    return FileNotFound;
}
QString UnZip::errorText(int)
{
    return tr("Unknown error.");
}
