/*
 * Carries out the panel's copy, move, delete and create-directory commands. Copying and deleting
 * take their entries from collectItems, ask through confirm, let a FileOps do the work and write
 * to a Report, which is finished after the lists have been refreshed. A copy goes to the other
 * panel's directory; the other commands refresh that panel too when it shows the same directory.
 */
#include "panel/FPanel.h"

#include "common/Questions.h"
#include "common/Report.h"
#include "dialogs/Confirm.h"
#include "fileops/FileOps.h"
#include "settings/Settings.h"

#include <QLabel>
#include <QTextEdit>

namespace
{
// The selected entries top to bottom, else the current one unless it is "." or "..".
QStringList collectItems(const FPanel& panel)
{
    QStringList entries;
    if (panel.selected.isEmpty()) {
        const QListWidgetItem* current = panel.currentItem();
        if (current && current->text() != QLatin1String(".") &&
            current->text() != QLatin1String(".."))
            entries.append(current->text());
        return entries;
    }
    // Walking the rows gives list order, which the set of selected names does not keep: rows a, b,
    // c with c and a selected give a, c. A selected name without a row, for instance one hidden by
    // the filter, is left out.
    for (int row = 0; row < panel.count(); ++row) {
        const QString name = panel.item(row)->text();
        if (panel.selected.contains(name))
            entries.append(name);
    }
    return entries;
}
} // namespace

bool FPanel::confirm(const ConfirmText& text)
{
    Confirm dialog(this);
    dialog.t1->setText(text.t1);
    dialog.t2->setText(text.t2);
    dialog.t3->setText(text.t3);
    dialog.flist->insertHtml(text.flist);
    dialog.restoreStoredGeometry();
    return questions().runDialog(dialog) == QDialog::Accepted;
}

// Two panels with no directory do not count as showing the same one. The other list is not read
// again while its order has unsaved changes.
void FPanel::refreshOtherIfSame()
{
    if (otherPanel && otherPanel != this && !currentPath.isEmpty() &&
        otherPanel->currentPath == currentPath)
        otherPanel->refreshKeepingCursor();
}

void FPanel::copyItems(bool move, bool convert)
{
    if (!otherPanel)
        return;
    const QStringList entries = collectItems(*this);
    if (entries.isEmpty())
        return;
    const QString target = otherPanel->currentDir();
    // The refusal comes first, so that no plan is worked out for a copy that cannot be done at
    // all.
    const QString refusal = FileOps::copyRefusal(currentPath, target, entries, convert);
    if (!refusal.isEmpty()) {
        questions().warning(this, move ? tr("Move error") : tr("Copy error"), refusal);
        return;
    }
    // Worked out before anything is written: what the target cannot take is refused whole.
    const CopyPlan plan =
        FileOps::planCopy(currentPath, entries, target, move, convert, settings());
    if (plan.refused()) {
        questions().warning(this, move ? tr("Move error") : tr("Copy error"),
                            planRefusalText(plan, settings().conf_max_files));
        return;
    }
    // The plan shown for confirmation is the same one handed to copyEntries below.
    if (!confirm(FileOps::copyConfirmText(currentPath, target, entries, move, convert,
                                          settings().conf_max_files, plan)))
        return;

    Report* report = openReport(this);
    FileOps ops(*this, questions(), *report, settings(), this);
    const bool clean = ops.copyEntries(entries, target, move, convert, plan);
    // A move takes entries out of this directory, so the list must be read again; a copy leaves it
    // unchanged and needs only new colours. The other panel is read again even after a failure,
    // since part of the entries may have arrived.
    if (move)
        refresh();
    else
        paintRow(-1); // what was copied is no longer selected
    otherPanel->refresh();
    report->finish(clean);
}

void FPanel::makeDir()
{
    const std::optional<QString> name =
        questions().getText(this, tr("Create directory"), tr("Enter new directory: "), QString());
    // No value means that the dialog was cancelled, which passes silently. An empty name was
    // accepted by the user and ends in the warning below.
    if (!name)
        return;
    // One new entry of this directory: a path would reach past the panel's root.
    if (!name->isEmpty() && !name->contains(QLatin1Char('/')) && panelDir->mkdir(*name)) {
        refresh();
        refreshOtherIfSame();
        return;
    }
    // Reached for an empty name, a name such as "a/b", or a failed mkdir, which includes a
    // directory that already exists. The name is escaped because the message is HTML.
    questions().warning(this, tr("Directory error"),
                        tr("Can't create directory: <b><font color=#0000ff>%1</font></b>")
                            .arg(name->toHtmlEscaped()));
}

void FPanel::deleteItems()
{
    const QStringList entries = collectItems(*this);
    if (!confirm(FileOps::deleteConfirmText(currentPath, entries, settings().conf_max_files)))
        return;

    Report* report = openReport(this);
    FileOps ops(*this, questions(), *report, settings(), this);
    const bool clean = ops.deleteEntries(entries);
    // Both lists are read again whether or not everything was deleted, since a failed run may
    // still have removed some entries.
    refresh();
    refreshOtherIfSame();
    report->finish(clean);
}
