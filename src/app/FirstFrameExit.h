#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

// For timing the start-up from outside: with QUIREBAY_EXIT_AFTER_FIRST_FRAME set, the process
// ends with status 0 as soon as its first window has been exposed and painted, before any
// teardown. Header-only, so that the bare window the start-up is measured against ends the same
// way without linking the application.
class FirstFrameExit : public QObject
{
public:
    static constexpr const char* variable = "QUIREBAY_EXIT_AFTER_FIRST_FRAME";

    // Installs the watch when the variable is set; call once the application exists.
    static void installIfAsked()
    {
        if (!qEnvironmentVariableIsEmpty(variable))
            QCoreApplication::instance()->installEventFilter(new FirstFrameExit(qApp));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window paints while it handles the exposure: handled here, the exit follows the
        // painting and comes before anything the exposure has queued.
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            watched->event(event);
            std::fflush(nullptr);
            std::_Exit(0);
        }
        return false;
    }

private:
    using QObject::QObject;
};
