#pragma once

#include <QByteArrayView>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Whether every byte is below 0x80, eight bytes at a time: names and paths mostly are, and then
// need no decoder.
inline bool isAscii(QByteArrayView bytes)
{
    quint64 high = 0;
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        high |= word;
    }
    for (; i < bytes.size(); ++i)
        high |= quint8(bytes.at(i));
    return (high & 0x8080808080808080ULL) == 0;
}

// Copies ASCII bytes into UTF-16 units, as QString::fromLatin1 would; false, at the first byte
// that is not ASCII, with what came before it copied.
inline bool widenAscii(QByteArrayView bytes, char16_t* to)
{
    const char* from = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (_mm_movemask_epi8(part) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(part, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(part, zero));
    }
    if (i + 8 <= size) {
        const __m128i part = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i));
        if (_mm_movemask_epi8(part) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(part, zero));
        i += 8;
    }
#endif
    for (; i < size; ++i) {
        const auto c = quint8(from[i]);
        if (c >= 0x80)
            return false;
        to[i] = c;
    }
    return true;
}
