/*
 * Stores a panel's row order and renames its entries on disk. Numbering runs in stages:
 * renumberedNames works out old and new names without touching the disk, renumberEntries passes
 * each pair to renameEntry, and the saved order file is removed last. renameEntry also serves the
 * renaming of a single entry, after which the selection follows the new name. The row ".." is
 * never saved or renamed, though it still takes up a row number.
 */
#include "fileops/Ordering.h"

#include "common/Paths.h"
#include "common/Questions.h"
#include "fileops/OrderFiles.h"
#include "fileops/PanelListing.h"
#include "fileops/PanelState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace
{
bool isParent(const QString& text)
{
    return text == QLatin1String("..");
}
} // namespace

void saveOrder(const PanelState& state, const QStringList& rows, const QString& name,
               Questions& questions, QWidget* parent)
{
    // A panel that shows no directory yet would write into the file-system root.
    if (state.currentPath.isEmpty())
        return;
    QStringList names;
    names.reserve(rows.size());
    for (const QString& text : rows) {
        if (!isParent(text))
            names.append(text);
    }
    QString error;
    // A failed order file is reported, and the name is still written.
    if (!writeOrderFile(state.currentPath, names, state.volume(), error))
        warnFileOpen(questions, parent, childPath(state.currentPath, QLatin1String(orderFileName)),
                     error);
    if (!writeCollectionName(state.currentPath, name, state.volume(), error))
        warnFileOpen(questions, parent, childPath(state.currentPath, QLatin1String(nameFileName)),
                     error);
}

int enumerateWidth(qsizetype count)
{
    // Counts decimal digits: 9 gives 1, 10 gives 2, and 0 still gives 1.
    int width = 1;
    for (qsizetype n = count; n >= 10; n /= 10)
        ++width;
    return width;
}

QString withoutNumberPrefix(const QString& text)
{
    // Only ASCII digits followed by a hyphen form a prefix, and just one is cut: "007-Book" gives
    // "Book", "1-2-x" gives "2-x", while "12-" and "12Book" stay.
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits) >= QLatin1Char('0') &&
           text.at(digits) <= QLatin1Char('9'))
        ++digits;
    // A name that is nothing but a prefix keeps it: an empty name is none.
    if (digits > 0 && digits + 1 < text.size() && text.at(digits) == QLatin1Char('-'))
        return text.mid(digits + 1);
    return text;
}

QString enumeratedName(qsizetype row, int width, const QString& text)
{
    // An old number is replaced, not stacked: row 3 at width 2 turns "1-Book" into "03-Book". The
    // name is filled in last, so a "%1" inside it isn't taken for a place marker.
    return QStringLiteral("%1-%2")
        .arg(row, width, 10, QLatin1Char('0'))
        .arg(withoutNumberPrefix(text));
}

bool renameEntry(const QString& dir, const QString& from, const QString& to, QString& error)
{
    // A slash would move the entry elsewhere; "." and ".." are not names of their own.
    if (to.isEmpty() || to.contains(QLatin1Char('/')) || to == QLatin1String(".") || isParent(to)) {
        error = QStringLiteral("not a name of its own");
        return false;
    }
    const QString target = childPath(dir, to);
    // On a file system that ignores case, "Book" exists as soon as "book" does: the same
    // entry, which may be renamed to change the case of its name.
    const bool taken = entryExists(target);
    // The listing's exact spelling tells two cases apart. If it holds "Book" beside "book", they
    // are two entries and the rename is refused; if it holds only "book" while "Book" exists, they
    // are one. With to equal to from, the name is listed as well and the rename refused, so the
    // callers here leave out unchanged names first.
    const bool sameEntry =
        taken && from.compare(to, Qt::CaseInsensitive) == 0 &&
        !QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System).contains(to);
    if (taken && !sameEntry) {
        error = QStringLiteral("an entry of that name exists");
        return false;
    }
    // A rename that refuses to replace would find the entry itself in the way.
    const bool renamed = sameEntry
                             ? std::rename(QFile::encodeName(childPath(dir, from)).constData(),
                                           QFile::encodeName(target).constData()) == 0
                             : QDir(dir).rename(from, to);
    if (!renamed) {
        error = QStringLiteral("the file system refused");
        return false;
    }
    return true;
}

QList<std::pair<QString, QString>> renumberedNames(const QStringList& rows, bool enumerate)
{
    QList<std::pair<QString, QString>> renames;
    // The width comes from all rows, ".." included: a leading ".." and nine entries make 10 rows,
    // so the entries become 01 to 09.
    const int width = enumerateWidth(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString& text = rows.at(i);
        if (isParent(text))
            continue;
        QString name = enumerate ? enumeratedName(i, width, text) : withoutNumberPrefix(text);
        if (name != text)
            renames.append({text, std::move(name)});
    }
    return renames;
}

bool renumberEntries(const PanelState& state, const QStringList& rows, bool enumerate,
                     Questions& questions, QWidget* parent)
{
    if (state.currentPath.isEmpty())
        return false;
    // The first failure ends the run; renames done before it stay, and the order file is not
    // removed.
    for (const auto& [text, name] : renumberedNames(rows, enumerate)) {
        QString error;
        if (!renameEntry(state.currentPath, text, name, error)) {
            questions.warning(
                parent, QCoreApplication::translate("FPanel", "Rename error"),
                QCoreApplication::translate("FPanel", "Can't rename: <b>%1</b> to <b>%2</b>")
                    .arg(text.toHtmlEscaped(), name.toHtmlEscaped()));
            return false;
        }
    }
    // A saved order refers to entries by the names they had before, so it goes once the renames
    // are done.
    const QString orderPath = childPath(state.currentPath, QLatin1String(orderFileName));
    if (entryExists(orderPath)) {
        QFile order(orderPath);
        if (!order.remove()) {
            warnFileOpen(questions, parent, orderPath, order.errorString());
            return false;
        }
    }
    return true;
}

bool renameInPlace(PanelState& state, const QString& from, const QString& to)
{
    QString error;
    if (to == from || !renameEntry(state.currentPath, from, to, error))
        return false;
    // remove tells whether the old name was selected; an unselected entry stays unselected.
    if (state.selected.remove(from))
        state.selected.insert(to);
    return true;
}
