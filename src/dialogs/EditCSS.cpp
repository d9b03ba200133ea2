/*
 * Edits the EPUB style sheet as plain text, starting from a copy of the one in the settings
 * record. Typing sets the modified flag, which enables Save and the revert to the stored text and
 * makes closing ask first. Both reverts set the flag by hand after replacing the text, since the
 * replacement raises it too. Save, Cancel and an accepted close all end in deletion, and the
 * destructor stores the geometry.
 */
#include "dialogs/EditCSS.h"

#include "common/Questions.h"
#include "dialogs/WindowState.h"
#include "settings/Settings.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace
{
const QString group = QStringLiteral("EditCSS");
}

EditCSS::EditCSS(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(tr("EPUB style sheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    text = new QTextEdit(central);
    text->setAcceptRichText(false);
    text->setUndoRedoEnabled(true);
    text->setLineWrapMode(QTextEdit::NoWrap);
    save = new QPushButton(tr("Save"), central);
    cancel = new QPushButton(tr("Cancel"), central);
    revertCurrent = new QPushButton(tr("Revert current editing"), central);
    revertDefault = new QPushButton(tr("Revert to default"), central);
    grid->addWidget(text, 0, 0, 1, 4);
    int column = 0;
    for (QPushButton* button : {save, cancel, revertCurrent, revertDefault})
        grid->addWidget(button, 1, column++, Qt::AlignCenter);
    setCentralWidget(central);
    resize(600, 500);

    text->setPlainText(settings().EPUB_styles);
    setEditing(false);

    // Connected after the stored text is in, because loading it emits textChanged as well and is
    // not an edit.
    connect(text, &QTextEdit::textChanged, this, &EditCSS::textChanged);
    connect(save, &QPushButton::pressed, this, &EditCSS::saveReq);
    // This way out does not pass through closeEvent, so the edit is dropped without a question.
    connect(cancel, &QPushButton::pressed, this, &QObject::deleteLater);
    connect(revertCurrent, &QPushButton::pressed, this, &EditCSS::revertCReq);
    connect(revertDefault, &QPushButton::pressed, this, &EditCSS::revertDReq);
}

EditCSS::~EditCSS()
{
    saveWindowGeometry(this, group);
}

void EditCSS::restoreAndShow()
{
    restoreWindowGeometry(this, group);
    show();
}

void EditCSS::setEditing(bool on)
{
    modified = on;
    save->setEnabled(on);
    revertCurrent->setEnabled(on);
}

void EditCSS::textChanged()
{
    setEditing(true);
}

void EditCSS::keepText()
{
    // Without an edit the record is left alone, so a value set there since the window opened is
    // not overwritten.
    if (modified)
        settings().EPUB_styles = text->toPlainText();
    setEditing(false);
}

void EditCSS::saveReq()
{
    keepText();
    deleteLater();
}

int EditCSS::askToKeep(QWidget* parent)
{
    return questions().question(parent, tr("EPUB style sheet"),
                                tr("The style sheet has been changed.\nDo you want to keep the "
                                   "changes?"),
                                Questions::Save | Questions::Discard | Questions::Cancel,
                                Questions::Save);
}

void EditCSS::closeEvent(QCloseEvent* event)
{
    if (modified) {
        switch (askToKeep(this)) {
        case Questions::Save:
            keepText();
            break;
        case Questions::Discard:
            break;
        default:
            // Any answer but Save and Discard ends here: the window stays open with its text and
            // flag unchanged.
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

// Through a cursor rather than setPlainText, so that undo can still bring the edit back.
void EditCSS::replaceText(const QString& replacement)
{
    QTextCursor cursor(text->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(replacement);
}

void EditCSS::revertCReq()
{
    replaceText(settings().EPUB_styles);
    // After the text is back: replacing it counts as an edit.
    setEditing(false);
}

void EditCSS::revertDReq()
{
    replaceText(defaultStyleSheet());
    // The default sheet counts as an unsaved edit; the record changes only when it is kept.
    setEditing(true);
}
