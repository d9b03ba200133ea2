/*
 * Exercises the settings record together with its store, and the helpers for wildcards,
 * replacement rules and style sheets. The tests share one record, settings(), and the
 * application's default QSettings store; init resets both, so no test depends on what another left
 * behind. A typical round trip changes fields, calls store, resets or clears the fields, calls
 * load and compares. Where all keys matter, QUIREBAY_SETTINGS_KEYS expands a small local macro
 * once per key, so a key added to that list is covered without editing the tests.
 */
#include "settings/Settings.h"
#include "support/TestMain.h"

#include <QColor>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

namespace
{

// A value different from each type's default, used to prove every key is written and read.
bool changed(bool v)
{
    return !v;
}
// Together with the other overloads this lets one macro line change a key of whatever type the
// list gives it.
int changed(int v)
{
    return v + 7;
}
// The suffix gathers what a text store must escape: a space, an at sign, a comma, quotes, a
// Cyrillic letter, an equals sign and a backslash. The final \\n is a backslash followed by the
// letter n, not a line break.
QString changed(const QString& v)
{
    return v + QStringLiteral(" @x, \"y\" ж=\\n");
}
// Exclusive-or keeps each channel within 0 to 255, where an addition could overflow. The default
// grey 196, 196, 196 becomes 197, 198, 199. Applying it twice gives the old colour back, so a test
// must apply it once.
Rgb changed(const Rgb& v)
{
    return Rgb::of(v.red() ^ 1, v.green() ^ 2, v.blue() ^ 3);
}

// The record's form of a colour of the widgets.
Rgb rgbOf(const QColor& c)
{
    // rgba() includes the alpha channel, so transparency takes part in the comparison. The second
    // member marks the colour as valid.
    return {c.rgba(), true};
}

// Replaces the whole file behind the default store, bypassing QSettings' own quoting and escaping.
// The content must therefore be complete INI text, with its group header.
void writeRawStore(const QByteArray& content)
{
    const QString path = QSettings().fileName();
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void freshStoreGivesDefaults();
    void defaultStyleSheetShape();
    void bookKind_data();
    void bookKind();
    void fb2Patterns_data();
    void fb2Patterns();
    void caseSensitiveWildcards();
    void wildcardSetAgreesWithExpression_data();
    void wildcardSetAgreesWithExpression();
    void wildcardSetFoldsLikeExpression();
    void envListRoundTrip();
    void stylesEncoding();
    void rules_data();
    void rules();
    void compiledRulesFollowFlags();
    void unparsableRuleKeepsCompiledRule();
    void sortCriterion_data();
    void sortCriterion();
    void everyKeyRoundTrips();
    void currentIndexOnlyWithDialog();
    void loadValuesLeavesDerivedState();
    void colourValues_data();
    void colourValues();
    void coloursOfAnEarlierFile();
    void handWrittenIniLists();
};

// Qt Test calls this before each test function and before each row of a table, so a row may freely
// change the shared record.
void TestSettings::init()
{
    QSettings().clear();
    QSettings().sync();
    Settings& s = settings();
    // This also empties the compiled rules, which several tests rely on as their starting point.
    s.setDefaults();
    s.loaded = false;
    s.configDialogOpen = false;
}

void TestSettings::freshStoreGivesDefaults()
{
    Settings& s = settings();
    // Scramble the record first so load must really put the defaults back.
#define SCRAMBLE(type, key, def) s.key = changed(s.key);
    // Expands to one assignment per key. A key that load forgot would keep its changed value and
    // fail the comparison below.
    QUIREBAY_SETTINGS_KEYS(SCRAMBLE)
#undef SCRAMBLE
    QSignalSpy spy(&s, &Settings::reloaded);
    s.load();
    QCOMPARE(spy.count(), 1);
    QVERIFY(s.loaded);

    // A newly constructed record holds the defaults, so it serves as the expected value for a load
    // from an empty store.
    const Settings fresh;
// #key turns the field's name into the failure message, which would otherwise not tell which
// expansion failed.
#define CHECK(type, key, def) QVERIFY2(s.key == fresh.key, #key);
    QUIREBAY_SETTINGS_KEYS(CHECK)
#undef CHECK

    QCOMPARE(s.conf_max_files, 100);
    // The literals pin the defaults themselves. The comparison with a fresh record cannot do that,
    // since both sides would follow a changed default.
    QCOMPARE(s.hide_files, QStringLiteral(".*,*.tmp"));
    QCOMPARE(s.fb2_pattern, QStringLiteral("*.fb2,*.fb2.zip"));
    QCOMPARE(s.nf_reg_bg_color, Rgb::of(196, 196, 196));
    QCOMPARE(s.others_sdname, QStringLiteral("_Others_PRS"));
    QCOMPARE(s.fb2lrf_cmd, QStringLiteral("%FB2LRF -p -x %INP %OUT"));
    QCOMPARE(s.fb2lrf_env, QStringLiteral("LANG=ru_RU.UTF-8\nLC_ALL=ru_RU.UTF-8"));
    QCOMPARE(s.EPUB_styles, defaultStyleSheet());
    QCOMPARE(s.epub_tmp_dir, QDir::tempPath());
    QVERIFY(s.sort1_author && s.sort2_title && s.sort3_date);
    QCOMPARE(s.f9Label(), QStringLiteral("F9 - FB2/EPUB"));

    // Loading compiles the default rule s/_/ / into a pattern and a replacement that
    // QString::replace can use directly.
    QCOMPARE(s.collNamesRule.pattern.pattern(), QStringLiteral("_"));
    QCOMPARE(s.collNamesRule.replacement, QStringLiteral(" "));
    QCOMPARE(QString("Science_Fiction_Old")
                 .replace(s.collNamesRule.pattern, s.collNamesRule.replacement),
             QStringLiteral("Science Fiction Old"));
    // The sort rules are empty by default, so nothing is compiled. An empty pattern with an empty
    // replacement leaves a text as it is.
    for (const CompiledRule& r : s.sortRule) {
        QVERIFY(r.pattern.pattern().isEmpty());
        QVERIFY(r.replacement.isEmpty());
    }
}

void TestSettings::defaultStyleSheetShape()
{
    const QString css = defaultStyleSheet();
    QVERIFY(css.startsWith(QStringLiteral("body {\n    margin-right: 0px;\n")));
    QVERIFY(css.endsWith(
        QStringLiteral("    src: url(res:///opt/sony/ebook/FONT/tt0419m_.ttf);\n}\n")));
    // The line and block counts catch a lost or added line in the middle, which the checks of the
    // beginning and the end would miss.
    QCOMPARE(css.count(QLatin1Char('\n')), 32);
    QCOMPARE(css.count(QStringLiteral("@font-face {")), 3);
    QVERIFY(css.contains(QStringLiteral("p.title-p {\n    margin:       0px 0px 0.5em 0px;\n")));
    QVERIFY(!css.contains(QLatin1Char('\t')));
}

void TestSettings::bookKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("lrf") << "book.lrf" << int(KindLrf);
    QTest::newRow("upper LRF") << "BOOK.LRF" << int(KindLrf);
    QTest::newRow("upper PDF") << "A.PDF" << int(KindPdf);
    QTest::newRow("upper TXT") << "C.TXT" << int(KindTxt);
    QTest::newRow("mixed RTF") << "d.Rtf" << int(KindRtf);
    QTest::newRow("upper FB2 by wildcard") << "book.FB2" << int(KindFb2);
    QTest::newRow("zipped fb2") << "book.fb2.zip" << int(KindFb2);
    QTest::newRow("pdf") << "a.pdf" << int(KindPdf);
    QTest::newRow("rtf") << "a.rtf" << int(KindRtf);
    QTest::newRow("txt") << "a.txt" << int(KindTxt);
    QTest::newRow("epub") << "a b.epub" << int(KindEpub);
    QTest::newRow("upper EPUB") << "a.EPUB" << int(KindEpub);
    // The last suffix decides. The default patterns must cover the whole name, so *.fb2 does not
    // match this one either.
    QTest::newRow("suffix beats pattern") << "x.fb2.txt" << int(KindTxt);
    QTest::newRow("full path fb2")
        << "/media/u/READER/database/media/books/A/b.fb2" << int(KindFb2);
    // A full path with spaces and Cyrillic letters, and a double suffix in mixed case.
    QTest::newRow("cyrillic") << QStringLiteral("/tmp/Книги/Война и мир.Fb2.ZIP") << int(KindFb2);
    // A pattern has to reach the end of the name, so one extra letter after .fb2 is enough to
    // refuse it.
    QTest::newRow("near miss") << "book.fb2x" << int(KindNone);
    QTest::newRow("plain zip") << "book.zip" << int(KindNone);
    QTest::newRow("no name") << "" << int(KindNone);
}

void TestSettings::bookKind()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    // The pattern list is the default *.fb2,*.fb2.zip that init has just restored.
    QCOMPARE(int(bookKindOf(name, settings().fb2_pattern)), kind);
}

void TestSettings::fb2Patterns_data()
{
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fb2");
    // The list is split at commas and empty parts are dropped, so the two leading commas add no
    // pattern.
    QTest::newRow("empty parts") << ",,*.fb2"
                                 << "a.fb2" << true;
    QTest::newRow("empty parts only fb2") << ",,*.fb2"
                                          << "a.fb2.zip" << false;
    // An unclosed bracket makes this part invalid. It is left out, and the parts after it still
    // work.
    QTest::newRow("invalid part skipped") << "[a,*.fb2"
                                          << "x.fb2" << true;
    // An invalid part does not fall back to literal text: even a name spelled exactly like it is
    // refused.
    QTest::newRow("invalid part matches nothing") << "[a"
                                                  << "[a" << false;
    QTest::newRow("bad range skipped") << "[z-a].fb2,*.fb2"
                                       << "q.fb2" << true;
    QTest::newRow("nothing") << ""
                             << "a.fb2" << false;
    // The star matches slashes as well, unlike in a shell, so a pattern for names also works on
    // full paths.
    QTest::newRow("star crosses slash") << "*.fb2"
                                        << "/home/u/a b/c.fb2" << true;
    QTest::newRow("star in the middle") << "*/books/*.fb2"
                                        << "/x/books/sub/a.fb2" << true;
    // Patterns are anchored at both ends. The path begins with /x/, which nothing in the pattern
    // covers.
    QTest::newRow("whole string") << "books/*.fb2"
                                  << "/x/books/a.fb2" << false;
    QTest::newRow("question one char") << "?.fb2"
                                       << "a.fb2" << true;
    QTest::newRow("question not two") << "?.fb2"
                                      << "ab.fb2" << false;
    QTest::newRow("question not empty") << "?.fb2"
                                        << ".fb2" << false;
    QTest::newRow("set hit") << "[ab].fb2"
                             << "B.fb2" << true;
    QTest::newRow("set miss") << "[ab].fb2"
                              << "c.fb2" << false;
    // An exclamation mark right after the opening bracket negates the set.
    QTest::newRow("negated set hit") << "[!ab].fb2"
                                     << "c.fb2" << true;
    QTest::newRow("negated set miss") << "[!ab].fb2"
                                      << "a.fb2" << false;
    QTest::newRow("range") << "book[0-9].fb2"
                           << "book7.fb2" << true;
    // A closing bracket in first position is a member of the set and does not end it, so []x]
    // stands for either ] or x.
    QTest::newRow("bracket first in set") << "[]x].fb2"
                                          << "].fb2" << true;
    QTest::newRow("dot is literal") << "a.b"
                                    << "axb" << false;
    QTest::newRow("regex chars literal") << "a+(b)|{c}^$.fb2"
                                         << "a+(b)|{c}^$.fb2" << true;
    // The backslash is an ordinary character in these patterns and escapes nothing.
    QTest::newRow("backslash literal") << "a\\b.fb2"
                                       << "a\\b.fb2" << true;
    // Spaces around commas are not trimmed. The second pattern is " *.zip", which would need a
    // name starting with a space.
    QTest::newRow("spaces kept") << "*.fb2, *.zip"
                                 << "a.zip" << false;
    // The star has to match line breaks too, which a dot in a regular expression does not do by
    // default.
    QTest::newRow("newline in name") << "*.fb2"
                                     << "a\nb.fb2" << true;
}

void TestSettings::fb2Patterns()
{
    QFETCH(QString, patterns);
    QFETCH(QString, name);
    QFETCH(bool, fb2);
    settings().fb2_pattern = patterns;
    QCOMPARE(isFb2File(name, settings().fb2_pattern), fb2);
    // None of the names in the table has the suffix of another book kind, so both functions must
    // give the same answer.
    QCOMPARE(bookKindOf(name, settings().fb2_pattern) == KindFb2, fb2);
}

void TestSettings::caseSensitiveWildcards()
{
    const QList<QRegularExpression> hide =
        wildcardList(QStringLiteral(".*,*.tmp,,"), Qt::CaseSensitive);
    // Four comma-separated parts, two of them empty, leave two expressions.
    QCOMPARE(hide.size(), 2);
    const auto hidden = [&](const QString& n) {
        for (const QRegularExpression& rx : hide) {
            if (rx.match(n).hasMatch())
                return true;
        }
        return false;
    };
    QVERIFY(hidden(QStringLiteral(".hidden")));
    QVERIFY(hidden(QStringLiteral("x.tmp")));
    QVERIFY(!hidden(QStringLiteral("x.TMP")));
    // The name contains .tmp but does not end with it, and the expressions cover the whole name.
    QVERIFY(!hidden(QStringLiteral("x.tmp.txt")));
    QVERIFY(wildcardToRegex(QStringLiteral("*.TMP"), Qt::CaseInsensitive)
                .match(QStringLiteral("x.tmp"))
                .hasMatch());
    QVERIFY(!wildcardToRegex(QStringLiteral("[abc"), Qt::CaseSensitive).isValid());
}

void TestSettings::wildcardSetAgreesWithExpression_data()
{
    QTest::addColumn<QString>("pattern");
    // Many of these aim at overlaps. "ab*ab" must refuse "ab", although that name both starts and
    // ends with ab, because the two ends may not share characters; "abab" is the shortest name it
    // accepts.
    const char* const patterns[] = {
        ".*",       "*.tmp", "*~",    "*.TMP",  "book*", "a?c",          "*.fb2.zip", "*a*b*",
        "a*b*c",    "ab*ab", "*abab", "a*ab*b", "*?",    "?*?",          "*",         "**",
        "a**b",     "?",     "x",     "*.K",    "*s",    "*i*",          "~$*.doc?",  "a\\b*",
        "*.+(x)|^", "[ab]*", "*[!.]", "*.тмп",  "к*",    "*.fb2, *.zip",
    };
    for (const char* p : patterns)
        QTest::newRow(p) << QString::fromUtf8(p);
}

// Names matched on their units come to the verdict of the regular expression, in either case
// mode: empty names, dots, case, letters folding to ASCII ones, surrogate pairs, Cyrillic,
// runs that overlap or repeat.
void TestSettings::wildcardSetAgreesWithExpression()
{
    QFETCH(QString, pattern);
    // An emoji takes two UTF-16 units but is one character to the expression. So "?" accepts a
    // single emoji, while "?*?" refuses one and accepts two. The escapes are letters whose case
    // folding is unusual, such as the Kelvin sign, which equals k without case.
    const char* const names[] = {
        "",          ".",         "..",       ".hidden",  "x.tmp",      "X.TMP",
        "x.tmp.txt", "xtmp",      "a~",       "~",        "abc",        "aXc",
        "ABC",       "a\nc",      "ac",       "abbc",     "book 1.fb2", "BOOK.fb2.ZIP",
        "ab",        "aab",       "abab",     "aabab",    "xaabx",      "abaab",
        "K",         "x.K",       "x.\u212A", "xS",       "x\u017F",    "\u212A",
        "a😀c",       "😀",         "😀😀",       "a\u0130c", "\u0131",     "I",
        "книга.тмп", "КНИГА.ТМП", "кот",      "Кот",      "~$x.docx",   "~$x.doc",
        "a\\bc",     "a.+(x)|^",  "b.fb2",    " x.zip",   "a.zip",      "x.",
    };
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        const WildcardSet set(pattern, cs);
        // The expressions are the reference: WildcardSet may work differently inside, but must not
        // answer differently.
        const QList<QRegularExpression> expressions = wildcardList(pattern, cs);
        for (const char* n : names) {
            const QString name = QString::fromUtf8(n);
            bool expected = false;
            // A name is expected to match when at least one pattern of the list matches it.
            for (const QRegularExpression& rx : expressions)
                expected = expected || rx.match(name).hasMatch();
            // The message prints the case mode as a number: 0 is insensitive and 1 is sensitive.
            if (set.matches(name) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 against \"%2\", case %3: expected %4")
                                     .arg(pattern, name)
                                     .arg(int(cs))
                                     .arg(expected)));
        }
    }
}

// Every character of the basic plane against the ASCII letters, without case: those that the
// expression takes for a letter, and only those.
void TestSettings::wildcardSetFoldsLikeExpression()
{
    QStringList letters;
    for (char c = 'a'; c <= 'z'; ++c)
        letters.append(QString(QLatin1Char(c)));
    // The set receives 26 one-letter patterns, a to z, and the expression below the same letters
    // as alternatives. Names of one character then compare the case folding and nothing else.
    const WildcardSet set(letters.join(QLatin1Char(',')), Qt::CaseInsensitive);
    const QRegularExpression rx(QStringLiteral("^(?:%1)$").arg(letters.join(QLatin1Char('|'))),
                                QRegularExpression::CaseInsensitiveOption);
    // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (char32_t u = 0; u < 0x10000; ++u) {
        // A lone surrogate is half of a pair and not a character, so it has no meaningful verdict
        // to compare.
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        const QString name{QChar(char16_t(u))};
        // Besides A to Z and a to z, the Kelvin sign U+212A folds to k and the long s U+017F to s.
        // Plain ASCII case conversion would miss both.
        if (set.matches(name) != rx.match(name).hasMatch())
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(u), 4, 16, QLatin1Char('0'))));
    }
}

void TestSettings::envListRoundTrip()
{
    Settings& s = settings();
    // The record holds lines in one text, whereas the store holds a list of them. Splitting drops
    // the empty line, so the text comes back with a single line break between its entries.
    s.fb2lrf_env = QStringLiteral("A=1\n\nB=2");
    s.store();
    QCOMPARE(QSettings().value(QStringLiteral("Config/fb2lrf_env")).toStringList(),
             QStringList({QStringLiteral("A=1"), QStringLiteral("B=2")}));
    // Cleared so that the value compared below can come from the store alone.
    s.fb2lrf_env.clear();
    s.load();
    QCOMPARE(s.fb2lrf_env, QStringLiteral("A=1\nB=2"));

    // One element and no element survive the store's list encoding too.
    s.fb2lrf_env = QStringLiteral("ONLY=1\n");
    s.store();
    s.load();
    QCOMPARE(s.fb2lrf_env, QStringLiteral("ONLY=1"));
    // Nothing but line breaks gives an empty list. Loading must return an empty text and not the
    // default environment, so an empty list has to differ from a missing key.
    s.fb2lrf_env = QStringLiteral("\n\n");
    s.store();
    s.load();
    QCOMPARE(s.fb2lrf_env, QString());
}

void TestSettings::stylesEncoding()
{
    // The empty text is a bare length of zero: four bytes, hence eight hexadecimal digits.
    QCOMPARE(encodeStyles(QString()), QStringLiteral("00000000"));
    QCOMPARE(decodeStyles(QStringLiteral("00000000")), QString());
    // Decoding stops at the very first character here, leaving no bytes and therefore an empty
    // text.
    QCOMPARE(decodeStyles(QStringLiteral("zz")), QString());
    QCOMPARE(decodeStyles(QString()), QString());

    // Cyrillic letters take two bytes in UTF-8, so a length counted in characters instead of bytes
    // would show up below.
    const QString css = QStringLiteral("p.p { font-family: 'Шрифт'; } /* кириллица ё */\n");
    const QString enc = encodeStyles(css);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(enc).hasMatch());
    QCOMPARE(enc.size() % 2, 0);
    // The first four bytes are the big-endian length of the UTF-8 text.
    QCOMPARE(enc.left(8).toUInt(nullptr, 16), uint(css.toUtf8().size()));
    QCOMPARE(decodeStyles(enc), css);
    // Encoding writes upper-case digits, but decoding accepts either case.
    QCOMPARE(decodeStyles(enc.toLower()), css);
    // Decoding stops at the first non-digit or at an unpaired final digit.
    QCOMPARE(decodeStyles(enc + QStringLiteral("G1234")), css);
    QCOMPARE(decodeStyles(enc + QStringLiteral("7")), css);
    QCOMPARE(decodeStyles(enc + QStringLiteral("ж")), css);
    QCOMPARE(
        decodeStyles(defaultStyleSheet().isEmpty() ? QString() : encodeStyles(defaultStyleSheet())),
        defaultStyleSheet());

    // Truncated or oversized data gives an empty text, never a crash or a huge allocation.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("qUncompress")));
    // Half of the data is a cut-off compressed stream, for which Qt prints a warning. The warning
    // has to be announced before the call, and the test fails if it does not appear.
    QCOMPARE(decodeStyles(enc.left(enc.size() / 2)), QString());
    // Replaces the length header by 0xFFFFFFFF, a claim of 4294967295 bytes, while the compressed
    // data stays intact.
    QCOMPARE(decodeStyles(QStringLiteral("FFFFFFFF") + enc.mid(8)), QString());

    // Through the store: stored encoded, read back decoded.
    Settings& s = settings();
    s.EPUB_styles = css;
    s.store();
    QCOMPARE(QSettings().value(QStringLiteral("Config/EPUB_styles")).toString(), enc);
    s.EPUB_styles.clear();
    s.load();
    QCOMPARE(s.EPUB_styles, css);
}

void TestSettings::rules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::newRow("default") << "s/_/ /" << true << "_"
                             << " ";
    // The replacement may be empty, which deletes the matches. The three delimiters must still be
    // there.
    QTest::newRow("empty replacement") << "s/a//" << true << "a"
                                       << "";
    // With # as the delimiter, the slash is an ordinary character of the pattern.
    QTest::newRow("other delimiter") << "s#a/b#c#" << true << "a/b"
                                     << "c";
    QTest::newRow("backrefs") << "s/(\\w+) (\\w+)/\\2, \\1/" << true << "(\\w+) (\\w+)"
                              << "\\2, \\1";
    QTest::newRow("delimiter in replacement") << "s/a/b/c/" << false << ""
                                              << "";
    QTest::newRow("two delimiters") << "s/ab/" << false << ""
                                    << "";
    QTest::newRow("no final delimiter") << "s/a/b" << false << ""
                                        << "";
    QTest::newRow("too short") << "s/a/" << false << ""
                               << "";
    // The parser refuses an empty rule, whereas checkReplacementRule reports it as a state of its
    // own that counts as valid.
    QTest::newRow("empty") << "" << false << ""
                           << "";
    QTest::newRow("not s") << "x/a/b/" << false << ""
                           << "";
    QTest::newRow("upper S") << "S/a/b/" << false << ""
                             << "";
}

void TestSettings::rules()
{
    QFETCH(QString, rule);
    QFETCH(bool, ok);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    // The preset text reveals an output that was not written: for s/a// the replacement has to
    // become empty and not stay "untouched".
    QString p = QStringLiteral("untouched"), r = QStringLiteral("untouched");
    QCOMPARE(parseReplacementRule(rule, p, r), ok);
    if (ok) {
        QCOMPARE(p, pattern);
        QCOMPARE(r, replacement);
    }
}

void TestSettings::compiledRulesFollowFlags()
{
    Settings& s = settings();
    s.coll_names_replacement = QStringLiteral("s/A/x/");
    // Makes the pattern A also match a, so both letters of "aAb" are replaced and the result is
    // "xxb".
    s.repl_casesensitive = false;
    s.s1_sort_replacement = QStringLiteral("s/a.*b/X/");
    // The same rule is given to levels 1 and 2, and only level 1 is made non-greedy. On "a1b2b"
    // the shortest match is "a1b", giving "X2b"; the greedy one takes the whole text, giving "X".
    s.s1_greedy = false;
    s.s2_sort_replacement = QStringLiteral("s/a.*b/X/");
    s.s3_sort_replacement = QStringLiteral("s/^(\\w+) (\\w+)$/\\2 \\1/");
    s.s3_casesensitive = false;
    s.store();
    // Resets the texts and flags, so the rules compiled by load are built from what was stored.
    s.setDefaults();
    s.load();

    // The text is taken by value because replace changes the string it is called on.
    const auto apply = [](const CompiledRule& r, QString text) {
        return text.replace(r.pattern, r.replacement);
    };
    QCOMPARE(apply(s.collNamesRule, QStringLiteral("aAb")), QStringLiteral("xxb"));
    QCOMPARE(apply(s.sortRule[0], QStringLiteral("a1b2b")), QStringLiteral("X2b"));
    QCOMPARE(apply(s.sortRule[1], QStringLiteral("a1b2b")), QStringLiteral("X"));
    QCOMPARE(apply(s.sortRule[2], QStringLiteral("Leo Tolstoy")), QStringLiteral("Tolstoy Leo"));
    // sortRule is indexed from 0, so element 1 is level 2, whose flags were left at their
    // defaults: case-sensitive and greedy, which needs no pattern option.
    QVERIFY(s.sortRule[1].pattern.patternOptions() == QRegularExpression::NoPatternOption);
}

void TestSettings::unparsableRuleKeepsCompiledRule()
{
    Settings& s = settings();
    // Compiles the default rule first, so there is an earlier compiled form for the broken rule to
    // leave in place.
    s.load();
    QCOMPARE(s.collNamesRule.pattern.pattern(), QStringLiteral("_"));
    // Lacks the final delimiter. The text is stored and loaded as typed, but the compiled rule
    // remains the one for s/_/ /.
    s.coll_names_replacement = QStringLiteral("s/a/b");
    s.s1_sort_replacement = QStringLiteral("s/x/y/");
    s.store();
    s.load();
    QCOMPARE(s.coll_names_replacement, QStringLiteral("s/a/b"));
    QCOMPARE(s.collNamesRule.pattern.pattern(), QStringLiteral("_"));
    QCOMPARE(s.collNamesRule.replacement, QStringLiteral(" "));
    // The rules are compiled independently: the broken one does not keep a good one in the same
    // load from taking effect.
    QCOMPARE(s.sortRule[0].pattern.pattern(), QStringLiteral("x"));

    // An emptied rule does not compile either: the old compiled form stays until setDefaults.
    s.s1_sort_replacement.clear();
    s.store();
    s.load();
    QCOMPARE(s.sortRule[0].pattern.pattern(), QStringLiteral("x"));
    s.setDefaults();
    QVERIFY(s.sortRule[0].pattern.pattern().isEmpty());
    // Empty although the default text of this rule is s/_/ /. Resetting restores the text and
    // discards the compiled form; load builds it again.
    QVERIFY(s.collNamesRule.pattern.pattern().isEmpty());
}

void TestSettings::sortCriterion_data()
{
    QTest::addColumn<bool>("author");
    QTest::addColumn<bool>("title");
    QTest::addColumn<bool>("date");
    QTest::addColumn<int>("criterion");
    QTest::newRow("author") << true << false << false << 1;
    QTest::newRow("title") << false << true << false << 2;
    QTest::newRow("date") << false << false << true << 3;
    QTest::newRow("none") << false << false << false << 0;
    // With several flags on one level the first in the order author, title, date decides, so the
    // result is 1 and not a combination.
    QTest::newRow("author over title") << true << true << false << 1;
    QTest::newRow("author over date") << true << false << true << 1;
    QTest::newRow("title over date") << false << true << true << 2;
    QTest::newRow("all") << true << true << true << 1;
}

void TestSettings::sortCriterion()
{
    QFETCH(bool, author);
    QFETCH(bool, title);
    QFETCH(bool, date);
    QFETCH(int, criterion);
    Settings& s = settings();
    // Each level on its own, the other levels left at their (different) defaults.
    for (int level = 1; level <= 3; ++level) {
        // Restores the other two levels, so a function that read the wrong level would be noticed.
        // With just the date set on level 2, the result must be 3, while level 1 by default would
        // give 1.
        s.setDefaults();
        bool* flags[3][3] = {{&s.sort1_author, &s.sort1_title, &s.sort1_date},
                             {&s.sort2_author, &s.sort2_title, &s.sort2_date},
                             {&s.sort3_author, &s.sort3_title, &s.sort3_date}};
        *flags[level - 1][0] = author;
        *flags[level - 1][1] = title;
        *flags[level - 1][2] = date;
        QCOMPARE(s.sortCriterion(level), criterion);
    }
    // Levels count from 1 to 3. Outside that range the answer is 0, the same as for a level
    // without a flag.
    QCOMPARE(s.sortCriterion(0), 0);
    QCOMPARE(s.sortCriterion(4), 0);
}

void TestSettings::everyKeyRoundTrips()
{
    Settings& s = settings();
    // Needed because current_index is written just while the dialog is open; without it that key
    // would fail both the value and the key list comparison.
    s.configDialogOpen = true;
#define SET(type, key, def) s.key = changed(s.key);
    QUIREBAY_SETTINGS_KEYS(SET)
#undef SET
    // Line lists drop empty lines, so give the list key a value that survives as it is.
    s.fb2lrf_env = QStringLiteral("X=1\nY=два, три");
    s.EPUB_styles = QStringLiteral("body { color: red } /* стиль */");
    s.store();

    // Puts different values into the record, so a key that was not stored or not loaded shows up
    // as its default.
    s.setDefaults();
    s.load();
    Settings expected;
// Both records started from the defaults and are changed once, so they agree unless the store lost
// something. A second change would flip the booleans back.
#define SET(type, key, def) expected.key = changed(expected.key);
    QUIREBAY_SETTINGS_KEYS(SET)
#undef SET
    expected.fb2lrf_env = QStringLiteral("X=1\nY=два, три");
    expected.EPUB_styles = QStringLiteral("body { color: red } /* стиль */");
#define CHECK(type, key, def) QVERIFY2(s.key == expected.key, #key);
    QUIREBAY_SETTINGS_KEYS(CHECK)
#undef CHECK
    QCOMPARE(s.f9Label(), QStringLiteral("F9 - FB2LRF"));

    // Every key lives in the group "Config" of the store.
    QSettings store;
    store.beginGroup(QStringLiteral("Config"));
    QStringList keys = store.childKeys();
    keys.sort();
    QStringList names;
#define NAME(type, key, def) names << QStringLiteral(#key);
    QUIREBAY_SETTINGS_KEYS(NAME)
#undef NAME
    names.sort();
    // Comparing the sorted lists finds a missing key as well as one that is stored but not in the
    // macro's list.
    QCOMPARE(keys, names);
}

void TestSettings::currentIndexOnlyWithDialog()
{
    Settings& s = settings();
    s.current_index = 3;
    s.store();
    // init left the dialog closed, so storing skips this key entirely and does not write a default
    // for it.
    QVERIFY(!QSettings().contains(QStringLiteral("Config/current_index")));
    s.configDialogOpen = true;
    s.store();
    QCOMPARE(QSettings().value(QStringLiteral("Config/current_index")).toInt(), 3);
    s.configDialogOpen = false;
    s.current_index = 5;
    // With the dialog closed again the store must neither write 5 nor remove the key: the earlier
    // 3 has to survive and come back on load.
    s.store();
    s.load();
    QCOMPARE(s.current_index, 3);
}

void TestSettings::loadValuesLeavesDerivedState()
{
    QSettings store;
    // Written straight into the store, so the record can learn these values just by reading them.
    store.setValue(QStringLiteral("Config/coll_names_replacement"), QStringLiteral("s/a/b/"));
    store.setValue(QStringLiteral("Config/f9_lrf"), true);
    store.setValue(QStringLiteral("Config/conf_max_files"), 0);
    store.sync();

    Settings& s = settings();
    QSignalSpy spy(&s, &Settings::reloaded);
    s.loadValues();
    QCOMPARE(s.coll_names_replacement, QStringLiteral("s/a/b/"));
    QVERIFY(s.f9_lrf);
    // Zero is a value in its own right and is not replaced by the default of 100.
    QCOMPARE(s.conf_max_files, 0);
    // loadValues copies the plain values and stops there: no rule is compiled, loaded stays false
    // and no signal is sent. The load below does all three.
    QVERIFY(s.collNamesRule.pattern.pattern().isEmpty());
    QVERIFY(!s.loaded);
    QCOMPARE(spy.count(), 0);

    s.load();
    QCOMPARE(s.collNamesRule.pattern.pattern(), QStringLiteral("a"));
    QCOMPARE(s.collNamesRule.replacement, QStringLiteral("b"));
    QVERIFY(s.loaded);
    QCOMPARE(spy.count(), 1);
}

void TestSettings::colourValues_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("colour") << QVariant(QColor(1, 2, 3)) << QColor(1, 2, 3);
    QTest::newRow("text not a colour") << QVariant(QStringLiteral("not a colour")) << QColor();
    // A stored value that is no colour gives an invalid colour, not the default one. A missing key
    // does give the default.
    QTest::newRow("number") << QVariant(5) << QColor();
    QTest::newRow("hex text") << QVariant(QStringLiteral("#00ff00")) << QColor(0, 255, 0);
}

void TestSettings::colourValues()
{
    QFETCH(QVariant, stored);
    QFETCH(QColor, colour);
    QSettings().setValue(QStringLiteral("Config/reg_fg_color"), stored);
    Settings& s = settings();
    s.load();
    QCOMPARE(s.reg_fg_color.valid, colour.isValid());
    if (colour.isValid())
        QCOMPARE(s.reg_fg_color, rgbOf(colour));
    // This key was not stored, so it shows that a bad neighbour does not disturb the other
    // colours.
    QCOMPARE(s.reg_bg_color, Rgb::of(255, 255, 255));
}

void TestSettings::coloursOfAnEarlierFile()
{
    // A file as the record wrote it while its colours were the widgets' colour values.
    const QString fixture = QFINDTESTDATA("colours.ini");
    // The lookup returns an empty string when the file is not found. Without this check the test
    // would go on with an empty store.
    QVERIFY(!fixture.isEmpty());
    QSettings earlier(fixture, QSettings::IniFormat);
    Settings& s = settings();
    // Reads from the given store in place of the default one, so the fixture is used without
    // copying it there.
    s.loadFrom(earlier);
    QCOMPARE(s.reg_fg_color, Rgb::of(1, 2, 3));
    // Stored in the HSV model. The record keeps the equivalent red, green, blue and alpha values,
    // so the model is lost but the colour is not.
    QCOMPARE(s.reg_bg_color, rgbOf(QColor::fromHsv(100, 200, 50)));
    QCOMPARE(s.sel_fg_color, Rgb::of(10, 20, 30, 40));
    // An invalid colour in the file stays invalid and is not turned into black or the default.
    QVERIFY(!s.sel_bg_color.valid);
    QCOMPARE(s.nf_reg_fg_color, Rgb::of(255, 255, 255));
    QCOMPARE(s.nf_reg_bg_color, Rgb::of(0, 0, 0));
    QCOMPARE(s.ord_changed_color, Rgb::of(0x12, 0x34, 0x56));
    QCOMPARE(s.nf_sel_fg_color, Rgb::of(128, 0, 0)); // not in the file

    // Written back, each colour keeps its stored form (the HSV one comes back as RGB).
    Settings loaded;
// Copied key by key, because the record sends signals and is therefore a QObject, which cannot be
// copied as a whole.
#define COPY(type, key, def) loaded.key = s.key;
    QUIREBAY_SETTINGS_KEYS(COPY)
#undef COPY
    s.store();
    QFile written(QSettings().fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    QFile former(fixture);
    QVERIFY(former.open(QIODevice::ReadOnly));
    // Compares raw lines, so the stored form itself must be unchanged and not merely readable. The
    // HSV colour is left out because it is written back as RGB and its line differs.
    for (const QByteArray& line : former.readAll().split('\n')) {
        if (line.contains("_color=") && !line.startsWith("reg_bg_color="))
            QVERIFY2(text.contains(line), line.constData());
    }
    QSettings store;
    // The line skipped above is checked by value instead.
    QCOMPARE(store.value(QStringLiteral("Config/reg_bg_color")).value<QColor>().rgba(),
             QColor::fromHsv(100, 200, 50).rgba());

    s.setDefaults();
    s.load();
#define CHECK(type, key, def) QVERIFY2(s.key == loaded.key, #key);
    QUIREBAY_SETTINGS_KEYS(CHECK)
#undef CHECK
}

void TestSettings::handWrittenIniLists()
{
    // What a person or an older export may leave in the file: unquoted commas, bare words.
    writeRawStore("[Config]\nhide_files=.*,*.tmp,*.bak\nfb2lrf_env=A=1\nconf_exit=false\n"
                  "conf_max_files=12\n");
    Settings& s = settings();
    s.load();
    // QSettings reads an unquoted comma as a list separator and returns three strings, so loading
    // has to join them with commas again.
    QCOMPARE(s.hide_files, QStringLiteral(".*,*.tmp,*.bak"));
    // The first equals sign ends the key and the rest is the value. A single bare word must also
    // pass as a list of one line.
    QCOMPARE(s.fb2lrf_env, QStringLiteral("A=1"));
    QVERIFY(!s.conf_exit);
    QCOMPARE(s.conf_max_files, 12);
    // A key that is absent from the file gets its default, even when the file has other keys.
    QCOMPARE(s.fb2_pattern, QStringLiteral("*.fb2,*.fb2.zip"));
}

QUIREBAY_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
