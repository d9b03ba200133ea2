/*
 * Turns an update plan into labelled lists of strings, and those lists into one indented plain
 * text. summaryText takes its groups from summarize, so both forms show the same groups in the
 * same order.
 */
#include "readerdb/UpdateSummary.h"

#include <QCoreApplication>

namespace
{

// The context under which the catalogue keeps these texts.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(UpdateSummary)
};

// Takes any pair type with members from and to, so renamings and moves share it; the order of the
// plan is kept.
template <typename Pair> QStringList arrows(const QList<Pair>& pairs)
{
    QStringList out;
    out.reserve(pairs.size());
    for (const Pair& pair : pairs)
        out.append(pair.from + QStringLiteral(" → ") + pair.to);
    return out;
}

} // namespace

QList<SummaryGroup> summarize(const UpdatePlan& plan)
{
    QList<SummaryGroup> groups = {
        {Text::tr("Collections added"), plan.collectionsAdded},
        {Text::tr("Collections removed"), plan.collectionsRemoved},
        {Text::tr("Collections renamed"), arrows(plan.collectionsRenamed)},
        {Text::tr("Collections kept"), plan.collectionsKept},
    };
    // The other groups are listed even when empty, with a count of 0.
    if (!plan.collectionsKeptAsMade.isEmpty())
        groups.append({Text::tr("Collections made elsewhere, kept"), plan.collectionsKeptAsMade});
    groups.append({Text::tr("Books added"), plan.addedPaths()});
    groups.append({Text::tr("Books removed"), plan.removed});
    groups.append({Text::tr("Books moved"), arrows(plan.moved)});
    return groups;
}

QString summaryText(const UpdatePlan& plan)
{
    QString text = Text::tr("Summary") + QLatin1Char('\n');
    for (const SummaryGroup& group : summarize(plan)) {
        // Two added books give "Books added: 2" indented by four spaces, then each path by eight.
        text += QStringLiteral("    %1: %2\n").arg(group.label).arg(group.entries.size());
        for (const QString& entry : group.entries)
            text += QStringLiteral("        ") + entry + QLatin1Char('\n');
    }
    return text;
}
