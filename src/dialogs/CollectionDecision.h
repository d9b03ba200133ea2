#pragma once

#include "readerdb/Media.h"
#include "readerdb/ReaderVolume.h"

#include <QObject>
#include <QPointer>

#include <functional>

class LogWidget;
class PreviewXml;
class QPushButton;

// The log window after a collection update, waiting for the user's decision: Ok writes the
// database back, Cancel reloads it from the device, and a row of its own offers the debug
// archive and the preview. Belongs to the log window.
class CollectionDecision : public QObject
{
    Q_OBJECT
public:
    // What "general" needs to know of the panel, asked when the archive is made.
    using FactsSource = std::function<Media::DebugFacts()>;

    // Rewires log for the decision over media; the object lives as long as log.
    static CollectionDecision* prepare(LogWidget* log, Media* media, FactsSource facts);

    QPushButton* debugButton = nullptr;
    QPushButton* previewButton = nullptr;
    // The preview window last opened, while it exists.
    QPointer<PreviewXml> preview;
    // The update's hold on the database, from the scan until Ok or Cancel ends the window.
    DatabaseLock lock;

public Q_SLOTS:
    void previewXml();
    void collectDebug();
    bool cancelXml();
    bool saveXml();

private:
    CollectionDecision(LogWidget* log, Media* media, FactsSource facts);

    LogWidget* log;
    QPointer<Media> media;
    FactsSource facts;
};
