#pragma once

#include <QString>

class QWidget;

// Window geometry in the settings store: "size" and "pos" of one group per window.
// A missing or invalid value leaves the window's size or position as it is, or, with a
// screenShare, makes the window that share of the screen's available size, centred on it.
void saveWindowGeometry(const QWidget* window, const QString& group);
void restoreWindowGeometry(QWidget* window, const QString& group, double screenShare = 0);

// The icon resources live in a static library; anything that shows them calls this once.
void initQuirebayResources();
