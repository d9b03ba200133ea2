#pragma once

#include <QByteArray>
#include <QStringView>

// A wildcard of ASCII characters, "*" and "?" but no sets, matched on a name's UTF-16 code units:
// the same verdict as its regular expression, without running one.
class AsciiGlob
{
public:
    AsciiGlob() = default;
    // Empty when the wildcard is no such glob.
    AsciiGlob(QStringView wildcard, Qt::CaseSensitivity cs);
    bool isEmpty() const { return text.isEmpty(); }

    enum Verdict { No, Yes, Undecided };
    // Whether the glob matches the whole of name. Undecided when "?" meets a name holding
    // surrogates, where one character spans two units.
    Verdict match(QStringView name) const;

private:
    QByteArray text;     // lower-cased when case-blind
    qsizetype head = 0;  // characters before the first "*", all of them without one
    qsizetype tail = -1; // characters after the last "*"; -1 without one
    bool caseBlind = false;
    bool anyOne = false; // holds a "?"
};
