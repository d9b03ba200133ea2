#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The encodings of the reader's database files. A file is read in the encoding that its
// byte-order mark or its declaration names, and written back in the one its declaration names,
// so that a windows-1251 or Latin-1 database stays what it was; a character the encoding cannot
// hold is written as a character reference.

// The encoding name of the XML declaration that text starts with, if it names one.
std::optional<QString> declaredXmlEncoding(QByteArrayView head);

// The encoding the file declares when it cannot be read and written back faithfully: such a file
// is refused, never read as UTF-8. Nothing when the file can be read.
std::optional<QString> unsupportedXmlEncoding(QByteArrayView data);

// The bytes of a readable file as UTF-8, without a byte-order mark: a byte-order mark decides,
// then the declaration; without either the bytes are UTF-8 already.
QByteArray xmlToUtf8(QByteArray data);

// XML text in the named encoding (UTF-8 when the name is empty); UTF-16 and UTF-32 get a
// byte-order mark. A character the encoding cannot hold becomes "&#N;", which is right where
// the text can change: attribute values and character data. An encoding that cannot be written
// gets pure ASCII with every other character as a reference, which it reads all the same.
QByteArray encodeXml(const QString& text, const QString& encoding);
