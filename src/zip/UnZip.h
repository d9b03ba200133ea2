#pragma once

#include "zip/ArchiveEntry.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QByteArray;
class QIODevice;
class UnZipPrivate;

// Reads ZIP archives: stored and deflated entries, optionally with traditional PKWARE
// encryption under the empty password. Archives are data from strangers: every size, count and
// offset is checked, and extraction stops at a byte cap so that a zip bomb cannot exhaust memory.
class UnZip
{
    Q_DECLARE_TR_FUNCTIONS(UnZip)

public:
    enum ErrorCode {
        Ok = 0,
        ZlibError = 2,          // inflater did not start, or the output took fewer bytes
        OpenFailed = 3,         // archive file or device did not open for reading
        PartiallyCorrupted = 4, // directory ended early after some entries were accepted
        Corrupted = 5,          // directory ended before any entry, CRC mismatch, short header
        FileNotFound = 8,       // no such archive file, no archive open, no such entry
        ReadFailed = 9,
        WriteFailed = 10, // output took fewer bytes (stored) or the compressed data is damaged
        SeekFailed = 11,
        InvalidDevice = 13,
        InvalidArchive = 14,         // no end record, or a local header without its signature
        HeaderConsistencyError = 15, // local header or data descriptor disagrees
        WrongPassword = 16,
        TooLarge = 17 // the entry's data would exceed the caller's byte cap
    };

    // Default cap on what one extraction may produce. The largest books read whole (zipped FB2
    // with embedded images, EPUB package documents) stay well below it, while an archive that
    // inflates a few KiB into gigabytes fails with TooLarge instead of taking the machine's
    // memory.
    static constexpr qint64 DefaultMaxBytes = qint64(256) * 1024 * 1024;
    // Pass as the cap to extract without limit (into a file on disk, for instance).
    static constexpr qint64 NoLimit = -1;

    UnZip();
    virtual ~UnZip();
    UnZip(const UnZip&) = delete;
    UnZip& operator=(const UnZip&) = delete;

    // Opens the archive at a path (8: no such file, 3: cannot open).
    int openFile(const QString& path);
    // Takes ownership of the device, also when the open fails; opens it read-only if needed.
    int openDevice(QIODevice* device);
    // Opens an archive held in memory; the bytes are copied (implicitly shared).
    int openData(const QByteArray& data);
    void closeArchive();
    bool isOpen() const;

    QStringList entryNames() const;
    QList<ArchiveEntry> entryList() const;
    bool contains(const QString& name) const;

    // Writes the uncompressed bytes of the first entry named exactly `name` to `device` (opened
    // for writing by the caller). Producing more than maxBytes gives TooLarge; what was written
    // before a failure stays in the device.
    int extractEntry(const QString& name, QIODevice* device, qint64 maxBytes = DefaultMaxBytes);
    // Extracts into memory, at most maxBytes (a cap the caller states; UnZip::DefaultMaxBytes
    // when in doubt). `out` is cleared first and cleared again on failure.
    int extractToMemory(const QString& name, QByteArray* out, qint64 maxBytes);
    // Hands the uncompressed bytes of the entry to `consume` piece by piece, in order, at most
    // maxBytes in all. When consume returns false the read ends there with Ok: the rest of the
    // entry, and with it the checksum, is never looked at. Other results as for extractEntry.
    int readEntry(const QString& name, const std::function<bool(QByteArrayView)>& consume,
                  qint64 maxBytes = DefaultMaxBytes);

    static QString errorText(int code);

private:
    std::unique_ptr<UnZipPrivate> d;
};
