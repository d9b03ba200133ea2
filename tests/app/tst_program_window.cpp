#include "support/TestMain.h"

#include <QProcess>
#include <QTemporaryDir>

namespace
{

struct Run {
    int code = -1;
    QString out;
    QString err;
};

// The program as a user starts it; it shares the test's private settings store and display.
Run start(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUIREBAY_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

// The window half of the program lives in a module that the program opens only for the window.
class TestProgramWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowComesUp();
    void withoutTheModule();
};

void TestProgramWindow::windowComesUp()
{
    const Run run = start(QStringLiteral(QUIREBAY_PROGRAM), {});
    QVERIFY2(run.code == 0, qPrintable(run.err));
}

void TestProgramWindow::withoutTheModule()
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("quirebay"));
    QVERIFY(QFile::copy(QStringLiteral(QUIREBAY_PROGRAM), program));

    // The commands need none of the window's half.
    const Run version = start(program, {QStringLiteral("--version")});
    QCOMPARE(version.code, 0);
    QVERIFY2(version.out.contains(QStringLiteral(QUIREBAY_VERSION)), qPrintable(version.out));

    const Run window = start(program, {});
    QCOMPARE(window.code, 1);
    QVERIFY2(window.err.startsWith(QStringLiteral("quirebay: ")) &&
                 window.err.contains(QStringLiteral("/quirebay-window.so")),
             qPrintable(window.err));
}

QUIREBAY_TEST_MAIN(TestProgramWindow)
#include "tst_program_window.moc"
