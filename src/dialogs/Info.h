#pragma once

#include "bookinfo/BookCache.h"
#include "dialogs/CoverImages.h"

#include <QFrame>
#include <QList>
#include <QMap>
#include <QString>

class QLabel;

// The strip under the panels that describes the current item of the panel that last reported
// one: directory, name and, for a book, author and title with the reading position and the
// cover beside them.
class Info : public QFrame
{
    Q_OBJECT
public:
    explicit Info(QWidget* parent = nullptr);

    // Rows "path", "name", "author", "title": element 0 the caption, element 1 the value.
    void setItems(const QMap<QString, QList<QLabel*>>& items);
    // Where the book's cover is shown, beside the rows; hidden while there is none.
    void setCoverLabel(QLabel* label);
    // Every row greyed and every value empty.
    void clearInfo();
    // The item fname of dirname, read through cache.
    void showItem(BookCache& cache, const QString& dirname, const QString& fname);

public Q_SLOTS:
    // A panel's report of its current item, read through the panel's book cache.
    void infoReq(BookCache* cache, const QString& dirname, const QString& fname);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A value as plain text, with a rich-text tail that is never cut.
    struct Value {
        QString text;
        QString tailHtml;
        QString tailText;
    };
    void showRow(const QString& key, const Value& value);
    // Fits a value into its label: the text is shortened with an ellipsis (in the middle for
    // the path) and the whole of it goes to the tool tip, so that a long value never widens
    // the window.
    void fit(const QString& key);
    void showCover(const QString& path, BookKind kind);
    void fitCover();

    QMap<QString, QList<QLabel*>> items;
    QMap<QString, Value> values;
    QLabel* cover = nullptr;
    QImage coverImage;
    CoverImages covers;
};
