#pragma once

#include <QtGlobal>

// Little-endian helpers and the fixed sizes of the ZIP records shared by reader and writer.
namespace zipformat
{

constexpr qint64 BufferSize = 262144; // both sides stream through two buffers of this size

constexpr int LocalHeaderSize = 30;
constexpr int CentralHeaderSize = 46;
constexpr int EndRecordSize = 22;
constexpr qint64 MaxCommentSize = 0xffff;

inline quint16 getUShort(const unsigned char* p)
{
    return quint16(p[0] | (p[1] << 8));
}
inline quint32 getULong(const unsigned char* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
inline void setUShort(unsigned char* p, quint16 v)
{
    p[0] = uchar(v & 0xff);
    p[1] = uchar(v >> 8);
}
inline void setULong(unsigned char* p, quint32 v)
{
    p[0] = uchar(v & 0xff);
    p[1] = uchar((v >> 8) & 0xff);
    p[2] = uchar((v >> 16) & 0xff);
    p[3] = uchar(v >> 24);
}

} // namespace zipformat
