/*
 * Treats the rows of the list, read from top to bottom, as the order of the current folder, and
 * passes their names to the file operations that save that order or rename the entries by it.
 * Moving a row changes only the list and sets the changed flag; saving, or a renumbering that
 * succeeds, clears it. What depends on row positions ends the filter first. Renaming one entry
 * happens in two halves, begun when the editor opens and finished when it closes, which share
 * editingItem and editingName.
 */
#include "panel/FPanel.h"

#include "common/Paths.h"
#include "common/Questions.h"
#include "fileops/FileOps.h"
#include "fileops/OrderFiles.h"
#include "fileops/Ordering.h"
#include "fileops/PanelListing.h"
#include "panel/NameEdit.h"
#include "settings/Settings.h"

#include <QLineEdit>

QStringList FPanel::rowTexts() const
{
    QStringList texts;
    texts.reserve(count());
    for (int r = 0; r < count(); ++r)
        texts.append(item(r)->text());
    return texts;
}

void FPanel::saveOrder()
{
    // The order is that of the whole folder, never of the entries a filter leaves.
    endFilter();
    ::saveOrder(*this, rowTexts(), widgets.nameEdit ? widgets.nameEdit->text() : QString(),
                questions(), this);
    setChanged(false);
}

namespace
{
// What enumerate or un-enumerate will rename, and whether the order file goes; the list is cut
// as the file commands cut theirs.
ConfirmText renumberConfirmText(const QString& dir,
                                const QList<std::pair<QString, QString>>& renames,
                                bool orderFileGoes, bool enumerate, int maxFiles)
{
    ConfirmText text;
    text.t1 =
        enumerate
            ? FPanel::tr("Enumerate: %1 file(s)/dir(s) will be renamed in:").arg(renames.size())
            : FPanel::tr("Un enumerate: %1 file(s)/dir(s) will be renamed in:").arg(renames.size());
    text.t2 = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>%1</font></b>")
                  .arg(dir.toHtmlEscaped());
    if (orderFileGoes)
        text.t3 = FPanel::tr("The book order file %1 will be deleted.")
                      .arg(QLatin1String(orderFileName)) +
                  QLatin1Char(' ');
    text.t3 += FPanel::tr("Follow file(s)/dir(s) will be renamed:");
    // A maxFiles of 0 lists every rename. With 3 and five renames, three lines are followed by the
    // "skipped" line; with exactly three renames the loop ends before that line. The count in t1
    // is the full one either way.
    for (qsizetype i = 0; i < renames.size(); ++i) {
        if (maxFiles != 0 && i == maxFiles) {
            text.flist += FPanel::tr("... more files/dirs skipped<br>");
            break;
        }
        const auto& [from, to] = renames.at(i);
        // The disk is asked about the old name, since the question comes before the renaming.
        const QString colour = QFileInfo(childPath(dir, from)).isDir() ? QStringLiteral("#a00000")
                                                                       : QStringLiteral("#0000ff");
        // One arg() call fills all the places in a single pass, so a file name that itself
        // contains "%1" is not substituted again, as it would be with chained calls.
        text.flist += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=%1>%2</font></b> "
                                     "&rarr; <b><font color=%1>%3</font></b><br>")
                          .arg(colour, from.toHtmlEscaped(), to.toHtmlEscaped());
    }
    return text;
}
} // namespace

void FPanel::renumber(bool enumerate)
{
    if (currentPath.isEmpty())
        return;
    endFilter();
    const QStringList rows = rowTexts();
    // This list serves only the question; the renaming below is given the rows, so both must start
    // from the same ones.
    const QList<std::pair<QString, QString>> renames = renumberedNames(rows, enumerate);
    const bool orderFileGoes = entryExists(childPath(currentPath, QLatin1String(orderFileName)));
    // Many files renamed and the saved order gone: asked first, unless nothing would change.
    if ((!renames.isEmpty() || orderFileGoes) &&
        !confirm(renumberConfirmText(currentPath, renames, orderFileGoes, enumerate,
                                     settings().conf_max_files)))
        return;
    const bool ok = renumberEntries(*this, rows, enumerate, questions(), this);
    // Both panels are brought up to date whatever the outcome, but only success clears the changed
    // flag, and does so after the refresh.
    refresh();
    refreshOtherIfSame();
    if (ok)
        setChanged(false);
}

void FPanel::enumerate()
{
    renumber(true);
}

void FPanel::unEnumerate()
{
    renumber(false);
}

void FPanel::moveCurrent(int step)
{
    // Must come before the current row is read, because the row numbers of a filtered list need
    // not be those of the whole folder.
    endFilter();
    const int r = currentRow();
    const int to = r + step;
    QListWidgetItem* cur = asEntry(currentItem());
    if (!cur || to < 0 || to >= count())
        return;
    // Nothing moves above or below the parent entry, nor the parent entry itself.
    if (cur->text() == QLatin1String("..") || item(to)->text() == QLatin1String(".."))
        return;
    // takeItem hands the item over without deleting it, and insertItem gives it back to the list.
    // The target row needs no correction for the gap: moving A down in A B C leaves B C, and
    // inserting at 1 gives B A C.
    takeItem(r);
    insertItem(to, cur);
    setCurrentRow(to);
    setChanged(true);
}

void FPanel::moveUp()
{
    moveCurrent(-1);
}

void FPanel::moveDown()
{
    moveCurrent(1);
}

void FPanel::renameItem()
{
    QListWidgetItem* cur = asEntry(currentItem());
    if (!cur || cur->text() == QLatin1String(".") || cur->text() == QLatin1String(".."))
        return;
    // Both are set before the editor opens. The old name is kept apart because the delegate may
    // write the typed text into the item before closeEditor runs.
    editingItem = cur;
    editingName = cur->text();
    // The item is editable only while editItem checks the flag. The open editor stays after the
    // flag is gone, and the view's own edit triggers cannot start a rename.
    cur->setFlags(cur->flags() | Qt::ItemIsEditable);
    editItem(cur);
    cur->setFlags(cur->flags() & ~Qt::ItemIsEditable);
}

void FPanel::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && editingItem) {
        QListWidgetItem* it = editingItem;
        const QString name = line->text();
        // Escape cancels, as in other file managers; Return and leaving the editor rename.
        const bool cancelled = hint == QAbstractItemDelegate::RevertModelCache;
        if (!cancelled && renameInPlace(*this, editingName, name)) {
            it->setText(name);
            paintItem(it);
            refreshOtherIfSame();
        } else {
            // Puts the old name back after a cancel or a failed rename, when the item may already
            // show the typed text.
            it->setText(editingName);
        }
    }
    // Cleared before the base class takes the editor away, so a further close finds no rename
    // pending.
    editingItem = nullptr;
    QListWidget::closeEditor(editor, hint);
}
