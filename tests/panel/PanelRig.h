/*
 * Gives panel tests two FPanel objects wired to each other and to the labels, buttons and name
 * fields around them, without the real main window. The PanelRig constructor first creates the
 * widgets of both sides, then hands them to the panels through setWidgets(), and pairs the panels
 * last. Helpers around it answer confirmation dialogs, read a panel's inner state and list its
 * item texts. Both sides share the two actions and the function keys.
 */
#pragma once

#include "dialogs/Confirm.h"
#include "panel/FPanel.h"
#include "panel/NameEdit.h"
#include "support/FileTree.h"
#include "support/ScriptedQuestions.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

// What each confirmation showed: its summary, the line above the list, and the list.
struct ConfirmSeen {
    QString t1, t3, flist;
};

// Answers every confirmation with result and keeps what it showed.
inline void answerConfirm(ScriptedQuestions& q, QList<ConfirmSeen>& seen, int result)
{
    // seen is held by reference and must live as long as the handler can be called; result is
    // copied.
    q.dialogHandler = [&seen, result](QDialog& dialog) {
        auto* confirm = qobject_cast<Confirm*>(&dialog);
        // Any other dialog is rejected and leaves no trace in seen.
        if (!confirm)
            return int(QDialog::Rejected);
        seen.append({confirm->t1->text(), confirm->t3->text(), confirm->flist->toPlainText()});
        return result;
    };
}

// Two wired panels with their companion widgets, laid out like the main window's halves.
struct PanelSide {
    // These pointers own nothing: the widgets are children of the PanelRig and go with it.
    FPanel* panel = nullptr;
    QLabel* caption = nullptr;
    QComboBox* combo = nullptr;
    QLabel* free = nullptr;
    QPushButton* rootButton = nullptr;
    QPushButton* upButton = nullptr;
    QPushButton* revert = nullptr;
    QLabel* nameLabel = nullptr;
    NameEdit* nameEdit = nullptr;
};

class PanelRig : public QWidget
{
public:
    PanelSide left, right;
    // One action for both panels, so either of them can change its text and state.
    QAction umount{QStringLiteral("umount"), this};
    QAction scan{QStringLiteral("scan"), this};
    QList<QPushButton*> fKeys;

    PanelRig()
    {
        auto* grid = new QGridLayout(this);
        // F2 to F10 fill columns 0 to 8 of the bottom row.
        for (int i = 2; i <= 10; ++i) {
            auto* b = new QPushButton(QStringLiteral("F%1").arg(i), this);
            // Without focus of its own a clicked button leaves the keyboard with the panel; the
            // other buttons and the combo box are set up alike.
            b->setFocusPolicy(Qt::NoFocus);
            grid->addWidget(b, 3, i - 2);
            fKeys.append(b);
        }
        // A side takes six columns, so the left one uses 0 to 5 and the right one 6 to 11.
        build(left, grid, 0);
        build(right, grid, 6);
        for (PanelSide* side : {&left, &right}) {
            side->panel->setWidgets({.caption = side->caption,
                                     .location = side->combo,
                                     .freeSpace = side->free,
                                     .root = side->rootButton,
                                     .up = side->upButton,
                                     .revert = side->revert,
                                     .nameLabel = side->nameLabel,
                                     .nameEdit = side->nameEdit,
                                     .umount = &umount,
                                     .scan = &scan});
            // The main window's function keys follow the active panel.
            for (QPushButton* key : std::as_const(fKeys))
                connect(side->panel, &FPanel::activeChanged, key, &QPushButton::setEnabled);
        }
        FPanel::pair(*left.panel, *right.panel);
        resize(900, 600);
    }

private:
    void build(PanelSide& s, QGridLayout* grid, int col)
    {
        s.combo = new QComboBox(this);
        s.combo->setEditable(true);
        s.combo->setFocusPolicy(Qt::NoFocus);
        s.caption = new QLabel(QStringLiteral("caption"), this);
        s.free = new QLabel(QStringLiteral(" /"), this);
        s.rootButton = new QPushButton(QStringLiteral("/"), this);
        s.rootButton->setFocusPolicy(Qt::NoFocus);
        s.upButton = new QPushButton(QStringLiteral(".."), this);
        s.upButton->setFocusPolicy(Qt::NoFocus);
        s.panel = new FPanel(this);
        s.nameLabel = new QLabel(QStringLiteral("Coll.name:"), this);
        s.nameEdit = new NameEdit(this);
        // A click may enter the field, but Tab does not stop here.
        s.nameEdit->setFocusPolicy(Qt::ClickFocus);
        s.revert = new QPushButton(this);
        s.revert->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(s.combo, 0, col);
        grid->addWidget(s.caption, 0, col + 1);
        grid->addWidget(s.free, 0, col + 2);
        grid->addWidget(s.rootButton, 0, col + 3);
        grid->addWidget(s.upButton, 0, col + 4);
        grid->addWidget(s.panel, 1, col, 1, 6);
        grid->addWidget(s.nameLabel, 2, col);
        grid->addWidget(s.nameEdit, 2, col + 1, 1, 4);
        grid->addWidget(s.revert, 2, col + 5);
    }
};

// What a panel keeps to itself.
struct PanelProbe {
    static const QListWidgetItem* editingItem(const FPanel& panel) { return panel.editingItem; }
    static QString editingName(const FPanel& panel) { return panel.editingName; }
    // The panel holds its colours by pointer, and they must be set before these three are called.
    static const Rgb& fgColor(const FPanel& panel) { return *panel.fgColor; }
    static const Rgb& selFgColor(const FPanel& panel) { return *panel.selFgColor; }
    static const Rgb& selBgColor(const FPanel& panel) { return *panel.selBgColor; }
};

// Texts in row order, the ".." entry included when the panel shows one.
inline QStringList itemTexts(const FPanel* panel)
{
    QStringList texts;
    for (int r = 0; r < panel->count(); ++r)
        texts.append(panel->item(r)->text());
    return texts;
}
