/*
 * Checks a set of validation functions with table-driven Qt tests. A slot ending in _data fills a
 * table, and Qt Test then runs the slot of the same name once per row, which fetches the columns
 * and compares them with the function's result. The path tests also need real files: initTestCase
 * runs once before them and creates those in a temporary directory. The remaining tests work on
 * strings or on a local Settings object and leave nothing on disk.
 */
#include "settings/ConfigChecks.h"
#include "settings/Settings.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

// The checks behind the configuration dialog's indicators and its OK button.
class TestConfigChecks : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The permission bits carry the test cases: "tool" has the execute bit, "styles.css" lacks
        // it, and "secret" can be written but not read by its owner.
        const struct {
            const char* name;
            QFile::Permissions permissions;
        } files[] = {
            {"tool", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner},
            {"styles.css", QFile::ReadOwner | QFile::WriteOwner},
            {"secret", QFile::WriteOwner},
        };
        for (const auto& f : files) {
            QFile file(path(f.name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            file.close();
            // Set after writing, because creating the file gives it the process's default mode
            // rather than the one listed.
            QVERIFY(file.setPermissions(f.permissions));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    }

    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("directory");
        QTest::newRow("executable file") << path("tool") << true << true << false;
        QTest::newRow("plain file") << path("styles.css") << false << true << false;
        // Exists, yet has neither a read nor an execute bit, so all three answers are false.
        QTest::newRow("unreadable file") << path("secret") << false << false << false;
        // A directory is "executable" and "readable" to the file system, never to these checks.
        QTest::newRow("directory") << path("sub") << false << false << true;
        QTest::newRow("missing") << path("nothing") << false << false << false;
        QTest::newRow("empty") << QString() << false << false << false;
    }

    void paths()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        QFETCH(bool, readable);
        QFETCH(bool, directory);
        // The superuser passes read permission checks whatever the mode says, so the expected
        // false could not hold. The skip affects this one row; the other rows still run.
        if (path.endsWith(QLatin1String("secret")) && QFileInfo(path).isReadable())
            QSKIP("running as root: every file is readable");
        QCOMPARE(isExecutableFile(path), executable);
        QCOMPARE(isReadableFile(path), readable);
        QCOMPARE(isDirectory(path), directory);
    }

    void converterCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("valid");
        // Valid rows contain both %INP and %OUT. Their order is free and the program may be a
        // plain name such as conv, but the placeholders are case-sensitive.
        QTest::newRow("default") << QStringLiteral("%FB2LRF -p -x %INP %OUT") << true;
        QTest::newRow("output first") << QStringLiteral("conv -o %OUT %INP") << true;
        QTest::newRow("no output") << QStringLiteral("%FB2LRF %INP") << false;
        QTest::newRow("no input") << QStringLiteral("%FB2LRF %OUT") << false;
        QTest::newRow("lower case") << QStringLiteral("%FB2LRF %inp %out") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void converterCommand()
    {
        QFETCH(QString, command);
        QFETCH(bool, valid);
        QCOMPARE(isConverterCommandValid(command), valid);
    }

    void environment_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("default") << QStringLiteral("LANG=ru_RU.UTF-8\nLC_ALL=ru_RU.UTF-8") << true;
        QTest::newRow("empty line between") << QStringLiteral("A=1\n\nB=2\n") << true;
        QTest::newRow("empty value") << QStringLiteral("A=") << true;
        // No variables at all is a valid environment, unlike the empty converter command above.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("line without =") << QStringLiteral("A=1\nB\nC=3") << false;
        // A line holding a single space is not an empty line: it counts as an entry and fails for
        // want of an equals sign.
        QTest::newRow("blank line") << QStringLiteral("A=1\n \n") << false;
    }

    void environment()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isEnvironmentValid(text), valid);
    }

    void rules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::newRow("empty") << QString() << int(RuleCheck::Empty) << QString() << QString();
        QTest::newRow("default") << QStringLiteral("s/_/ /") << int(RuleCheck::Valid)
                                 << QStringLiteral("_") << QStringLiteral(" ");
        // The character after s is the delimiter, here #. The C++ literal \\1 is the text \1,
        // which must come through unexpanded.
        QTest::newRow("back-reference")
            << QStringLiteral("s#Title_([^)]*)#\\1#") << int(RuleCheck::Valid)
            << QStringLiteral("Title_([^)]*)") << QStringLiteral("\\1");
        // The rule splits properly into "(" and "x", but "(" is no valid regular expression. The
        // parts are still reported, next to the error.
        QTest::newRow("bad pattern") << QStringLiteral("s/(/x/") << int(RuleCheck::BadPattern)
                                     << QStringLiteral("(") << QStringLiteral("x");
        QTest::newRow("no final delimiter")
            << QStringLiteral("s/a/b") << int(RuleCheck::Unparsable) << QString() << QString();
        // Four slashes where three are expected: the text cannot be split without guessing, so it
        // is refused.
        QTest::newRow("delimiter in replacement")
            << QStringLiteral("s/a/b/c/") << int(RuleCheck::Unparsable) << QString() << QString();
    }

    void rules()
    {
        QFETCH(QString, rule);
        QFETCH(int, state);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        const RuleCheck result = checkReplacementRule(rule);
        QCOMPARE(int(result.state), state);
        // An empty rule counts as valid, since it simply asks for no replacement.
        QCOMPARE(result.valid(), state == RuleCheck::Empty || state == RuleCheck::Valid);
        // Error text accompanies a bad pattern and no other state, so an unparsable rule has to be
        // recognised by its state.
        QCOMPARE(result.error.isEmpty(), state != RuleCheck::BadPattern);
        // For an unparsable rule the two parts are left unchecked; the empty columns in its rows
        // are just fillers.
        if (state != RuleCheck::Unparsable) {
            QCOMPARE(result.pattern, pattern);
            QCOMPARE(result.replacement, replacement);
        }
    }

    void sortSetup_data()
    {
        // Criterion of each level: a author, t title, d date, - none; "at" sets two flags.
        QTest::addColumn<QStringList>("levels");
        QTest::addColumn<bool>("valid");
        QTest::newRow("default") << QStringList{"a", "t", "d"} << true;
        QTest::newRow("date first") << QStringList{"d", "a", "t"} << true;
        QTest::newRow("author twice") << QStringList{"a", "a", "d"} << false;
        QTest::newRow("a level without criterion") << QStringList{"a", "t", "-"} << false;
        // Two flags on one level: author wins, as in the sort itself, so title is missing.
        QTest::newRow("two flags on a level") << QStringList{"at", "-", "d"} << false;
    }

    void sortSetup()
    {
        QFETCH(QStringList, levels);
        QFETCH(bool, valid);
        Settings s;
        // Rows are the sort levels and columns are author, title and date, so a level's letters
        // can be written through pointers.
        bool* flags[3][3] = {{&s.sort1_author, &s.sort1_title, &s.sort1_date},
                             {&s.sort2_author, &s.sort2_title, &s.sort2_date},
                             {&s.sort3_author, &s.sort3_title, &s.sort3_date}};
        // All nine flags are overwritten, so the defaults of Settings cannot influence a row. For
        // "at", author and title become true and date false.
        for (int level = 0; level < 3; ++level) {
            const QString& l = levels[level];
            *flags[level][0] = l.contains(QLatin1Char('a'));
            *flags[level][1] = l.contains(QLatin1Char('t'));
            *flags[level][2] = l.contains(QLatin1Char('d'));
        }
        QCOMPARE(isSortSetupValid(s), valid);
    }
};

QUIREBAY_TEST_MAIN(TestConfigChecks)
#include "tst_config_checks.moc"
