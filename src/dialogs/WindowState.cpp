#include "dialogs/WindowState.h"

#include <QPoint>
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

void restoreWindowGeometry(QWidget* window, const QString& group)
{
    QSettings store;
    store.beginGroup(group);
    const QVariant size = store.value(QStringLiteral("size"));
    if (size.isValid() && size.toSize().isValid())
        window->resize(size.toSize());
    const QVariant pos = store.value(QStringLiteral("pos"));
    if (pos.isValid() && pos.canConvert<QPoint>())
        window->move(pos.toPoint());
    store.endGroup();
}

void initQuirebayResources()
{
    Q_INIT_RESOURCE(quirebay);
}
