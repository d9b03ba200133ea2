#include "common/StreamReport.h"
#include "support/TestMain.h"

#include <QBuffer>

// What a script reading the commands' log sees on the stream, and when.
class TestStreamReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesArriveInOrderAndLive();
    void pumpAndEndFlush();
};

void TestStreamReport::linesArriveInOrderAndLive()
{
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    QTextStream out(&device);
    StreamReport report(out);

    report.write(QStringLiteral("first\n"), QString());
    QCOMPARE(device.data(), QByteArray("first\n"));

    for (int i = 0; i < 1000; ++i)
        report.write(QStringLiteral("line %1\n").arg(i), QString());
    // A line after a pause goes out with those before it, without waiting for the end.
    QTest::qSleep(150);
    report.write(QStringLiteral("after a pause\n"), QString());
    QVERIFY(device.data().endsWith("line 999\nafter a pause\n"));

    report.write(QStringLiteral("last\n"), QString());
    report.finish(true);
    QByteArray expected = "first\n";
    for (int i = 0; i < 1000; ++i)
        expected += "line " + QByteArray::number(i) + '\n';
    expected += "after a pause\nlast\n";
    QCOMPARE(device.data(), expected);
}

void TestStreamReport::pumpAndEndFlush()
{
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    QTextStream out(&device);
    {
        StreamReport report(out);
        report.write(QStringLiteral("one\n"), QString());
        report.write(QStringLiteral("two\n"), QString());
        // Pumped after a pause, as a long scan does between its lines.
        QTest::qSleep(150);
        report.pump();
        QCOMPARE(device.data(), QByteArray("one\ntwo\n"));
        report.write(QStringLiteral("three\n"), QString());
    }
    QCOMPARE(device.data(), QByteArray("one\ntwo\nthree\n"));
}

QUIREBAY_TEST_MAIN(TestStreamReport)
#include "tst_stream_report.moc"
