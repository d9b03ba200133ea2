#pragma once

#include <QString>

class Report;
class Settings;

// Converts one FB2 book (plain or zipped) at source into an EPUB at target (absolute paths;
// target must not exist). Writes its own report lines; true when the book is at target.
bool fb2ToEpub(const QString& source, const QString& target, Report& report,
               const Settings& settings);
