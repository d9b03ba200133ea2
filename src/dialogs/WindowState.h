#pragma once

#include <QString>

class QWidget;

// Window geometry in the settings store: "size" and "pos" of one group per window.
// A missing or invalid value leaves the window's size or position as it is.
void saveWindowGeometry(const QWidget* window, const QString& group);
void restoreWindowGeometry(QWidget* window, const QString& group);

// The icon resources live in a static library; anything that shows them calls this once.
void initQuirebayResources();
