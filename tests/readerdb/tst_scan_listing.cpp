/*
 * Fills one temporary folder with awkward names and file types, lists it with QDir and with
 * listForScan, turns both results into short strings and compares them in order. Names whose bytes
 * are not UTF-8 are looked for in a second list, notUtf8. A folder that does not exist must give
 * two empty lists.
 */
#include "readerdb/ScanListing.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool touch(const QByteArray& path)
{
    // The name goes to open as raw bytes, so one that is not valid UTF-8 reaches the disk
    // unchanged.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

QString described(const ScanEntry& entry)
{
    // Indexed by entry.kind, so the strings must keep the order of the enum's values. The link to
    // Sub reads "link-dir dir link".
    static const char* const kinds[] = {"dir", "file", "other"};
    return entry.name + QLatin1Char(' ') + QLatin1String(kinds[entry.kind]) +
           (entry.link ? QStringLiteral(" link") : QString());
}

} // namespace

// The collection update lists each folder with readdir; QDir's sorted listing of the same folder
// is what its order and its kinds must equal.
class TestScanListing : public QObject
{
    Q_OBJECT
private slots:
    void listsAsQDirDoes()
    {
        QTemporaryDir tmp;
        const QByteArray dir = QFile::encodeName(tmp.path()) + '/';
        // Names that sort differently by case, by code unit and by locale; a character outside
        // the Basic Multilingual Plane beside one above the surrogates.
        for (const char* name :
             {"b.txt", "B.fb2", "a", "Я.epub", "я.lrf", "\xC3\xA4.pdf", ".hidden", "_x", "10", "9",
              "\xF0\x9D\x94\xB8.txt", "\xEF\xBC\xA1.txt", "index.order"})
            QVERIFY(touch(dir + name));
        for (const char* name : {"Sub", "sub", "\xD0\x96", ".dot"})
            QCOMPARE(::mkdir((dir + name).constData(), 0755), 0);
        QCOMPARE(::symlink("Sub", (dir + "link-dir").constData()), 0);
        QCOMPARE(::symlink("b.txt", (dir + "link-file").constData()), 0);
        // With no target, isDir and isFile are both false, so the wanted line is "broken other
        // link".
        QCOMPARE(::symlink("nowhere", (dir + "broken").constData()), 0);
        QCOMPARE(::mkfifo((dir + "fifo.txt").constData(), 0600), 0);
        QVERIFY(touch(dir + "caf\xE9.txt"));
        QCOMPARE(::mkdir((dir + "d\xE9j\xE0").constData(), 0755), 0);

        // QDir::System is needed to get the FIFO and the broken link into the expected list.
        const QFileInfoList expected = QDir(tmp.path())
                                           .entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                              QDir::System | QDir::NoDotAndDotDot,
                                                          QDir::Name | QDir::DirsFirst);
        QStringList wanted;
        for (const QFileInfo& info : expected)
            wanted.append(described({info.fileName(),
                                     info.isDir()    ? ScanEntry::Directory
                                     : info.isFile() ? ScanEntry::File
                                                     : ScanEntry::Other,
                                     info.isSymLink()}));
        const ScanListing listing = listForScan(tmp.path());
        QStringList got;
        for (const ScanEntry& entry : listing.entries)
            got.append(described(entry));
        QCOMPARE(got, wanted);

        QStringList unspelled;
        for (const ScanEntry& entry : listing.notUtf8)
            unspelled.append(described(entry));
        // Each undecodable byte shows as U+FFFD. The regular file is expected as "other" here,
        // while the folder keeps its kind.
        QCOMPARE(unspelled, QStringList({QStringLiteral("caf\uFFFD.txt other"),
                                         QStringLiteral("d\uFFFDj\uFFFD dir")}));
    }

    void missingFolderListsNothing()
    {
        const ScanListing listing = listForScan(QStringLiteral("/nonexistent/folder"));
        QVERIFY(listing.entries.empty());
        QVERIFY(listing.notUtf8.isEmpty());
    }
};

QUIREBAY_TEST_MAIN(TestScanListing)
#include "tst_scan_listing.moc"
