/*
 * Matches two folders entry by entry and gathers what differs. Each folder is held open by
 * descriptor and read into a hash keyed by name; the left hash is walked against the right one,
 * and what the walk leaves in the right one exists there alone. For a folder on both sides the
 * same comparison can run one level down, through descriptors opened relative to the parents. One
 * result collects the count from all depths, while names are recorded at the top level only;
 * deeper levels just report upward which sides differ.
 */
#include "fileops/FolderCompare.h"

#include "readerdb/OrderFileReading.h"
#include "settings/Settings.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// FAT keeps modification times in 2-second steps.
constexpr qint64 timeSlackMs = 2000;

struct Entry {
    QString name;
    QByteArray local; // the name as the file system has it
    bool isDir = false;
    bool isLink = false;
    qint64 size = 0;
    qint64 modified = 0;
};

// A directory opened by descriptor, so that each entry is asked relative to it.
class OpenDir
{
public:
    OpenDir(int parent, const char* path)
        : fd(::openat(parent, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~OpenDir()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    OpenDir(const OpenDir&) = delete;
    OpenDir& operator=(const OpenDir&) = delete;
    int fd;
};

class Comparison
{
public:
    explicit Comparison(const CompareOptions& options) : options(options) {}

    // The entries of an open directory that the panels list, by their key.
    QHash<QString, Entry> entriesOf(int fd) const
    {
        QHash<QString, Entry> entries;
        // closedir closes the descriptor given to fdopendir, so the stream gets a duplicate and fd
        // stays open for fstatat here and openat in compare. Both share one read position, so a
        // second listing through the same fd would start at the end; compare lists each descriptor
        // once.
        const int dupFd = ::dup(fd);
        DIR* handle = dupFd >= 0 ? ::fdopendir(dupFd) : nullptr;
        if (!handle) {
            if (dupFd >= 0)
                ::close(dupFd);
            return entries;
        }
        while (const dirent* d = ::readdir(handle)) {
            if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
                continue;
            Entry e;
            e.local = QByteArray(d->d_name);
            e.name = QFile::decodeName(e.local);
            struct stat st;
            if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            e.isLink = S_ISLNK(st.st_mode);
            if (e.isLink)
                ::fstatat(fd, d->d_name, &st, 0); // a dangling link keeps its own record
            e.isDir = S_ISDIR(st.st_mode);
            // Only files are left out here: a folder whose name matches a hide pattern is still
            // compared.
            if (!e.isDir) {
                if (e.name == QLatin1String(orderFileName) ||
                    e.name == QLatin1String(nameFileName) ||
                    (options.hidden && options.hidden->matches(e.name)))
                    continue;
                e.size = qint64(st.st_size);
            }
            e.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
            // The folded key serves matching alone; name keeps the spelling to be marked.
            const QString key = options.names == Qt::CaseSensitive ? e.name : e.name.toCaseFolded();
            entries.insert(key, std::move(e));
        }
        ::closedir(handle);
        return entries;
    }

    struct Sides {
        bool left = false;
        bool right = false;
    };

    // Compares two open directories; top receives the names to mark at the top level only.
    Sides compare(int leftFd, int rightFd, FolderDifference* top)
    {
        Sides found;
        const QHash<QString, Entry> left = entriesOf(leftFd);
        QHash<QString, Entry> right = entriesOf(rightFd);
        // A pair that differs counts once per side: a file of 10 bytes against one of 12 adds 2 to
        // differences, a file missing on one side adds 1.
        auto mark = [&](const Entry* l, const Entry* r) {
            if (l) {
                found.left = true;
                ++result.differences;
                if (top)
                    top->left.insert(l->name);
            }
            if (r) {
                found.right = true;
                ++result.differences;
                if (top)
                    top->right.insert(r->name);
            }
        };
        for (auto it = left.cbegin(); it != left.cend(); ++it) {
            const Entry& l = it.value();
            const auto other = right.constFind(it.key());
            if (other == right.cend()) {
                mark(&l, nullptr);
                continue;
            }
            const Entry& r = other.value();
            if (l.isDir != r.isDir) {
                mark(&l, &r);
            } else if (!l.isDir) {
                // Times 2000 ms apart still pass as equal; 2001 ms do not.
                if (l.size != r.size || std::llabs(l.modified - r.modified) > timeSlackMs)
                    mark(&l, &r);
            } else if (options.subfolders && !l.isLink && !r.isLink) {
                const OpenDir ld(leftFd, l.local.constData());
                const OpenDir rd(rightFd, r.local.constData());
                if (ld.fd >= 0 && rd.fd >= 0) {
                    const Sides inner = compare(ld.fd, rd.fd, nullptr);
                    // The folder's own name is marked without raising differences, as the entries
                    // inside were counted already: one extra file in the left "sub" gives one
                    // difference and marks "sub" on the left.
                    if (inner.left && top)
                        top->left.insert(l.name);
                    if (inner.right && top)
                        top->right.insert(r.name);
                    found.left = found.left || inner.left;
                    found.right = found.right || inner.right;
                }
            }
            right.erase(other);
        }
        for (const Entry& r : std::as_const(right))
            mark(nullptr, &r);
        return found;
    }

    const CompareOptions& options;
    FolderDifference result;
};
} // namespace

FolderDifference compareFolders(const QString& left, const QString& right,
                                const CompareOptions& options)
{
    Comparison comparison(options);
    const OpenDir l(AT_FDCWD, QFile::encodeName(left).constData());
    const OpenDir r(AT_FDCWD, QFile::encodeName(right).constData());
    // When either folder can't be opened, the result stays empty, with zero differences.
    if (l.fd >= 0 && r.fd >= 0)
        comparison.compare(l.fd, r.fd, &comparison.result);
    // result is a member, not a local, so without the move it would be copied.
    return std::move(comparison.result);
}
