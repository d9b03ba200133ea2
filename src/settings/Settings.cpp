/*
 * Loads, holds and stores the configuration, and derives matching rules from it. One table of
 * keys, QUIREBAY_SETTINGS_KEYS, is expanded into defaults, reads and writes, while a few keys with
 * a stored form of their own are handled by hand. A full load reads the values, rebuilds the
 * compiled rules and then emits reloaded. Free functions code the style sheet, parse replacement
 * rules and match comma-separated wildcards, which in turn decide the kind of a book file.
 */
#include "settings/Settings.h"

#include <QDataStream>
#include <QLoggingCategory>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <string_view>

Q_LOGGING_CATEGORY(lcSettings, "quirebay.settings")

namespace
{

const QString kGroup = QStringLiteral("Config");

// A style sheet is a few kilobytes; anything claiming far more is not one of ours.
constexpr quint32 kMaxStyleSheetBytes = 16u * 1024u * 1024u;

// Keys whose stored form differs from their field, or that are written only sometimes.
constexpr bool isEnvKey(std::string_view key)
{
    // The field is one text with a line for each variable; the store keeps a string list with one
    // entry per line.
    return key == "fb2lrf_env";
}
constexpr bool isStylesKey(std::string_view key)
{
    // Stored as hex digits of the compressed text, through encodeStyles and decodeStyles.
    return key == "EPUB_styles";
}
constexpr bool isSpecialKey(std::string_view key)
{
    return isEnvKey(key) || isStylesKey(key);
}
constexpr bool isCurrentIndexKey(std::string_view key)
{
    // Read on every load, but written only while configDialogOpen is set, so any other store()
    // leaves the saved value alone.
    return key == "current_index";
}

// Default of every key, straight from the table.
namespace defaults
{
// Each key becomes a function of the same name that returns its default, so setDefaults and the
// reading code share one source.
#define QUIREBAY_SETTINGS_DEFAULT(type, key, def)                                                  \
    type key()                                                                                     \
    {                                                                                              \
        return def;                                                                                \
    }
QUIREBAY_SETTINGS_KEYS(QUIREBAY_SETTINGS_DEFAULT)
#undef QUIREBAY_SETTINGS_DEFAULT
} // namespace defaults

// Colours live in the store as the widgets' colour type (an "@Variant(...)" line in the file).
// This floor does not link QtGui, which brings that type: QtGui, loaded in every process that
// shows colours, registers it with its conversions to and from text such as "#aarrggbb" and
// colour names. Where it is not loaded, a stored colour reads as none and colours are written
// as that text, which reads back the same.
QMetaType colourType()
{
    return QMetaType(QMetaType::QColor);
}

Rgb rgbFromName(const QString& name)
{
    // The colour type names a colour "#rrggbb", or "#aarrggbb" when it is not opaque.
    if (!name.startsWith(QLatin1Char('#')) || (name.size() != 7 && name.size() != 9))
        return Rgb();
    bool ok = false;
    const quint32 value = name.mid(1).toUInt(&ok, 16);
    if (!ok)
        return Rgb();
    // Six digits carry no alpha, so full opacity is filled in: "#ff8000" becomes 0xffff8000. Eight
    // digits bring their own alpha, as in "#80ff8000".
    return {name.size() == 7 ? value | 0xff000000u : value, true};
}

// Accepts both stored forms, text and the colour type. With the colour type at hand, text goes
// through its conversion, so colour names work too; without it only the "#" forms are understood.
// A value that is neither, or does not convert, gives an invalid Rgb.
Rgb rgbFromVariant(QVariant v)
{
    if (v.metaType().id() == QMetaType::QString) {
        if (!colourType().isValid())
            return rgbFromName(v.toString());
        if (!v.convert(colourType()))
            return Rgb();
    }
    if (v.metaType().id() != QMetaType::QColor)
        return Rgb();
    // The first byte of a stored colour is its kind, zero for no colour.
    QByteArray bytes;
    // Saving through the meta type exposes that byte without needing the colour class itself,
    // which belongs to QtGui. The test has to come before the conversion to text, because an
    // invalid colour has a name as well.
    QDataStream out(&bytes, QIODevice::WriteOnly);
    if (!colourType().save(out, v.constData()) || bytes.isEmpty() || bytes.at(0) == 0)
        return Rgb();
    return rgbFromName(v.toString());
}

// The reverse of rgbFromVariant. Opaque colours get six digits and others eight, padded with zeros
// because number() drops leading ones: 0xff00ff00 is cut to 0x00ff00, printed as "ff00" and padded
// to "#00ff00". An invalid colour has the empty name, which reads back as invalid.
QVariant rgbToVariant(const Rgb& c)
{
    const bool opaque = c.alpha() == 255;
    const QString name =
        c.valid ? QLatin1Char('#') + QString::number(opaque ? c.argb & 0xffffffu : c.argb, 16)
                                         .rightJustified(opaque ? 6 : 8, QLatin1Char('0'))
                : QString();
    const QMetaType colour = colourType();
    if (!colour.isValid())
        return name;
    if (!c.valid)
        return QVariant(colour); // the type's own "no colour"
    QVariant v = name;
    // convert() changes v even when it fails, so the fallback is built from the name again.
    return v.convert(colour) ? v : QVariant(name);
}

template <typename T> T fromVariant(const QVariant& v)
{
    if constexpr (std::is_same_v<T, bool>) {
        return v.toBool();
    } else if constexpr (std::is_same_v<T, int>) {
        return v.toInt();
    } else if constexpr (std::is_same_v<T, QString>) {
        // A hand-written INI line such as "a,b" comes back as a list: it meant the text.
        if (v.metaType().id() == QMetaType::QStringList)
            return v.toStringList().join(QLatin1Char(','));
        return v.toString();
    } else if constexpr (std::is_same_v<T, Rgb>) {
        return rgbFromVariant(v);
    } else {
        // The condition depends on T, so it fails only when a key type without a branch above is
        // used: adding such a type to the table stops the build here.
        static_assert(sizeof(T) == 0, "settings key type without a conversion");
    }
}

template <typename T> QVariant toVariant(const T& value)
{
    if constexpr (std::is_same_v<T, Rgb>)
        return rgbToVariant(value);
    else
        return QVariant::fromValue<T>(value);
}

// The default stands in only for a missing key. A stored value that does not convert gives the
// empty value of its type, such as 0 for a number.
template <typename T> T readKey(const QSettings& s, const QString& key, const T& def)
{
    if (!s.contains(key))
        return def;
    return fromVariant<T>(s.value(key));
}

// Value of a hex digit in either case, or -1, at which decodeStyles stops reading.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Translation of one wildcard into a regular-expression body (without anchors).
// Returns false when the wildcard cannot be a valid pattern (an unclosed set).
bool translateWildcard(const QString& wc, QString& rx)
{
    // On failure rx may hold the part translated so far ("a[b" leaves "a"), so callers must not
    // use it after false. On success "*.f[bc]2" has become ".*\.f[bc]2".
    rx.clear();
    const qsizetype n = wc.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = wc.at(i++);
        if (c == QLatin1Char('*')) {
            rx += QLatin1String(".*");
        } else if (c == QLatin1Char('?')) {
            rx += QLatin1Char('.');
        } else if (c == QLatin1Char('[')) {
            // Both "!" and "^" negate a set here. A hyphen passes through unescaped, so ranges
            // keep working: "[!a-c]" becomes "[^a-c]".
            QString set = QStringLiteral("[");
            if (i < n && (wc.at(i) == QLatin1Char('!') || wc.at(i) == QLatin1Char('^'))) {
                set += QLatin1Char('^');
                ++i;
            }
            // A "]" right after the opening bracket is a member, as in shell globs.
            if (i < n && wc.at(i) == QLatin1Char(']')) {
                // "[]a]" becomes "[\]a]". It follows that "[]" alone is an unclosed set.
                set += QLatin1String("\\]");
                ++i;
            }
            bool closed = false;
            while (i < n) {
                const QChar m = wc.at(i++);
                if (m == QLatin1Char(']')) {
                    closed = true;
                    break;
                }
                // These would have a meaning of their own inside a regular-expression set;
                // escaped, they are plain members, so a backslash before "d" does not turn into
                // the digit class.
                if (m == QLatin1Char('\\') || m == QLatin1Char('[') || m == QLatin1Char('^'))
                    set += QLatin1Char('\\');
                set += m;
            }
            if (!closed)
                return false;
            rx += set + QLatin1Char(']');
        } else {
            rx += QRegularExpression::escape(QString(c));
        }
    }
    return true;
}

} // namespace

// The rules name 'Swis721 BT', which the first @font-face block ties to a font file, so a change
// of that name has to be made in both places.
QString defaultStyleSheet()
{
    return QStringLiteral("body {\n"
                          "    margin-right: 0px;\n"
                          "    text-align:   justify;\n"
                          "    font-family:  'Swis721 BT';\n"
                          "}\n"
                          "p.title-p {\n"
                          "    margin:       0px 0px 0.5em 0px;\n"
                          "    font-family:  'Swis721 BT';\n"
                          "    font-size:    12pt;\n"
                          "}\n"
                          "p.p {\n"
                          "    margin:       0px;\n"
                          "    text-align:   justify;\n"
                          "    font-family:  'Swis721 BT';\n"
                          "    font-size:    10pt;\n"
                          "}\n"
                          "p.empty-line {\n"
                          "    height:       1em;\n"
                          "    margin:       0px;\n"
                          "}\n"
                          "@font-face {\n"
                          "    font-family: 'Swis721 BT';\n"
                          "    src: url(res:///opt/sony/ebook/FONT/tt0003m_.ttf);\n"
                          "}\n"
                          "@font-face {\n"
                          "    font-family: 'Dutch801 Rm BT';\n"
                          "    src: url(res:///opt/sony/ebook/FONT/tt0011m_.ttf);\n"
                          "}\n"
                          "@font-face {\n"
                          "    font-family: 'Courier10 Win95BT';\n"
                          "    src: url(res:///opt/sony/ebook/FONT/tt0419m_.ttf);\n"
                          "}\n");
}

// Built on the first call, once even if several threads arrive together, and shared by every
// caller.
Settings& settings()
{
    static Settings instance;
    return instance;
}

// The compiled rules are cleared along with the texts they come from, so none outlives its text.
// No signal is emitted.
void Settings::setDefaults()
{
#define QUIREBAY_SETTINGS_SET_DEFAULT(type, key, def) key = defaults::key();
    QUIREBAY_SETTINGS_KEYS(QUIREBAY_SETTINGS_SET_DEFAULT)
#undef QUIREBAY_SETTINGS_SET_DEFAULT
    collNamesRule = CompiledRule();
    for (CompiledRule& r : sortRule)
        r = CompiledRule();
}

// A default QSettings finds its place by the application's organisation and application names, so
// those must be set before this runs.
void Settings::load()
{
    QSettings s;
    loadFrom(s);
}

void Settings::loadFrom(QSettings& store)
{
    // The order matters: the rules are compiled from the values just read, and listeners of
    // reloaded must find both in place.
    loadValues(store);
    rebuildRules();
    loaded = true;
    Q_EMIT reloaded();
}

// Refreshes the fields only. The compiled rules, the loaded flag and the signal are left alone, so
// a caller that wants rules for the new texts must run rebuildRules.
void Settings::loadValues()
{
    QSettings s;
    loadValues(s);
}

void Settings::loadValues(QSettings& s)
{
    // Must be paired with endGroup below: the store belongs to the caller, whose later keys would
    // otherwise land under this group.
    s.beginGroup(kGroup);
// The name in the table is both the field and the key in the store, so renaming a field there
// loses sight of the value saved under the old name.
#define QUIREBAY_SETTINGS_READ(type, key, def)                                                     \
    if constexpr (!isSpecialKey(#key))                                                             \
        key = readKey<type>(s, QStringLiteral(#key), defaults::key());
    QUIREBAY_SETTINGS_KEYS(QUIREBAY_SETTINGS_READ)
#undef QUIREBAY_SETTINGS_READ

    const QVariant env = s.value(QStringLiteral("fb2lrf_env"), QStringList{defaults::fb2lrf_env()});
    // A value stored as a single text counts as a list of one. The entries "A=1" and "B=2" become
    // two lines of the field.
    fb2lrf_env = env.toStringList().join(QLatin1Char('\n'));

    // The default is encoded as well, so that stored and default text take the same way through
    // decodeStyles.
    const QVariant styles =
        s.value(QStringLiteral("EPUB_styles"), encodeStyles(defaults::EPUB_styles()));
    EPUB_styles = decodeStyles(fromVariant<QString>(styles));
    s.endGroup();
}

// Writes the forms that loadValues reads, so a change to one of them needs the same change in the
// other.
void Settings::store() const
{
    QSettings s;
    s.beginGroup(kGroup);
#define QUIREBAY_SETTINGS_WRITE(type, key, def)                                                    \
    if constexpr (!isSpecialKey(#key) && !isCurrentIndexKey(#key))                                 \
        s.setValue(QStringLiteral(#key), toVariant(key));
    QUIREBAY_SETTINGS_KEYS(QUIREBAY_SETTINGS_WRITE)
#undef QUIREBAY_SETTINGS_WRITE

    s.setValue(QStringLiteral("fb2lrf_env"),
               fb2lrf_env.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    s.setValue(QStringLiteral("EPUB_styles"), encodeStyles(EPUB_styles));
    if (configDialogOpen)
        s.setValue(QStringLiteral("current_index"), current_index);
    s.endGroup();
    // sync() writes at once, so that status() tells the outcome. A failure is only logged, and the
    // fields in memory stay as they are.
    s.sync();
    if (s.status() != QSettings::NoError)
        qCDebug(lcSettings) << "settings store could not be written:" << s.fileName();
}

QString Settings::f9Label() const
{
    return f9_lrf ? QStringLiteral("F9 - FB2LRF") : QStringLiteral("F9 - FB2/EPUB");
}

// Reduces the three flags of a level to one number: 1 for author, 2 for title, 3 for date. If
// several are set the first in that order wins; a level outside 1 to 3, or one without a flag,
// gives 0, which isSortSetupValid refuses.
int Settings::sortCriterion(int level) const
{
    const bool flags[3][3] = {{sort1_author, sort1_title, sort1_date},
                              {sort2_author, sort2_title, sort2_date},
                              {sort3_author, sort3_title, sort3_date}};
    if (level < 1 || level > 3)
        return 0;
    for (int criterion = 0; criterion < 3; ++criterion) {
        if (flags[level - 1][criterion])
            return criterion + 1;
    }
    return 0;
}

void Settings::rebuildRules()
{
    const auto build = [](const QString& text, bool caseSensitive, bool greedy, CompiledRule& r) {
        QString pattern, replacement;
        if (!parseReplacementRule(text, pattern, replacement))
            return;
        QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
        if (!caseSensitive)
            options |= QRegularExpression::CaseInsensitiveOption;
        // Inverted greediness makes plain quantifiers stop early: "a.*b" on "a1b2b" then matches
        // "a1b" instead of the whole text.
        if (!greedy)
            options |= QRegularExpression::InvertedGreedinessOption;
        r.pattern = QRegularExpression(pattern, options);
        r.replacement = replacement;
        // An invalid expression is logged but stays in the rule, so code that applies a rule has
        // to reckon with it.
        if (!r.pattern.isValid())
            qCDebug(lcSettings) << "invalid replacement pattern" << pattern << ":"
                                << r.pattern.errorString();
    };
    // Sort levels count from 1 and the array from 0: the texts of level 1 fill sortRule[0].
    build(coll_names_replacement, repl_casesensitive, repl_greedy, collNamesRule);
    build(s1_sort_replacement, s1_casesensitive, s1_greedy, sortRule[0]);
    build(s2_sort_replacement, s2_casesensitive, s2_greedy, sortRule[1]);
    build(s3_sort_replacement, s3_casesensitive, s3_greedy, sortRule[2]);
}

bool isFb2File(const QString& name, const QString& fb2Pattern)
{
    // The directory scan asks for every file: compile the patterns once per pattern text, and
    // test a plain suffix such as "*.fb2" as text.
    thread_local QString cachedText;
    // Each thread has its own cache, so no lock is needed. Calls that alternate between two
    // pattern texts rebuild the set every time.
    thread_local WildcardSet cached;
    thread_local bool cacheValid = false;
    // cacheValid forces the first build even for an empty pattern, which equals the initial
    // cachedText.
    if (!cacheValid || fb2Pattern != cachedText) {
        cached = WildcardSet(fb2Pattern, Qt::CaseInsensitive);
        cachedText = fb2Pattern;
        cacheValid = true;
    }
    return cached.matches(name);
}

// The fixed suffixes come first, so "a.txt" is KindTxt even if fb2Pattern would match it too. Only
// names they do not settle reach the pattern.
BookKind bookKindOf(const QString& name, const QString& fb2Pattern)
{
    static const struct {
        QLatin1String suffix;
        BookKind kind;
    } suffixes[] = {
        {QLatin1String(".lrf"), KindLrf},   {QLatin1String(".pdf"), KindPdf},
        {QLatin1String(".rtf"), KindRtf},   {QLatin1String(".txt"), KindTxt},
        {QLatin1String(".epub"), KindEpub},
    };
    // Books from other systems often carry upper-case suffixes (A.PDF, B.LRF).
    for (const auto& s : suffixes) {
        if (name.endsWith(s.suffix, Qt::CaseInsensitive))
            return s.kind;
    }
    return isFb2File(name, fb2Pattern) ? KindFb2 : KindNone;
}

// Splits "s/regexp/replacement/", where the character after "s" is the delimiter. In "s/a/b/" the
// delimiters stand at 1, 3 and 5, giving "a" and "b". The outputs are set only on success.
bool parseReplacementRule(const QString& rule, QString& pattern, QString& replacement)
{
    // Five characters are the least a rule can have: "s/a//" replaces "a" with nothing.
    if (rule.size() <= 4 || rule.at(0) != QLatin1Char('s'))
        return false;
    const QChar delimiter = rule.at(1);
    const qsizetype last = rule.size() - 1;
    if (rule.at(last) != delimiter)
        return false;
    const qsizetype middle = rule.indexOf(delimiter, 2);
    // With only two delimiters, as in "s/abc/", the search finds the closing one, and there is no
    // replacement part.
    if (middle < 0 || middle == last)
        return false;
    const QString repl = rule.mid(middle + 1, last - middle - 1);
    // A delimiter cannot be escaped. A rule about slashes needs another one, as in "s|/|-|".
    if (repl.contains(delimiter))
        return false;
    pattern = rule.mid(2, middle - 2);
    replacement = repl;
    return true;
}

// qCompress puts the uncompressed length before its data as four big-endian bytes, which
// decodeStyles checks before it unpacks.
QString encodeStyles(const QString& text)
{
    return QString::fromLatin1(qCompress(text.toUtf8(), 9).toHex().toUpper());
}

QString decodeStyles(const QString& encoded)
{
    const QByteArray hex = encoded.toLatin1();
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    // Stops at the first pair that is not hex and keeps the bytes so far; an odd last digit is
    // dropped, so "0A1" gives the single byte 10.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexDigit(hex.at(i));
        const int lo = hexDigit(hex.at(i + 1));
        if (hi < 0 || lo < 0)
            break;
        bytes.append(char(hi * 16 + lo));
    }
    // Anything not even holding the length prefix of a compressed block cannot decompress.
    if (bytes.size() < 4)
        return QString();
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    // The bytes 00 00 01 00 claim a text of 256 bytes.
    const quint32 claimed =
        (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    // qUncompress sizes its buffer by this number, so the limit has to be tested before the call.
    if (claimed > kMaxStyleSheetBytes) {
        qCDebug(lcSettings) << "stored style sheet claims" << claimed << "bytes; ignored";
        return QString();
    }
    if (bytes.size() == 4)
        return QString(); // the empty text (or a bare length prefix)
    // Data that does not unpack gives an empty array and so an empty text, not the default style
    // sheet.
    return QString::fromUtf8(qUncompress(bytes));
}

QRegularExpression wildcardToRegex(const QString& pattern, Qt::CaseSensitivity cs)
{
    QString body;
    // Lets "*" and "?" match a line break too, which a file name may contain.
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    if (cs == Qt::CaseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    if (!translateWildcard(pattern, body)) {
        // Keep it recognisably invalid: callers test isValid().
        return QRegularExpression(QStringLiteral("["), options);
    }
    // Anchored at both ends, "*.fb2" matches "a.fb2" but not "a.fb2.zip".
    return QRegularExpression(QRegularExpression::anchoredPattern(body), options);
}

QList<QRegularExpression> wildcardList(const QString& commaSeparated, Qt::CaseSensitivity cs)
{
    QList<QRegularExpression> result;
    // Parts are not trimmed: a space after a comma belongs to the next pattern.
    const QStringList parts = commaSeparated.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QRegularExpression rx = wildcardToRegex(part, cs);
        if (rx.isValid())
            result.append(rx);
        else
            qCDebug(lcSettings) << "wildcard pattern skipped:" << part;
    }
    return result;
}

// Splits and skips as wildcardList does, but gives each part a second, cheaper form to match with.
WildcardSet::WildcardSet(const QString& commaSeparated, Qt::CaseSensitivity sensitivity)
    : cs(sensitivity)
{
    for (const QString& part : commaSeparated.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // The glob stays empty for a part with "[" or a character outside ASCII; the expression
        // then does all the matching for it.
        Pattern pattern{AsciiGlob(part, cs), wildcardToRegex(part, cs)};
        // A glob is always a valid expression, compiled only if a name ever needs it.
        if (pattern.glob.isEmpty() && !pattern.rx.isValid()) {
            qCDebug(lcSettings) << "wildcard pattern skipped:" << part;
            continue;
        }
        patterns.append(std::move(pattern));
    }
}

// True at the first pattern that matches, so a set without patterns matches nothing. The
// expression is run only where the glob gives no verdict, as for "?.fb2" on a name with
// surrogates: there it counts a pair as one character, while the glob compares single units.
bool WildcardSet::matches(const QString& name) const
{
    for (const Pattern& p : patterns) {
        const AsciiGlob::Verdict verdict =
            p.glob.isEmpty() ? AsciiGlob::Undecided : p.glob.match(name);
        if (verdict == AsciiGlob::Yes ||
            (verdict == AsciiGlob::Undecided && p.rx.match(name).hasMatch()))
            return true;
    }
    return false;
}
