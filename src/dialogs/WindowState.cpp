/*
 * Stores a window's size and position under its settings group and applies them again later. Both
 * functions must be given the same group, since the keys are the same for every window.
 */
#include "dialogs/WindowState.h"

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QSize>
#include <QWidget>

void saveWindowGeometry(const QWidget* window, const QString& group)
{
    QSettings store;
    store.beginGroup(group);
    store.setValue(QStringLiteral("size"), window->size());
    store.setValue(QStringLiteral("pos"), window->pos());
    store.endGroup();
}

void restoreWindowGeometry(QWidget* window, const QString& group, double screenShare)
{
    QSettings store;
    store.beginGroup(group);
    const QVariant size = store.value(QStringLiteral("size"));
    // A missing key gives an invalid variant, and a value that is no usable size converts to an
    // invalid QSize; both count as unsaved.
    const bool sized = size.isValid() && size.toSize().isValid();
    if (sized)
        window->resize(size.toSize());
    const QVariant pos = store.value(QStringLiteral("pos"));
    const bool placed = pos.isValid() && pos.canConvert<QPoint>();
    if (placed)
        window->move(pos.toPoint());
    store.endGroup();

    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (sized || screenShare <= 0 || !screen)
        return;
    // The form's size suits no screen in particular: a share of this one, never less than the
    // window needs, never more than there is.
    const QRect available = screen->availableGeometry();
    const QSize wanted = (QSizeF(available.size()) * screenShare).toSize();
    // The screen's limit comes last and so wins over the minimum. A share of 0.7 on 1920x1080 asks
    // for 1344x756.
    window->resize(wanted.expandedTo(window->minimumSizeHint()).boundedTo(available.size()));
    if (!placed) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(available.center());
        window->move(frame.topLeft());
    }
}

void initQuirebayResources()
{
    Q_INIT_RESOURCE(quirebay);
}
