#include "convert/Fb2ToEpub.h"

#include "bookinfo/BookReaders.h"
#include "common/Report.h"
#include "convert/BookId.h"
#include "convert/EpubDocuments.h"
#include "convert/Fb2Book.h"
#include "settings/Settings.h"
#include "zip/Zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{

// The context under which the catalogue keeps these texts; a class, so that its tools find
// them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Fb2ToEpub)
};

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

const QString kMimetype = QStringLiteral("mimetype");

// Writes path holding exactly data; false after a message.
bool writeSmallFile(const QString& path, const QByteArray& data, Report& report)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size() &&
        file.flush())
        return true;
    report.write(Text::tr("\nCan't open file %1: %2\n").arg(path, file.errorString()),
                 Text::tr("<br>Can't open file %1: <b><font color=#ff0000>%2</font><b><br>")
                     .arg(esc(path), esc(file.errorString())));
    return false;
}

bool makeDirectory(const QString& path, Report& report)
{
    if (QDir().mkdir(path))
        return true;
    const QString line = Text::tr("\nCan't create directory %1\n").arg(path);
    report.write(line, esc(line));
    return false;
}

bool zipped(int rc, const QString& path, Report& report)
{
    if (rc == Zip::Ok)
        return true;
    report.write(Text::tr("\nCan't add %1: %2\n").arg(path, Zip::errorText(rc)),
                 Text::tr("<br>Can't add %1: <b><font color=#ff0000>%2</font><b><br>\n")
                     .arg(esc(path), esc(Zip::errorText(rc))));
    return false;
}

} // namespace

bool fb2ToEpub(const QString& source, const QString& target, Report& report,
               const Settings& settings)
{
    report.writeAndPump(Text::tr("\n    Parse FB2"),
                        Text::tr("<br>&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>Parse "
                                 "FB2</font></b>"));
    QByteArray document;
    if (!loadFb2Document(source, &document))
        return false;
    Fb2Book book;
    Fb2ParseError error;
    if (!readFb2Book(document, book, &error)) {
        const QString where = QString::number(error.line);
        const QString column = QString::number(error.column);
        report.write(
            Text::tr("\nParse error -- Line: %1, Column: %2 -- %3\n")
                .arg(where, column, error.message),
            Text::tr("<br><b><font color=#ff0000>Parse error</font></b> -- Line: %1, Column: "
                     "%2 -- %3<br>")
                .arg(where, column, esc(error.message)));
        return false;
    }

    report.writeAndPump(Text::tr("    Create EPUB"),
                        Text::tr("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>Create "
                                 "EPUB</font></b>"));
    const QString tmpRoot =
        settings.epub_tmp_dir.isEmpty() ? QDir::tempPath() : settings.epub_tmp_dir;
    if (!QFileInfo(tmpRoot).isDir()) {
        report.write(Text::tr("\nTemporary directory \"%1\" doesn't exist.\n").arg(tmpRoot),
                     Text::tr("<br><b><font color=#ff0000>Temporary directory \"%1\" doesn't "
                              "exist</font></b><br>")
                         .arg(esc(tmpRoot)));
        return false;
    }
    // A folder of this conversion's own: two conversions never share files, and nothing left
    // by an earlier one can slip into this book. It goes away with every return below.
    const QString pattern = QDir(tmpRoot).absoluteFilePath(QStringLiteral("quirebay-epub-XXXXXX"));
    QTemporaryDir work(pattern);
    if (!work.isValid())
        return makeDirectory(pattern, report);
    const QString folder = work.path();
    const QString archive = folder + QLatin1Char('/') + QFileInfo(target).fileName();

    Zip zip;
    if (const int rc = zip.create(archive); rc != Zip::Ok) {
        report.write(Text::tr("\nCan't open %1: %2\n").arg(archive, Zip::errorText(rc)),
                     Text::tr("<br>Can't open <b><font color=#0000ff>%1</font><b>: <b><font "
                              "color=#ff0000>%2</font><b><br>")
                         .arg(esc(archive), esc(Zip::errorText(rc))));
        return false;
    }
    const QString mimetype = folder + QLatin1Char('/') + kMimetype;
    if (!writeSmallFile(mimetype, QByteArrayLiteral("application/epub+zip"), report))
        return false;
    const QString metaInf = folder + QStringLiteral("/META-INF");
    const QString oebps = folder + QStringLiteral("/OEBPS");
    if (!makeDirectory(metaInf, report) || !makeDirectory(oebps, report))
        return false;

    if (!book.hasBody) {
        report.write(Text::tr("\nAt least one \"body\" tag should exist\n"),
                     Text::tr("<br><b><font color=#ff0000>At least one \"body\" tag should "
                              "exist</font><b><br>"));
        return false;
    }
    const EpubOptions options{bookIdentifier(document), settings.EPUB_styles,
                              QFileInfo(source).completeBaseName()};
    document.clear();
    if (!writeEpubDocuments(folder, book, options, report))
        return false;

    // The reading system finds the type in the first entry, uncompressed; pictures are stored
    // as they are, since deflating them again gains nothing.
    if (!zipped(zip.storeFile(mimetype), mimetype, report) ||
        !zipped(zip.addTree(metaInf, QString(), Zip::RelativePaths, Zip::AutoMime), metaInf,
                report) ||
        !zipped(zip.addTree(oebps, QString(), Zip::RelativePaths, Zip::AutoMime), oebps, report))
        return false;
    if (const int rc = zip.finish(); rc != Zip::Ok) {
        report.write(
            Text::tr("\nCan't close archive %1: %2\n").arg(archive, Zip::errorText(rc)),
            Text::tr("<br>Can't close archive %1: <b><font color=#ff0000>%2</font><b><br>\n")
                .arg(esc(archive), esc(Zip::errorText(rc))));
        return false;
    }

    report.writeAndPump(Text::tr("    Copy to dest."),
                        Text::tr("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>Copy to "
                                 "dest.</font></b>"));
    // QFile::copy never replaces the target and shows it only once complete.
    QFile built(archive);
    if (!built.copy(target)) {
        report.write(Text::tr("\nCan't copy: %1\n").arg(built.errorString()),
                     Text::tr("<br>Can't copy: <b><font color=#ff0000>%1</font></b><br>")
                         .arg(esc(built.errorString())));
        return false;
    }

    report.writeAndPump(
        Text::tr("    OK\n"),
        Text::tr("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#00ff00>OK</font></b><br>"));
    if (!built.remove()) {
        report.write(Text::tr("\nCan't remove %1: %2\n").arg(archive, built.errorString()),
                     Text::tr("<br>Can't remove %1: <b><font color=#ff0000>%2</font></b><br>")
                         .arg(esc(archive), esc(built.errorString())));
        return false;
    }
    if (!work.remove()) {
        report.write(
            Text::tr("\nCan't remove old content from %1 directory\n").arg(folder),
            Text::tr("<br>Can't remove old content from %1 directory<br>").arg(esc(folder)));
        return false;
    }
    return true;
}
