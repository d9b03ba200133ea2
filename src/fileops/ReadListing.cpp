#include "fileops/PanelListing.h"

#include "common/Ascii.h"
#include "readerdb/TextBlock.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

// The same entries and order as QDir::entryInfoList(Dirs | Files | Drives | Hidden | System,
// Name | DirsFirst), at a fraction of its cost on large directories: the kind of most entries
// comes with the name, only links and file systems that keep no kinds are asked, and a folder of
// ASCII names is sorted on its bytes before any of them becomes a QString.

namespace
{
// One entry as read, its name in the byte store of the reading: 24 bytes, moved often by the sort.
struct RawEntry {
    quint64 head;          // the first eight bytes as a number, zeros after a shorter name
    quint64 next;          // the eight after them, alike
    quint32 offset;        // of the name in the store
    quint32 size : 30;     // a name holds at most 255 bytes
    quint32 isDir : 1;     // a directory, or a link to one
    quint32 isSymLink : 1; // the entry itself is a symbolic link
};

quint64 headOf(const char* name, size_t size)
{
    char bytes[8] = {};
    std::memcpy(bytes, name, std::min<size_t>(size, sizeof bytes));
    quint64 head;
    std::memcpy(&head, bytes, sizeof head);
    return qFromBigEndian(head);
}

// In ASCII, byte order is QString's order of UTF-16 code units.
struct AsciiLess {
    const char* store;
    bool operator()(const RawEntry& a, const RawEntry& b) const
    {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        const quint32 n = std::min<quint32>(a.size, b.size);
        if (n > 16) {
            if (const int c = std::memcmp(store + a.offset + 16, store + b.offset + 16, n - 16))
                return c < 0;
        }
        return a.size < b.size;
    }
};

// QString's own order, in UTF-16 code units, without a library call per comparison: four units
// are compared at once, and the first that differs decides.
bool nameLess(const QString& a, const QString& b)
{
    const char16_t* p = QStringView(a).utf16();
    const char16_t* q = QStringView(b).utf16();
    const qsizetype n = qMin(a.size(), b.size());
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 x;
        quint64 y;
        std::memcpy(&x, p + i, sizeof x);
        std::memcpy(&y, q + i, sizeof y);
        if (x != y) {
            const auto k = qsizetype(qCountTrailingZeroBits(qFromLittleEndian(x ^ y)) / 16);
            return p[i + k] < q[i + k];
        }
    }
    for (; i < n; ++i) {
        if (p[i] != q[i])
            return p[i] < q[i];
    }
    return a.size() < b.size();
}

// Directories first, each group in name order.
void sortAscii(std::vector<RawEntry>& raw, const std::string& store)
{
    const auto files =
        std::partition(raw.begin(), raw.end(), [](const RawEntry& e) { return e.isDir; });
    const AsciiLess less{store.data()};
    std::sort(raw.begin(), files, less);
    std::sort(files, raw.end(), less);
}

void sortDecoded(Listing& entries)
{
    const auto files = std::partition(entries.begin(), entries.end(),
                                      [](const ListingEntry& e) { return e.isDir; });
    const auto byName = [](const ListingEntry& a, const ListingEntry& b) {
        return nameLess(a.name, b.name);
    };
    std::sort(entries.begin(), files, byName);
    std::sort(files, entries.end(), byName);
}
} // namespace

Listing readListing(const QString& dir, QString* error)
{
    Listing entries;
    DIR* handle = ::opendir(QFile::encodeName(dir).constData());
    if (!handle) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        entries.append({QStringLiteral(".."), true, false});
        return entries;
    }
    const int fd = ::dirfd(handle);
    std::vector<RawEntry> raw;
    std::string store;
    // Sized as the thread's last reading, most often of the same folder, with room for a few more
    // entries: a large one is then not grown step by step, each step copying into fresh memory.
    thread_local size_t lastEntries = 1024;
    thread_local size_t lastBytes = 64 * 1024;
    raw.reserve(lastEntries + lastEntries / 16);
    store.reserve(lastBytes + lastBytes / 16);
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(handle);
        if (!e) {
            if (errno != 0 && error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        const size_t size = std::strlen(e->d_name);
        RawEntry entry{headOf(e->d_name, size), size > 8 ? headOf(e->d_name + 8, size - 8) : 0,
                       quint32(store.size()),   quint32(size),
                       e->d_type == DT_DIR,     e->d_type == DT_LNK};
        store.append(e->d_name, size);
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.isSymLink = S_ISLNK(st.st_mode);
                entry.isDir = S_ISDIR(st.st_mode);
            }
        }
        if (entry.isSymLink) {
            struct stat st;
            entry.isDir = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        raw.push_back(entry);
    }
    ::closedir(handle);
    lastEntries = raw.size();
    lastBytes = store.size();

    const bool ascii = isAscii(QByteArrayView(store.data(), qsizetype(store.size())));
    if (ascii)
        sortAscii(raw, store);
    entries.reserve(qsizetype(raw.size()));
    // The names share one block rather than an allocation each.
    TextBlock names(qsizetype(store.size() + raw.size()));
    for (const RawEntry& e : raw) {
        const char* name = store.data() + e.offset;
        entries.append({ascii ? names.take(QByteArrayView(name, e.size))
                              : QFile::decodeName(QByteArray::fromRawData(name, e.size)),
                        e.isDir != 0, e.isSymLink != 0});
    }
    if (!ascii)
        sortDecoded(entries);
    return entries;
}
