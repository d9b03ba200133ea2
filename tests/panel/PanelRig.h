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
    q.dialogHandler = [&seen, result](QDialog& dialog) {
        auto* confirm = qobject_cast<Confirm*>(&dialog);
        if (!confirm)
            return int(QDialog::Rejected);
        seen.append({confirm->t1->text(), confirm->t3->text(), confirm->flist->toPlainText()});
        return result;
    };
}

// Two wired panels with their companion widgets, laid out like the main window's halves.
struct PanelSide {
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
    QAction find{QStringLiteral("find"), this};
    QAction umount{QStringLiteral("umount"), this};
    QAction scan{QStringLiteral("scan"), this};
    QList<QPushButton*> fKeys;

    PanelRig()
    {
        auto* grid = new QGridLayout(this);
        for (int i = 2; i <= 10; ++i) {
            auto* b = new QPushButton(QStringLiteral("F%1").arg(i), this);
            b->setFocusPolicy(Qt::NoFocus);
            grid->addWidget(b, 3, i - 2);
            fKeys.append(b);
        }
        build(left, grid, 0);
        build(right, grid, 6);
        right.panel->attachWidgets(right.caption, right.combo, left.panel, right.free, &find,
                                   right.rootButton, right.upButton, right.revert, right.nameLabel,
                                   right.nameEdit, &umount, &scan, &fKeys, Qt::Key_Left,
                                   Qt::Key_Right);
        left.panel->attachWidgets(left.caption, left.combo, right.panel, left.free, &find,
                                  left.rootButton, left.upButton, left.revert, left.nameLabel,
                                  left.nameEdit, &umount, &scan, &fKeys, Qt::Key_Right,
                                  Qt::Key_Left);
        resize(900, 600);
    }

    ~PanelRig() override
    {
        // The panels outlive fKeys while the window closes; they must not touch it then.
        left.panel->fKeys = nullptr;
        right.panel->fKeys = nullptr;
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

inline QStringList itemTexts(const FPanel* panel)
{
    QStringList texts;
    for (int r = 0; r < panel->count(); ++r)
        texts.append(panel->item(r)->text());
    return texts;
}
