#include "convert/EpubCommand.h"

#include "bookinfo/FileByName.h"
#include "common/FileAccess.h"
#include "common/StreamReport.h"
#include "convert/Fb2ToEpub.h"
#include "platform/DeviceFlush.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The file a conversion makes. A name that QString cannot spell is made under a stand-in name
// in the same directory, reached through the directory's descriptor, and renamed to its own
// bytes once complete.
class NewFileByName
{
public:
    explicit NewFileByName(const QByteArray& native)
        : name(QFile::decodeName(native)), path(QFileInfo(name).absoluteFilePath())
    {
        if (QFile::encodeName(name) == native)
            return;
        const qsizetype slash = native.lastIndexOf('/');
        const QByteArray dir = slash < 0 ? QByteArray(".") : native.left(qMax<qsizetype>(slash, 1));
        m_leaf = native.mid(slash + 1);
        m_dir = ::open(dir.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        m_dirError = m_dir < 0 ? errno : 0;
        m_standIn = ".quirebay-" + QByteArray::number(::getpid()) + ".new";
        path = QStringLiteral("/proc/self/fd/%1/").arg(m_dir) + QString::fromLatin1(m_standIn);
    }
    ~NewFileByName()
    {
        if (m_dir >= 0) {
            ::unlinkat(m_dir, m_standIn.constData(), 0);
            ::close(m_dir);
        }
    }
    NewFileByName(const NewFileByName&) = delete;
    NewFileByName& operator=(const NewFileByName&) = delete;

    // Why the file cannot be made: its name is taken, or its directory cannot be reached.
    QString refusal() const
    {
        struct stat st {
        };
        if (m_leaf.isEmpty())
            return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? qt_error_string(EEXIST)
                                                                          : QString();
        if (m_dir < 0)
            return qt_error_string(m_dirError);
        return ::fstatat(m_dir, m_leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                   ? qt_error_string(EEXIST)
                   : QString();
    }

    // Gives the finished file its own name; empty, or the reason it could not.
    QString commit()
    {
        if (m_leaf.isEmpty())
            return {};
        if (::renameat2(m_dir, m_standIn.constData(), m_dir, m_leaf.constData(),
                        RENAME_NOREPLACE) == 0)
            return {};
        return qt_error_string(errno);
    }

    const QString name; // as shown
    QString path;       // as written

private:
    int m_dir = -1;
    int m_dirError = 0;
    QByteArray m_leaf; // set when the name needs its own bytes
    QByteArray m_standIn;
};

} // namespace

int runConvert(const QByteArray& source, const QByteArray& target, const Settings& settings,
               QTextStream& out, QTextStream& err)
{
    const FileByName in(source);
    NewFileByName to(target);
    const auto failed = [&err](const QString& file, const QString& why) {
        err << QStringLiteral("quirebay: ") << file << QStringLiteral(": ") << why << Qt::endl;
        return 1;
    };
    // What stops the conversion before it starts is said with the system's reason.
    QFile book(in.path);
    QString why;
    if (!openRegularFile(book, in.path, QString(), &why))
        return failed(in.name, why);
    book.close();
    if (why = to.refusal(); !why.isEmpty())
        return failed(to.name, why);

    StreamReport report(out);
    out << QFileInfo(in.name).absoluteFilePath();
    bool ok = fb2ToEpub(QFileInfo(in.path).absoluteFilePath(), to.path, report, settings);
    if (ok) {
        why = to.commit();
        ok = why.isEmpty();
    }
    out << Qt::endl;
    if (ok) {
        // On a removable volume the book is on the device before the command says it is done.
        WrittenVolumes written;
        written.wrote(QFile::decodeName(target));
        if (const QList<FlushFailure> failures = written.flush(); !failures.isEmpty())
            return failed(failures.first().volume, failures.first().reason);
    }
    if (!ok) {
        err << QStringLiteral("quirebay: ")
            << QCoreApplication::translate("EpubCommand", "%1 was not converted.").arg(in.name);
        if (!why.isEmpty())
            err << QStringLiteral(" ") << why;
        err << Qt::endl;
        return 1;
    }
    return 0;
}
