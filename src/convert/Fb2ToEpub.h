#pragma once

#include <QString>

class Report;
class Settings;

// Converts one FB2 book (plain or zipped) at source into an EPUB at target (absolute paths).
// target must not exist unless replace is set; then the old book is replaced only by the
// complete new one, and stays as it was when the conversion fails. Writes its own report lines,
// a failure ending in FAIL; the report's Cancel is honoured throughout. True when the book is at
// target.
bool fb2ToEpub(const QString& source, const QString& target, Report& report,
               const Settings& settings, bool replace = false);
