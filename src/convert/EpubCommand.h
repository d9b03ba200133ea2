#pragma once

#include <QString>
#include <QTextStream>

class Settings;

// quirebay --convert IN OUT.epub: converts one FB2 book (plain or zipped) without the window.
// The conversion's plain log goes to `out`; a failure adds one line on `err`. Result: 0 when
// the EPUB is at OUT, 1 when it is not (nothing is left at OUT then; an OUT that existed before
// stays as it was).
int runConvert(const QString& source, const QString& target, const Settings& settings,
               QTextStream& out, QTextStream& err);
