#pragma once

#include <functional>

class QWidget;

// Runs `then` once, right after the shown `window` has painted its first frame, so that work the
// first frame does not show waits no longer than that. A window that is not exposed in time
// (started minimised, a platform without exposure) runs it after `latestMs` all the same.
void afterFirstFrame(QWidget* window, std::function<void()> then, int latestMs = 1000);
