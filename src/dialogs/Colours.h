#pragma once

#include "settings/Rgb.h"

#include <QColor>

// The settings record's colours as the widgets draw them, and back.
inline QColor toQColor(const Rgb& c)
{
    return c.valid ? QColor::fromRgba(c.argb) : QColor();
}

inline Rgb toRgb(const QColor& c)
{
    return c.isValid() ? Rgb{c.rgba(), true} : Rgb();
}
