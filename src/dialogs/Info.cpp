/*
 * Shows one item at a time in labels handed in from outside. infoReq leads to showItem, which
 * clears the strip, fills in directory and name, and for a book puts placeholders that give way to
 * author and title once the file has been read. The whole value is kept in a map while the label
 * gets a shortened form, which an event filter works out again when the label is resized or shown.
 * setItems has to come first, or the rows have nowhere to appear; the cover label is optional.
 */
#include "dialogs/Info.h"

#include "bookinfo/ReadBookInfo.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>

namespace
{

// Covers are decoded this large, enough for the frame at any screen density.
constexpr QSize kCoverBox(240, 320);

} // namespace

Info::Info(QWidget* parent) : QFrame(parent), covers(kCoverBox) {}

void Info::setCoverLabel(QLabel* label)
{
    cover = label;
    cover->hide();
    cover->setAlignment(Qt::AlignCenter);
    // The rows decide the frame's height; the cover is fitted into it.
    cover->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    // The cover's height is known only after layout, so each resize has to scale the picture
    // again.
    cover->installEventFilter(this);
}

void Info::setItems(const QMap<QString, QList<QLabel*>>& rows)
{
    items = rows;
    values.clear();
    // Values are rich text (the title may carry the page in colour); everything read from a
    // file or a name is escaped before it goes in.
    for (const QList<QLabel*>& row : std::as_const(items)) {
        if (row.size() > 1 && row.at(1)) {
            QLabel* label = row.at(1);
            label->setTextFormat(Qt::RichText);
            // The frame takes the width it is given; the text is fitted into it.
            QSizePolicy policy = label->sizePolicy();
            policy.setHorizontalPolicy(QSizePolicy::Ignored);
            label->setSizePolicy(policy);
            label->setMinimumWidth(1);
            label->installEventFilter(this);
        }
    }
}

bool Info::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        if (watched == cover)
            fitCover();
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            if (it.value().size() > 1 && it.value().at(1) == watched)
                fit(it.key());
        }
    }
    // The filter only watches: the event goes on, and the label still handles its own resize.
    return QFrame::eventFilter(watched, event);
}

void Info::fit(const QString& key)
{
    const QList<QLabel*> row = items.value(key);
    // An unknown key gives an empty list and ends here, so a row that was not set is skipped.
    if (row.size() < 2 || !row.at(1))
        return;
    QLabel* label = row.at(1);
    const Value value = values.value(key);
    const QFontMetrics metrics(label->font());
    // The tail is not cut, so its width comes off first: a label 300 pixels wide with a tail of 80
    // leaves 220 for the text. A tail wider than the label leaves 0, not a negative width.
    const int room =
        qMax(0, label->contentsRect().width() - metrics.horizontalAdvance(value.tailText));
    // Cutting a path in the middle keeps both its start and its last folder readable.
    const Qt::TextElideMode mode = key == QLatin1String("path") ? Qt::ElideMiddle : Qt::ElideRight;
    // A label not on screen has no width of its own yet; it is fitted when it is laid out.
    const QString shown =
        label->isVisible() ? metrics.elidedText(value.text, mode, room) : value.text;
    // Only the text is escaped here. The tail goes in as markup, so whoever builds it must escape
    // its variable parts.
    label->setText(shown.toHtmlEscaped() + value.tailHtml);
    label->setToolTip(shown == value.text ? QString() : value.text);
}

void Info::fitCover()
{
    if (!cover || coverImage.isNull())
        return;
    const int height = qMax(1, cover->contentsRect().height());
    const QPixmap shown =
        QPixmap::fromImage(coverImage.scaledToHeight(height, Qt::SmoothTransformation));
    // The width follows from the height: a 240 by 320 cover in a label 80 pixels high becomes 60
    // by 80, and the label is fixed at 60.
    cover->setFixedWidth(shown.width());
    cover->setPixmap(shown);
}

void Info::showCover(const QString& path, BookKind kind)
{
    if (!cover || !settings().show_covers)
        return;
    coverImage = covers.coverOf(path, kind);
    if (coverImage.isNull())
        return;
    cover->show();
    fitCover();
}

void Info::clearInfo()
{
    // Dropped along with the label's picture, since a later resize would otherwise draw the former
    // book's cover again.
    coverImage = QImage();
    if (cover) {
        cover->hide();
        cover->clear();
    }
    for (const QList<QLabel*>& row : std::as_const(items)) {
        for (int i = 0; i < row.size(); ++i) {
            if (!row.at(i))
                continue;
            row.at(i)->setEnabled(false);
            if (i == 1) {
                row.at(i)->setText(QString());
                row.at(i)->setToolTip(QString());
            }
        }
    }
}

void Info::showRow(const QString& key, const Value& value)
{
    const QList<QLabel*> row = items.value(key);
    for (QLabel* label : row) {
        if (label)
            label->setEnabled(true);
    }
    // Stored before fitting, because fit takes the value from the map, as it does on later
    // resizes.
    values.insert(key, value);
    fit(key);
}

void Info::showItem(BookCache& cache, const QString& dirname, const QString& fname)
{
    clearInfo();
    showRow(QStringLiteral("path"), {dirname, {}, {}});
    if (fname == QLatin1String(".."))
        return;
    showRow(QStringLiteral("name"), {fname, {}, {}});
    const BookKind kind = bookKindOf(fname, settings().fb2_pattern);
    if (kind == KindNone)
        return;
    // These placeholders stay when the book cannot be read.
    const Value unknown{QStringLiteral("???"), {}, {}};
    showRow(QStringLiteral("author"), unknown);
    showRow(QStringLiteral("title"), unknown);
    BookInfo info;
    const QString path = dirname + QLatin1Char('/') + fname;
    if (!readBookInfo(info, cache, path, kind))
        return;
    showCover(path, kind);
    showRow(QStringLiteral("author"), {info.author, {}, {}});
    Value title{info.title, {}, {}};
    if (info.page != 0 && info.pages != 0) {
        const QString page = tr("Page: %1/%2").arg(info.page).arg(info.pages);
        title.tailHtml = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<font color=#0000ff>%1</font>")
                             .arg(page.toHtmlEscaped());
        // The plain twin of tailHtml, used only to measure its width; the two must change
        // together. Four spaces stand for the four &nbsp;, so page 12 of 340 is measured as "
        // Page: 12/340" when untranslated.
        title.tailText = QStringLiteral("    ") + page;
    }
    showRow(QStringLiteral("title"), title);
}

void Info::infoReq(BookCache* cache, const QString& dirname, const QString& fname)
{
    // Without a cache the strip keeps showing the previous item.
    if (!cache)
        return;
    showItem(*cache, dirname, fname);
}
