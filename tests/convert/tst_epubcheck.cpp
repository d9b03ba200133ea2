#include "ConvertFixtures.h"
#include "convert/Fb2ToEpub.h"
#include "settings/Settings.h"
#include "support/BookWriters.h"
#include "support/CaptureReport.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace ConvertFixtures;

// The books the converter makes pass the EPUB checker with no errors.
class TestEpubcheck : public QObject
{
    Q_OBJECT

    // The checker's command: the packaged jar through Java, since its launcher relies on the
    // kernel running jars directly, which is not set up everywhere.
    static QStringList checker()
    {
        const QString jar = QStringLiteral("/usr/share/java/epubcheck.jar");
        const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
        if (QFileInfo::exists(jar) && !java.isEmpty())
            return {java, QStringLiteral("-jar"), jar};
        const QString program = QStandardPaths::findExecutable(QStringLiteral("epubcheck"));
        return program.isEmpty() ? QStringList() : QStringList{program};
    }

private slots:
    void booksPassTheChecker()
    {
        const QStringList command = checker();
        if (command.isEmpty())
            QSKIP("epubcheck is not installed");
        QTemporaryDir tmp;
        Settings settings;
        settings.epub_tmp_dir = tmp.path();
        // The default style sheet points at the reader's built-in fonts (res:///...), which the
        // checker takes for remote resources; the rest of it is checked.
        settings.EPUB_styles = defaultStyleSheet().remove(
            QRegularExpression(QStringLiteral("@font-face \\{[^}]*\\}\n")));
        QVERIFY(!settings.EPUB_styles.contains(QLatin1String("res:")));

        const QString rich =
            body("<title><p>Книга <strong>первая</strong></p></title><epigraph><p>Эпиграф "
                 "<emphasis>курсив</emphasis></p></epigraph><section><title><p>Глава 1</p>"
                 "</title><image l:href=\"#pic\"/><p>Текст &lt;&amp;&gt; <a l:href=\"#n1\">[1]"
                 "</a> H<sub>2</sub>O<image l:href=\"#pic\"/></p><empty-line/><section><p>"
                 "Вложенная</p></section><p>После</p><poem><stanza><v>Стих</v></stanza></poem>"
                 "</section>") +
            "<body name=\"notes\"><section id=\"n1\"><p>Примечание</p></section></body>";
        Fb2Parts full;
        full.description =
            "<title-info><genre>prose_classic</genre><genre>poetry</genre><author><first-name>"
            "Лев</first-name><last-name>Толстой</last-name></author><book-title>Война и мир"
            "</book-title><coverpage><image l:href=\"#cover\"/></coverpage><lang>ru</lang>"
            "</title-info>";
        full.bodies = rich;
        full.binaries = pictureBinary("cover", "JPEG") + pictureBinary("pic");
        Fb2Parts bare; // no title, author, language or genre; an empty body
        bare.description = "<title-info/>";
        bare.bodies = body(QString());
        // Each check costs seconds of Java, so a few books cover the ground: two encodings (the
        // others are compared with UTF-8 in tst_convert), a zipped source, a book with nothing.
        const QList<std::pair<QString, QByteArray>> books = {
            {"utf-8", fb2(full, "UTF-8")},
            {"windows-1251 zipped",
             zipBytes({{QStringLiteral("b.fb2"), fb2(full, "windows-1251"), true}})},
            {"bare", fb2(bare)},
        };

        // The checks run side by side: each one is mostly the Java machine starting.
        QList<QProcess*> runs;
        for (const auto& [name, bytes] : books) {
            const QString source = tmp.filePath(name + ".fb2");
            const QString target = tmp.filePath(name + ".epub");
            QVERIFY(writeFile(source, bytes));
            CaptureReport report;
            QVERIFY2(fb2ToEpub(source, target, report, settings), qPrintable(report.plain));
            auto* p = new QProcess(this);
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(command.first(), command.mid(1) + QStringList{target});
            runs.append(p);
        }
        for (int i = 0; i < runs.size(); ++i) {
            QProcess* p = runs.at(i);
            QVERIFY(p->waitForFinished(500000));
            const QString output = QString::fromUtf8(p->readAll());
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     qPrintable(books.at(i).first + ":\n" + output));
            QVERIFY2(!output.contains(QLatin1String("ERROR")),
                     qPrintable(books.at(i).first + ":\n" + output));
        }
    }
};

QUIREBAY_TEST_MAIN(TestEpubcheck)
#include "tst_epubcheck.moc"
