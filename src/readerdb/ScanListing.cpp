/*
 * Reads one directory into two sorted lists: names that survive a round trip through the file-name
 * encoding, and names that do not. Types come from what readdir reports, with a stat call only for
 * an entry of unknown type or a link. The kind is settled before sorting, because the order
 * depends on it. A directory that cannot be opened gives the same empty listing as an empty one.
 */
#include "readerdb/ScanListing.h"

#include "common/Ascii.h"

#include <QFile>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace
{

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

ScanEntry::Kind kindOf(unsigned char type)
{
    return type == DT_DIR   ? ScanEntry::Directory
           : type == DT_REG ? ScanEntry::File
                            : ScanEntry::Other;
}

// The type of the entry at path as lstat or stat tells it; DT_UNKNOWN when it cannot.
unsigned char typeAt(const char* path, bool followLink)
{
    struct stat status = {};
    const int result = followLink ? ::stat(path, &status) : ::lstat(path, &status);
    return result == 0 ? static_cast<unsigned char>(IFTODT(status.st_mode))
                       : static_cast<unsigned char>(DT_UNKNOWN);
}

} // namespace

ScanListing listForScan(const QString& directory)
{
    ScanListing listing;
    QByteArray path = QFile::encodeName(directory);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return listing;
    path.append('/');
    const qsizetype base = path.size();
    // One buffer serves all entries: cutting it back to base drops the previous name, so the
    // returned pointer holds only until the next call.
    const auto pathOf = [&](const char* name) {
        path.truncate(base);
        path.append(name);
        return path.constData();
    };
    while (const dirent* entry = ::readdir(dir)) {
        if (isDotOrDotDot(entry->d_name))
            continue;
        const QByteArrayView bytes(entry->d_name);
        // A name in ASCII reads the same in every encoding, and the locale's decoder would cost
        // more than the rest of the listing.
        const bool ascii = isAscii(bytes);
        ScanEntry scanned{ascii ? QString::fromLatin1(bytes) : QFile::decodeName(entry->d_name)};
        // Decoding replaces bytes it cannot read, so such a name no longer encodes back to the
        // bytes the directory holds.
        if (!ascii && QFile::encodeName(scanned.name) != bytes) {
            scanned.kind =
                entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN &&
                                            typeAt(pathOf(entry->d_name), true) == DT_DIR)
                    ? ScanEntry::Directory
                    : ScanEntry::Other;
            listing.notUtf8.append(scanned);
            continue;
        }
        unsigned char type = entry->d_type;
        // Asked without following, so that a link shows as DT_LNK and still goes through the next
        // step.
        if (type == DT_UNKNOWN)
            type = typeAt(pathOf(entry->d_name), false);
        if (type == DT_LNK) {
            scanned.link = true;
            // A link whose target cannot be reached gives DT_UNKNOWN, which kindOf turns into
            // Other.
            type = typeAt(pathOf(entry->d_name), true);
        }
        scanned.kind = kindOf(type);
        listing.entries.push_back(std::move(scanned));
    }
    ::closedir(dir);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const ScanEntry& a, const ScanEntry& b) {
                  // The kind is that of a link's target, so a link to a folder sorts among the
                  // folders.
                  if ((a.kind == ScanEntry::Directory) != (b.kind == ScanEntry::Directory))
                      return a.kind == ScanEntry::Directory;
                  return a.name.compare(b.name) < 0;
              });
    std::sort(listing.notUtf8.begin(), listing.notUtf8.end(),
              [](const ScanEntry& a, const ScanEntry& b) { return a.name < b.name; });
    return listing;
}
