#pragma once

#include "fileops/PanelListing.h"

#include <QList>
#include <QString>

// Whether an entry stays listed while the panel is filtered by text: "..", the way back, always;
// any other entry when its name holds the text, whatever the case of either.
bool keptByFilter(const QString& name, const QString& text);

// A listing narrowed as the user types: the whole listing is kept, and each text gives the
// positions of the entries that stay. A text that only adds to the last one looks at what the
// last one kept, so each typed letter costs less than the one before.
class ListingFilter
{
public:
    // The entries in the order they are shown; the text starts empty, keeping them all.
    void setListing(Listing entries);
    const Listing& listing() const { return all; }
    // The positions in listing() that stay for text, in order.
    const QList<qsizetype>& apply(const QString& text);
    const QList<qsizetype>& kept() const { return keptRows; }
    const QString& text() const { return lastText; }

private:
    Listing all;
    QString lastText;
    QList<qsizetype> keptRows;
};
