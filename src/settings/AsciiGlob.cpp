#include "settings/AsciiGlob.h"

namespace
{
// One unit against one literal of the glob (lower-cased when case-blind). Two characters outside
// ASCII fold to ASCII letters: the Kelvin sign to "k" and the long s to "s".
[[gnu::always_inline]] inline bool unitMatches(char16_t unit, char literal, bool caseBlind)
{
    if (unit == char16_t(uchar(literal)))
        return true;
    if (!caseBlind)
        return false;
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' && char(unit | 0x20) == literal;
    return (unit == u'\u212A' && literal == 'k') || (unit == u'\u017F' && literal == 's');
}

// A run of literals and "?" against as many units at name.
[[gnu::always_inline]] inline bool runMatches(const char16_t* name, const char* glob,
                                              qsizetype length, bool caseBlind)
{
    for (qsizetype i = 0; i < length; ++i) {
        if (glob[i] != '?' && !unitMatches(name[i], glob[i], caseBlind))
            return false;
    }
    return true;
}

bool holdsSurrogates(QStringView name)
{
    const char16_t* units = name.utf16();
    for (qsizetype i = 0; i < name.size(); ++i) {
        if ((units[i] & 0xF800) == 0xD800)
            return true;
    }
    return false;
}
} // namespace

AsciiGlob::AsciiGlob(QStringView wildcard, Qt::CaseSensitivity cs)
    : caseBlind(cs == Qt::CaseInsensitive)
{
    QByteArray glob;
    glob.reserve(wildcard.size());
    for (const QChar c : wildcard) {
        if (c.unicode() >= 0x80 || c == u'[')
            return;
        const char byte = char(c.unicode());
        glob += caseBlind && byte >= 'A' && byte <= 'Z' ? char(byte | 0x20) : byte;
    }
    text = glob;
    anyOne = text.contains('?');
    const qsizetype firstStar = text.indexOf('*');
    head = firstStar < 0 ? text.size() : firstStar;
    tail = firstStar < 0 ? -1 : text.size() - text.lastIndexOf('*') - 1;
}

AsciiGlob::Verdict AsciiGlob::match(QStringView name) const
{
    if (anyOne && holdsSurrogates(name))
        return Undecided;
    const char* p = text.constData();
    const char16_t* s = name.utf16();
    const qsizetype n = name.size();
    if (tail < 0)
        return n == head && runMatches(s, p, head, caseBlind) ? Yes : No;
    const qsizetype m = text.size();
    if (n < head + tail || !runMatches(s + n - tail, p + m - tail, tail, caseBlind) ||
        !runMatches(s, p, head, caseBlind))
        return No;

    // Between the first and the last star, each run goes to its leftmost place in what is left.
    qsizetype from = head;
    const qsizetype end = n - tail;
    for (qsizetype i = head + 1; i < m - tail - 1;) {
        if (p[i] == '*') {
            ++i;
            continue;
        }
        qsizetype length = 0;
        while (p[i + length] != '*')
            ++length;
        for (;; ++from) {
            if (end - from < length)
                return No;
            if (runMatches(s + from, p + i, length, caseBlind))
                break;
        }
        from += length;
        i += length;
    }
    return Yes;
}
