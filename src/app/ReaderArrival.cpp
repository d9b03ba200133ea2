/*
 * Turns the watcher's mount and unmount signals into an opened reader, an offer on a tool bar, or
 * panels moved home. A mounted reader opens at once if the left panel is not in reader mode and
 * nothing is busy; otherwise its root waits in `offer`, which the bar's button and the menu action
 * both open. An unmount withdraws a matching offer. If the removal was not announced through
 * `expectDeparture` and a panel shows the volume, the root also waits in `gone` until no dialog or
 * operation is active.
 */
#include "app/ReaderArrival.h"

#include "common/Questions.h"
#include "dialogs/LogWidget.h"
#include "panel/FPanel.h"
#include "platform/Volumes.h"
#include "readerdb/ReaderVolume.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace
{
bool inside(const QString& path, const QString& root)
{
    // The added slash keeps siblings apart: for root /media/a, /media/a/books is inside but
    // /media/ab is not.
    return !path.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/')));
}

bool shows(const FPanel* panel, const QString& root)
{
    return (panel->readerMode() && panel->root() == root) || inside(panel->currentDir(), root);
}
} // namespace

ReaderArrival::ReaderArrival(QMainWindow* window, FPanel* left, FPanel* right, QAction* openAction,
                             const VolumeWatcher::Options& options)
    : QObject(window), window(window), left(left), right(right), openAction(openAction),
      volumes(options, this), bar(new QToolBar(tr("Reader"), window)), text(new QLabel(bar))
{
    bar->setObjectName(QStringLiteral("arrivalBar"));
    bar->setMovable(false);
    // Hidden, so the window's tool bar menu does not list it: only `show` and `hideBar` decide
    // when the bar is seen.
    bar->toggleViewAction()->setVisible(false);
    bar->addWidget(text);
    barButton = bar->addAction(QString(), this, &ReaderArrival::openOffered);
    barButton->setObjectName(QStringLiteral("arrivalOpen"));
    bar->addAction(tr("Dismiss"), this, &ReaderArrival::hideBar);
    window->addToolBarBreak(Qt::TopToolBarArea);
    window->addToolBar(Qt::TopToolBarArea, bar);
    bar->hide();
    openAction->setEnabled(false);
    connect(openAction, &QAction::triggered, this, &ReaderArrival::openOffered);
    connect(&volumes, &VolumeWatcher::mounted, this, &ReaderArrival::arrived);
    connect(&volumes, &VolumeWatcher::unmounted, this, &ReaderArrival::departed);
}

void ReaderArrival::start()
{
    volumes.start();
}

QString ReaderArrival::notice() const
{
    return bar->isVisible() ? text->text() : QString();
}

void ReaderArrival::expectDeparture(const QStringList& roots)
{
    // Each call replaces the earlier set. An eject first announces every root, then only those
    // released, so a volume that stayed mounted is reported when it goes later.
    expected.clear();
    for (const QString& root : roots)
        expected.insert(QDir::cleanPath(root));
}

bool ReaderArrival::busy() const
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return true;
    // A log window whose Cancel works: an operation runs, or waits for a decision.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const auto* log = qobject_cast<LogWidget*>(widget);
        const QPushButton* cancel =
            log && log->bbox ? log->bbox->button(QDialogButtonBox::Cancel) : nullptr;
        if (log && log->isVisible() && cancel && cancel->isEnabled())
            return true;
    }
    return false;
}

void ReaderArrival::arrived(const QString& root)
{
    setVolumeGone(root, false);
    // An expectation left from an earlier eject would silence the next removal of this volume.
    expected.remove(root);
    if (findReaderDatabase(root)) {
        // When `open` returns false, for example because the user keeps an unsaved order, control
        // falls through to the offer.
        if (!left->readerMode() && !busy() && open(root))
            return;
        show(tr("A reader volume has arrived on %1.").arg(root), tr("&Open it"), root, false);
    } else if (isFreshCard(root)) {
        show(tr("A card for the reader has arrived on %1; it has no database yet.").arg(root),
             tr("&Prepare and open it"), root, true);
    }
}

bool ReaderArrival::open(const QString& root)
{
    if (left->orderChanged) {
        if (questions().question(
                window, QCoreApplication::translate("quirebay", "New device confirmation"),
                QCoreApplication::translate("quirebay",
                                            "Some changes are exist. Do you\nwant to discard "
                                            "them and continue\nto work with another device ?"),
                Questions::Yes | Questions::No, Questions::No) != Questions::Yes)
            return false;
        left->setChanged(false);
    }
    if (offer == root)
        hideBar();
    return left->findDevice(nullptr, {root});
}

void ReaderArrival::openOffered()
{
    // A copy is needed: `open` takes a reference and hides the bar, which clears `offer`, before
    // it uses the root.
    const QString root = offer;
    if (root.isEmpty())
        return;
    if (offerFresh) {
        QString error;
        if (!prepareCardDatabase(root, &error)) {
            questions().warning(window, tr("Prepare the card"),
                                tr("Can't write the card's database: %1").arg(error));
            // The offer stays in place, so the same button can try again.
            return;
        }
    }
    open(root);
}

void ReaderArrival::show(const QString& message, const QString& button, const QString& root,
                         bool fresh)
{
    // There is one bar, so a new message replaces any earlier offer. An empty root makes it a
    // plain notice with nothing to open.
    offer = root;
    offerFresh = fresh;
    text->setText(message);
    barButton->setText(button);
    barButton->setVisible(!root.isEmpty());
    openAction->setEnabled(!root.isEmpty());
    bar->show();
}

void ReaderArrival::hideBar()
{
    offer.clear();
    openAction->setEnabled(false);
    bar->hide();
}

void ReaderArrival::departed(const QString& root)
{
    // From now on no copy writes there, even where the folder it was mounted on remains.
    setVolumeGone(root, true);
    if (offer == root)
        hideBar();
    // The expectation is used up here, after the steps that every departure needs.
    if (expected.remove(root))
        return;
    if (!shows(left, root) && !shows(right, root))
        return;
    gone.append(root);
    leaveGoneVolumes();
}

void ReaderArrival::leaveGoneVolumes()
{
    // Several removals can each start a timer; the first to get through empties the list and the
    // others end here.
    if (gone.isEmpty())
        return;
    // An operation on the volume ends first, with its failures in its log; the panels move
    // when it is over and its log window closed.
    if (busy()) {
        QTimer::singleShot(200, this, &ReaderArrival::leaveGoneVolumes);
        return;
    }
    // Emptied before the panels move, so a removal reported meanwhile starts a list of its own.
    const QStringList roots = std::exchange(gone, {});
    for (FPanel* panel : {left, right}) {
        for (const QString& root : roots) {
            // Tested again because a panel may have moved elsewhere during the wait.
            if (!shows(panel, root))
                continue;
            // What was unsaved there is lost with the volume.
            panel->setChanged(false);
            if (panel->readerMode() && panel->root() == root)
                panel->unmountReset(QStringLiteral("/"));
            panel->cd(systemHome(), true);
        }
    }
    show(tr("%1 has been removed; the panels that showed it are in your home folder now.")
             .arg(roots.join(QStringLiteral(", "))),
         QString(), QString(), false);
}
