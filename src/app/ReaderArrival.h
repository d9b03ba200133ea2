#pragma once

#include "platform/VolumeWatcher.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class FPanel;
class QAction;
class QLabel;
class QMainWindow;
class QToolBar;

// The reader's coming and going. A volume with a reader database that is mounted while the
// program runs opens in the left panel when that panel shows no reader and nothing else is
// going on; otherwise a bar in the window offers it (its button, or the open action's key). A
// fresh card is offered to be prepared. A volume that leaves takes the panels that show it to
// the home folder, after any operation on it has ended, with one note in the bar.
class ReaderArrival : public QObject
{
    Q_OBJECT
public:
    // openAction: the window's "open the arrived reader" action, enabled while one is offered.
    ReaderArrival(QMainWindow* window, FPanel* left, FPanel* right, QAction* openAction,
                  const VolumeWatcher::Options& options = {});

    void start();
    VolumeWatcher& watcher() { return volumes; }
    // The volume the bar offers, empty when it offers none.
    QString offered() const { return offer; }
    // What the bar says, empty when it is hidden.
    QString notice() const;
    // These volumes (and no others) are being ejected on purpose: their departure needs no
    // note.
    void expectDeparture(const QStringList& roots);

public Q_SLOTS:
    // Opens (or prepares and opens) the volume the bar offers.
    void openOffered();

private:
    void arrived(const QString& root);
    void departed(const QString& root);
    // A long operation or a modal window is running: nothing may be taken from under it.
    bool busy() const;
    bool open(const QString& root);
    void show(const QString& text, const QString& button, const QString& root, bool fresh);
    void hideBar();
    void leaveGoneVolumes();

    QMainWindow* window;
    FPanel* left;
    FPanel* right;
    QAction* openAction;
    VolumeWatcher volumes;
    QToolBar* bar;
    QLabel* text;
    QAction* barButton;
    QString offer;
    bool offerFresh = false;
    QStringList gone;       // departures not yet handled
    QSet<QString> expected; // departures of an eject of ours
};
