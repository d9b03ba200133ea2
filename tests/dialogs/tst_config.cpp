/*
 * Works the configuration dialog by mouse clicks and key presses and checks that changes land in
 * the shared settings() record while the dialog is still open. init() gives each row a clean store
 * and record; a test then changes the record where needed and calls open(), in that order, because
 * the dialog takes its values when it is built. Widgets are found by object name through widget(),
 * record fields by key through keyValue(), so the tables of names tie the two together. Questions
 * and file or colour dialogs are answered by the scripted object q.
 */
#include "dialogs/Colours.h"
#include "dialogs/Config.h"
#include "dialogs/EditCSS.h"
#include "settings/Settings.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

namespace
{
// Backgrounds that tell valid from invalid, on the OK button and on the labels beside the fields.
const QColor validColour(128, 255, 128);
const QColor invalidColour(255, 128, 128);

// The record's field of that key, by name.
QVariant keyValue(const QString& key)
{
// Expands to one comparison per key in the settings list, so a key added there can be looked up
// without a change here. fromValue() keeps the field's own type, which lets callers take out a
// bool, a string or an Rgb. A misspelt key stops the program instead of giving an empty value that
// might pass a comparison.
#define QUIREBAY_TEST_KEY(type, k, def)                                                            \
    if (key == QLatin1String(#k))                                                                  \
        return QVariant::fromValue(settings().k);
    QUIREBAY_SETTINGS_KEYS(QUIREBAY_TEST_KEY)
#undef QUIREBAY_TEST_KEY
    qFatal("no settings key %s", qPrintable(key));
}

// Sets a level to date and moves the date level's own criterion (author) to level 3 or 1.
void putDateOnLevel(Settings& s, int level)
{
    // All four flags are written, so author and date change places and neither is chosen twice.
    // Any level but 1 puts author first and date third; level 2 is not touched.
    s.sort1_author = level != 1;
    s.sort1_date = level == 1;
    s.sort3_author = level == 1;
    s.sort3_date = level != 1;
}
} // namespace

// The folder and its files serve the whole run, while q and dialog are made anew for each test
// row.
class TestConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<ScriptedQuestions> q;
    std::unique_ptr<Config> dialog;

    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    void open()
    {
        dialog = std::make_unique<Config>();
        dialog->show();
        // Simulated clicks need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // Never returns null: a wrong name or type ends the program with the name in its message. As a
    // side effect it can change the current tab, which the dialog also writes to
    // settings().current_index.
    template <typename T> T* widget(const QString& name)
    {
        T* w = dialog->findChild<T*>(name);
        if (!w)
            qFatal("no widget %s", qPrintable(name));
        // Bring its tab to the front, as the user would before touching it.
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabs"));
        // A widget that lies outside the pages matches none of them and leaves the current tab as
        // it is.
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(w))
                tabs->setCurrentIndex(i);
        }
        return w;
    }

    // Clicks where a check box or radio button has its indicator; a push button in its middle.
    static void click(QAbstractButton* button)
    {
        // A layout may stretch a check box far beyond its label, and a click in the empty part
        // does nothing, so the point is taken 6 pixels from the left at half height.
        const bool indicator =
            qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        const QPoint at = indicator ? QPoint(6, button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Types as a user does: keyClicks knows only ASCII, so other letters arrive as text, the
    // way an input method sends them, and a line break is the Return key.
    static void typeText(QWidget* w, const QString& text)
    {
        // Goes by UTF-16 unit: "a" is below 0x80 and is sent as a key, "К" is 0x41A and is sent as
        // text.
        for (const QChar c : text) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(w, Qt::Key_Return);
            else if (c.unicode() < 0x80)
                QTest::keyClick(w, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // Replaces the whole text; the first key typed replaces the selection.
    static void type(QLineEdit* edit, const QString& text)
    {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // With no text to type there is no first key to replace the selection, so it is deleted
        // here.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    }

    QPushButton* okButton() { return widget<QPushButton>(QStringLiteral("ok_b")); }
    // The text as set, markup included; empty means that nothing is reported, which need not mean
    // that all fields are valid.
    QString errorLine() { return widget<QLabel>(QStringLiteral("errstr"))->text(); }

    static QColor background(const QWidget* w, QPalette::ColorRole role)
    {
        // Reads the active colours whether or not the window has the focus at that moment, so the
        // result does not depend on the desktop.
        return w->palette().color(QPalette::Active, role);
    }

    void verifyOk(bool valid)
    {
        QPushButton* ok = okButton();
        QCOMPARE(ok->isEnabled(), valid);
        QCOMPARE(ok->text(), valid ? QStringLiteral("OK") : QStringLiteral("Invalid"));
        QCOMPARE(background(ok, QPalette::Button), valid ? validColour : invalidColour);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // An empty file is enough: with the execute bit it passes as a viewer or converter, as
        // nothing here starts it. styles.css lacks the bit and tmp is a folder, so the three also
        // serve as wrong answers for one another in pathFields().
        QFile tool(path("tool"));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.close();
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile styles(path("styles.css"));
        QVERIFY(styles.open(QIODevice::WriteOnly));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tmp")));
    }

    void init()
    {
        // Storing the defaults and loading them back gives the store and the record the same
        // content. Both matter, since the dialog takes values such as check marks from the record
        // but the style sheet and the tab from the store.
        QSettings().clear();
        Settings& s = settings();
        s.setDefaults();
        s.store();
        s.load();
        q = std::make_unique<ScriptedQuestions>();
    }

    void cleanup()
    {
        // The dialog goes first, while q is still there to answer whatever it might ask.
        dialog.reset();
        q.reset();
    }

    void checkBoxesReachTheirKeys_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("dateLevel"); // the sort level whose rule widgets are disabled
        const char* rows[][2] = {
            {"rmouse_sel", "rmouse_selects"},
            {"insert_sel", "insert_selects"},
            {"cmouse_sel", "cmouse_selects"},
            {"smouse_sel", "smouse_selects"},
            {"html_rep", "html_report"},
            {"collect_dbg", "collect_debug"},
            {"conf_dir", "conf_non_empty_dirs"},
            {"conf_over", "conf_overwrite"},
            {"conf_exit", "conf_exit"},
            {"verify_move", "verify_move"},
            {"log_disapp", "log_disappears"},
            {"dir_case", "repl_casesensitive"},
            {"dir_greedy", "repl_greedy"},
            {"tr_author", "translit_author"},
            {"tr_title", "translit_title"},
            {"tr_clear", "translit_clear"},
            {"concat", "concatenate"},
            {"others_s", "create_others"},
            {"coll_enum", "enumerate_collections"},
            {"coll_empty", "create_empty_collections"},
            {"coll_dummy", "dummy_books_in_empty_collections"},
            {"s1_cs", "s1_casesensitive"},
            {"s1_gr", "s1_greedy"},
            {"s2_cs", "s2_casesensitive"},
            {"s2_gr", "s2_greedy"},
            {"s3_cs", "s3_casesensitive"},
            {"s3_gr", "s3_greedy"},
            {"fb2lrf_utmp", "fb2lrf_usetmp"},
            {"fb2lrf_scmd", "fb2lrf_show_cmd"},
            {"fb2lrf_serr", "fb2lrf_show_on_error"},
            {"fb2lrf_ovr", "fb2lrf_override_env"},
        };
        for (const auto& row : rows) {
            // The rule widgets of a level are disabled while it sorts by date, and a disabled box
            // ignores clicks. Boxes of level 3 therefore need the date on level 1; the others can
            // leave it on level 3.
            const int dateLevel = QByteArray(row[0]).startsWith("s3_") ? 1 : 3;
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1])
                                  << dateLevel;
        }
    }

    void checkBoxesReachTheirKeys()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        QFETCH(int, dateLevel);
        Settings& s = settings();
        // Enable what the row's box depends on.
        s.translit_clear = box != QLatin1String("tr_author") && box != QLatin1String("tr_title");
        s.create_empty_collections = true;
        putDateOnLevel(s, dateLevel);
        open();

        auto* check = widget<QCheckBox>(box);
        const bool before = keyValue(key).toBool();
        QCOMPARE(check->isChecked(), before);
        click(check);
        QCOMPARE(keyValue(key).toBool(), !before);
        QCOMPARE(check->isChecked(), !before);
        // The second click checks the way back, so a box that can only switch its key one way
        // fails whatever the default is.
        click(check);
        QCOMPARE(keyValue(key).toBool(), before);
    }

    void radiosReachTheirKeys_data()
    {
        QTest::addColumn<QString>("other");    // the radio that turns the key off
        QTest::addColumn<QString>("positive"); // the radio that turns it on
        QTest::addColumn<QString>("key");
        QTest::newRow("selection") << "sel_files"
                                   << "sel_dirs"
                                   << "select_directories";
        QTest::newRow("sort order") << "sorder_d"
                                    << "sorder_a"
                                    << "sort_order_asc";
        QTest::newRow("F9 action") << "f9_epub"
                                   << "f9_lrf"
                                   << "f9_lrf";
    }

    void radiosReachTheirKeys()
    {
        QFETCH(QString, other);
        QFETCH(QString, positive);
        QFETCH(QString, key);
        const bool initially = keyValue(key).toBool();
        open();
        QCOMPARE(widget<QRadioButton>(positive)->isChecked(), initially);
        QCOMPARE(widget<QRadioButton>(other)->isChecked(), !initially);

        // Clicking a radio button that is already on changes nothing, so the test starts with the
        // one that is off, whatever the default, and then goes back.
        click(widget<QRadioButton>(initially ? other : positive));
        QCOMPARE(keyValue(key).toBool(), !initially);
        click(widget<QRadioButton>(initially ? positive : other));
        QCOMPARE(keyValue(key).toBool(), initially);
    }

    void f9ChoiceRelabelsTheKey()
    {
        open();
        // The spy is attached before the clicks. Two signals in all means one per change of
        // choice, though each change toggles two buttons, and it relies on EPUB being the initial
        // choice.
        QSignalSpy labels(dialog.get(), &Config::f9LabelChanged);
        click(widget<QRadioButton>(QStringLiteral("f9_lrf")));
        click(widget<QRadioButton>(QStringLiteral("f9_epub")));
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0][0].toString(), QStringLiteral("F9 - FB2LRF"));
        QCOMPARE(labels[1][0].toString(), QStringLiteral("F9 - FB2/EPUB"));
    }

    void textFieldsReachTheirKeys_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("hide_files") << "hide_files"
                                    << "hide_files"
                                    << ".*,*.bak,~*";
        QTest::newRow("fb2_patt") << "fb2_patt"
                                  << "fb2_pattern"
                                  << "*.fb2";
        QTest::newRow("root_prs") << "root_prs"
                                  << "root_prs"
                                  << "database/Книги";
        QTest::newRow("root_sd") << "root_sd"
                                 << "root_sd"
                                 << "";
        // The spaces around the dash belong to the separator and must not be trimmed.
        QTest::newRow("concat_s") << "concat_s"
                                  << "concatenate_separator"
                                  << " - ";
        QTest::newRow("others_prs") << "others_prs"
                                    << "others_prsname"
                                    << "Прочее";
        QTest::newRow("others_sd") << "others_sd"
                                   << "others_sdname"
                                   << "Rest SD";
    }

    void textFieldsReachTheirKeys()
    {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(QString, text);
        // concat_s accepts keys only while concatenation is on.
        settings().concatenate = true;
        open();
        auto* edit = widget<QLineEdit>(field);
        QCOMPARE(edit->text(), keyValue(key).toString());
        type(edit, text);
        QCOMPARE(keyValue(key).toString(), text);
    }

    void spinBoxReachesItsKey()
    {
        open();
        auto* spin = widget<QSpinBox>(QStringLiteral("conf_max"));
        QCOMPARE(spin->value(), 100);
        QCOMPARE(spin->maximum(), 65536);
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        // 0 is accepted as a limit of its own; typing 2500 then passes through 2, 25 and 250, and
        // the final value is the one that counts.
        QTest::keyClicks(spin, QStringLiteral("0"));
        QCOMPARE(settings().conf_max_files, 0);
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QStringLiteral("2500"));
        QCOMPARE(settings().conf_max_files, 2500);
    }

    void colourButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        const char* rows[][2] = {
            {"reg_fg", "reg_fg_color"},
            {"reg_bg", "reg_bg_color"},
            {"sel_fg", "sel_fg_color"},
            {"sel_bg", "sel_bg_color"},
            {"nf_reg_fg", "nf_reg_fg_color"},
            {"nf_reg_bg", "nf_reg_bg_color"},
            {"nf_sel_fg", "nf_sel_fg_color"},
            {"nf_sel_bg", "nf_sel_bg_color"},
            {"ord_unchanged", "ord_unchanged_color"},
            {"ord_changed", "ord_changed_color"},
        };
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }

    void colourButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, key);
        open();
        auto* b = widget<QPushButton>(button);
        const QColor initial = toQColor(keyValue(key).value<Rgb>());
        QCOMPARE(background(b, QPalette::Button), initial);
        QVERIFY(b->text().isEmpty());

        const QColor picked(12, 34, 56);
        QColor offered;
        // Called in place of showing the dialog, from within click(). It notes the colour the
        // dialog was opened with before choosing another.
        q->dialogHandler = [&](QDialog& d) {
            auto& colours = static_cast<QColorDialog&>(d);
            offered = colours.currentColor();
            colours.setCurrentColor(picked);
            colours.accept();
            return int(QDialog::Accepted);
        };
        click(b);
        QCOMPARE(offered, initial);
        QCOMPARE(toQColor(keyValue(key).value<Rgb>()), picked);
        // The button must show the colour in its disabled state as well, because the palette keeps
        // separate colours for each state.
        QCOMPARE(b->palette().color(QPalette::Disabled, QPalette::Button), picked);

        // A colour tried out and then rejected must leave the key and the button at the earlier
        // choice.
        q->dialogHandler = [&](QDialog& d) {
            static_cast<QColorDialog&>(d).setCurrentColor(Qt::yellow);
            d.reject();
            return int(QDialog::Rejected);
        };
        click(b);
        QCOMPARE(toQColor(keyValue(key).value<Rgb>()), picked);
        QCOMPARE(background(b, QPalette::Button), picked);
    }

    void pathFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("indicator");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("rejected");
        const QString tool = path("tool");
        const QString styles = path("styles.css");
        const QString tmp = path("tmp");
        // The styles file exists but cannot be executed, so existence alone is not enough.
        QTest::newRow("FB2 viewer") << "fb2viewer_l"
                                    << "fb2_ok"
                                    << "fb2_viewer" << tool << styles;
        // A folder usually has its execute bit set, so this row guards against a check of that bit
        // alone.
        QTest::newRow("LRF viewer") << "lrfviewer_l"
                                    << "lrf_ok"
                                    << "lrf_viewer" << tool << tmp;
        QTest::newRow("converter") << "fb2lrf_l"
                                   << "fb2lrf_ok"
                                   << "fb2lrf" << tool << path("missing");
        QTest::newRow("styles file") << "fb2styles_l"
                                     << "fb2styles_ok"
                                     << "fb2lrf_styles_file" << styles << tmp;
        QTest::newRow("EPUB temporary directory") << "epub_tmp_l"
                                                  << "epub_tmp_ok"
                                                  << "epub_tmp_dir" << tmp << styles;
        QTest::newRow("LRF temporary directory") << "fb2lrf_tmp_l"
                                                 << "fb2lrf_tmp_ok"
                                                 << "fb2lrf_tmp_dir" << tmp << tool;
        // The rejected line lacks %OUT; a conversion needs both %INP and %OUT.
        QTest::newRow("command line") << "fb2lrf_cmd"
                                      << "fb2lrf_cmd_ok"
                                      << "fb2lrf_cmd"
                                      << "%FB2LRF %STYLES %INP -o %OUT"
                                      << "%FB2LRF %INP";
    }

    void pathFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, indicator);
        QFETCH(QString, key);
        QFETCH(QString, accepted);
        QFETCH(QString, rejected);
        open();
        auto* edit = widget<QLineEdit>(field);
        auto* light = widget<QLabel>(indicator);

        // Typing sends one key at a time, so the field passes through many unfinished paths; the
        // checks look at the final one.
        type(edit, accepted);
        QCOMPARE(light->text(), QStringLiteral("OK"));
        QCOMPARE(background(light, QPalette::Window), validColour);
        // Without this a label does not paint its Window colour, and the light would have no
        // visible background.
        QVERIFY(light->autoFillBackground());
        QCOMPARE(keyValue(key).toString(), accepted);

        type(edit, rejected);
        QCOMPARE(light->text(), QStringLiteral("NA"));
        QCOMPARE(background(light, QPalette::Window), invalidColour);
        // A rejected path empties the key, so the record does not hold an unusable one, while the
        // field keeps the text for the user to correct.
        QVERIFY(keyValue(key).toString().isEmpty());
        QCOMPARE(edit->text(), rejected);
        // Paths never hold the OK button back.
        verifyOk(true);
    }

    void missingViewerIsEmptiedAtOpen()
    {
        // Both paths are put in the record without typing, so it is the check made on opening that
        // empties the first and passes the second.
        settings().fb2_viewer = path("no-such-viewer");
        settings().epub_tmp_dir = path("tmp");
        open();
        QCOMPARE(widget<QLabel>(QStringLiteral("fb2_ok"))->text(), QStringLiteral("NA"));
        QVERIFY(settings().fb2_viewer.isEmpty());
        QCOMPARE(widget<QLineEdit>(QStringLiteral("fb2viewer_l"))->text(), path("no-such-viewer"));
        QCOMPARE(widget<QLabel>(QStringLiteral("epub_tmp_ok"))->text(), QStringLiteral("OK"));
        // The converter is not set by default, its command line is.
        QCOMPARE(widget<QLabel>(QStringLiteral("fb2lrf_ok"))->text(), QStringLiteral("NA"));
        QCOMPARE(widget<QLabel>(QStringLiteral("fb2lrf_cmd_ok"))->text(), QStringLiteral("OK"));
        QCOMPARE(widget<QLabel>(QStringLiteral("fb2lrf_env_ok"))->text(), QStringLiteral("OK"));
    }

    void browseButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("FB2 viewer") << "fb2viewer_browse"
                                    << "fb2viewer_l"
                                    << "fb2_viewer"
                                    << "Select FB2 Viewer" << path("tool");
        QTest::newRow("LRF viewer") << "lrfviewer_browse"
                                    << "lrfviewer_l"
                                    << "lrf_viewer"
                                    << "Select LRF Viewer" << path("tool");
        QTest::newRow("converter") << "fb2lrf_browse"
                                   << "fb2lrf_l"
                                   << "fb2lrf"
                                   << "Select FB2LRF convertor" << path("tool");
        QTest::newRow("styles") << "fb2styles_browse"
                                << "fb2styles_l"
                                << "fb2lrf_styles_file"
                                << "Select FB2LRF styles file" << path("styles.css");
        QTest::newRow("EPUB temp") << "epub_tmp_browse"
                                   << "epub_tmp_l"
                                   << "epub_tmp_dir"
                                   << "Select EPUB temp. directory" << path("tmp");
        QTest::newRow("LRF temp") << "fb2lrf_tmp_browse"
                                  << "fb2lrf_tmp_l"
                                  << "fb2lrf_tmp_dir"
                                  << "Select FB2LRF temp. directory" << path("tmp");
    }

    void browseButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(QString, caption);
        QFETCH(QString, chosen);
        open();
        auto* edit = widget<QLineEdit>(field);
        const QString before = edit->text();

        click(widget<QPushButton>(button)); // nothing chosen
        QCOMPARE(q->askedTexts, QStringList{caption});
        QCOMPARE(edit->text(), before);

        q->fileAnswers = {chosen};
        click(widget<QPushButton>(button));
        QCOMPARE(edit->text(), chosen);
        QCOMPARE(keyValue(key).toString(), chosen);
    }

    void invalidRuleHoldsOkBack_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("level"); // 0: the collection-name rule
        QTest::newRow("collection names") << "dir_rules"
                                          << "coll_names_replacement" << 0;
        QTest::newRow("first sort key") << "s1_re"
                                        << "s1_sort_replacement" << 1;
        QTest::newRow("second sort key") << "s2_re"
                                         << "s2_sort_replacement" << 2;
        QTest::newRow("third sort key") << "s3_re"
                                        << "s3_sort_replacement" << 3;
    }

    void invalidRuleHoldsOkBack()
    {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(int, level);
        // The level under test must not sort by date, or its rule field would be disabled; for
        // level 3 the date moves to level 1.
        putDateOnLevel(settings(), level == 3 ? 1 : 3);
        open();
        auto* edit = widget<QLineEdit>(field);
        const QString before = keyValue(key).toString();
        // A reference into the shared record, so the checks below see each later change. Levels
        // count from 1 and the array from 0: level 3 is sortRule[2].
        const CompiledRule& compiled =
            level == 0 ? settings().collNamesRule : settings().sortRule[level - 1];

        // The form is right but the pattern "(" is an unclosed group, so there is an error to
        // show. The expected wording is taken from QRegularExpression itself and so follows the Qt
        // in use.
        type(edit, QStringLiteral("s/(/x/"));
        QVERIFY2(errorLine().startsWith(QStringLiteral("<b><font color=#ff0000>")),
                 qPrintable(errorLine()));
        QVERIFY(errorLine().contains(QRegularExpression(QStringLiteral("(")).errorString()));
        verifyOk(false);
        // A broken rule leaves the last good one in the record, unlike a rejected path, which
        // empties its key.
        QCOMPARE(keyValue(key).toString(), before);

        // Not a rule at all: invalid, but nothing to explain.
        type(edit, QStringLiteral("s/a/b"));
        verifyOk(false);
        QVERIFY(errorLine().isEmpty());
        QCOMPARE(keyValue(key).toString(), before);

        type(edit, QStringLiteral("s/x/y/"));
        verifyOk(true);
        QVERIFY(errorLine().isEmpty());
        QCOMPARE(keyValue(key).toString(), QStringLiteral("s/x/y/"));
        QCOMPARE(compiled.pattern.pattern(), QStringLiteral("x"));
        QCOMPARE(compiled.replacement, QStringLiteral("y"));

        // An empty field is valid and means no rule; the compiled pattern is emptied too, so the
        // former one stops applying.
        type(edit, QString());
        verifyOk(true);
        QVERIFY(keyValue(key).toString().isEmpty());
        QVERIFY(compiled.pattern.pattern().isEmpty());
    }

    void okWaitsForEveryField()
    {
        open();
        // "[" opens a character class that is never closed. The message is kept to compare with
        // after other errors have come and gone.
        type(widget<QLineEdit>(QStringLiteral("dir_rules")), QStringLiteral("s/[/x/"));
        const QString ruleError = errorLine();
        verifyOk(false);

        // A sound sort set-up and a sound environment do not make the broken rule acceptable.
        click(widget<QRadioButton>(QStringLiteral("s1_t")));
        click(widget<QRadioButton>(QStringLiteral("s2_a")));
        verifyOk(false);
        QCOMPARE(errorLine(), ruleError);
        auto* env = widget<QPlainTextEdit>(QStringLiteral("fb2lrf_env"));
        env->moveCursor(QTextCursor::End);
        // A line without "=" puts its own message in the error line; completing it to "X=1" has to
        // bring the rule's message back and not clear the line.
        typeText(env, QStringLiteral("\nX"));
        QVERIFY(errorLine().contains(QStringLiteral("Invalid environment syntax")));
        typeText(env, QStringLiteral("=1"));
        verifyOk(false);
        QCOMPARE(errorLine(), ruleError);

        type(widget<QLineEdit>(QStringLiteral("dir_rules")), QStringLiteral("s/x/y/"));
        verifyOk(true);
        QVERIFY(errorLine().isEmpty());
    }

    void sortCriteria()
    {
        open();
        const auto ruleWidgetsEnabled = [this](int level) {
            const QString prefix = QStringLiteral("s%1_").arg(level);
            QList<bool> enabled;
            for (const char* suffix : {"l", "re", "cs", "gr"})
                enabled.append(widget<QWidget>(prefix + QLatin1String(suffix))->isEnabled());
            return enabled;
        };
        const QList<bool> on{true, true, true, true};
        const QList<bool> off{false, false, false, false};
        QCOMPARE(ruleWidgetsEnabled(1), on);
        QCOMPARE(ruleWidgetsEnabled(3), off);

        // Date is now on levels 1 and 3, which is refused, though the choice itself is already in
        // the record. Level 1 loses its rule widgets because it sorts by date.
        click(widget<QRadioButton>(QStringLiteral("s1_d")));
        QVERIFY(settings().sort1_date);
        QVERIFY(!settings().sort1_author);
        QCOMPARE(ruleWidgetsEnabled(1), off);
        QCOMPARE(errorLine(),
                 QStringLiteral("<b><font color=#ff0000>auhtor/title/data should appear only "
                                "once</font></b>"));
        verifyOk(false);

        // Author moves to level 3, which ends the double use of date and gives level 3 its rule
        // widgets back. The criteria are then numbered 3 for date and 1 for author.
        click(widget<QRadioButton>(QStringLiteral("s3_a")));
        QCOMPARE(ruleWidgetsEnabled(3), on);
        QVERIFY(errorLine().isEmpty());
        verifyOk(true);
        QCOMPARE(settings().sortCriterion(1), 3);
        QCOMPARE(settings().sortCriterion(3), 1);

        // Author on levels 2 and 3, then title back on level 2: a repeat counts for author as well
        // as for date.
        click(widget<QRadioButton>(QStringLiteral("s2_a")));
        verifyOk(false);
        click(widget<QRadioButton>(QStringLiteral("s2_t")));
        verifyOk(true);
    }

    void environment()
    {
        open();
        auto* env = widget<QPlainTextEdit>(QStringLiteral("fb2lrf_env"));
        auto* light = widget<QLabel>(QStringLiteral("fb2lrf_env_ok"));
        env->selectAll();
        QTest::keyClick(env, Qt::Key_Delete);
        // The empty line between the pairs is allowed and is stored as typed.
        typeText(env, QStringLiteral("A=1\n\nB=2"));
        QCOMPARE(light->text(), QStringLiteral("OK"));
        QCOMPARE(settings().fb2lrf_env, QStringLiteral("A=1\n\nB=2"));
        verifyOk(true);

        // After the Return key the text is still valid and is stored; the "C" makes it invalid and
        // is not. That is why the record ends in "B=2" and a line feed in the last check.
        typeText(env, QStringLiteral("\nC"));
        QCOMPARE(light->text(), QStringLiteral("NA"));
        QCOMPARE(background(light, QPalette::Window), invalidColour);
        QCOMPARE(background(light, QPalette::Button), invalidColour);
        QCOMPARE(errorLine(), QStringLiteral("<b><font color=#ff0000>Invalid environment syntax: "
                                             "should be VAR=VALUE pair</font></b>"));
        verifyOk(false);
        QCOMPARE(settings().fb2lrf_env, QStringLiteral("A=1\n\nB=2\n"));
    }

    void dependentWidgets_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("dependents");
        QTest::addColumn<bool>("enabledWhenChecked");
        QTest::newRow("concatenate") << "concat" << QStringList{"concat_l", "concat_s"} << true;
        QTest::newRow("others") << "others_s"
                                << QStringList{"others_lprs", "others_prs", "others_lsd",
                                               "others_sd"}
                                << true;
        QTest::newRow("empty collections") << "coll_empty" << QStringList{"coll_dummy"} << true;
        // This box works the other way round: checked, it disables its two dependents.
        QTest::newRow("clear transliteration")
            << "tr_clear" << QStringList{"tr_author", "tr_title"} << false;
    }

    void dependentWidgets()
    {
        QFETCH(QString, box);
        QFETCH(QStringList, dependents);
        QFETCH(bool, enabledWhenChecked);
        open();
        auto* check = widget<QCheckBox>(box);
        // Two rounds show both states of the box whatever the default. In each, a dependent is
        // enabled when the box state equals enabledWhenChecked: for tr_clear checked, true ==
        // false gives false, so tr_author must be disabled.
        for (int round = 0; round < 2; ++round) {
            for (const QString& name : dependents)
                QCOMPARE(widget<QWidget>(name)->isEnabled(),
                         check->isChecked() == enabledWhenChecked);
            click(check);
        }
    }

    void wineMappingIsDisabled()
    {
        open();
        QVERIFY(!widget<QGroupBox>(QStringLiteral("Wine_box1"))->isEnabled());
        QVERIFY(!widget<QLineEdit>(QStringLiteral("fb2lrf_drv"))->isEnabled());
    }

    void opensOnTheStoredTab()
    {
        // Written straight to the store after init() loaded the record, so the dialog has to read
        // the tab from the store.
        QSettings().setValue(QStringLiteral("Config/current_index"), 4);
        open();
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabs"));
        QCOMPARE(tabs->count(), 10);
        QCOMPARE(tabs->currentIndex(), 4);
        tabs->setCurrentIndex(7);
        QCOMPARE(settings().current_index, 7);
        // The record changes at once; the store has to have the index by the time the dialog is
        // gone.
        dialog.reset();
        QCOMPARE(QSettings().value(QStringLiteral("Config/current_index")).toInt(), 7);
    }

    void stylesComeFromTheStore()
    {
        // Changed in the record but not stored, so opening the dialog reads the stored default
        // back over it.
        settings().EPUB_styles = QStringLiteral("p { color: red }");
        open();
        QCOMPARE(settings().EPUB_styles, defaultStyleSheet());
    }

    void editStylesOpensTheEditor()
    {
        settings().EPUB_styles = QStringLiteral("p {}");
        // Needed because opening the dialog reads the style sheet back from the store.
        settings().store();
        open();
        click(widget<QPushButton>(QStringLiteral("epub_editstyles")));
        const auto editors = dialog->findChildren<EditCSS*>();
        QCOMPARE(editors.size(), 1);
        QVERIFY(editors[0]->isVisible());
        // A child of the dialog for ownership, but a window of its own on the screen.
        QVERIFY(editors[0]->isWindow());
        QCOMPARE(editors[0]->text->toPlainText(), QStringLiteral("p {}"));
    }

    void unsavedStyleSheetIsAskedAbout_data()
    {
        QTest::addColumn<bool>("ok");     // OK or Cancel of the dialog
        QTest::addColumn<int>("answer");  // to the question about the editor's text
        QTest::addColumn<bool>("closes"); // the dialog
        QTest::addColumn<bool>("kept");   // the edit reached the record
        const int save = Questions::Save;
        // After OK the choices are Save, Discard and Cancel; after Cancel they are Yes to discard
        // or No. Only Save puts the edit in the record, and the refusing answers leave the dialog
        // open.
        QTest::newRow("OK, Save") << true << save << true << true;
        QTest::newRow("OK, Discard") << true << int(Questions::Discard) << true << false;
        QTest::newRow("OK, Cancel stays") << true << int(Questions::Cancel) << false << false;
        QTest::newRow("Cancel, discard") << false << int(Questions::Yes) << true << false;
        QTest::newRow("Cancel, No stays") << false << int(Questions::No) << false << false;
    }

    // Closing the dialog closes its style-sheet editors: an edit there is never lost unasked.
    void unsavedStyleSheetIsAskedAbout()
    {
        QFETCH(bool, ok);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, kept);
        open();
        click(widget<QPushButton>(QStringLiteral("epub_editstyles")));
        // A QPointer turns null when the editor is deleted, so the check further down can tell
        // that it outlives the closing of the dialog.
        QPointer<EditCSS> editor = dialog->findChild<EditCSS*>();
        QVERIFY(editor);
        editor->text->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor->text, QStringLiteral("p { margin: 0 }"));
        const QString edited = editor->text->toPlainText();
        q->answers = {Questions::Button(answer)};

        click(widget<QPushButton>(ok ? QStringLiteral("ok_b") : QStringLiteral("cancel_b")));
        QCOMPARE(q->asked.size(), 1);
        // The default button keeps the edit in both cases: Save after OK, No after Cancel.
        QCOMPARE(q->asked[0].defaultButton, ok ? Questions::Save : Questions::No);
        QCOMPARE(dialog->isVisible(), !closes);
        if (closes)
            QCOMPARE(dialog->result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QVERIFY(editor); // until the dialog goes
        // Without Save the record still holds the default that init() stored.
        QCOMPARE(settings().EPUB_styles, kept ? edited : defaultStyleSheet());

        // Saved in the editor first: nothing to ask.
        if (!closes) {
            // The question count stays at 1, so a saved editor no longer holds the dialog back.
            QTest::mouseClick(editor->save, Qt::LeftButton);
            click(widget<QPushButton>(ok ? QStringLiteral("ok_b") : QStringLiteral("cancel_b")));
            QCOMPARE(q->asked.size(), 1);
            QVERIFY(!dialog->isVisible());
        }
    }

    void helpExplainsTheRules()
    {
        open();
        click(widget<QPushButton>(QStringLiteral("dir_help")));
        QCOMPARE(q->asked.size(), 1);
        QCOMPARE(q->asked[0].icon, Questions::Information);
        QCOMPARE(q->asked[0].title, QStringLiteral("dir. name replacement"));
        QVERIFY(q->asked[0].text.startsWith(
            QStringLiteral("<h3><center>\"Directory\" => \"collection name\" replacement")));
        QVERIFY(q->asked[0].text.contains(QStringLiteral("doc.qt.io")));
    }

    void okAndCancelKeepTheGeometry_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void okAndCancelKeepTheGeometry()
    {
        QFETCH(bool, ok);
        open();
        QCOMPARE(dialog->objectName(), QStringLiteral("Dialog"));
        QVERIFY(dialog->isModal());
        // A size the dialog is not expected to have by itself, so finding it in the store shows
        // that closing wrote it, with OK and with Cancel alike.
        dialog->resize(700, 720);
        click(widget<QPushButton>(ok ? QStringLiteral("ok_b") : QStringLiteral("cancel_b")));
        QCOMPARE(dialog->result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(QSettings().value(QStringLiteral("Config/size")).toSize(), QSize(700, 720));
    }
};

QUIREBAY_TEST_MAIN(TestConfig)
#include "tst_config.moc"
