/*
 * Turns a log window into the place where the user decides whether the changed collection is
 * written to the reader. prepare rewires the window's Ok and Cancel buttons to a
 * CollectionDecision and, where there is a grid layout, adds buttons for preview and debug
 * information. The handlers pass the work on to Media, and the log window closes only when saving
 * or cancelling succeeded.
 */
#include "dialogs/CollectionDecision.h"

#include "common/Questions.h"
#include "dialogs/LogWidget.h"
#include "dialogs/PreviewXml.h"
#include "readerdb/UpdateSummary.h"
#include "settings/Settings.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>

namespace
{
// font() returns a copy, so the changed font has to be set on the button again.
void makeBold(QPushButton* button)
{
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
}
} // namespace

// Being a child of log, the decision is deleted together with the window.
CollectionDecision::CollectionDecision(LogWidget* log, Media* media, FactsSource facts)
    : QObject(log), log(log), media(media), facts(std::move(facts))
{
}

// The caller does not own the result. media must not be null, and the button box must already have
// both Ok and Cancel, as they are used unchecked.
CollectionDecision* CollectionDecision::prepare(LogWidget* log, Media* media, FactsSource facts)
{
    auto* decision = new CollectionDecision(log, media, std::move(facts));
    const QString fileName =
        media->cacheMode ? QStringLiteral("cache.xml") : QStringLiteral("media.xml");

    QPushButton* cancel = log->bbox->button(QDialogButtonBox::Cancel);
    cancel->setEnabled(true);
    cancel->setToolTip(Media::tr("Write nothing to eBook"));
    // Drops every receiver of this signal, not just earlier decisions, so that one press has one
    // effect.
    disconnect(cancel, &QPushButton::pressed, nullptr, nullptr);
    connect(cancel, &QPushButton::pressed, decision, &CollectionDecision::cancelXml);

    QPushButton* ok = log->bbox->button(QDialogButtonBox::Ok);
    ok->setEnabled(true);
    ok->setDefault(true);
    ok->setToolTip(Media::tr("Write all changes back to <b><font color=#0000ff>%1</font></b><br>"
                             "Note that the backup of original file will be saved as:<br> "
                             "<b><font color=#0000ff>%2</font></b>")
                       .arg(media->dbPath, media->dbPath + QStringLiteral(".bak")));
    disconnect(ok, &QPushButton::pressed, nullptr, nullptr);
    connect(ok, &QPushButton::pressed, decision, &CollectionDecision::saveXml);

    if (log->gridLayout) {
        auto* row = new QHBoxLayout;
        decision->debugButton = new QPushButton(Media::tr("Collect debug information"));
        decision->previewButton = new QPushButton(Media::tr("Preview %1 file").arg(fileName));
        decision->previewButton->setToolTip(
            Media::tr("Preview %1 file, then you can write it back or cancel and write nothing "
                      "to eBook")
                .arg(fileName));
        row->addStretch();
        row->addWidget(decision->debugButton);
        row->addStretch();
        row->addWidget(decision->previewButton);
        row->addStretch();
        log->gridLayout->addLayout(row, 2, 0);
        connect(decision->debugButton, &QPushButton::pressed, decision,
                &CollectionDecision::collectDebug);
        connect(decision->previewButton, &QPushButton::pressed, decision,
                &CollectionDecision::previewXml);
        makeBold(ok);
        makeBold(cancel);
    }
    if (media->plan)
        log->showSummary(summarize(*media->plan));
    log->pump();
    return decision;
}

void CollectionDecision::previewXml()
{
    if (!media)
        return;
    // Taken now: the filling lets events through, and the document may be reloaded meanwhile.
    const quint64 generation = media->generation;
    const QString text = media->serializedText();
    // Guarded, because the window may be closed and deleted while fill lets events through.
    const QPointer<PreviewXml> window = new PreviewXml(log, &media->editedText, &media->edited);
    preview = window;
    window->restoreAndShow();
    window->fill(text);
    // If the document went from generation 4 to 5 during the filling, 4 is recorded, the one the
    // text was taken from.
    if (window && media)
        media->editedGeneration = generation;
}

void CollectionDecision::collectDebug()
{
    if (!media)
        return;
    // The source of facts may be empty; calling it then would throw, so default facts are used.
    Media::DebugFacts known = facts ? facts() : Media::DebugFacts();
    known.logText = log->txt->toPlainText();
    media->collectDebug(questions(), settings(), known);
}

bool CollectionDecision::cancelXml()
{
    if (!media || !media->cancelXml(questions()))
        return false;
    // Deferred, since the call may come from a button press inside this very window.
    log->deleteLater();
    return true;
}

bool CollectionDecision::saveXml()
{
    // A failure keeps the window, so the user can free space or reinsert the card and retry.
    if (!media || !media->saveXml(questions()))
        return false;
    log->deleteLater();
    return true;
}
