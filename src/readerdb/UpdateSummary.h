#pragma once

#include "readerdb/UpdatePlan.h"

#include <QList>
#include <QString>
#include <QStringList>

// The plan of an update told in groups the user reads in one look before the write-back:
// collections added, removed, renamed, kept; books added, removed, moved. Each group has its
// entries (a renaming or a move as "old → new"); a group of collections made elsewhere shows
// only when there are any.
struct SummaryGroup {
    QString label;
    QStringList entries;
};
QList<SummaryGroup> summarize(const UpdatePlan& plan);

// The same as text: a heading, then each group's label and count, its entries indented below.
QString summaryText(const UpdatePlan& plan);
