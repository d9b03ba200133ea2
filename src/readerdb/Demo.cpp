#include "readerdb/Demo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

Q_LOGGING_CATEGORY(lcDemo, "quirebay.readerdb")

static void initDemoResource()
{
    Q_INIT_RESOURCE(demo);
}

namespace
{
const char* const volumeNames[] = {"Reader", "SD card"};

// Copies the resource tree source into the new directory target; false on any failure.
bool copyTree(const QString& source, const QString& target)
{
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    bool any = false;
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = target + from.mid(source.size());
        if (!QDir().mkpath(QFileInfo(to).path())) {
            qCWarning(lcDemo) << "demo: cannot create" << QFileInfo(to).path();
            return false;
        }
        QFile in(from);
        QFile out(to);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::NewOnly)) {
            qCWarning(lcDemo) << "demo: cannot copy" << from << "to" << to << out.errorString();
            return false;
        }
        const QByteArray data = in.readAll();
        if (out.write(data) != data.size() || !out.flush()) {
            qCWarning(lcDemo) << "demo: cannot write" << to << out.errorString();
            return false;
        }
        any = true;
    }
    return any;
}

// Unpacks beside the final place and renames it there, so that an interrupted first run leaves
// no half volume that a later run would take as the user's.
bool unpackVolume(const QString& base, const QString& name)
{
    if (!QDir().mkpath(base))
        return false;
    QTemporaryDir work(base + QStringLiteral("/.unpack-XXXXXX"));
    if (!work.isValid())
        return false;
    const QString staged = work.path() + QStringLiteral("/volume");
    if (!copyTree(QStringLiteral(":/demo/") + name, staged))
        return false;
    return QDir().rename(staged, base + QLatin1Char('/') + name);
}
} // namespace

QStringList prepareDemoVolumes()
{
    return prepareDemoVolumes(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                              QStringLiteral("/demo"));
}

QStringList prepareDemoVolumes(const QString& base)
{
    initDemoResource();
    QStringList roots;
    for (const char* name : volumeNames) {
        const QString volume = QString::fromLatin1(name);
        const QString root = base + QLatin1Char('/') + volume;
        if (!QFileInfo::exists(root) && !unpackVolume(base, volume))
            qCWarning(lcDemo) << "demo: cannot create the sample volume" << root;
        if (QFileInfo(root).isDir())
            roots.append(root);
    }
    return roots;
}
