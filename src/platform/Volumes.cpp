#include "platform/Volumes.h"

#include "common/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QStorageInfo>

Q_LOGGING_CATEGORY(lcPlatform, "quirebay.platform")

namespace
{

QStringList& extras()
{
    static QStringList list;
    return list;
}

// Kernel and service file systems that never hold user files; listing them would only clutter
// the location list and make discovery probe /proc and friends. Overlay and squashfs are
// container layers and snap images. The system root stays listed whatever its type.
bool isPseudoFileSystem(const QByteArray& type)
{
    static const QSet<QByteArray> pseudo = {
        "proc",     "sysfs",           "devtmpfs",    "devpts",     "tmpfs",
        "ramfs",    "securityfs",      "pstore",      "debugfs",    "tracefs",
        "configfs", "fusectl",         "mqueue",      "hugetlbfs",  "bpf",
        "autofs",   "binfmt_misc",     "efivarfs",    "rpc_pipefs", "nsfs",
        "overlay",  "squashfs",        "cgroup",      "cgroup2",    "selinuxfs",
        "nfsd",     "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",
    };
    return pseudo.contains(type) || type.startsWith("cgroup");
}

QString canonicalDir(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isDir())
        return QString();
    return fi.canonicalFilePath();
}

} // namespace

QStringList volumeRoots()
{
    QStringList roots{QStringLiteral("/")};
    QStringList mounted;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& v : volumes) {
        if (!v.isValid() || !v.isReady() || isPseudoFileSystem(v.fileSystemType()))
            continue;
        const QString root = v.rootPath();
        // Containers bind-mount single files (/etc/hosts); only directories are volumes.
        if (root.isEmpty() || !QFileInfo(root).isDir())
            continue;
        if (!roots.contains(root) && !mounted.contains(root))
            mounted.append(root);
    }
    mounted.sort();
    roots += mounted;
    for (const QString& dir : std::as_const(extras())) {
        if (!roots.contains(dir))
            roots.append(dir);
    }
    return roots;
}

bool addExtraVolume(const QString& dir)
{
    const QString canonical = canonicalDir(dir);
    if (canonical.isEmpty())
        return false;
    if (!extras().contains(canonical))
        extras().append(canonical);
    return true;
}

QStringList extraVolumes()
{
    return extras();
}

void clearExtraVolumes()
{
    extras().clear();
}

QString volumeDisplayName(const QString& path)
{
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(path).absolutePath());
    const QStorageInfo info(canonical);

    // The deepest extra volume holding path wins, unless a mount lies deeper still.
    QString best;
    for (const QString& dir : std::as_const(extras())) {
        if (isWithinRoot(canonical, dir) && dir.size() > best.size())
            best = dir;
    }
    if (!best.isEmpty() && (!info.isValid() || best.size() >= info.rootPath().size())) {
        const QString name = QFileInfo(best).fileName();
        return name.isEmpty() ? best : name;
    }
    if (!info.isValid())
        return QString();
    return info.displayName();
}

SpaceInfo spaceOf(const QString& path)
{
    SpaceInfo result;
    const QStorageInfo info(path);
    if (!info.isValid() || !info.isReady()) {
        qCDebug(lcPlatform) << "no volume information for" << path;
        return result;
    }
    const qint64 available = info.bytesAvailable();
    const qint64 total = info.bytesTotal();
    if (available < 0 || total < 0)
        return result;
    result.ok = true;
    result.name = volumeDisplayName(path);
    result.available = quint64(available);
    result.total = quint64(total);
    return result;
}

QString systemHome()
{
    return QDir::homePath();
}
