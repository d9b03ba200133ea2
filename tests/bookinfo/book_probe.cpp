#include "bookinfo/ReadBookInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>

// Reads one book's information as a panel does, in a process of its own, so that a test can
// hold it to a memory limit: a book that takes too much fails the read instead of the machine.
// Prints author and title and exits 0, or exits 1 when the book could not be read.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quirebay.*=false"));
    if (argc != 2)
        return 2;
    const QString path = QFile::decodeName(argv[1]);
    BookCache cache;
    BookInfo info;
    if (!readBookInfo(info, cache, path, bookKindOf(path, settings().fb2_pattern)))
        return 1;
    std::printf("%s\t%s\n", qPrintable(info.author), qPrintable(info.title));
    return 0;
}
