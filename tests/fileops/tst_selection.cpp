/*
 * Checks how names enter and leave the panel's selection, by wildcard pattern or one at a time.
 * The pattern tests put a starting selection into a PanelState, run a pattern over one fixed list
 * of rows and compare the resulting set, the remembered pattern and the messages shown. Whether
 * folders can be selected comes from the shared settings, which the tests change as they go.
 * Selecting and unselecting follow different rules for folders and the parent row, and the data
 * rows cover both.
 */
#include "fileops/PanelState.h"
#include "fileops/Selection.h"
#include "settings/Settings.h"
#include "support/ScriptedQuestions.h"
#include "support/TestMain.h"

class TestSelection : public QObject
{
    Q_OBJECT

    // "..", a directory that looks like a book, books in two cases, and others.
    const QList<SelectableEntry> rows{{"..", true},         {"x.lrf", true},   {"a.lrf", false},
                                      {"BOOK.LRF", false},  {"b.fb2", false},  {"c[1].lrf", false},
                                      {"d.lrf.txt", false}, {"e f.lrf", false}};

private Q_SLOTS:
    // Qt Test calls init() before each test function and data row. The settings are shared, so a
    // select_directories value left by one row would otherwise carry over to the next.
    void init() { settings().setDefaults(); }
    void byPattern_data();
    void byPattern();
    void invalidPatternChangesNothing();
    void singleEntries();
};

void TestSelection::byPattern_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("directories");
    QTest::addColumn<QStringList>("after");

    // Case counts, so "BOOK.LRF" is left out. The pattern must cover the whole name, which leaves
    // out "d.lrf.txt".
    QTest::newRow("*.lrf, directories too") << QStringList{} << "*.lrf" << true << true
                                            << QStringList{"x.lrf", "a.lrf", "c[1].lrf", "e f.lrf"};
    QTest::newRow("*.lrf, files only")
        << QStringList{} << "*.lrf" << true << false << QStringList{"a.lrf", "c[1].lrf", "e f.lrf"};
    QTest::newRow("* selects all but the parent")
        << QStringList{} << "*" << true << true
        << QStringList{"x.lrf", "a.lrf", "BOOK.LRF", "b.fb2", "c[1].lrf", "d.lrf.txt", "e f.lrf"};
    // "x.lrf" fits the pattern too, but is a folder and folders are off.
    QTest::newRow("? is one character")
        << QStringList{} << "?.???" << true << false << QStringList{"a.lrf", "b.fb2"};
    QTest::newRow("character set")
        << QStringList{} << "[ab].*" << true << false << QStringList{"a.lrf", "b.fb2"};
    QTest::newRow("adds to the selection")
        << QStringList{"b.fb2"} << "a.lrf" << true << false << QStringList{"b.fb2", "a.lrf"};
    // The folder setting limits selecting, not unselecting: "x.lrf" and ".." both go although
    // folders are off.
    QTest::newRow("* unselects everything, the parent too")
        << QStringList{"..", "x.lrf", "a.lrf"} << "*" << false << false << QStringList{};
    QTest::newRow("unselect by pattern") << QStringList{"a.lrf", "b.fb2", "BOOK.LRF"} << "*.LRF"
                                         << false << true << QStringList{"a.lrf", "b.fb2"};
    // Finding nothing is not an error: the call still succeeds, shows no message and remembers the
    // pattern.
    QTest::newRow("no match") << QStringList{"a.lrf"} << "*.pdf" << true << true
                              << QStringList{"a.lrf"};
}

void TestSelection::byPattern()
{
    QFETCH(QStringList, before);
    QFETCH(QString, pattern);
    QFETCH(bool, select);
    QFETCH(bool, directories);
    QFETCH(QStringList, after);

    settings().select_directories = directories;
    PanelState state;
    state.selected = QSet<QString>(before.begin(), before.end());
    ScriptedQuestions q;
    QVERIFY(selectByPattern(state, rows, pattern, select, settings(), q, nullptr));
    QVERIFY(q.asked.isEmpty());
    QCOMPARE(state.selected, QSet<QString>(after.begin(), after.end()));
    QCOMPARE(state.lastPattern, pattern);
}

void TestSelection::invalidPatternChangesNothing()
{
    PanelState state;
    state.selected = {"a.lrf"};
    state.lastPattern = "*.fb2";
    ScriptedQuestions q;
    // The bracket is never closed, so the pattern is invalid.
    QVERIFY(!selectByPattern(state, rows, "[a*.lrf", true, settings(), q, nullptr));
    QCOMPARE(q.asked.size(), 1);
    const Questions::Message& m = q.asked.first();
    QCOMPARE(m.icon, Questions::Warning);
    QCOMPARE(m.title, QString("Selection error"));
    QVERIFY2(m.text.startsWith("Expression: <b>[a*.lrf</b><br><center><b><font color=#ff0000>"),
             qPrintable(m.text));
    QVERIFY(m.text.endsWith("</font></b></center>"));
    // A closing tag right after the opening one would mean an empty reason.
    QVERIFY(!m.text.contains("color=#ff0000></font>")); // the reason is given
    QCOMPARE(state.selected, QSet<QString>{"a.lrf"});
    QCOMPARE(state.lastPattern, QString("*.fb2"));
}

void TestSelection::singleEntries()
{
    PanelState state;
    settings().select_directories = false;
    // With folders off, "..", "." and "dir" are all refused and a plain file is accepted.
    QVERIFY(!selectName(state, {"..", true}, settings()));
    QVERIFY(!selectName(state, {".", true}, settings()));
    QVERIFY(!selectName(state, {"dir", true}, settings()));
    QVERIFY(selectName(state, {"file", false}, settings()));
    settings().select_directories = true;
    QVERIFY(selectName(state, {"dir", true}, settings()));
    // Toggling knows no exceptions.
    toggleName(state, "..");
    // "file" was selected above, so toggling removes it, while ".." was not and is added.
    toggleName(state, "file");
    QCOMPARE(state.selected, (QSet<QString>{"dir", ".."}));
    unselectName(state, "dir");
    // Removing a name that is not selected does nothing.
    unselectName(state, "missing");
    QCOMPARE(state.selected, QSet<QString>{".."});
}

QUIREBAY_TEST_MAIN(TestSelection)
#include "tst_selection.moc"
