#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// Wildcards of ASCII characters, "*" and "?" but no sets, matched on a name's UTF-16 code units:
// the same verdict as their regular expression, without running one.

// The wildcard as such a glob, lower-cased when case-blind; empty when it is not one.
QByteArray asciiGlobOf(QStringView wildcard, Qt::CaseSensitivity cs);

enum class GlobVerdict { No, Yes, Undecided };

// Whether glob matches the whole of name. Undecided when "?" meets a name holding surrogates,
// where one character spans two units.
GlobVerdict matchAsciiGlob(QByteArrayView glob, QStringView name, Qt::CaseSensitivity cs);
