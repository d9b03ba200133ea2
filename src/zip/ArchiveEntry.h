#pragma once

#include <QString>
#include <QtGlobal>

// One record of an archive's central directory. The reader fills every field; the writer fills
// the ones it writes (flags are always 0 there, nothing is ever checked on that side).
struct ArchiveEntry {
    quint32 lhOffset = 0;   // position of the local header
    quint32 dataOffset = 0; // first byte of the entry's data, known once checked
    unsigned char gpFlag[2] = {0, 0};
    quint16 compMethod = 0; // 0 stored, 8 deflated
    unsigned char modTime[2] = {0, 0};
    unsigned char modDate[2] = {0, 0};
    quint32 crc = 0;
    quint32 szComp = 0;
    quint32 szUncomp = 0;
    QString comment;
    QString name;
    bool checked = false; // local header compared with this record

    bool isEncrypted() const { return gpFlag[0] & 0x01; }
    bool hasDataDescriptor() const { return gpFlag[0] & 0x08; }
    bool isDirectory() const { return name.endsWith(QLatin1Char('/')); }
    quint16 dosTime() const { return quint16(modTime[0] | (modTime[1] << 8)); }
    quint16 dosDate() const { return quint16(modDate[0] | (modDate[1] << 8)); }
};
