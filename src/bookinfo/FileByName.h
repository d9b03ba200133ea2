#pragma once

#include <QByteArray>
#include <QString>

// A name Qt can spell reaches the file through QString; one that is not valid in the locale's
// encoding (a Latin-1 name on a UTF-8 system) would come back from QString as another name.
// Such a file is opened by its own bytes, and the descriptor's entry under /proc, which leads
// to the same file, stands for its path. O_PATH opens nothing: a FIFO does not block.
class FileByName
{
public:
    explicit FileByName(const QByteArray& native);
    ~FileByName();
    FileByName(const FileByName&) = delete;
    FileByName& operator=(const FileByName&) = delete;

    bool reachedByDescriptor() const { return m_fd >= 0; }

    const QString name; // as shown
    QString path;       // as opened

private:
    int m_fd = -1;
};
