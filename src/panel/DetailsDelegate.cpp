/*
 * Lays out a detailed row as four columns: name, book, size and date. paint gets the texts from
 * the columnsOf callback, keyed by the row's display text, lets the base delegate draw the name in
 * a narrowed cell, and draws the other three itself in the row's foreground colour.
 */
#include "panel/DetailsDelegate.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPainter>

#include <utility>

DetailsDelegate::DetailsDelegate(ColumnsOf columnsOf, QObject* parent)
    : QStyledItemDelegate(parent), columnsOf(std::move(columnsOf))
{
}

void DetailsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const Columns c = columnsOf(index.data(Qt::DisplayRole).toString());
    const QFontMetrics fm(option.font);
    const int gap = fm.horizontalAdvance(QLatin1Char(' ')) * 2;
    const int sizeWidth = fm.horizontalAdvance(QStringLiteral("999.9 MB")) + gap;
    const int dateWidth = fm.horizontalAdvance(QStringLiteral("2000-00-00 00:00")) + gap;
    const QRect row = option.rect;
    // The same columns on every row, so that they line up whatever each row holds.
    const int bookWidth = qMax(0, (row.width() - sizeWidth - dateWidth) * 2 / 5);

    // The base delegate fills only the narrowed name cell, so the background goes under the whole
    // row first.
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QBrush>())
        painter->fillRect(row, background.value<QBrush>());
    QStyleOptionViewItem name(option);
    // The name gets what the others leave: in a row of 700 pixels with 80 for the size and 120 for
    // the date, the book takes 500 * 2 / 5 = 200 and the name 300.
    name.rect.setRight(row.right() - bookWidth - sizeWidth - dateWidth);
    QStyledItemDelegate::paint(painter, name, index);

    painter->save();
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.canConvert<QBrush>())
        painter->setPen(foreground.value<QBrush>().color());
    QRect cell(name.rect.right() + gap / 2, row.top(), bookWidth - gap / 2, row.height());
    painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(c.book, Qt::ElideRight, cell.width()));
    cell = QRect(cell.right() + 1, row.top(), sizeWidth - gap / 2, row.height());
    painter->drawText(cell, Qt::AlignRight | Qt::AlignVCenter, c.size);
    cell = QRect(cell.right() + gap, row.top(), dateWidth - gap / 2, row.height());
    painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, c.modified);
    painter->restore();
}
