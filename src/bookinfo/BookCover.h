#pragma once

#include "settings/Settings.h"

#include <QByteArray>
#include <QString>

// The cover image a book carries, as its encoded bytes (JPEG, PNG, GIF...): decoding is the
// widgets' business. Each reader stops once it has the cover, and every size it meets is
// bounded before use, so a hostile book costs no more than its metadata read.

// Larger encoded covers are not taken: a cover is a page-sized picture of a few hundred KiB.
inline constexpr qint64 kMaxCoverBytes = qint64(8) * 1024 * 1024;

// The cover of the book at path of the given kind; empty when it has none or it cannot be read.
QByteArray readBookCover(const QString& path, BookKind kind);

// The same over a book's bytes already in memory.
QByteArray fb2CoverOf(const QByteArray& data);
QByteArray epubCoverOf(const QByteArray& data);
QByteArray lrfCoverOf(const QByteArray& data);
