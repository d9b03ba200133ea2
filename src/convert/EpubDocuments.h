#pragma once

#include <QString>

class Report;
struct Fb2Book;

struct EpubOptions {
    QString identifier;    // dc:identifier and the table of contents' uid
    QString styleSheet;    // the EPUB_styles setting
    QString fallbackTitle; // for a book whose description names no title
};

// Writes the files of the EPUB made from book into folder, whose META-INF and OEBPS exist:
// the container, the package document, the table of contents, one XHTML file per chapter (at
// least one), a cover page when the book has a usable cover, its pictures and the style sheet.
// False after a message in report when a file cannot be written; files written before stay.
bool writeEpubDocuments(const QString& folder, const Fb2Book& book, const EpubOptions& options,
                        Report& report);
