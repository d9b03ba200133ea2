#pragma once

#include "settings/AsciiGlob.h"
#include "settings/Rgb.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>

class QSettings;

// Kind of a book file, derived from its name alone. The numbers are shared by every user.
enum BookKind {
    KindNone = 0,
    KindFb2 = 1,
    KindLrf = 2,
    KindPdf = 3,
    KindRtf = 4,
    KindTxt = 5,
    KindEpub = 6
};

// A replacement rule in compiled form: users read this, never the rule text.
struct CompiledRule {
    QRegularExpression pattern; // empty pattern when the rule is empty
    QString replacement;
};

// The built-in EPUB style sheet, default of EPUB_styles.
QString defaultStyleSheet();

// The process-wide settings record: one field per key of the store group "Config".
class Settings : public QObject
{
    Q_OBJECT
public:
#define QUIREBAY_SETTINGS_FIELD(type, key, def) type key = def;
    QUIREBAY_SETTINGS_KEYS(QUIREBAY_SETTINGS_FIELD)
#undef QUIREBAY_SETTINGS_FIELD

    CompiledRule collNamesRule;
    CompiledRule sortRule[3]; // levels 1..3 at index 0..2
    bool loaded = false;
    // store() writes current_index only while a configuration dialog exists.
    bool configDialogOpen = false;

    void setDefaults();
    void load();
    void loadValues();
    // load() from another store, such as an exported configuration file; nothing is written.
    void loadFrom(QSettings& store);
    void loadValues(QSettings& store);
    void store() const;

    // The F9 button text for the current f9_lrf (not translated).
    QString f9Label() const;
    // 1 author, 2 title, 3 date, 0 none, for level 1..3.
    int sortCriterion(int level) const;

Q_SIGNALS:
    // Emitted by load(): the F9 label and other derived state may have changed.
    void reloaded();

private:
    void rebuildRules();
};

// The one process-wide instance.
Settings& settings();

// The kind of a book file against the fb2_pattern of the settings the caller works with.
bool isFb2File(const QString& name, const QString& fb2Pattern);
BookKind bookKindOf(const QString& name, const QString& fb2Pattern);
bool parseReplacementRule(const QString& rule, QString& pattern, QString& replacement);
QString encodeStyles(const QString& text);
QString decodeStyles(const QString& encoded);

// Wildcards where "*" runs across "/", "?" is one character and "[...]" a set; whole-string match.
QRegularExpression wildcardToRegex(const QString& pattern, Qt::CaseSensitivity cs);
// Comma-separated wildcard list, empty and invalid parts dropped.
QList<QRegularExpression> wildcardList(const QString& commaSeparated, Qt::CaseSensitivity cs);

// The same list made to be matched against many names: a pattern of ASCII characters without
// sets is matched on the name's code units, anything else goes through its regular expression.
class WildcardSet
{
public:
    WildcardSet() = default;
    WildcardSet(const QString& commaSeparated, Qt::CaseSensitivity cs);
    // Whether any pattern matches the whole of name.
    bool matches(const QString& name) const;

private:
    struct Pattern {
        AsciiGlob glob; // empty when only the expression serves
        QRegularExpression rx;
    };
    QList<Pattern> patterns;
    Qt::CaseSensitivity cs = Qt::CaseSensitive;
};
