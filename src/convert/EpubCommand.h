#pragma once

#include <QByteArray>
#include <QTextStream>

class Settings;

// quirebay --convert IN OUT.epub: converts one FB2 book (plain or zipped) without the window.
// The files are named by the file system's bytes, as the command line gave them, so that names
// outside the locale's encoding work too. The conversion's plain log goes to `out`; a failure
// adds one line on `err`, with the system's reason when IN cannot be read or OUT exists.
// Result: 0 when the EPUB is at OUT, 1 when it is not (nothing is left at OUT then; an OUT that
// existed before stays as it was).
int runConvert(const QByteArray& source, const QByteArray& target, const Settings& settings,
               QTextStream& out, QTextStream& err);
