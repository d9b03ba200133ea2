#pragma once

#include <QString>

// Whether name is a file other systems leave beside the user's own: macOS's AppleDouble halves
// ("._book.fb2") and folder records (".DS_Store"), and Windows' thumbnail cache ("Thumbs.db").
// They are no books and have no place on the reader.
bool isForeignCompanion(const QString& name);
