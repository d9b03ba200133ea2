#include "app/AfterFirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace
{
class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(QWidget* window, std::function<void()> then, int latestMs)
        : QObject(window), window(window), then(std::move(then))
    {
        // Watched through the application: the window may have no handle yet, or be exposed
        // while a message box runs.
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(latestMs, this, &FirstFrameWatch::run);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window paints while it handles the exposure: queued, the work comes after that.
        if (event->type() == QEvent::Expose && watched == window->windowHandle() &&
            window->windowHandle()->isExposed()) {
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &FirstFrameWatch::run, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void run()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        if (!then)
            return;
        const std::function<void()> work = std::exchange(then, nullptr);
        deleteLater();
        work();
    }

    QWidget* window;
    std::function<void()> then;
};
} // namespace

void afterFirstFrame(QWidget* window, std::function<void()> then, int latestMs)
{
    new FirstFrameWatch(window, std::move(then), latestMs);
}
