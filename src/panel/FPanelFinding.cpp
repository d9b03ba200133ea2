/*
 * Narrows, details, sums up and compares panel listings. Opening the filter stores the rows as the
 * whole listing; each change of its text shows a subset of them, and ending it puts them all back
 * without reading the folder. After a folder has been read, listingShown starts a worker that
 * gathers sizes and dates, and their arrival updates the summary and the detailed view. Until then
 * facts is empty, so code that uses it must cope with missing names.
 */
#include "common/Questions.h"
#include "fileops/FolderCompare.h"
#include "panel/DetailsDelegate.h"
#include "panel/FPanel.h"
#include "settings/Settings.h"

#include <QAction>
#include <QDateTime>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPromise>
#include <QThreadPool>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace
{
bool isParent(const QString& name)
{
    return name == QLatin1String("..");
}
} // namespace

// Creates the footer and both delegates. It must run before the filter, the detailed view or
// placeFooter is used, as they rely on these pointers.
void FPanel::setupFinding()
{
    footer = new QWidget(this);
    auto* layout = new QVBoxLayout(footer);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(1);
    filterLine = new QLineEdit(footer);
    filterLine->setObjectName(QStringLiteral("filterLine"));
    filterLine->setPlaceholderText(tr("Filter by name"));
    filterLine->hide();
    summaryLabel = new QLabel(footer);
    summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    layout->addWidget(filterLine);
    layout->addWidget(summaryLabel);
    connect(filterLine, &QLineEdit::textChanged, this, &FPanel::applyFilter);
    // Typed into with the mouse's help: Return gives the keys back to the list, Escape also
    // ends the filter.
    connect(filterLine, &QLineEdit::returnPressed, this, [this] {
        typingFilter = false;
        setFocus(Qt::OtherFocusReason);
    });
    auto* escape = new QAction(filterLine);
    escape->setShortcut(Qt::Key_Escape);
    escape->setShortcutContext(Qt::WidgetShortcut);
    connect(escape, &QAction::triggered, this, [this] {
        endFilter();
        setFocus(Qt::OtherFocusReason);
    });
    filterLine->addAction(escape);

    // The delegate the list came with is kept, so that setDetailed can put it back.
    briefDelegate = itemDelegate();
    detailsDelegate = new DetailsDelegate(
        [this](const QString& name) {
            DetailsDelegate::Columns c;
            const auto f = facts.constFind(name);
            // The parent entry and names whose facts have not arrived get empty columns.
            if (isParent(name) || f == facts.cend())
                return c;
            if (!f->isDir)
                c.size =
                    QLocale().formattedDataSize(f->size, 1, QLocale::DataSizeTraditionalFormat);
            c.modified = QDateTime::fromMSecsSinceEpoch(f->modified)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            // Only what the cache holds, and only while the file is as it was read: a file is
            // never opened for a row.
            const auto b = bookCache.constFind(currentPath + QLatin1Char('/') + name);
            if (b == bookCache.cend() || (b->author.isEmpty() && b->title.isEmpty()))
                return c;
            // The stamp counts time in nanoseconds and the facts in milliseconds:
            // 1700000000123456789 / 1000000 gives 1700000000123. A different size or time means
            // that the cached author and title may be out of date, so they are not shown.
            if (b->stamp &&
                (b->stamp->size != f->size || b->stamp->modified / 1000000 != f->modified))
                return c;
            // With one of the two empty, joining them yields the other without a stray dash.
            c.book = b->author.isEmpty() || b->title.isEmpty()
                         ? b->author + b->title
                         : QStringLiteral("%1 \u2014 %2").arg(b->author, b->title);
            return c;
        },
        this);
    placeFooter();
}

// The margin is set first because it shrinks the viewport whose geometry is read next.
// QRect::bottom is the last row inside the area, hence the 1: a viewport at 1 with height 200 has
// its bottom at 200, and the footer starts at 201.
void FPanel::placeFooter()
{
    const int height = footer->sizeHint().height();
    setViewportMargins(0, 0, 0, height);
    const QRect area = viewport()->geometry();
    footer->setGeometry(area.left(), area.bottom() + 1, area.width(), height);
}

void FPanel::resizeEvent(QResizeEvent* event)
{
    // The base class goes first, so that placeFooter measures the viewport at its new size.
    QListWidget::resizeEvent(event);
    placeFooter();
}

// The list keeps the focus while the user types, and this method passes the characters on to the
// filter line. False leaves the key to the caller.
bool FPanel::findingKey(QKeyEvent* event)
{
    const int key = event->key();
    // The keypad flag is dropped so that keypad keys work like the others. Shift still counts as
    // plain, since capitals and a "/" on some keyboards need it.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = (mods & ~Qt::ShiftModifier) == Qt::NoModifier;
    const QString text = event->text();

    if ((mods == Qt::ControlModifier && key == Qt::Key_F) ||
        (plain && text == QLatin1String("/") && !typingFilter)) {
        openFilter();
        return true;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_D) {
        setDetailed(!detailed);
        return true;
    }
    if (key == Qt::Key_K &&
        (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
        // Shift asks for the subfolders as well.
        compareWithOther(mods & Qt::ShiftModifier);
        return true;
    }
    if (!filtering)
        return false;
    // Ends the filter even after Return has given the keys back to the list.
    if (key == Qt::Key_Escape) {
        endFilter();
        return true;
    }
    // With typing over, the list stays narrowed but its usual keys work again.
    if (!typingFilter)
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        typingFilter = false;
        return true;
    case Qt::Key_Backspace:
        filterLine->backspace();
        return true;
    default:
        break;
    }
    // No name holds a "/"; anything else printable is part of the text.
    if (plain && !text.isEmpty() && text.at(0).isPrint()) {
        if (text != QLatin1String("/"))
            filterLine->insert(text);
        return true;
    }
    return false;
}

void FPanel::openFilter()
{
    // The rows are stored only when the filter opens. On a filter already open they would be the
    // narrowed ones, and the rest would be lost; then only typing is resumed.
    if (!filtering) {
        Listing rows;
        rows.reserve(count());
        for (int r = 0; r < count(); ++r) {
            const FPanelItem* entry = asEntry(item(r));
            rows.append({item(r)->text(), entry && entry->isDir, false});
        }
        filter.setListing(std::move(rows));
        filtering = true;
        filteredPath = currentPath;
        // Its icon is read from the style when the button is made: not before the line is
        // first needed, since few start-ups ever filter.
        filterLine->setClearButtonEnabled(true);
        filterLine->show();
        placeFooter();
    }
    typingFilter = true;
}

void FPanel::endFilter()
{
    if (!filtering)
        return;
    // The name is taken before the rows change, since the item may be reused for another entry or
    // deleted.
    const QListWidgetItem* cur = currentItem();
    const QString current = cur ? cur->text() : QString();
    showRows(closeFilter().listing(), current);
    listed = listedTotals(facts);
    updateSummary();
}

ListingFilter FPanel::closeFilter()
{
    filtering = false;
    typingFilter = false;
    {
        // Clearing the line would otherwise emit textChanged and call applyFilter in the middle of
        // closing.
        const QSignalBlocker quiet(filterLine);
        filterLine->clear();
    }
    filterLine->hide();
    placeFooter();
    // Hands the stored listing to endFilter, while listingShown discards it; the panel is left
    // with an empty filter.
    return std::exchange(filter, ListingFilter());
}

void FPanel::applyFilter(const QString& text)
{
    if (!filtering)
        return;
    const QListWidgetItem* cur = currentItem();
    const QString current = cur ? cur->text() : QString();
    // The filter returns positions in the whole listing, so each new text is matched against all
    // stored rows and deleting a letter brings names back.
    const QList<qsizetype>& kept = filter.apply(text);
    Listing rows;
    rows.reserve(kept.size());
    for (qsizetype i : kept)
        rows.append(filter.listing().at(i));
    listed = listedTotals(facts, text);
    showRows(std::move(rows), current);
    updateSummary();
}

void FPanel::showRows(Listing rows, const QString& current)
{
    const qsizetype n = rows.size();
    ListingBlocks blocks;
    // The rows are already in order, so the block simply lists 0 to n - 1 and fillRows keeps them
    // as they stand.
    blocks.files.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        blocks.files.append(i);
    // As in refresh: a reset of the list serves better when the row counts are far apart.
    if (count() < n / 2 || count() > n * 2)
        clear();
    else
        selectionModel()->clear();
    // Items may now be gone or stand for another entry, so no pointer to a renamed one may remain.
    // The new paint number makes old cursor colours on reused items invalid.
    editingItem = nullptr;
    ++fullPaints;
    fillRows(rows, blocks);
    // The reset makes the view take up the rows that fillRows changed without telling it.
    reset();
    // Gives the list a cursor before the earlier name is looked for, as the filter may have
    // removed that name.
    if (count() > 0)
        setCurrentRow(0);
    if (!current.isEmpty())
        makeCurrentByName(current);
    paintRow(-1);
}

void FPanel::listingShown(const QStringList& names)
{
    readFactsLater(names);
    if (filtering && currentPath != filteredPath) {
        closeFilter(); // the rows are those of the new folder already
    } else if (filtering) {
        // The folder read again (F2, after a copy): the same text over what is there now.
        const QString text = filter.text();
        // Cleared so that openFilter stores the rows just read instead of keeping the old listing.
        // The line still holds its text, and typing stays off so that list keys keep working.
        filtering = false;
        openFilter();
        applyFilter(text);
        typingFilter = false;
    }
    updateSummary();
}

void FPanel::readFactsLater(const QStringList& names)
{
    // A reading of an older listing is of no use any more.
    delete factsReading;
    listed = ListingSummary();
    // A QPromise can be moved but not copied; the shared pointer lets the task and this method
    // both use it.
    auto promise = std::make_shared<QPromise<FactsByName>>();
    auto* watcher = new QFutureWatcher<FactsByName>(this);
    factsReading = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // A task that ended without a result leaves the facts empty.
        if (watcher != factsReading || watcher->future().resultCount() == 0)
            return;
        facts = watcher->result();
        // Cleared before the watcher goes, so that the next reading does not delete a freed
        // object.
        factsReading = nullptr;
        watcher->deleteLater();
        // The filter may have changed during the reading, so the totals use its present text.
        listed = listedTotals(facts, filtering ? filter.text() : QString());
        updateSummary();
        if (detailed)
            viewport()->update();
    });
    watcher->setFuture(promise->future());
    // The old facts go with the task, to be freed on its thread, not here.
    QThreadPool::globalInstance()->start(
        [promise, dir = currentPath, names, old = std::exchange(facts, FactsByName())]() mutable {
            old = FactsByName();
            promise->start();
            promise->addResult(readFacts(dir, names));
            promise->finish();
        });
}

QString FPanel::summaryText() const
{
    return summaryLabel->text();
}

void FPanel::updateSummary()
{
    if (!summaryLabel)
        return;
    // Works on a copy: listed keeps its totals without a selection, so counting again does not add
    // to an earlier count.
    ListingSummary s = listed;
    countSelected(s, facts, selected, filtering ? filter.text() : QString());
    summaryLabel->setText(
        tr("Selected %1 of %2 (%3 of %4)")
            .arg(s.selectedEntries)
            .arg(s.entries)
            .arg(formatSize(quint64(s.selectedBytes)), formatSize(quint64(s.bytes))));
}

void FPanel::setDetailed(bool on)
{
    detailed = on;
    // The view does not own its delegates, so both survive the switch and can be used again.
    setItemDelegate(on ? static_cast<QAbstractItemDelegate*>(detailsDelegate) : briefDelegate);
    viewport()->update();
}

void FPanel::compareWithOther(bool subfolders)
{
    if (!otherPanel || otherPanel == this || currentPath.isEmpty() ||
        otherPanel->currentPath.isEmpty())
        return;
    const WildcardSet hidden(settings().hide_files, Qt::CaseInsensitive);
    CompareOptions options;
    options.subfolders = subfolders;
    // A reader's volumes are FAT: there a name is the same whatever its case.
    options.names =
        readerMode() || otherPanel->readerMode() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    options.hidden = &hidden;
    // The left result belongs to this panel and the right one to the other, wherever they stand in
    // the window. The options point to hidden, which must live until this call returns.
    const FolderDifference d = compareFolders(currentPath, otherPanel->currentPath, options);
    markDifferences(d.left);
    otherPanel->markDifferences(d.right);
    if (d.differences == 0)
        questions().information(this, tr("Compare"), tr("Both folders hold the same entries."));
}

// Replaces the earlier selection instead of adding to it, so an empty set leaves nothing selected.
void FPanel::markDifferences(const QSet<QString>& names)
{
    selected = names;
    paintRow(-1);
}
