#include "panel/FPanel.h"

#include "common/Questions.h"
#include "fileops/Ordering.h"
#include "fileops/PanelListing.h"
#include "panel/NameEdit.h"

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
    ::saveOrder(*this, rowTexts(), nameEdit ? nameEdit->text() : QString(), questions(), this);
    setChanged(false);
}

void FPanel::renumber(bool enumerate)
{
    const bool ok = renumberEntries(*this, rowTexts(), enumerate, questions(), this);
    refresh();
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
    const int r = currentRow();
    const int to = r + step;
    QListWidgetItem* cur = asEntry(currentItem());
    if (!cur || to < 0 || to >= count())
        return;
    // Nothing moves above or below the parent entry, nor the parent entry itself.
    if (cur->text() == QLatin1String("..") || item(to)->text() == QLatin1String(".."))
        return;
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
    editingItem = cur;
    editingName = cur->text();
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
        } else {
            it->setText(editingName);
        }
    }
    editingItem = nullptr;
    QListWidget::closeEditor(editor, hint);
}
