/*
 * Turns Ctrl+S into saveName and leaves other keys to the line edit.
 */
#include "panel/NameEdit.h"

#include <QKeyEvent>

NameEdit::NameEdit(QWidget* parent) : QLineEdit(parent) {}

void NameEdit::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is ignored; Ctrl+Shift+S does not match.
    if (event->key() == Qt::Key_S &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        event->accept();
        Q_EMIT saveName();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
