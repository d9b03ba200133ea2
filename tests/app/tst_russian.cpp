/*
 * Checks that the window, the dialogs and the report logs come out in Russian, by comparing what
 * they show with the source texts of the translation catalogue. initTestCase fills the set of
 * source texts that verifyNoEnglish searches for, and Qt Test runs it before the test functions.
 * init resets the settings before each test, so no test sees what another one stored. Beside that
 * search, the tests compare single texts with fixed strings, which covers texts that are put
 * together at run time and so match no catalogue entry.
 */
#include "app/Translations.h"
#include "app/quirebay.h"
#include "dialogs/Config.h"
#include "dialogs/EditCSS.h"
#include "dialogs/Info.h"
#include "fileops/FileOps.h"
#include "fileops/PanelState.h"
#include "readerdb/Media.h"
#include "settings/Settings.h"
#include "support/CaptureReport.h"
#include "support/ReaderFixtures.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <memory>

// Started as a Russian user starts it (LANG=ru_RU.UTF-8, set by CTest), the main window, the
// configuration dialog and the style-sheet editor show no English text that the catalogue
// translates.
class RussianTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Translations> translations;
    // Source texts whose translation differs from them: English that must not be seen.
    QSet<QString> translated;

    // Appends the texts of root and of the objects at any depth below it. Hidden widgets count
    // too, as nothing here asks whether a widget is shown.
    static void collect(QObject* root, QStringList& texts)
    {
        QList<QObject*> objects = root->findChildren<QObject*>();
        // findChildren leaves out root itself, whose window title has to be checked as well.
        objects.prepend(root);
        for (QObject* o : objects) {
            if (auto* w = qobject_cast<QWidget*>(o)) {
                texts << w->windowTitle() << w->toolTip();
                if (auto* label = qobject_cast<QLabel*>(w))
                    texts << label->text();
                if (auto* button = qobject_cast<QAbstractButton*>(w))
                    texts << button->text();
                if (auto* group = qobject_cast<QGroupBox*>(w))
                    texts << group->title();
                if (auto* menu = qobject_cast<QMenu*>(w))
                    texts << menu->title();
                // Tab titles are held by index in the tab widget and are not labels of their own,
                // so they are asked for one by one.
                if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
                    for (int i = 0; i < tabs->count(); ++i)
                        texts << tabs->tabText(i);
                }
            }
            // An action is no widget, hence its place outside the branch above. A tool tip or icon
            // text that was not set is derived by Qt from the action's text.
            if (auto* action = qobject_cast<QAction*>(o))
                texts << action->text() << action->toolTip() << action->iconText();
        }
        // A null string equals an empty one, so this drops both. Otherwise untitled widgets would
        // count towards the minimum in verifyNoEnglish.
        texts.removeAll(QString());
    }

    // A failing check in here returns from this helper only: the test is marked as failed, but its
    // caller goes on.
    void verifyNoEnglish(QObject* root)
    {
        QStringList texts;
        collect(root, texts);
        // With hardly any texts collected, the search below would pass without having looked at
        // anything.
        QVERIFY(texts.size() > 20);
        QStringList english;
        for (const QString& text : std::as_const(texts)) {
            // Whole texts are compared: a source text with a placeholder is not recognised once
            // the placeholder is filled in.
            if (translated.contains(text))
                english << text;
        }
        english.removeDuplicates();
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(" | "))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The tests mean nothing in another locale. When this fails, Qt Test skips the test
        // functions.
        QCOMPARE(QLocale::system().name(), QStringLiteral("ru_RU"));
        translations = std::make_unique<Translations>();

        QFile ts(qEnvironmentVariable("QUIREBAY_SOURCE_DIR") +
                 QStringLiteral("/resources/translations/quirebay_ru.ts"));
        QVERIFY(ts.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&ts);
        QString source;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // In a message of the catalogue the source comes before its translation, so source
            // still holds the matching text when the translation is read.
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                const QString translation = xml.readElementText();
                // An empty translation leaves the source text on screen, and one equal to its
                // source cannot be told from English, so neither may count as a mistake.
                if (!translation.isEmpty() && translation != source)
                    translated.insert(source);
            }
        }
        // The loop ends on an error as well as at the end of the file; a catalogue read only in
        // part would let English through unseen.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(translated.size() > 100);
    }

    void init()
    {
        // The store and the settings object are two copies: both are reset, or values loaded by an
        // earlier test would live on in memory.
        QSettings().clear();
        settings().setDefaults();
        settings().store();
    }

    void mainWindow()
    {
        // Declared before the window, so it is destroyed after it.
        ScriptedQuestions q;
        quirebay w;
        w.show();
        verifyNoEnglish(&w);
        // The texts the program keeps in English stay so.
        QCOMPARE(w.windowTitle(), QStringLiteral("Quirebay"));
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("F9"))->text(),
                 QStringLiteral("F9 - FB2/EPUB"));
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("F2"))->text(),
                 QStringLiteral("F2 - Обновить"));
        QCOMPARE(w.findChild<QAction*>(QStringLiteral("actionQuit"))->text(),
                 QStringLiteral("В&ыход"));
    }

    // What the copy log, the scan log and the information frame write around the names.
    void reportsAndFrame()
    {
        QTemporaryDir tmp;
        const QString from = tmp.filePath(QStringLiteral("from"));
        const QString to = tmp.filePath(QStringLiteral("to"));
        for (const QString& file :
             {from + QStringLiteral("/sub/a.txt"), to + QStringLiteral("/sub/a.txt")})
            QVERIFY(ReaderFixtures::writeFile(file, "text"));

        // A folder copied onto itself elsewhere, its file not overwritten.
        ScriptedQuestions q;
        // Both folders hold sub/a.txt, so the copy has one question to ask.
        q.answers = {Questions::No};
        CaptureReport copyLog;
        PanelState panel;
        panel.currentPath = from;
        FileOps(panel, q, copyLog, settings())
            .copyEntries({QStringLiteral("sub")}, to, false, false);
        QVERIFY2(copyLog.plain.contains(QStringLiteral(">Каталог: ")) &&
                     copyLog.plain.contains(QStringLiteral("<Каталог: ")) &&
                     copyLog.plain.contains(QStringLiteral("ПРОПУСК")),
                 qPrintable(copyLog.plain));

        // A new book in a new collection.
        ReaderFixtures::Database db;
        // The database starts without books, so the one file on disk is new and so is the
        // collection of its folder, Poems.
        db.nextId = 1;
        const QString root = tmp.filePath(QStringLiteral("reader"));
        const QString books = root + QStringLiteral("/database/media/books");
        const QString dbFile = ReaderFixtures::makeVolume(
            root, ReaderFixtures::Volume::Internal, db,
            {{QStringLiteral("database/media/books/Poems/new.txt"), "text"}});
        BookCache cache;
        QList<BookInfo> dbBooks;
        Media media(cache, dbBooks);
        QString error;
        QVERIFY2(media.readMediaXml(root, books, dbFile, error), qPrintable(error));
        settings().load();
        CaptureReport scanLog;
        QVERIFY(media.updateCollections(scanLog, settings()));
        QVERIFY2(scanLog.plain.contains(QStringLiteral("    новая книга     - ")) &&
                     scanLog.plain.contains(QStringLiteral("    новая коллекция - Poems")),
                 qPrintable(scanLog.plain));

        // A reading position in the frame.
        quirebay w;
        w.resize(1000, 600);
        w.show();
        BookInfo record(QStringLiteral("Автор"), QStringLiteral("Книга"));
        record.page = 12;
        record.pages = 240;
        record.fromDatabase = true;
        // No db.lrf is written to disk here: the page numbers 12/240 come from this record, stored
        // under the full path.
        cache.insert(books + QStringLiteral("/db.lrf"), record);
        w.info->showItem(cache, books, QStringLiteral("db.lrf"));
        auto* title = w.findChild<QLabel*>(QStringLiteral("title"));
        QVERIFY2(title->text().contains(QStringLiteral("Страница: 12/240")),
                 qPrintable(title->text()));
    }

    void configDialogAndEditor()
    {
        ScriptedQuestions q;
        quirebay w;
        Config dialog(&w);
        dialog.show();
        dialog.findChild<QPushButton*>(QStringLiteral("epub_editstyles"))->click();
        // Makes sure the editor is a child of the dialog, since the search below covers only what
        // hangs under the dialog.
        QVERIFY(dialog.findChild<EditCSS*>());
        verifyNoEnglish(&dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройки Quirebay"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("fb2lrf_ok"))->text(),
                 QStringLiteral("НЕТ"));

        // Messages of the dialog: translated, except the help box's title.
        dialog.findChild<QPushButton*>(QStringLiteral("dir_help"))->click();
        QCOMPARE(q.asked.size(), 1);
        QCOMPARE(q.asked[0].title, QStringLiteral("dir. name replacement"));
        QVERIFY(q.asked[0].text.contains(QStringLiteral("Примеры")));
        // value(0) gives an empty string if nothing was asked, so the comparison fails instead of
        // reading past the end.
        dialog.findChild<QPushButton*>(QStringLiteral("lrfviewer_browse"))->click();
        QCOMPARE(q.askedTexts.value(0), QStringLiteral("Выбор: программа просмотра LRF"));
    }
};

QUIREBAY_TEST_MAIN(RussianTest)
#include "tst_russian.moc"
