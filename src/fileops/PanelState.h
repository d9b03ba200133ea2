#pragma once

#include "bookinfo/BookCache.h"

#include <QList>
#include <QSet>
#include <QString>

class Media;

// The data of one file panel that its commands read and change, without the widget: the engines
// of ordering, selection, file operations and sorting take it, and the list widget derives from
// it.
class PanelState
{
public:
    enum Mode { PRS505 = 0, SD = 1, Filesystem = 2 };

    PanelState() = default;
    PanelState(const PanelState&) = delete;
    PanelState& operator=(const PanelState&) = delete;
    virtual ~PanelState() = default;

    QString currentPath;
    // The panel never leaves this directory; a volume's root in reader mode.
    QString rootPath;
    qint32 mode = Filesystem;
    // Names of the selected entries of the current directory.
    QSet<QString> selected;
    QString lastPattern;
    // Set when the listed order differs from the directory's order file.
    bool orderChanged = false;
    // Answers remembered for one file operation (Yes/No to All).
    qint32 fileAnswer = 0;
    qint32 dirFileAnswer = 0;
    qint32 dirAnswer = 0;

    // The book cache and the database's book list are declared before media, which refers to
    // both; the owner deletes media before they go.
    BookCache bookCache;
    QList<BookInfo> dbBooks;
    // The volume's database in reader mode, owned by the panel; null in file-system mode.
    Media* media = nullptr;
    QString mediaFile;

    bool readerMode() const { return mode != Filesystem; }
    // The volume whose links the order and name files may not leave; empty outside a reader.
    QString volume() const { return readerMode() ? rootPath : QString(); }
};
