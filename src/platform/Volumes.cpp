#include "platform/Volumes.h"

#include "common/Paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStorageInfo>
#include <QWaitCondition>

#include <algorithm>
#include <array>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

Q_LOGGING_CATEGORY(lcPlatform, "quirebay.platform")

namespace
{

QMutex goneMutex;
QStringList goneRoots;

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

// Kernel places whose mounts are never the user's, as Qt's own volume list leaves them out.
bool isSystemPlace(const QString& dir)
{
    for (const char* place : {"/dev", "/proc", "/sys", "/var/run", "/var/lock"}) {
        if (isSpelledWithin(dir, QLatin1String(place)))
            return true;
    }
    return false;
}

// The mount points of the mount table in its order, of real file systems only.
QStringList tableMounts()
{
    QStringList mounts;
    FILE* table = ::setmntent("/proc/self/mounts", "r");
    if (!table) {
        qCDebug(lcPlatform) << "no mount table";
        return mounts;
    }
    mntent entry = {};
    std::array<char, 16384> line = {};
    while (::getmntent_r(table, &entry, line.data(), int(line.size()))) {
        const QString dir = QFile::decodeName(entry.mnt_dir);
        const QByteArray type(entry.mnt_type);
        if (dir.isEmpty() || type == "rootfs" || isPseudoFileSystem(type) || isSystemPlace(dir))
            continue;
        mounts.append(dir);
    }
    ::endmntent(table);
    return mounts;
}

QString canonicalDir(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isDir())
        return QString();
    return fi.canonicalFilePath();
}

QString canonicalOrClean(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical;
}

// The name of the volume that holds canonical, whose file system info describes.
QString displayName(const QString& canonical, const QStorageInfo& info)
{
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

} // namespace

QStringList mountedRoots()
{
    QStringList roots{QStringLiteral("/")};
    QStringList mounted;
    for (const QString& root : tableMounts()) {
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

QStringList volumeRoots(int timeoutMs)
{
    QStringList roots = mountedRoots();
    // "/" and the directories given on the command line stay whatever they answer.
    QStringList asked;
    for (qsizetype i = 1; i < roots.size(); ++i) {
        if (!extras().contains(roots.at(i)))
            asked.append(roots.at(i));
    }
    const QStringList answered = answeringRoots(asked, timeoutMs);
    roots.removeIf(
        [&](const QString& root) { return asked.contains(root) && !answered.contains(root); });
    return roots;
}

bool answersAsVolume(const QString& root)
{
    const QByteArray path = QFile::encodeName(root);
    struct statvfs fs = {};
    struct stat st = {};
    // Containers bind-mount single files (/etc/hosts): only directories are volumes. A file
    // system without blocks is one of the kernel's.
    return ::statvfs(path.constData(), &fs) == 0 && fs.f_blocks > 0 &&
           ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QStringList answeringRoots(const QStringList& roots, int timeoutMs,
                           const std::function<bool(const QString&)>& answers)
{
    // One question to a root at a time, whoever asks: a hung volume then holds one thread, not
    // one more for every look at the volumes, and a caller that comes while it is asked waits
    // for the same answer. Never destroyed: the threads may outlive the program's statics.
    struct Question {
        int state = -1; // no answer yet; then 0 no, 1 yes
    };
    struct Questions {
        QMutex mutex;
        QWaitCondition answered;
        QHash<QString, std::shared_ptr<Question>> open;
    };
    static Questions* const questions = new Questions;

    const QMutexLocker lock(&questions->mutex);
    std::vector<std::shared_ptr<Question>> asked;
    for (const QString& root : roots) {
        std::shared_ptr<Question> question = questions->open.value(root);
        if (!question) {
            question = std::make_shared<Question>();
            auto ask = [root, question, answers] {
                const bool yes = answers(root);
                const QMutexLocker lock(&questions->mutex);
                question->state = yes ? 1 : 0;
                if (questions->open.value(root) == question)
                    questions->open.remove(root);
                questions->answered.wakeAll();
            };
            try {
                std::thread(std::move(ask)).detach();
                questions->open.insert(root, question);
            } catch (const std::system_error&) {
                question->state = 0;
            }
        }
        asked.push_back(std::move(question));
    }
    const QDeadlineTimer deadline(timeoutMs);
    const auto waiting = [&] {
        return std::any_of(asked.cbegin(), asked.cend(),
                           [](const auto& q) { return q->state < 0; });
    };
    while (waiting() && questions->answered.wait(&questions->mutex, deadline)) {
    }
    QStringList answered;
    for (qsizetype i = 0; i < roots.size(); ++i) {
        if (asked[size_t(i)]->state == 1)
            answered.append(roots.at(i));
        else if (asked[size_t(i)]->state < 0)
            qCDebug(lcPlatform) << "no answer within" << timeoutMs << "ms from" << roots.at(i);
    }
    return answered;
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
    const QString canonical = canonicalOrClean(path);
    return displayName(canonical, QStorageInfo(canonical));
}

SpaceInfo spaceOf(const QString& path)
{
    SpaceInfo result;
    const QString canonical = canonicalOrClean(path);
    const QStorageInfo info(canonical);
    if (!info.isValid() || !info.isReady()) {
        qCDebug(lcPlatform) << "no volume information for" << path;
        return result;
    }
    const qint64 available = info.bytesAvailable();
    const qint64 total = info.bytesTotal();
    if (available < 0 || total < 0)
        return result;
    result.ok = true;
    result.name = displayName(canonical, info);
    result.available = quint64(available);
    result.total = quint64(total);
    result.blockSize = info.blockSize();
    return result;
}

QString systemHome()
{
    return QDir::homePath();
}

void setVolumeGone(const QString& root, bool gone)
{
    const QString clean = QDir::cleanPath(root);
    const QMutexLocker lock(&goneMutex);
    goneRoots.removeAll(clean);
    if (gone)
        goneRoots.append(clean);
}

bool onGoneVolume(const QString& path)
{
    const QMutexLocker lock(&goneMutex);
    if (goneRoots.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    for (const QString& root : std::as_const(goneRoots))
        if (isWithinRoot(clean, root))
            return true;
    return false;
}
