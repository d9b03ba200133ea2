/*
 * Reads a book's record through a cache keyed by path. readBookInfo compares the cached record's
 * stamp with the file's present one and hands the record back when they agree. Otherwise the
 * reader for the kind fills info, and the fields common to all kinds are set here from the stamp
 * before the record is stored. A failed read stores nothing.
 */
#include "bookinfo/ReadBookInfo.h"

#include "bookinfo/BookReaders.h"

#include <QFile>
#include <QLocale>

#include <limits>
#include <sys/stat.h>

namespace
{
qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Author and title are kept within what the reader's database can hold for every book.
void capValue(QString& text)
{
    if (text.size() <= kMaxBookValueChars)
        return;
    qsizetype keep = kMaxBookValueChars;
    // A cut between the halves of a surrogate pair would leave half a character, so the text then
    // ends one unit below the limit.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    text.truncate(keep);
}
} // namespace

FileStamp fileStampOf(const QString& path)
{
    FileStamp stamp;
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.size = st.st_size;
    stamp.modified = nanoseconds(st.st_mtim);
    stamp.changed = nanoseconds(st.st_ctim);
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    return stamp;
}

QString formatBookDate(const QDateTime& time)
{
    // A fixed locale, since the system's could change the names of days and months.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(time.toUTC(), QStringLiteral("ddd, d MMM yyyy hh:mm:ss 'UTC'"));
}

qint32 bookSizeField(qint64 size)
{
    if (size < 0)
        return 0;
    if (size > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    return qint32(size);
}

bool readBookInfo(BookInfo& info, BookCache& cache, const QString& path, BookKind kind)
{
    if (kind == KindNone)
        return false;
    const auto cached = cache.constFind(path);
    // A record without a stamp is never stale, and no stat call is made for it.
    const bool stale =
        cached != cache.constEnd() && cached->stamp && *cached->stamp != fileStampOf(path);
    if (cached != cache.constEnd() && !stale) {
        info = cached.value();
        return true;
    }
    // Taken before the read: a file changed while it is read is read again next time.
    const FileStamp stamp = fileStampOf(path);
    info.pages = 0;
    info.page = 0;
    bool ok = false;
    switch (kind) {
    case KindFb2:
        ok = readFb2Info(path, info);
        break;
    case KindLrf:
        ok = readLrfInfo(path, info);
        break;
    case KindPdf:
    case KindRtf:
    case KindTxt:
        ok = readPlainInfo(path, info);
        break;
    case KindEpub:
        ok = readEpubInfo(path, info);
        break;
    default:
        return false;
    }
    if (!ok) {
        // What was known of the file before it changed no longer describes it.
        if (stale)
            cache.remove(path);
        return false;
    }

    // Capped before the insert, so a cached record comes back the same as a fresh one.
    capValue(info.author);
    capValue(info.title);
    info.kind = kind;
    info.size = bookSizeField(qMax<qint64>(stamp.size, 0));
    // The stamp holds nanoseconds and Qt takes milliseconds: 1500000000 becomes 1500. With a
    // negative size the current time is used.
    info.date = formatBookDate(
        stamp.size >= 0 ? QDateTime::fromMSecsSinceEpoch(stamp.modified / 1000000, Qt::UTC)
                        : QDateTime::currentDateTime());
    info.fromFile = true;
    info.stamp = stamp;
    cache.insert(path, info);
    return true;
}

bool readPanelBookInfo(const QString& name, BookCache& cache, const QString& directory,
                       const QString& fb2Pattern, BookInfo& info)
{
    // A name of KindNone returns false before the cache is looked at.
    return readBookInfo(info, cache, directory + QLatin1Char('/') + name,
                        bookKindOf(name, fb2Pattern));
}
