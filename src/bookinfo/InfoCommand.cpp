/*
 * Prints a tab-separated record for each file that can be read and a reason on err for the others.
 * FileByName first gives a path that can be opened, then existence, file type and kind are
 * checked, and only a file that passes goes to readBookInfo. The first reason found skips that
 * file while the loop goes on, so one bad file changes the exit status but not the other records.
 * Files reached by name share one cache for the run.
 */
#include "bookinfo/InfoCommand.h"

#include "bookinfo/BookReaders.h"
#include "bookinfo/FileByName.h"
#include "bookinfo/ReadBookInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace
{

QString kindName(BookKind kind)
{
    switch (kind) {
    case KindFb2:
        return QStringLiteral("fb2");
    case KindLrf:
        return QStringLiteral("lrf");
    case KindPdf:
        return QStringLiteral("pdf");
    case KindRtf:
        return QStringLiteral("rtf");
    case KindTxt:
        return QStringLiteral("txt");
    case KindEpub:
        return QStringLiteral("epub");
    default:
        return QStringLiteral("none");
    }
}

// Keeps one record on one line whatever a book's metadata holds.
QString field(const QString& text)
{
    // The backslash is escaped too, so the text can be restored: a tab becomes \t, but a backslash
    // followed by the letter t becomes \\t.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

int runInfo(const QList<QByteArray>& files, const QString& fb2Pattern, QTextStream& out,
            QTextStream& err)
{
    if (files.isEmpty()) {
        err << "quirebay: --info needs at least one file\n";
        err.flush();
        return 2;
    }
    int status = 0;
    BookCache cache;
    for (const QByteArray& native : files) {
        const FileByName byName(native);
        const QString& file = byName.name;
        const QFileInfo fileInfo(byName.path);
        // The kind comes from the shown name, since a descriptor's path ends in a bare number such
        // as 7.
        const BookKind kind = bookKindOf(QFileInfo(file).fileName(), fb2Pattern);
        QString why;
        // Existence is tested first: a missing file would fail isFile() as well and be reported as
        // "not a file".
        if (!fileInfo.exists())
            why = QStringLiteral("no such file");
        else if (!fileInfo.isFile())
            why = QStringLiteral("not a file");
        else if (kind == KindNone)
            why = QStringLiteral("not a book file");
        // Made anew for each file, so nothing of one book remains in the next record.
        BookInfo info;
        // A descriptor's path names another file once the descriptor is closed: never cached.
        BookCache once;
        BookCache& used = byName.reachedByDescriptor() ? once : cache;
        if (why.isEmpty() && !readBookInfo(info, used, fileInfo.absoluteFilePath(), kind))
            why = QStringLiteral("book information could not be read");
        // Books without metadata are titled by their name, which the descriptor's path lacks.
        if (why.isEmpty() && byName.reachedByDescriptor() &&
            (kind == KindPdf || kind == KindRtf || kind == KindTxt))
            readPlainInfo(file, info);
        if (!why.isEmpty()) {
            err << "quirebay: " << file << ": " << why << '\n';
            // Stays 1 from here on, whatever later files give.
            status = 1;
            continue;
        }
        out << field(file) << '\t' << kindName(info.kind) << '\t' << field(info.author) << '\t'
            << field(info.title) << '\t' << info.date << '\t' << info.size << '\n';
    }
    out.flush();
    err.flush();
    return status;
}
