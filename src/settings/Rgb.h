#pragma once

#include <QtGlobal>

// A colour as the settings record keeps it; the widgets turn it into their own colour type.
struct Rgb {
    quint32 argb = 0;   // 0xAARRGGBB
    bool valid = false; // false for a stored value that named no colour

    static constexpr Rgb of(int red, int green, int blue, int alpha = 255)
    {
        return {(quint32(alpha & 0xff) << 24) | (quint32(red & 0xff) << 16) |
                    (quint32(green & 0xff) << 8) | quint32(blue & 0xff),
                true};
    }
    constexpr int alpha() const { return int(argb >> 24); }
    constexpr int red() const { return int((argb >> 16) & 0xff); }
    constexpr int green() const { return int((argb >> 8) & 0xff); }
    constexpr int blue() const { return int(argb & 0xff); }
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};
