/*
 * Declares the one QtTest class for the zip reader, the writer and the exchange of archives with
 * other zip tools, whose slots QtTest finds through the meta-object and runs in the order declared
 * here.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

// A test must be a private slot to be run. One whose name ends in _data is not a test itself: it
// supplies the rows for the slot with the same name, so both have to be renamed together.
class TestZip : public QObject
{
    Q_OBJECT

private slots:
    // reader
    void openFailures_data();
    void openFailures();
    void failedOpenLeavesReaderClosed();
    void roundTrip_data();
    void roundTrip();
    void endRecordBehindComment_data();
    void endRecordBehindComment();
    void endRecordSearchIsBounded_data();
    void endRecordSearchIsBounded();
    void zeroEntryCountIgnoresDirectory();
    void lookupIsExactAndFirstWins();
    void skipsUnsupportedAndNameless();
    void emptyEntries();
    void encryption_data();
    void encryption();
    void damagedArchives_data();
    void damagedArchives();
    void byteCap();
    void writesInBoundedChunks();
    void readEntryStopsEarly_data();
    void readEntryStopsEarly();
    void extractArgumentChecks();

    // writer
    void errorTexts_data();
    void errorTexts();
    void writerArgumentChecks();
    void levelChoice_data();
    void levelChoice();
    void headerLayout();
    void addTreeNames_data();
    void addTreeNames();
    void largeStoredFile();
    void namesBecomeLatin1();
    void destructionFinishes();
    void emptyArchive();
    void shortWritesFail_data();
    void shortWritesFail();

    // peers
    void readsInfoZip_data();
    void readsInfoZip();
    void readsInfoZipFromPipe_data();
    void readsInfoZipFromPipe();
    void infoZipWrongPassword();
    void readsPythonZipfile();
    void peersReadOurArchive();
};
