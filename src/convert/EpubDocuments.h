#pragma once

#include "convert/Fb2Book.h"

#include <QString>

#include <memory>

class Report;

struct EpubOptions {
    QString identifier;    // dc:identifier and the table of contents' uid
    QString styleSheet;    // the EPUB_styles setting
    QString fallbackTitle; // for a book whose description names no title
};

// The files of the EPUB made from a book. The frame (container, package document, table of
// contents, cover page, pictures, style sheet) comes from the book's description, heads and
// pictures; each chapter is written on its own as its items come back, so that no more than one
// chapter need be in memory. There is one chapter document at least. Every write gives false
// after a message in report; files written before stay.
class EpubDocuments
{
public:
    EpubDocuments(const Fb2Book& book, const EpubOptions& options, Report& report);
    ~EpubDocuments();
    EpubDocuments(const EpubDocuments&) = delete;
    EpubDocuments& operator=(const EpubDocuments&) = delete;

    // Into folder, whose META-INF and OEBPS exist.
    bool writeFrame(const QString& folder);
    // The XHTML document of chapter index, at path.
    bool writeChapter(const QString& path, qsizetype index, const Chapter& chapter);
    qsizetype chapterCount() const;
    // The chapter's name in OEBPS.
    static QString chapterName(qsizetype index);

    class Writer;

private:
    std::unique_ptr<Writer> d;
};
