/*
 * Unpacks the sample volumes held in the program's resources into folders on disk and returns
 * those that are there. For each name, prepareDemoVolumes leaves an existing path alone; otherwise
 * unpackVolume has copyTree fill a temporary folder, then renames the result into place. The
 * reason for a failure travels up through why to the log and the caller's list, and the next
 * volume is still tried.
 */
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
    // Q_INIT_RESOURCE does not work inside a namespace, hence a function at global scope.
    Q_INIT_RESOURCE(demo);
}

namespace
{
// Each name is both the folder below :/demo/ and the folder created below base.
const char* const volumeNames[] = {"Reader", "SD card"};

// Copies the resource tree source into the new directory target; false on any failure, with
// the reason in why.
bool copyTree(const QString& source, const QString& target, QString& why)
{
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    bool any = false;
    while (it.hasNext()) {
        const QString from = it.next();
        // What is left keeps its leading slash: ":/demo/Reader/a/b" with source ":/demo/Reader"
        // gives target + "/a/b".
        const QString to = target + from.mid(source.size());
        if (!QDir().mkpath(QFileInfo(to).path())) {
            why = QStringLiteral("cannot create the folder %1").arg(QFileInfo(to).path());
            return false;
        }
        QFile in(from);
        QFile out(to);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::NewOnly)) {
            why = QStringLiteral("cannot create %1: %2").arg(to, out.errorString());
            return false;
        }
        const QByteArray data = in.readAll();
        // Flushing brings a buffered write error, such as a full disk, to light here; the
        // destructor would drop it.
        if (out.write(data) != data.size() || !out.flush()) {
            why = QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
            return false;
        }
        any = true;
    }
    if (!any)
        why = QStringLiteral("no sample files in %1").arg(source);
    return any;
}

// Unpacks beside the final place and renames it there, so that an interrupted first run leaves
// no half volume that a later run would take as the user's.
bool unpackVolume(const QString& base, const QString& name, QString& why)
{
    if (!QDir().mkpath(base)) {
        why = QStringLiteral("cannot create the folder %1").arg(base);
        return false;
    }
    // Lying inside base keeps the later rename on one file system. The destructor deletes the
    // folder on every return, with whatever a failed copy left.
    QTemporaryDir work(base + QStringLiteral("/.unpack-XXXXXX"));
    if (!work.isValid()) {
        why = QStringLiteral("cannot create a folder in %1: %2").arg(base, work.errorString());
        return false;
    }
    const QString staged = work.path() + QStringLiteral("/volume");
    if (!copyTree(QStringLiteral(":/demo/") + name, staged, why))
        return false;
    const QString root = base + QLatin1Char('/') + name;
    if (!QDir().rename(staged, root)) {
        why = QStringLiteral("cannot rename %1 to %2").arg(staged, root);
        return false;
    }
    return true;
}
} // namespace

QStringList prepareDemoVolumes(QStringList* problems)
{
    return prepareDemoVolumes(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                  QStringLiteral("/demo"),
                              problems);
}

QStringList prepareDemoVolumes(const QString& base, QStringList* problems)
{
    initDemoResource();
    QStringList roots;
    for (const char* name : volumeNames) {
        const QString volume = QString::fromLatin1(name);
        const QString root = base + QLatin1Char('/') + volume;
        QString why;
        if (!QFileInfo::exists(root) && !unpackVolume(base, volume, why)) {
            qCWarning(lcDemo) << "demo: cannot create the sample volume" << root << why;
            if (problems)
                problems->append(why);
        }
        // The disk decides, not the unpacking: a plain file at root is neither replaced nor
        // returned.
        if (QFileInfo(root).isDir())
            roots.append(root);
    }
    return roots;
}
