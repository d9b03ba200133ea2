/*
 * Tests by a round trip through QString whether a name keeps its bytes.
 */
#include "bookinfo/FileByName.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

FileByName::FileByName(const QByteArray& native) : name(QFile::decodeName(native)), path(name)
{
    if (QFile::encodeName(name) == native)
        return;
    m_fd = ::open(native.constData(), O_PATH | O_CLOEXEC);
    // When open fails, path stays the decoded name and reachedByDescriptor() is false.
    if (m_fd >= 0)
        path = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

FileByName::~FileByName()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
