/*
 * Trial-loads the bytes into a throwaway Media, then compares the outermost element's name, so the
 * caller's own book cache and list stay untouched.
 */
#include "readerdb/LoadCheck.h"

#include "readerdb/Media.h"

#include <cstring>

bool loadsAsDatabase(bool card, const QByteArray& data, const QString& root,
                     const QString& booksDir, const QString& dbFile, QString& why)
{
    // Media keeps references to both, so they are declared first and outlive it.
    BookCache scratchCache;
    QList<BookInfo> scratchBooks;
    Media scratch(scratchCache, scratchBooks);
    const bool read = card ? scratch.readCacheXmlData(data, root, booksDir, dbFile, why)
                           : scratch.readMediaXmlData(data, root, booksDir, dbFile, why);
    if (!read)
        return false;
    // The loader counts elements of its name anywhere; the device reads only the outermost one.
    const char* expected = card ? "cache" : "xdbLite";
    // Needs keepDocument at its default of true. For a card, <a><cache/></a> loads, but "a" is
    // found here and refused.
    const char* found = scratch.doc->document_element().name();
    if (std::strcmp(found, expected) != 0) {
        why = Media::tr("The document element is \"%1\" instead of \"%2\".")
                  .arg(QString::fromUtf8(found), QString::fromLatin1(expected));
        return false;
    }
    return true;
}
