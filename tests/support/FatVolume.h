#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// A FAT volume a test makes for itself: an image file formatted and mounted through FUSE, as
// the reader's memory and card are, unmounted and removed when destroyed. Where FUSE or the
// tools are missing the volume is not mounted and unavailable() tells why; a test then skips
// with QUIREBAY_SKIP_WITHOUT(volume).
//
// Fat is FAT16 through fusefat: names without regard to case, times in 2-second steps, only
// ASCII names, trailing dots and spaces kept, EPERM when full. ExFat goes through a loop
// device and exfat-fuse (needs root): Unicode names, Cyrillic case folded too.
class FatVolume
{
public:
    enum class Format { Fat, ExFat };

    explicit FatVolume(qint64 bytes = qint64(64) << 20, Format format = Format::Fat);
    ~FatVolume();
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;

    bool isMounted() const { return mounted; }
    // Why the volume could not be made; empty when mounted.
    const QString& unavailable() const { return why; }
    // The volume's root.
    QString path() const;
    // A path below the volume's root.
    QString path(const QString& relative) const;

private:
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
    bool mountFat(const QString& image);
    bool mountExFat(const QString& image);

    QTemporaryDir dir;
    QString why;
    QString loopDevice;
    bool mounted = false;
};

#define QUIREBAY_SKIP_WITHOUT(volume)                                                              \
    do {                                                                                           \
        if (!(volume).isMounted())                                                                 \
            QSKIP(qPrintable((volume).unavailable()));                                             \
    } while (false)
