/*
 * Writes a ZIP archive into a QSaveFile: per entry a local header, the name and the data, and at
 * the end the central directory and the end record. Zip passes its calls to ZipPrivate, whose
 * device and entry list are set by create() and cleared by finish(); adding entries outside that
 * span gives NoOpenArchive. createEntry() streams a file through storeData() or deflateFile(),
 * then goes back to put the CRC and sizes into the local header. finish() builds the directory
 * from the entries collected in memory. One short write marks the whole archive as failed, and the
 * target is then left uncommitted.
 */
#include "zip/Zip.h"

#include "common/FileAccess.h"
#include "zip/ArchiveEntry.h"
#include "zip/ZipFormat.h"
#include "zip/ZipLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include <array>
#include <optional>

using namespace zipformat;

namespace
{

// Without ZIP64 records every size and offset must fit in 32 bits.
constexpr qint64 MaxZipSize = 0xffffffffLL;

// Suffixes whose content is already compressed: deflating them again only costs time.
bool isStoredSuffix(const QString& s)
{
    // The comparison is case-sensitive and the entries have no dot, so the caller passes a
    // lower-case suffix.
    static const QStringList list = {
        QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("mp3"),
        QStringLiteral("ogg"), QStringLiteral("ogm"), QStringLiteral("avi"),  QStringLiteral("mov"),
        QStringLiteral("rm"),  QStringLiteral("ra"),  QStringLiteral("zip"),  QStringLiteral("rar"),
        QStringLiteral("bz2"), QStringLiteral("gz"),  QStringLiteral("7z"),   QStringLiteral("z"),
        QStringLiteral("jar")};
    return list.contains(s);
}

// Suffixes that createEntry() deflates at level 2 instead of 9 when the level is chosen by suffix.
bool isFastSuffix(const QString& s)
{
    return s == QLatin1String("exe") || s == QLatin1String("bin") || s == QLatin1String("rpm") ||
           s == QLatin1String("deb");
}

// Packs a local time into the two 16-bit MS-DOS fields, low byte first. 2024-03-15 13:45:30 gives
// the date (44 << 9) | (3 << 5) | 15 = 0x586F and the time (13 << 11) | (45 << 5) | 15 = 0x6DAF.
void dosDateTime(const QDateTime& modified, unsigned char time[2], unsigned char date[2])
{
    QDateTime dt = modified.toLocalTime();
    // MS-DOS dates cover 1980..2107; clamp instead of writing a wrapped year.
    int year = dt.date().year();
    QDate d = dt.date();
    QTime t = dt.time();
    // A file without a usable timestamp has an invalid QDateTime and gets the earliest date the
    // format can hold.
    if (!dt.isValid() || year < 1980) {
        d = QDate(1980, 1, 1);
        t = QTime(0, 0);
    } else if (year > 2107) {
        d = QDate(2107, 12, 31);
        // 58 is the last second that fits, because seconds are kept in steps of two.
        t = QTime(23, 59, 58);
    }
    year = d.year();
    setUShort(date, quint16(((year - 1980) << 9) | (d.month() << 5) | d.day()));
    // Halving makes the seconds fit in five bits, so an odd second is rounded down: 31 is stored
    // as 15 and reads back as 30.
    setUShort(time, quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2)));
}

} // namespace

// State of the archive being written. device and entries are set together by create(), and
// finish() clears both.
class ZipPrivate
{
public:
    ZipPrivate() : crcTable(get_crc_table()) {}
    virtual ~ZipPrivate()
    {
        // Finishing here commits the archive, but the result code is lost. Callers that need to
        // know the outcome call finish() themselves.
        if (device)
            finish();
    }

    // Completed entries in the order written. An engaged but empty list is an open archive without
    // entries; nullopt means that none is open.
    std::optional<QList<ArchiveEntry>> entries;
    // Owned: allocated in create() and deleted at the end of finish().
    QSaveFile* device = nullptr;
    // A short write leaves bytes of unknown extent behind: the archive is then never committed.
    bool writeFailed = false;
    std::array<uchar, BufferSize> buffer1; // input
    std::array<uchar, BufferSize> buffer2; // output
    const z_crc_t* crcTable;
    QString comment;
    QString password;

    int createEntry(const QFileInfo& file, const QString& root, int level);
    int addDirectory(const QString& path, const QString& root, int options, int level);
    int finish();

private:
    // The device buffers, so a failure may surface only at a later write or flush: the error
    // state is checked as well as the count.
    bool writeAll(const void* p, qint64 n)
    {
        if (device->write(static_cast<const char*>(p), n) != n ||
            device->error() != QFileDevice::NoError)
            writeFailed = true;
        // The flag is sticky: after one failure each later call returns false, even if its own
        // bytes got through, until create() resets it.
        return !writeFailed;
    }
    bool flushed()
    {
        if (!device->flush() || device->error() != QFileDevice::NoError)
            writeFailed = true;
        return !writeFailed;
    }
    // Both data writers continue the CRC passed in and report the bytes really read in *uncomp.
    // deflateFile() adds to *comp, so that count must be zero on entry.
    int deflateFile(QFile& file, quint32 expected, quint32* crc, quint32* comp, quint32* uncomp,
                    int level, bool png);
    int storeData(QFile& file, quint32 expected, quint32* crc, quint32* comp, quint32* uncomp);
};

int ZipPrivate::deflateFile(QFile& file, quint32 expected, quint32* crc, quint32* comp,
                            quint32* uncomp, int level, bool png)
{
    z_stream zs{};
    // Negative window bits select a raw deflate stream without zlib header and checksum, as ZIP
    // entries need. Z_RLE suits PNG image data; it is reached with an explicit level or AutoCpu,
    // since the suffix-based levels store PNG files.
    if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, png ? Z_RLE : Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        qCDebug(lcZip) << "Could not initialize zlib for compression";
        return Zip::ZlibError;
    }
    // Declared after the successful init, so that every return below releases zlib's state.
    struct End {
        z_stream* s;
        ~End() { deflateEnd(s); }
    } end{&zs};

    const QString path = QFileInfo(file).absoluteFilePath();
    qint64 total = 0;
    int ret = Z_OK;
    // The entry takes the file as long as it was when the entry started: a growing file is cut
    // there, a shrinking one ends early and the stream is finished on empty input.
    for (;;) {
        // With expected = 300000 the first pass asks for 262144 bytes and the second for the
        // remaining 37856.
        const qint64 want = std::min<qint64>(BufferSize, qint64(expected) - total);
        qint64 got = 0;
        if (want > 0) {
            got = file.read(reinterpret_cast<char*>(buffer1.data()), want);
            if (got < 0) {
                qCDebug(lcZip).noquote() << QStringLiteral("Error while reading %1").arg(path);
                return Zip::ReadFailed;
            }
        }
        total += got;
        *crc = quint32(crc32(*crc, buffer1.data(), uInt(got)));
        // Z_FINISH goes with the read that completes the expected length, or with an empty read if
        // the file ended sooner.
        const int flush = (got == 0 || total == expected) ? Z_FINISH : Z_NO_FLUSH;

        zs.next_in = buffer1.data();
        zs.avail_in = uInt(got);
        // A full output buffer may mean that deflate has more to deliver, so it is called again
        // until it leaves room. By then it has also taken all the input.
        do {
            zs.next_out = buffer2.data();
            zs.avail_out = uInt(BufferSize);
            ret = deflate(&zs, flush);
            Q_ASSERT(ret != Z_STREAM_ERROR);
            // Q_ASSERT vanishes in release builds, so the error needs a real return as well.
            if (ret == Z_STREAM_ERROR)
                return Zip::ZlibError;
            // n can be 0: deflate may keep input back and emit nothing until later.
            const qint64 n = BufferSize - zs.avail_out;
            if (!writeAll(buffer2.data(), n)) {
                qCDebug(lcZip).noquote() << QStringLiteral("Error while writing %1").arg(path);
                return Zip::WriteFailed;
            }
            *comp += quint32(n);
        } while (zs.avail_out == 0);
        Q_ASSERT(zs.avail_in == 0);
        if (flush == Z_FINISH)
            break;
    }
    Q_ASSERT(ret == Z_STREAM_END);
    *uncomp = quint32(total);
    return Zip::Ok;
}

// Copies the data unchanged, so both sizes are the number of bytes copied. If the file ends before
// the expected length, that smaller number is reported and createEntry() writes it into the
// header.
int ZipPrivate::storeData(QFile& file, quint32 expected, quint32* crc, quint32* comp,
                          quint32* uncomp)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    qint64 total = 0;
    while (total < expected) {
        const qint64 got = file.read(reinterpret_cast<char*>(buffer1.data()),
                                     std::min<qint64>(BufferSize, qint64(expected) - total));
        if (got < 0) {
            qCDebug(lcZip).noquote() << QStringLiteral("Error while reading %1").arg(path);
            return Zip::ReadFailed;
        }
        if (got == 0)
            break;
        *crc = quint32(crc32(*crc, buffer1.data(), uInt(got)));
        if (!writeAll(buffer1.data(), got)) {
            qCDebug(lcZip).noquote() << QStringLiteral("Error while writing %1").arg(path);
            return Zip::WriteFailed;
        }
        total += got;
    }
    *comp = quint32(total);
    *uncomp = quint32(total);
    return Zip::Ok;
}

// Writes one entry. For a directory, root is already the full entry name with its trailing slash;
// for a file, the file name is appended to it. The entry joins the list as the last step, so one
// that failed is not named in the central directory.
int ZipPrivate::createEntry(const QFileInfo& file, const QString& root, int level)
{
    const bool isDir = file.isDir();
    const qint64 fileSize = isDir ? 0 : file.size();

    // Directories have no data, and files of up to 59 bytes are stored whatever level was asked
    // for.
    if (isDir || fileSize <= 59) {
        level = 0;
    } else if (level == Zip::AutoCpu) {
        level = 5;
    } else if (level == Zip::AutoMime || level == Zip::AutoFull) {
        const QString suffix = file.completeSuffix().toLower();
        // With the suffix-based levels a .jpg is stored, a .deb is deflated at 2 and a .txt at 9.
        level = isStoredSuffix(suffix) ? 0 : isFastSuffix(suffix) ? 2 : 9;
    }
    // Explicit levels out of range are clamped: -1 stores and 42 deflates at 9.
    level = qBound(0, level, 9);
    const bool png = file.completeSuffix().toLower() == QLatin1String("png");

    ArchiveEntry e;
    e.name = isDir ? root : root + file.fileName();
    const QByteArray name = e.name.toLatin1(); // characters outside Latin-1 become '?'
    // The headers hold the name length in 16 bits, hence the upper limit.
    if (name.isEmpty() || name.size() > 0xffff) {
        qCDebug(lcZip).noquote() << "Unusable entry name" << e.name;
        return Zip::WriteFailed;
    }
    // The start offset is checked before it is narrowed to 32 bits. Data that then runs past the
    // limit is caught by the check on the end position below.
    if (fileSize > MaxZipSize || device->pos() > MaxZipSize) {
        qCDebug(lcZip).noquote()
            << QStringLiteral("Too large for a zip archive: %1").arg(file.absoluteFilePath());
        return Zip::WriteFailed;
    }

    e.lhOffset = quint32(device->pos());
    e.compMethod = level == 0 ? 0 : 8;
    dosDateTime(file.lastModified(), e.modTime, e.modDate);

    uchar h[LocalHeaderSize] = {0x50, 0x4b, 0x03, 0x04};
    setUShort(h + 4, 20);
    setUShort(h + 6, 0);
    setUShort(h + 8, e.compMethod);
    h[10] = e.modTime[0];
    h[11] = e.modTime[1];
    h[12] = e.modDate[0];
    h[13] = e.modDate[1];
    // CRC and compressed size stay 0 until the data has been read; the sizes block further down
    // overwrites them.
    setULong(h + 14, 0);
    setULong(h + 18, 0);
    setULong(h + 22, quint32(fileSize));
    setUShort(h + 26, quint16(name.size()));
    setUShort(h + 28, 0);
    if (!writeAll(h, LocalHeaderSize) || !writeAll(name.constData(), name.size()))
        return Zip::WriteFailed;

    quint32 crc = 0;
    if (!isDir) {
        QFile in(file.absoluteFilePath());
        if (!openRegularFile(in, file.absoluteFilePath())) {
            qCDebug(lcZip).noquote() << QStringLiteral("An error occurred while opening %1")
                                            .arg(file.absoluteFilePath());
            return Zip::OpenFailed;
        }
        crc = quint32(crc32(0, nullptr, 0));
        const int ec = level == 0 ? storeData(in, quint32(fileSize), &crc, &e.szComp, &e.szUncomp)
                                  : deflateFile(in, quint32(fileSize), &crc, &e.szComp, &e.szUncomp,
                                                level, png);
        if (ec != Zip::Ok)
            return ec;
    }
    e.crc = crc;

    // Fill in what is known only now. The uncompressed size is rewritten as well, so that the
    // headers describe what was really stored if the file changed while it was read.
    const qint64 end = device->pos();
    // This also guards the 32-bit counter of compressed bytes: it could wrap only after the
    // position had passed this limit.
    if (end > MaxZipSize) {
        qCDebug(lcZip) << "Archive too large for a zip archive without ZIP64";
        return Zip::WriteFailed;
    }
    // Seeking flushes the buffer; a failure there is a write that came short, not a seek.
    if (!flushed())
        return Zip::WriteFailed;
    // Offset 14 of the local header is where CRC, compressed size and uncompressed size lie side
    // by side, 12 bytes in all.
    if (!device->seek(e.lhOffset + 14))
        return Zip::SeekFailed;
    uchar sizes[12];
    setULong(sizes, e.crc);
    setULong(sizes + 4, e.szComp);
    setULong(sizes + 8, e.szUncomp);
    if (!writeAll(sizes, sizeof sizes))
        return Zip::WriteFailed;
    // Without returning to the end, the next header would overwrite this entry's data.
    if (!device->seek(end))
        return Zip::SeekFailed;

    entries->append(e);
    return Zip::Ok;
}

// Adds a directory and, by recursion, its subdirectories. For "/home/x/books" with an empty root,
// a.txt becomes "books/a.txt" with RelativePaths, "/home/x/books/a.txt" with AbsolutePaths and
// "a.txt" with IgnorePaths.
int ZipPrivate::addDirectory(const QString& path, const QString& root, int options, int level)
{
    if (!device || !entries)
        return Zip::NoOpenArchive;
    const QFileInfo info(QDir::cleanPath(path)); // "dir/" must still be named "dir"
    if (!info.exists() || !info.isDir())
        return Zip::FileNotFound;

    QString actualRoot = root.trimmed();
    // Brings the root to exactly one trailing slash: "out" and "out//" both become "out/". An
    // empty root and a lone "/" stay as they are.
    if (actualRoot != QLatin1String("/")) {
        while (actualRoot.endsWith(QLatin1Char('/')) || actualRoot.endsWith(QLatin1Char('\\')))
            actualRoot.chop(1);
    }
    if (!actualRoot.isEmpty() && actualRoot != QLatin1String("/"))
        actualRoot.append(QLatin1Char('/'));

    const bool ignorePaths = options & Zip::IgnorePaths;
    // IgnorePaths wins if both options are set. Only the parent's path is added here; the
    // directory's own name follows below.
    if ((options & Zip::AbsolutePaths) && !ignorePaths) {
        QDir parent(info.absoluteFilePath());
        QString parentPath;
        if (parent.cdUp())
            parentPath = parent.absolutePath();
        if (!parentPath.isEmpty() && parentPath != QLatin1String("/"))
            parentPath.append(QLatin1Char('/'));
        actualRoot.append(parentPath);
    }
    if (!ignorePaths)
        actualRoot.append(info.fileName() + QLatin1Char('/'));

    // Hidden files belong to the tree; links and special files (pipes, devices) do not.
    const QFileInfoList list = QDir(info.absoluteFilePath())
                                   .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot |
                                                      QDir::NoSymLinks | QDir::Hidden,
                                                  QDir::Unsorted);

    int ec = Zip::Ok;
    bool filesAdded = false;
    // AbsolutePaths is not passed down: actualRoot already holds the parent path, and each level
    // would insert it again.
    const int subOptions = ignorePaths ? Zip::IgnorePaths : Zip::RelativePaths;
    for (const QFileInfo& fi : list) {
        // The first error ends the walk and becomes the result.
        if (ec != Zip::Ok)
            break;
        if (fi.isDir()) {
            ec = addDirectory(fi.absoluteFilePath(), actualRoot, subOptions, level);
        } else {
            ec = createEntry(fi, actualRoot, level);
            filesAdded = true;
        }
    }
    // A directory without files directly in it gets an entry of its own, or an empty one would be
    // lost. One that holds only subdirectories gets it too.
    if (ec == Zip::Ok && !filesAdded && !ignorePaths)
        ec = createEntry(info, actualRoot, 0);
    return ec;
}

// Writes the directory and the end record, then commits or discards the file. With no archive open
// it returns Ok, so a second call does no harm.
int ZipPrivate::finish()
{
    if (!device || !entries)
        return Zip::Ok;

    int ec = Zip::Ok;
    const qint64 cdStart = device->pos();
    qint64 cdSize = 0;
    for (const ArchiveEntry& e : *entries) {
        const QByteArray name = e.name.toLatin1();
        uchar h[CentralHeaderSize] = {0x50, 0x4b, 0x01, 0x02};
        setUShort(h + 4, 0);
        setUShort(h + 6, 20);
        h[8] = e.gpFlag[0];
        h[9] = e.gpFlag[1];
        setUShort(h + 10, e.compMethod);
        h[12] = e.modTime[0];
        h[13] = e.modTime[1];
        h[14] = e.modDate[0];
        h[15] = e.modDate[1];
        setULong(h + 16, e.crc);
        setULong(h + 20, e.szComp);
        setULong(h + 24, e.szUncomp);
        setUShort(h + 28, quint16(name.size()));
        // extra length, comment length, disk start, attributes: all 0
        setULong(h + 42, e.lhOffset);
        if (!writeAll(h, CentralHeaderSize) || !writeAll(name.constData(), name.size())) {
            ec = Zip::WriteFailed;
            break;
        }
        // Each record takes 46 bytes plus its name: names of 10 and 20 bytes give 56 + 66 = 122.
        cdSize += CentralHeaderSize + name.size();
    }

    if (ec == Zip::Ok) {
        // The end record has 16 bits for the number of entries and 32 for the directory's offset.
        if (cdStart > MaxZipSize || entries->size() > 0xffff) {
            qCDebug(lcZip) << "Archive too large for a zip archive without ZIP64";
            ec = Zip::WriteFailed;
        } else {
            uchar r[EndRecordSize] = {0x50, 0x4b, 0x05, 0x06};
            // The count is written twice, for this disk and for the whole archive; with a single
            // disk the two are equal.
            setUShort(r + 8, quint16(entries->size()));
            setUShort(r + 10, quint16(entries->size()));
            setULong(r + 12, quint32(cdSize));
            setULong(r + 16, quint32(cdStart));
            if (!writeAll(r, EndRecordSize))
                ec = Zip::WriteFailed;
        }
    }

    entries.reset();
    // The archive replaces an existing file only once all of it is on disk. QSaveFile::commit()
    // flushes too, but loses what that flush reports: flush first and look.
    if (!flushed() || writeFailed) {
        ec = Zip::WriteFailed;
        device->cancelWriting();
        device->commit(); // removes the temporary file
    } else if (!device->commit() && ec == Zip::Ok) {
        ec = Zip::WriteFailed;
    }
    delete device;
    device = nullptr;
    return ec;
}

Zip::Zip() : d(std::make_unique<ZipPrivate>()) {}

Zip::~Zip() = default;

int Zip::create(const QString& path)
{
    // An archive still open is completed first, and its result is not reported.
    if (d->device)
        d->finish();
    auto* file = new QSaveFile(path);
    // Where no temporary file can be made beside the target, write the target directly.
    file->setDirectWriteFallback(true);
    if (!file->open(QIODevice::WriteOnly)) {
        qCDebug(lcZip).noquote() << QStringLiteral("Unable to create %1").arg(path);
        // d->device is null at this point, so after a failed create() isOpen() is false.
        delete file;
        return OpenFailed;
    }
    d->device = file;
    d->writeFailed = false;
    d->entries.emplace();
    return Ok;
}

bool Zip::isOpen() const
{
    return d->device != nullptr;
}

// The root is put before the name as it stands, with no slash added: "img/" gives "img/a.png", but
// "img" gives "imga.png".
int Zip::storeFile(const QString& path, const QString& root)
{
    if (!d->device || !d->entries)
        return NoOpenArchive;
    const QFileInfo info(path);
    if (!info.exists())
        return FileNotFound;
    // A directory gets an entry of its own name rather than the bare root.
    if (info.isDir())
        return d->createEntry(info, root + info.fileName() + QLatin1Char('/'), Store);
    return d->createEntry(info, root, Store);
}

int Zip::addTree(const QString& path, const QString& root, int options, int level)
{
    // addDirectory() itself checks that an archive is open, on each level of the recursion.
    return d->addDirectory(path, root, options, level);
}

int Zip::finish()
{
    return d->finish();
}

QString Zip::errorText(int code)
{
    switch (code) {
    case Ok:
        return tr("ZIP operation completed successfully.");
    case ZlibInit:
        return tr("Failed to initialize or load zlib library.");
    case ZlibError:
        return tr("zlib library error.");
    case OpenFailed:
        return tr("Unable to create or open file.");
    case NoOpenArchive:
        return tr("No archive has been created yet.");
    case FileNotFound:
        return tr("File or directory does not exist.");
    case ReadFailed:
        return tr("File read error.");
    case WriteFailed:
        return tr("File write error.");
    case SeekFailed:
        return tr("File seek error.");
    default:
        return tr("Unknown error.");
    }
}
