#include "dialogs/Info.h"

#include "bookinfo/ReadBookInfo.h"

#include <QLabel>

Info::Info(QWidget* parent) : QFrame(parent) {}

void Info::setItems(const QMap<QString, QList<QLabel*>>& rows)
{
    items = rows;
    // Values are rich text (the title may carry the page in colour); everything read from a
    // file or a name is escaped before it goes in.
    for (const QList<QLabel*>& row : std::as_const(items)) {
        if (row.size() > 1 && row.at(1))
            row.at(1)->setTextFormat(Qt::RichText);
    }
}

void Info::clearInfo()
{
    for (const QList<QLabel*>& row : std::as_const(items)) {
        for (int i = 0; i < row.size(); ++i) {
            if (!row.at(i))
                continue;
            row.at(i)->setEnabled(false);
            if (i == 1)
                row.at(i)->setText(QString());
        }
    }
}

void Info::showRow(const QString& key, const QString& html)
{
    const QList<QLabel*> row = items.value(key);
    for (int i = 0; i < row.size(); ++i) {
        if (!row.at(i))
            continue;
        row.at(i)->setEnabled(true);
        if (i == 1)
            row.at(i)->setText(html);
    }
}

void Info::showItem(BookCache& cache, const QString& dirname, const QString& fname)
{
    clearInfo();
    showRow(QStringLiteral("path"), dirname.toHtmlEscaped());
    if (fname == QLatin1String(".."))
        return;
    showRow(QStringLiteral("name"), fname.toHtmlEscaped());
    const BookKind kind = bookKindOf(fname);
    if (kind == KindNone)
        return;
    const QString unknown = QStringLiteral("???");
    showRow(QStringLiteral("author"), unknown);
    showRow(QStringLiteral("title"), unknown);
    BookInfo info;
    if (!readBookInfo(info, cache, dirname + QLatin1Char('/') + fname, kind))
        return;
    showRow(QStringLiteral("author"), info.author.toHtmlEscaped());
    QString title = info.title.toHtmlEscaped();
    if (info.page != 0 && info.pages != 0) {
        title = QStringLiteral("%1&nbsp;&nbsp;&nbsp;&nbsp;<font color=#0000ff>Page: %2/%3</font>")
                    .arg(title, QString::number(info.page), QString::number(info.pages));
    }
    showRow(QStringLiteral("title"), title);
}

void Info::infoReq(BookCache* cache, const QString& dirname, const QString& fname)
{
    if (!cache)
        return;
    showItem(*cache, dirname, fname);
}
