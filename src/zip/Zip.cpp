#include "Zip.h"

class ZipPrivate
{
};

Zip::Zip() : d(std::make_unique<ZipPrivate>()) {}
Zip::~Zip() = default;
int Zip::create(const QString&)
{
    return OpenFailed;
}
bool Zip::isOpen() const
{
    return false;
}
int Zip::storeFile(const QString&, const QString&)
{
    return NoOpenArchive;
}
int Zip::addTree(const QString&, const QString&, int, int)
{
    return NoOpenArchive;
}
int Zip::finish()
{
    return Ok;
}
QString Zip::errorText(int)
{
    return tr("Unknown error.");
}
