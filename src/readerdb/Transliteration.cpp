/*
 * Replaces Russian letters with Latin ones, one character at a time, through a table indexed by
 * the character's distance from the first covered code. A character without an entry gives an
 * empty string, which transliterate takes as the sign to keep it as it is. Neighbouring letters
 * play no part, so "Жук" becomes "ZHuk".
 */
#include "readerdb/Transliteration.h"

#include <array>

namespace
{

constexpr char16_t kFirst = u'\u0401'; // Ё
constexpr char16_t kLast = u'\u0451';  // ё

// From А to я in code order; Щ and щ differ in their letters' order, as the reader's users
// have always had them.
constexpr const char* kCapitals[32] = {"A", "B",  "V",  "G",   "D", "E", "ZH", "Z", "I",  "J", "K",
                                       "L", "M",  "N",  "O",   "P", "R", "S",  "T", "U",  "F", "H",
                                       "C", "CH", "SH", "SHC", "'", "Y", "'",  "E", "YU", "YA"};
constexpr const char* kSmall[32] = {"a", "b",  "v",  "g",   "d", "e", "zh", "z", "i",  "j", "k",
                                    "l", "m",  "n",  "o",   "p", "r", "s",  "t", "u",  "f", "h",
                                    "c", "ch", "sh", "sch", "'", "y", "'",  "e", "yu", "ya"};

// Built once, on first use. Codes in the range that get no letters, U+0402 to U+040F and U+0450,
// keep null strings.
const std::array<QString, kLast - kFirst + 1>& table()
{
    static const auto built = [] {
        std::array<QString, kLast - kFirst + 1> t;
        for (int i = 0; i < 32; ++i) {
            // А is U+0410, so it lands at index 15, and я, U+044F, at 78.
            t[u'\u0410' + i - kFirst] = QString::fromLatin1(kCapitals[i]);
            t[u'\u0430' + i - kFirst] = QString::fromLatin1(kSmall[i]);
        }
        t[u'\u0401' - kFirst] = QStringLiteral("YO");
        t[u'\u0451' - kFirst] = QStringLiteral("yo");
        return t;
    }();
    return built;
}

} // namespace

QString transliterateChar(QChar letter)
{
    const char16_t c = letter.unicode();
    if (c < kFirst || c > kLast)
        return QString();
    return table()[c - kFirst];
}

QString transliterate(const QString& text)
{
    QString out;
    // A guess at the size only; a letter may give three characters, and the string then grows.
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        const QString latin = transliterateChar(c);
        if (latin.isEmpty())
            out.append(c);
        else
            out.append(latin);
    }
    return out;
}
