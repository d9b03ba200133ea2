#pragma once

#include <QChar>
#include <QString>

// Latin spellings of the Cyrillic letters, for sort helpers the reader can order.

// The Latin text of one letter; empty for a character the table does not hold.
QString transliterateChar(QChar letter);
// Every letter of text replaced by its Latin text, other characters kept.
QString transliterate(const QString& text);
