/*
 * Turns an FB2 book into an EPUB inside a temporary working folder and hands the finished archive
 * to placeBook. During the single parse, chapters flow into ChapterSpool while description,
 * chapter heads and pictures gather in the Fb2Book. Only after that is the EPUB's frame written
 * and zipped; then the spool is rewound and returns the chapters in the order they came, to be
 * written and zipped one by one. The spool must therefore be opened, filled, rewound and read in
 * that order. Problems are told to the Report where they occur, and the outer function adds the
 * closing FAIL line.
 */
#include "convert/Fb2ToEpub.h"

#include "bookinfo/BookReaders.h"
#include "common/Report.h"
#include "convert/BookId.h"
#include "convert/BookPlacement.h"
#include "convert/EpubDocuments.h"
#include "convert/Fb2Book.h"
#include "settings/Settings.h"
#include "zip/Zip.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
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

// For the HTML form of a message only; the plain form takes the raw text. Without it a path
// holding < or & would be read as markup.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

const QString kMimetype = QStringLiteral("mimetype");
// How often the window is let paint while a book is read and written.
constexpr qint64 kPumpMs = 50;

// Both values go into one arg() call, which fills the markers in a single pass: a path such as
// "a%2.txt" keeps its own %2, where chained calls would put the reason there.
void cantOpen(Report& report, const QString& path, const QString& reason)
{
    report.write(Text::tr("\nCan't open file %1: %2\n").arg(path, reason),
                 Text::tr("<br>Can't open file %1: <b><font color=#ff0000>%2</font><b><br>")
                     .arg(esc(path), esc(reason)));
}

// Writes path holding exactly data; false after a message.
bool writeSmallFile(const QString& path, const QByteArray& data, Report& report)
{
    QFile file(path);
    // QFile buffers what is written, so a full disk may show only at the flush; the size check
    // alone would miss it.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size() &&
        file.flush())
        return true;
    cantOpen(report, path, file.errorString());
    return false;
}

void cantCreate(Report& report, const QString& path)
{
    // The HTML form has no tags of its own, so the whole line can be escaped at once.
    const QString line = Text::tr("\nCan't create directory %1\n").arg(path);
    report.write(line, esc(line));
}

bool makeDirectory(const QString& path, Report& report)
{
    // mkdir also fails when the directory exists already, which in a fresh working folder counts
    // as an error like any other.
    if (QDir().mkdir(path))
        return true;
    cantCreate(report, path);
    return false;
}

// Turns a Zip return code into a bool, reporting a failure on the way, so that several steps can
// be chained with || and stop at the first that fails.
bool zipped(int rc, const QString& path, Report& report)
{
    if (rc == Zip::Ok)
        return true;
    report.write(Text::tr("\nCan't add %1: %2\n").arg(path, Zip::errorText(rc)),
                 Text::tr("<br>Can't add %1: <b><font color=#ff0000>%2</font><b><br>\n")
                     .arg(esc(path), esc(Zip::errorText(rc))));
    return false;
}

// Text and items of chapters held in memory before they all go to disk: a long novel stays
// below both, and both bound the memory (an item costs some 100 bytes however short its text).
constexpr qsizetype kHeldChars = qsizetype(8) << 20;
// Empty lines and heading marks carry no text, so a chapter made of them adds nothing to the
// character count; only this bound sees it.
constexpr qsizetype kHeldItems = 200000;

// Counts UTF-16 units, not bytes: a full kHeldChars of 8,388,608 is 16 MiB of text.
qsizetype charsOf(const Chapter& chapter)
{
    qsizetype chars = 0;
    for (const BodyItem& item : chapter)
        chars += item.text.size();
    return chars;
}

// The chapters of the book being read, kept until the pictures they show are known (they follow
// the body) and handed back one at a time: in memory for a book of usual length, else on disk in
// the working folder. Between chapters and every few thousand elements the window paints and
// Cancel is looked at.
class ChapterSpool : public Fb2ChapterSink
{
public:
    ChapterSpool(const QString& path, Report& report) : m_file(path), m_report(report)
    {
        // Started here because elapsed() has no defined value on a timer that never ran, and
        // keepGoing() reads it on its first call.
        m_clock.start();
    }

    // Call before the first take(). The file is opened for reading too, since next() reads back
    // through the same handle; it is created even when the book stays in memory.
    bool open()
    {
        if (m_file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            m_stream.setDevice(&m_file);
            return true;
        }
        cantOpen(m_report, m_file.fileName(), m_file.errorString());
        return false;
    }

    // Counts the chapter, then holds it or writes it. Going over either bound is final: from then
    // on every chapter goes to disk. With 8,000,000 characters held, a chapter of 500,000 makes
    // 8,500,000, more than 8,388,608, so the held chapters and this one are all written.
    bool take(const Chapter& chapter) override
    {
        ++m_count;
        if (!m_spilled) {
            m_heldChars += charsOf(chapter);
            m_heldItems += chapter.size();
            if (m_heldChars <= kHeldChars && m_heldItems <= kHeldItems) {
                m_held.append(chapter);
                return keepGoing();
            }
            // The held chapters go first, so that the file keeps book order; next() relies on
            // position alone.
            for (const Chapter& held : std::as_const(m_held))
                write(held);
            m_held = QList<Chapter>();
            m_spilled = true;
        }
        write(chapter);
        return writtenWell() && keepGoing();
    }

    // Called by the reader, by take() and by the chapter loop in convert(). Painting is limited to
    // once in kPumpMs, but Cancel is looked at on every call. Once seen it sticks, so cancelled()
    // can still tell the reason after the read has ended.
    bool keepGoing() override
    {
        if (m_clock.elapsed() >= kPumpMs) {
            m_report.pump();
            m_clock.restart();
        }
        m_cancelled = m_cancelled || m_report.cancelRequested();
        return !m_cancelled;
    }

    // Call once, after the last take() and before the first next(): writing and reading share one
    // file position, which must go back to the first chapter.
    bool rewind()
    {
        m_stream.setDevice(nullptr);
        if (!m_file.flush() || !m_file.seek(0))
            return writtenWell();
        m_stream.setDevice(&m_file);
        return true;
    }

    // The next chapter, as take() was given it; chapters past the last are empty.
    bool next(Chapter& chapter)
    {
        chapter.clear();
        // A book can have a body but no items; the spool then holds nothing, while EpubDocuments
        // still counts one chapter. That chapter comes back empty here, and it is not an error.
        if (m_read >= m_count)
            return true;
        if (!m_spilled) {
            // Swapped rather than copied, which leaves an empty list in the slot; a chapter can
            // thus be fetched only once.
            chapter.swap(m_held[m_read++]);
            return true;
        }
        ++m_read;
        qint64 size = 0;
        m_stream >> size;
        // The status is checked on each turn so that a damaged count cannot keep the loop running:
        // the first read past the end of the file stops it.
        for (qint64 i = 0; i < size && m_stream.status() == QDataStream::Ok; ++i) {
            qint8 kind = 0;
            BodyItem item;
            m_stream >> kind >> item.continues >> item.text;
            item.kind = kind;
            chapter.append(item);
        }
        if (m_stream.status() == QDataStream::Ok)
            return true;
        cantOpen(m_report, m_file.fileName(), Text::tr("The file was changed while it was read"));
        return false;
    }

    bool cancelled() const { return m_cancelled; }
    bool failed() const { return m_failed; }

private:
    // The layout next() reads back: the number of items, then kind, continues and text of each.
    // The two must change together. A text item "ab" takes 1 + 1 + 4 + 4 = 10 bytes, the text
    // being a four-byte length and two bytes a character. The kinds run from 1 to 8 and fit a
    // qint8.
    void write(const Chapter& chapter)
    {
        m_stream << qint64(chapter.size());
        for (const BodyItem& item : chapter)
            m_stream << qint8(item.kind) << item.continues << item.text;
    }

    // Asks both stream and file, as either may hold the error. Only the first failure is reported;
    // m_failed then tells convert() that the message is out.
    bool writtenWell()
    {
        if (m_stream.status() == QDataStream::Ok && m_file.error() == QFileDevice::NoError)
            return true;
        if (!m_failed)
            cantOpen(m_report, m_file.fileName(), m_file.errorString());
        m_failed = true;
        return false;
    }

    QFile m_file;
    QDataStream m_stream;
    Report& m_report;
    QElapsedTimer m_clock;
    QList<Chapter> m_held; // all chapters, while they are few
    qsizetype m_heldChars = 0;
    qsizetype m_heldItems = 0;
    // Never goes back to false. While false, m_held has all chapters; once true, it is empty and
    // the file has them.
    bool m_spilled = false;
    qsizetype m_count = 0;
    qsizetype m_read = 0;
    bool m_cancelled = false;
    bool m_failed = false;
};

// Failed means that the reason has been reported already; Cancelled comes without a message, which
// fb2ToEpub() adds.
enum class Outcome { Done, Failed, Cancelled };

// Builds everything in the working folder; until placeBook is called, only the file name of target
// is used. A failure or Cancel before that point therefore leaves an existing book there as it
// was.
Outcome convert(const QString& source, const QString& target, Report& report,
                const Settings& settings, bool replace)
{
    report.writeAndPump(Text::tr("\n    Parse FB2"),
                        Text::tr("<br>&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>Parse "
                                 "FB2</font></b>"));
    QByteArray document;
    QString reason;
    if (!loadFb2Document(source, &document, &reason)) {
        report.write(Text::tr("\nCan't read %1: %2\n").arg(source, reason),
                     Text::tr("<br>Can't read %1: <b><font color=#ff0000>%2</font></b><br>")
                         .arg(esc(source), esc(reason)));
        return Outcome::Failed;
    }

    const QString tmpRoot =
        settings.epub_tmp_dir.isEmpty() ? QDir::tempPath() : settings.epub_tmp_dir;
    if (!QFileInfo(tmpRoot).isDir()) {
        report.write(Text::tr("\nTemporary directory \"%1\" doesn't exist.\n").arg(tmpRoot),
                     Text::tr("<br><b><font color=#ff0000>Temporary directory \"%1\" doesn't "
                              "exist</font></b><br>")
                         .arg(esc(tmpRoot)));
        return Outcome::Failed;
    }
    // A folder of this conversion's own: two conversions never share files, and nothing left
    // by an earlier one can slip into this book. It goes away with every return below.
    const QString pattern = QDir(tmpRoot).absoluteFilePath(QStringLiteral("quirebay-epub-XXXXXX"));
    // QTemporaryDir replaces the six X at the end with characters that make the name unique.
    QTemporaryDir work(pattern);
    if (!work.isValid()) {
        cantCreate(report, pattern);
        return Outcome::Failed;
    }
    const QString folder = work.path();

    // Its chapters list stays empty, because the spool is given as sink; heads still gets one
    // entry for each chapter.
    Fb2Book book;
    Fb2ParseError error;
    ChapterSpool spool(folder + QStringLiteral("/chapters"), report);
    if (!spool.open())
        return Outcome::Failed;
    if (!readFb2Book(document, book, &error, &spool)) {
        // A read stopped by the spool returns false just like a malformed document. The spool is
        // asked first, or a Cancel or a full disk would be shown as a parse error.
        if (spool.cancelled())
            return Outcome::Cancelled;
        if (spool.failed())
            return Outcome::Failed;
        // Made into strings so that one arg() call can fill all three markers, and a % in the
        // parser's message stays untouched.
        const QString where = QString::number(error.line);
        const QString column = QString::number(error.column);
        report.write(
            Text::tr("\nParse error -- Line: %1, Column: %2 -- %3\n")
                .arg(where, column, error.message),
            Text::tr("<br><b><font color=#ff0000>Parse error</font></b> -- Line: %1, Column: "
                     "%2 -- %3<br>")
                .arg(where, column, esc(error.message)));
        return Outcome::Failed;
    }
    // The identifier is made from the source bytes, so this must come before they are released.
    // The fallback title drops only the last suffix: "my.book.fb2" gives "my.book".
    const EpubOptions options{bookIdentifier(document), settings.EPUB_styles,
                              QFileInfo(source).completeBaseName()};
    // The book has its own copies of all it needs, so the source need not stay in memory while the
    // EPUB is made.
    document = QByteArray();

    report.writeAndPump(Text::tr("    Create EPUB"),
                        Text::tr("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>Create "
                                 "EPUB</font></b>"));
    // A document without a body parses without error, so it has to be turned down here.
    if (!book.hasBody) {
        report.write(Text::tr("\nAt least one \"body\" tag should exist\n"),
                     Text::tr("<br><b><font color=#ff0000>At least one \"body\" tag should "
                              "exist</font><b><br>"));
        return Outcome::Failed;
    }
    // Lies beside the folders that are zipped, not inside one, so that the archive is never added
    // to itself.
    const QString archive = folder + QLatin1Char('/') + QFileInfo(target).fileName();
    Zip zip;
    if (const int rc = zip.create(archive); rc != Zip::Ok) {
        report.write(Text::tr("\nCan't open %1: %2\n").arg(archive, Zip::errorText(rc)),
                     Text::tr("<br>Can't open <b><font color=#0000ff>%1</font><b>: <b><font "
                              "color=#ff0000>%2</font><b><br>")
                         .arg(esc(archive), esc(Zip::errorText(rc))));
        return Outcome::Failed;
    }
    const QString mimetype = folder + QLatin1Char('/') + kMimetype;
    if (!writeSmallFile(mimetype, QByteArrayLiteral("application/epub+zip"), report))
        return Outcome::Failed;
    const QString metaInf = folder + QStringLiteral("/META-INF");
    const QString oebps = folder + QStringLiteral("/OEBPS");
    // Apart from OEBPS, so that each addTree() below finds just the current chapter and not the
    // frame's files again. The spool's file in the same folder is called "chapters", so the names
    // do not clash.
    const QString staging = folder + QStringLiteral("/chapter");
    if (!makeDirectory(metaInf, report) || !makeDirectory(oebps, report) ||
        !makeDirectory(staging, report))
        return Outcome::Failed;
    // Needs the whole book read: pictures follow the body, and the table of contents needs all
    // heads.
    EpubDocuments documents(book, options, report);
    if (!documents.writeFrame(folder))
        return Outcome::Failed;

    // The reading system finds the type in the first entry, uncompressed; pictures are stored
    // as they are, since deflating them again gains nothing.
    if (!zipped(zip.storeFile(mimetype), mimetype, report) ||
        !zipped(zip.addTree(metaInf, QString(), Zip::RelativePaths, Zip::AutoMime), metaInf,
                report) ||
        !zipped(zip.addTree(oebps, QString(), Zip::RelativePaths, Zip::AutoMime), oebps, report))
        return Outcome::Failed;
    // Each chapter is written, zipped and removed in turn: neither memory nor the working
    // folder holds more than one.
    if (!spool.rewind())
        return Outcome::Failed;
    Chapter chapter;
    for (qsizetype i = 0; i < documents.chapterCount(); ++i) {
        const QString path = staging + QLatin1Char('/') + EpubDocuments::chapterName(i);
        if (!spool.next(chapter) || !documents.writeChapter(path, i, chapter) ||
            !zipped(zip.addTree(staging, QStringLiteral("OEBPS"), Zip::IgnorePaths, Zip::AutoMime),
                    path, report))
            return Outcome::Failed;
        // The next addTree() takes whatever is in the staging folder, so a chapter left there
        // would be added a second time.
        QFile::remove(path);
        if (!spool.keepGoing())
            return Outcome::Cancelled;
    }
    if (const int rc = zip.finish(); rc != Zip::Ok) {
        report.write(
            Text::tr("\nCan't close archive %1: %2\n").arg(archive, Zip::errorText(rc)),
            Text::tr("<br>Can't close archive %1: <b><font color=#ff0000>%2</font><b><br>\n")
                .arg(esc(archive), esc(Zip::errorText(rc))));
        return Outcome::Failed;
    }

    report.writeAndPump(Text::tr("    Copy to dest."),
                        Text::tr("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#0000ff>Copy to "
                                 "dest.</font></b>"));
    // An existing book is replaced only by the complete new one.
    const CopyResult placed = placeBook(archive, target, replace, [&report](qint64) {
        report.pump();
        return !report.cancelRequested();
    });
    // Asked before ok, so that a Cancel during the copy is not reported as a copy error.
    if (placed.cancelled)
        return Outcome::Cancelled;
    if (!placed.ok) {
        report.write(Text::tr("\nCan't copy: %1\n").arg(placed.error),
                     Text::tr("<br>Can't copy: <b><font color=#ff0000>%1</font></b><br>")
                         .arg(esc(placed.error)));
        return Outcome::Failed;
    }

    report.writeAndPump(
        Text::tr("    OK\n"),
        Text::tr("&nbsp;&nbsp;&nbsp;&nbsp;<b><font color=#00ff00>OK</font></b><br>"));
    // The book is in place by now, so trouble with cleaning up is reported but the outcome stays
    // Done.
    QFile built(archive);
    if (built.exists() && !built.remove()) {
        report.write(Text::tr("\nCan't remove %1: %2\n").arg(archive, built.errorString()),
                     Text::tr("<br>Can't remove %1: <b><font color=#ff0000>%2</font></b><br>")
                         .arg(esc(archive), esc(built.errorString())));
    }
    if (!work.remove()) {
        report.write(
            Text::tr("\nCan't remove old content from %1 directory\n").arg(folder),
            Text::tr("<br>Can't remove old content from %1 directory<br>").arg(esc(folder)));
    }
    return Outcome::Done;
}

} // namespace

// True only when the book was placed. Either way of failing ends with a FAIL line, and the pump
// lets the window show it before the return.
bool fb2ToEpub(const QString& source, const QString& target, Report& report,
               const Settings& settings, bool replace)
{
    const Outcome outcome = convert(source, target, report, settings, replace);
    if (outcome == Outcome::Done)
        return true;
    if (outcome == Outcome::Cancelled)
        report.write(Text::tr("FAIL - Cancelled\n"),
                     Text::tr("<b><font color=#ff0000>FAIL - Cancelled</font></b><br>"));
    else
        report.write(Text::tr("FAIL\n"), Text::tr("<b><font color=#ff0000>FAIL</font></b><br>"));
    report.pump();
    return false;
}
