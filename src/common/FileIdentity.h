#pragma once

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

// What names one file whatever path reaches it: a bind mount, a second mount of one disk and
// another spelling on a volume that ignores letter case all lead to the same identity, where
// the path texts differ.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool valid = false;

    // Only two identities that could both be read can name one file.
    friend bool operator==(const FileIdentity& a, const FileIdentity& b)
    {
        return a.valid && b.valid && a.device == b.device && a.inode == b.inode;
    }
    friend size_t qHash(const FileIdentity& id, size_t seed = 0)
    {
        return qHashMulti(seed, id.device, id.inode, id.valid);
    }
};

struct stat;

// Of what path leads to, links followed; invalid when nothing can be reached there.
FileIdentity fileIdentity(const QString& path);
// Of the file that status describes.
FileIdentity fileIdentity(const struct stat& status);

// Whether path is the directory dir itself or lies below it: path's own identity and those of
// its real ancestors (links in the directories above resolved) are compared with dir's.
bool isSameOrBelow(const QString& path, const FileIdentity& dir);
