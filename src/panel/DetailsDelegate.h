#pragma once

#include <QString>
#include <QStyledItemDelegate>

#include <functional>

// Paints a row of the detailed listing: the entry as the brief listing paints it, narrowed to
// leave room on the right for the book's author and title, the size and the modification date.
class DetailsDelegate : public QStyledItemDelegate
{
public:
    struct Columns {
        QString book;
        QString size;
        QString modified;
    };
    using ColumnsOf = std::function<Columns(const QString& name)>;

    DetailsDelegate(ColumnsOf columnsOf, QObject* parent);
    // What the row of that entry shows beside its name.
    Columns columns(const QString& name) const { return columnsOf(name); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    ColumnsOf columnsOf;
};
