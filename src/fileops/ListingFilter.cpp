/*
 * Narrows a listing by positions instead of copying entries: setListing starts with every position
 * kept, and apply replaces them with those that pass the new text, which it remembers for the next
 * call.
 */
#include "fileops/ListingFilter.h"

#include <utility>

bool keptByFilter(const QString& name, const QString& text)
{
    return name == QLatin1String("..") || name.contains(text, Qt::CaseInsensitive);
}

void ListingFilter::setListing(Listing entries)
{
    all = std::move(entries);
    lastText.clear();
    keptRows.resize(all.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        keptRows[i] = i;
}

const QList<qsizetype>& ListingFilter::apply(const QString& text)
{
    // A name that holds the longer text holds the shorter one inside it too.
    const bool narrowing = text.contains(lastText, Qt::CaseInsensitive);
    QList<qsizetype> next;
    // After "bo", the text "Boo" looks only at the kept rows, while "ok" walks the whole listing
    // again. The empty starting text is inside any text, so the first filter narrows from all
    // rows.
    if (narrowing) {
        next.reserve(keptRows.size());
        for (qsizetype i : std::as_const(keptRows)) {
            if (keptByFilter(all.at(i).name, text))
                next.append(i);
        }
    } else {
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (keptByFilter(all.at(i).name, text))
                next.append(i);
        }
    }
    keptRows = std::move(next);
    lastText = text;
    return keptRows;
}
