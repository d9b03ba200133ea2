#pragma once

#include "bookinfo/BookInfo.h"

#include <QFrame>
#include <QList>
#include <QMap>
#include <QString>

class QLabel;

// The strip under the panels that describes the current item of the panel that last reported
// one: directory, name and, for a book, author and title with the reading position.
class Info : public QFrame
{
    Q_OBJECT
public:
    explicit Info(QWidget* parent = nullptr);

    // Rows "path", "name", "author", "title": element 0 the caption, element 1 the value.
    void setItems(const QMap<QString, QList<QLabel*>>& items);
    // Every row greyed and every value empty.
    void clearInfo();
    // The item fname of dirname, read through cache.
    void showItem(BookCache& cache, const QString& dirname, const QString& fname);

public Q_SLOTS:
    // A panel's report of its current item, read through the panel's book cache.
    void infoReq(BookCache* cache, const QString& dirname, const QString& fname);

private:
    void showRow(const QString& key, const QString& html);

    QMap<QString, QList<QLabel*>> items;
};
