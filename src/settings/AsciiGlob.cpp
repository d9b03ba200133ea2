#include "settings/AsciiGlob.h"

#include <cstring>

namespace
{
// One unit against one literal of the glob (lower-cased when case-blind). Two characters outside
// ASCII fold to ASCII letters: the Kelvin sign to "k" and the long s to "s".
bool unitMatches(char16_t unit, char literal, bool caseBlind)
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
bool runMatches(const char16_t* name, const char* glob, qsizetype length, bool caseBlind)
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

QByteArray asciiGlobOf(QStringView wildcard, Qt::CaseSensitivity cs)
{
    QByteArray glob;
    glob.reserve(wildcard.size());
    for (const QChar c : wildcard) {
        if (c.unicode() >= 0x80 || c == u'[')
            return {};
        const char byte = char(c.unicode());
        glob += cs == Qt::CaseInsensitive && byte >= 'A' && byte <= 'Z' ? char(byte | 0x20) : byte;
    }
    return glob;
}

GlobVerdict matchAsciiGlob(QByteArrayView glob, QStringView name, Qt::CaseSensitivity cs)
{
    const char* p = glob.data();
    const qsizetype m = glob.size();
    const char16_t* s = name.utf16();
    const qsizetype n = name.size();
    const bool caseBlind = cs == Qt::CaseInsensitive;
    if (std::memchr(p, '?', size_t(m)) && holdsSurrogates(name))
        return GlobVerdict::Undecided;
    const auto verdict = [](bool yes) { return yes ? GlobVerdict::Yes : GlobVerdict::No; };

    const auto* firstStar = static_cast<const char*>(std::memchr(p, '*', size_t(m)));
    if (!firstStar)
        return verdict(n == m && runMatches(s, p, m, caseBlind));
    const qsizetype head = firstStar - p;
    const qsizetype lastStar = glob.lastIndexOf('*');
    const qsizetype tail = m - lastStar - 1;
    if (n < head + tail || !runMatches(s, p, head, caseBlind) ||
        !runMatches(s + n - tail, p + lastStar + 1, tail, caseBlind))
        return GlobVerdict::No;

    // Between the first and the last star, each run goes to its leftmost place in what is left.
    qsizetype from = head;
    const qsizetype end = n - tail;
    qsizetype i = head + 1;
    while (i < lastStar) {
        if (p[i] == '*') {
            ++i;
            continue;
        }
        qsizetype length = 0;
        while (p[i + length] != '*')
            ++length;
        for (;; ++from) {
            if (end - from < length)
                return GlobVerdict::No;
            if (runMatches(s + from, p + i, length, caseBlind))
                break;
        }
        from += length;
        i += length;
    }
    return GlobVerdict::Yes;
}
