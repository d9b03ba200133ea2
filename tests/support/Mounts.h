#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

// File systems a test makes for itself: a small tmpfs (a full disk, or another volume), a second
// path to a directory and a read-only view of one. All need root; a test without them skips
// with the reason.

inline QString mountUnavailable()
{
    return ::geteuid() == 0 ? QString() : QStringLiteral("needs root to mount a test file system");
}

class TmpfsMount
{
public:
    explicit TmpfsMount(qint64 bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mounted = dir.isValid() && ::mount("tmpfs", QFile::encodeName(dir.path()).constData(),
                                           "tmpfs", 0, options.constData()) == 0;
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    ~TmpfsMount()
    {
        if (mounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    QString path() const { return dir.path(); }
    bool mounted = false;

private:
    QTemporaryDir dir;
};

// Shows an existing directory at a second place (an empty directory) until destroyed: one
// directory, two paths, neither a link.
class BindMount
{
public:
    BindMount(const QString& source, const QString& at) : target(QFile::encodeName(at))
    {
        mounted = ::mount(QFile::encodeName(source).constData(), target.constData(), nullptr,
                          MS_BIND, nullptr) == 0;
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    ~BindMount()
    {
        if (mounted)
            ::umount2(target.constData(), MNT_DETACH);
    }
    bool mounted = false;

private:
    QByteArray target;
};

// Makes an existing directory read-only in place until destroyed.
class ReadOnlyBind
{
public:
    explicit ReadOnlyBind(const QString& path) : target(QFile::encodeName(path))
    {
        mounted = ::mount(target.constData(), target.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted)
            readOnly = ::mount(nullptr, target.constData(), nullptr,
                               MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ReadOnlyBind(const ReadOnlyBind&) = delete;
    ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;
    ~ReadOnlyBind()
    {
        if (mounted)
            ::umount2(target.constData(), MNT_DETACH);
    }
    bool mounted = false;
    bool readOnly = false;

private:
    QByteArray target;
};
