#pragma once

#include <QCoreApplication>
#include <memory>

class ZipPrivate;

// Writes new ZIP archives: stored and deflated entries, no encryption, no comment. Files pass
// through two fixed 256 KiB buffers, so memory does not grow with their size.
class Zip
{
    Q_DECLARE_TR_FUNCTIONS(Zip)

public:
    enum ErrorCode {
        Ok = 0,
        ZlibInit = 1,
        ZlibError = 2,
        OpenFailed = 4,
        NoOpenArchive = 5,
        FileNotFound = 6,
        ReadFailed = 7,
        WriteFailed = 8,
        SeekFailed = 9
    };

    // Options of addTree.
    enum AddOption {
        RelativePaths = 1, // entries go under root + the directory's own name
        AbsolutePaths = 2, // the parent's absolute path is put between root and the name
        IgnorePaths = 4    // the directory's contents go directly under root
    };

    // Compression levels: 0 stores, 1..9 deflate; the automatic levels choose per file.
    enum Level {
        Store = 0,
        Deflate9 = 9,
        AutoCpu = 10,  // deflate at 5
        AutoMime = 11, // by the file's suffix
        AutoFull = 12  // by the file's suffix
    };

    Zip();
    virtual ~Zip(); // finishes an open archive
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    int create(const QString& path);
    bool isOpen() const;
    // One stored entry named root + the file's name.
    int storeFile(const QString& path, const QString& root = QString());
    int addTree(const QString& path, const QString& root = QString(), int options = RelativePaths,
                int level = Deflate9);
    // Writes the central directory and closes the archive.
    int finish();

    static QString errorText(int code);

private:
    std::unique_ptr<ZipPrivate> d;
};
