#include "dialogs/Colours.h"
#include "dialogs/Config.h"
#include "dialogs/ConfigBindings.h"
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
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace
{
const QColor validColour(128, 255, 128);
const QColor invalidColour(255, 128, 128);

using B = ConfigBinding;

const ConfigBinding& binding(int row)
{
    return configBindings()[row];
}

// The record's field that a binding shows.
template <typename T> T& keyOf(int row)
{
    return settings().*std::get<T Settings::*>(binding(row).key);
}

// One data row per binding of the given kinds, named after its widget.
void addBindings(std::initializer_list<ConfigBinding::Kind> kinds)
{
    QTest::addColumn<int>("row");
    const auto rows = configBindings();
    for (int i = 0; i < int(rows.size()); ++i) {
        if (std::ranges::find(kinds, rows[i].kind) != kinds.end())
            QTest::newRow(rows[i].widget) << i;
    }
}

// Sets a level to date and moves the date level's own criterion (author) to level 3 or 1.
void putDateOnLevel(Settings& s, int level)
{
    s.sort1_author = level != 1;
    s.sort1_date = level == 1;
    s.sort3_author = level == 1;
    s.sort3_date = level != 1;
}
} // namespace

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
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    template <typename T> T* widget(const QString& name)
    {
        T* w = dialog->findChild<T*>(name);
        if (!w)
            qFatal("no widget %s", qPrintable(name));
        // Bring its tab to the front, as the user would before touching it.
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabs"));
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(w))
                tabs->setCurrentIndex(i);
        }
        return w;
    }

    // Clicks where a check box or radio button has its indicator; a push button in its middle.
    static void click(QAbstractButton* button)
    {
        const bool indicator =
            qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        const QPoint at = indicator ? QPoint(6, button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Types as a user does: keyClicks knows only ASCII, so other letters arrive as text, the
    // way an input method sends them, and a line break is the Return key.
    static void typeText(QWidget* w, const QString& text)
    {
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
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    }

    QPushButton* okButton() { return widget<QPushButton>(QStringLiteral("ok_b")); }
    QString errorLine() { return widget<QLabel>(QStringLiteral("errstr"))->text(); }

    static QColor background(const QWidget* w, QPalette::ColorRole role)
    {
        return w->palette().color(QPalette::Active, role);
    }

    void verifyOk(bool valid)
    {
        QPushButton* ok = okButton();
        QCOMPARE(ok->isEnabled(), valid);
        QCOMPARE(ok->text(), valid ? QStringLiteral("OK") : QStringLiteral("Invalid"));
        QCOMPARE(background(ok, QPalette::Button), valid ? validColour : invalidColour);
    }

    // What a path field of the kind takes, and what it refuses.
    std::pair<QString, QStringList> pathSamples(ConfigBinding::Kind kind) const
    {
        const QString tool = path("tool");
        const QString styles = path("styles.css");
        const QString tmp = path("tmp");
        const QString missing = path("missing");
        switch (kind) {
        case B::Executable:
            return {tool, {styles, tmp, missing}};
        case B::ReadableFile:
            return {styles, {tmp, missing}};
        case B::Directory:
            return {tmp, {styles, tool, missing}};
        default:
            return {QStringLiteral("%FB2LRF %STYLES %INP -o %OUT"),
                    {QStringLiteral("%FB2LRF %INP"), QStringLiteral("%FB2LRF %inp %out")}};
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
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
        QSettings().clear();
        Settings& s = settings();
        s.setDefaults();
        s.store();
        s.load();
        q = std::make_unique<ScriptedQuestions>();
    }

    void cleanup()
    {
        dialog.reset();
        q.reset();
    }

    void checkBoxesReachTheirKeys_data() { addBindings({B::Check}); }

    void checkBoxesReachTheirKeys()
    {
        QFETCH(int, row);
        const QString box = QLatin1String(binding(row).widget);
        Settings& s = settings();
        // Enable what the row's box depends on.
        s.translit_clear = box != QLatin1String("tr_author") && box != QLatin1String("tr_title");
        s.create_empty_collections = true;
        // The sort level whose rule widgets are disabled.
        putDateOnLevel(s, box.startsWith(QLatin1String("s3_")) ? 1 : 3);
        open();

        auto* check = widget<QCheckBox>(box);
        const bool& key = keyOf<bool>(row);
        const bool before = key;
        QCOMPARE(check->isChecked(), before);
        click(check);
        QCOMPARE(key, !before);
        QCOMPARE(check->isChecked(), !before);
        click(check);
        QCOMPARE(key, before);
    }

    void radiosReachTheirKeys_data()
    {
        QTest::addColumn<QString>("other"); // the radio that turns the key off (none on a level)
        QTest::addColumn<int>("row");       // of the radio that turns it on
        const auto rows = configBindings();
        for (int i = 0; i < int(rows.size()); ++i) {
            if (rows[i].kind != B::Radio && rows[i].kind != B::SortCriterion)
                continue;
            const auto other = std::ranges::find_if(rows, [&](const ConfigBinding& b) {
                return b.kind == B::RadioOff && b.key == rows[i].key;
            });
            QCOMPARE(other == rows.end(), rows[i].kind == B::SortCriterion);
            QTest::newRow(rows[i].widget)
                << (other == rows.end() ? QString() : QLatin1String(other->widget)) << i;
        }
    }

    void radiosReachTheirKeys()
    {
        QFETCH(QString, other);
        QFETCH(int, row);
        const QString positive = QLatin1String(binding(row).widget);
        const bool& key = keyOf<bool>(row);
        const bool initially = key;
        open();
        QCOMPARE(widget<QRadioButton>(positive)->isChecked(), initially);
        if (other.isEmpty()) {
            // One of a sort level's three: its key follows its check.
            auto* radio = widget<QRadioButton>(positive);
            const auto level =
                radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
            QCOMPARE(level.size(), 3);
            click(level[0] == radio ? level[1] : level[0]);
            QVERIFY(!key);
            click(radio);
            QVERIFY(key);
            return;
        }
        QCOMPARE(widget<QRadioButton>(other)->isChecked(), !initially);

        click(widget<QRadioButton>(initially ? other : positive));
        QCOMPARE(key, !initially);
        click(widget<QRadioButton>(initially ? positive : other));
        QCOMPARE(key, initially);
    }

    void f9ChoiceRelabelsTheKey()
    {
        open();
        QSignalSpy labels(dialog.get(), &Config::f9LabelChanged);
        click(widget<QRadioButton>(QStringLiteral("f9_lrf")));
        click(widget<QRadioButton>(QStringLiteral("f9_epub")));
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0][0].toString(), QStringLiteral("F9 - FB2LRF"));
        QCOMPARE(labels[1][0].toString(), QStringLiteral("F9 - FB2/EPUB"));
    }

    void textFieldsReachTheirKeys_data() { addBindings({B::Text}); }

    void textFieldsReachTheirKeys()
    {
        QFETCH(int, row);
        settings().concatenate = true;
        open();
        auto* edit = widget<QLineEdit>(QLatin1String(binding(row).widget));
        const QString& key = keyOf<QString>(row);
        QCOMPARE(edit->text(), key);
        for (const QString& text : {QStringLiteral("database/Книги - *.bak,~*"), QString()}) {
            // A field the user cannot reach (the Wine mapping) still shows and keeps its key.
            if (edit->isEnabled())
                type(edit, text);
            else
                edit->setText(text);
            QCOMPARE(key, text);
        }
    }

    void spinBoxesReachTheirKeys_data() { addBindings({B::Spin}); }

    void spinBoxesReachTheirKeys()
    {
        QFETCH(int, row);
        open();
        auto* spin = widget<QSpinBox>(QLatin1String(binding(row).widget));
        const int& key = keyOf<int>(row);
        QCOMPARE(spin->value(), key);
        for (const int value : {0, 2500}) {
            QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(spin, QString::number(value));
            QCOMPARE(key, value);
        }
    }

    void confirmationLimitRange()
    {
        open();
        auto* spin = widget<QSpinBox>(QStringLiteral("conf_max"));
        QCOMPARE(spin->value(), 100);
        QCOMPARE(spin->maximum(), 65536);
    }

    void colourButtons_data() { addBindings({B::Colour}); }

    void colourButtons()
    {
        QFETCH(int, row);
        open();
        auto* b = widget<QPushButton>(QLatin1String(binding(row).widget));
        const Rgb& key = keyOf<Rgb>(row);
        const QColor initial = toQColor(key);
        QCOMPARE(background(b, QPalette::Button), initial);
        QVERIFY(b->text().isEmpty());

        const QColor picked(12, 34, 56);
        QColor offered;
        q->dialogHandler = [&](QDialog& d) {
            auto& colours = static_cast<QColorDialog&>(d);
            offered = colours.currentColor();
            colours.setCurrentColor(picked);
            colours.accept();
            return int(QDialog::Accepted);
        };
        click(b);
        QCOMPARE(offered, initial);
        QCOMPARE(toQColor(key), picked);
        QCOMPARE(b->palette().color(QPalette::Disabled, QPalette::Button), picked);

        q->dialogHandler = [&](QDialog& d) {
            static_cast<QColorDialog&>(d).setCurrentColor(Qt::yellow);
            d.reject();
            return int(QDialog::Rejected);
        };
        click(b);
        QCOMPARE(toQColor(key), picked);
        QCOMPARE(background(b, QPalette::Button), picked);
    }

    void pathFields_data()
    {
        addBindings({B::Executable, B::ReadableFile, B::Directory, B::CommandLine});
    }

    void pathFields()
    {
        QFETCH(int, row);
        const ConfigBinding& b = binding(row);
        const auto [accepted, rejected] = pathSamples(b.kind);
        open();
        auto* edit = widget<QLineEdit>(QLatin1String(b.widget));
        auto* light = widget<QLabel>(QLatin1String(b.indicator));
        const QString& key = keyOf<QString>(row);

        for (const QString& text : rejected) {
            type(edit, accepted);
            QCOMPARE(light->text(), QStringLiteral("OK"));
            QCOMPARE(background(light, QPalette::Window), validColour);
            QVERIFY(light->autoFillBackground());
            QCOMPARE(key, accepted);

            type(edit, text);
            QCOMPARE(light->text(), QStringLiteral("NA"));
            QCOMPARE(background(light, QPalette::Window), invalidColour);
            QVERIFY2(key.isEmpty(), qPrintable(text));
            QCOMPARE(edit->text(), text);
            // Paths never hold the OK button back.
            verifyOk(true);
        }
    }

    void missingViewerIsEmptiedAtOpen()
    {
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
        QTest::addColumn<int>("row");
        const auto rows = configBindings();
        for (int i = 0; i < int(rows.size()); ++i) {
            if (rows[i].browse)
                QTest::newRow(rows[i].browse) << i;
        }
    }

    void browseButtons()
    {
        QFETCH(int, row);
        const ConfigBinding& b = binding(row);
        const QString caption = QStringLiteral("Select ") + QLatin1String(b.what);
        const QString chosen = pathSamples(b.kind).first;
        open();
        auto* edit = widget<QLineEdit>(QLatin1String(b.widget));
        auto* button = widget<QPushButton>(QLatin1String(b.browse));
        const QString before = edit->text();

        click(button); // nothing chosen
        QCOMPARE(q->askedTexts, QStringList{caption});
        QCOMPARE(edit->text(), before);

        q->fileAnswers = {chosen};
        click(button);
        QCOMPARE(edit->text(), chosen);
        QCOMPARE(keyOf<QString>(row), chosen);
    }

    void invalidRuleHoldsOkBack_data() { addBindings({B::Rule}); }

    void invalidRuleHoldsOkBack()
    {
        QFETCH(int, row);
        const int level = binding(row).level; // 0: the collection-name rule
        putDateOnLevel(settings(), level == 3 ? 1 : 3);
        open();
        auto* edit = widget<QLineEdit>(QLatin1String(binding(row).widget));
        const QString& key = keyOf<QString>(row);
        const QString before = key;
        const CompiledRule& compiled =
            level == 0 ? settings().collNamesRule : settings().sortRule[level - 1];

        type(edit, QStringLiteral("s/(/x/"));
        QVERIFY2(errorLine().startsWith(QStringLiteral("<b><font color=#ff0000>")),
                 qPrintable(errorLine()));
        QVERIFY(errorLine().contains(QRegularExpression(QStringLiteral("(")).errorString()));
        verifyOk(false);
        QCOMPARE(key, before);

        // Not a rule at all: invalid, but nothing to explain.
        type(edit, QStringLiteral("s/a/b"));
        verifyOk(false);
        QVERIFY(errorLine().isEmpty());
        QCOMPARE(key, before);

        type(edit, QStringLiteral("s/x/y/"));
        verifyOk(true);
        QVERIFY(errorLine().isEmpty());
        QCOMPARE(key, QStringLiteral("s/x/y/"));
        QCOMPARE(compiled.pattern.pattern(), QStringLiteral("x"));
        QCOMPARE(compiled.replacement, QStringLiteral("y"));

        type(edit, QString());
        verifyOk(true);
        QVERIFY(key.isEmpty());
        QVERIFY(compiled.pattern.pattern().isEmpty());
    }

    // A widget added to the form without its row would neither show nor store its key.
    void everyFieldIsBound()
    {
        open();
        QSet<QString> bound;
        for (const ConfigBinding& b : configBindings())
            bound.insert(QLatin1String(b.widget));
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (w->objectName().startsWith(QLatin1String("qt_")))
                continue; // the parts of a compound widget
            if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
                qobject_cast<QLineEdit*>(w) || qobject_cast<QSpinBox*>(w) ||
                qobject_cast<QPlainTextEdit*>(w))
                QVERIFY2(bound.contains(w->objectName()), qPrintable(w->objectName()));
        }
    }

    void okWaitsForEveryField()
    {
        open();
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

        click(widget<QRadioButton>(QStringLiteral("s1_d")));
        QVERIFY(settings().sort1_date);
        QVERIFY(!settings().sort1_author);
        QCOMPARE(ruleWidgetsEnabled(1), off);
        QCOMPARE(errorLine(),
                 QStringLiteral("<b><font color=#ff0000>auhtor/title/data should appear only "
                                "once</font></b>"));
        verifyOk(false);

        click(widget<QRadioButton>(QStringLiteral("s3_a")));
        QCOMPARE(ruleWidgetsEnabled(3), on);
        QVERIFY(errorLine().isEmpty());
        verifyOk(true);
        QCOMPARE(settings().sortCriterion(1), 3);
        QCOMPARE(settings().sortCriterion(3), 1);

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
        typeText(env, QStringLiteral("A=1\n\nB=2"));
        QCOMPARE(light->text(), QStringLiteral("OK"));
        QCOMPARE(settings().fb2lrf_env, QStringLiteral("A=1\n\nB=2"));
        verifyOk(true);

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
        QSettings().setValue(QStringLiteral("Config/current_index"), 4);
        open();
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabs"));
        QCOMPARE(tabs->count(), 10);
        QCOMPARE(tabs->currentIndex(), 4);
        tabs->setCurrentIndex(7);
        QCOMPARE(settings().current_index, 7);
        dialog.reset();
        QCOMPARE(QSettings().value(QStringLiteral("Config/current_index")).toInt(), 7);
    }

    void stylesComeFromTheStore()
    {
        settings().EPUB_styles = QStringLiteral("p { color: red }");
        open();
        QCOMPARE(settings().EPUB_styles, defaultStyleSheet());
    }

    void editStylesOpensTheEditor()
    {
        settings().EPUB_styles = QStringLiteral("p {}");
        settings().store();
        open();
        click(widget<QPushButton>(QStringLiteral("epub_editstyles")));
        const auto editors = dialog->findChildren<EditCSS*>();
        QCOMPARE(editors.size(), 1);
        QVERIFY(editors[0]->isVisible());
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
        QPointer<EditCSS> editor = dialog->findChild<EditCSS*>();
        QVERIFY(editor);
        editor->text->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor->text, QStringLiteral("p { margin: 0 }"));
        const QString edited = editor->text->toPlainText();
        q->answers = {Questions::Button(answer)};

        click(widget<QPushButton>(ok ? QStringLiteral("ok_b") : QStringLiteral("cancel_b")));
        QCOMPARE(q->asked.size(), 1);
        QCOMPARE(q->asked[0].defaultButton, ok ? Questions::Save : Questions::No);
        QCOMPARE(dialog->isVisible(), !closes);
        if (closes)
            QCOMPARE(dialog->result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QVERIFY(editor); // until the dialog goes
        QCOMPARE(settings().EPUB_styles, kept ? edited : defaultStyleSheet());

        // Saved in the editor first: nothing to ask.
        if (!closes) {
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
        dialog->resize(700, 720);
        click(widget<QPushButton>(ok ? QStringLiteral("ok_b") : QStringLiteral("cancel_b")));
        QCOMPARE(dialog->result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(QSettings().value(QStringLiteral("Config/size")).toSize(), QSize(700, 720));
    }
};

QUIREBAY_TEST_MAIN(TestConfig)
#include "tst_config.moc"
