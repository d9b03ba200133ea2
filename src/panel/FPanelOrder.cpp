#include "panel/FPanel.h"

// Book order commands and in-place rename: not built yet.

void FPanel::saveOrder() {}
void FPanel::enumerate() {}
void FPanel::unEnumerate() {}
void FPanel::moveUp() {}
void FPanel::moveDown() {}
void FPanel::renameItem() {}

void FPanel::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QListWidget::closeEditor(editor, hint);
}
