#include "readerdb/XmlEncoding.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace
{

// The characters of markup: an encoding in which they are not themselves (UTF-7, EBCDIC) would
// turn the character references and the ASCII kept as it is into other text.
const QString& markupCharacters()
{
    static const QString text = [] {
        QString all = QStringLiteral("\t\n\r");
        for (char16_t c = 0x20; c < 0x7f; ++c)
            all += QChar(c);
        return all;
    }();
    return text;
}

// Whether text of the named encoding (one Qt does not know by itself) can be read, and written
// back with character references.
bool isWritableByName(const QString& name)
{
    thread_local QHash<QString, bool> known;
    const auto it = known.constFind(name.toLower());
    if (it != known.constEnd())
        return it.value();
    QStringDecoder decoder(name.toLatin1().constData());
    QStringEncoder encoder(name.toLatin1().constData());
    bool ok = decoder.isValid() && encoder.isValid();
    if (ok) {
        const QByteArray bytes = encoder.encode(markupCharacters());
        ok = !encoder.hasError() && bytes == markupCharacters().toLatin1();
    }
    if (ok) {
        const QString back = decoder.decode(markupCharacters().toLatin1());
        ok = !decoder.hasError() && back == markupCharacters();
    }
    known.insert(name.toLower(), ok);
    return ok;
}

// How the bytes of a file are to be decoded.
struct Reading {
    std::optional<QStringConverter::Encoding> builtin; // one Qt knows by itself
    QString name;                                      // otherwise the declared name, if any
    bool supported = true;
};

Reading readingOf(QByteArrayView data)
{
    Reading reading;
    // A byte-order mark (or UTF-16 without one) says more than a declaration.
    reading.builtin = QStringConverter::encodingForData(data, char16_t('<'));
    if (reading.builtin)
        return reading;
    const std::optional<QString> declared = declaredXmlEncoding(data);
    if (!declared)
        return reading;
    reading.builtin = QStringConverter::encodingForName(declared->toLatin1().constData());
    if (reading.builtin)
        return reading;
    reading.name = *declared;
    reading.supported = isWritableByName(*declared);
    return reading;
}

// Whether one character (a code point, as one or two code units) survives the named encoding.
bool holds(const QString& encoding, QStringView character)
{
    QStringEncoder encoder(encoding.toLatin1().constData());
    const QByteArray bytes = encoder.encode(character);
    if (encoder.hasError())
        return false;
    QStringDecoder decoder(encoding.toLatin1().constData());
    const QString back = decoder.decode(bytes);
    return !decoder.hasError() && back == character;
}

// text with every character outside ASCII that fits(character) refuses as a reference.
template <typename Fits> QString withReferences(const QString& text, Fits fits)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        qsizetype length = 1;
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            length = 2;
        } else if (c.isSurrogate()) {
            code = QChar::ReplacementCharacter;
        }
        const QStringView character(text.constData() + i, length);
        const bool lone = c.isSurrogate() && length == 1;
        if (!lone && fits(character))
            out += character;
        else
            out += QStringLiteral("&#") + QString::number(quint32(code)) + QLatin1Char(';');
        i += length - 1;
    }
    return out;
}

} // namespace

std::optional<QString> declaredXmlEncoding(QByteArrayView head)
{
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml\\s[^>]*?\\bencoding\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    const QRegularExpressionMatch m =
        declaration.match(QString::fromLatin1(head.first(std::min<qsizetype>(head.size(), 256))));
    if (!m.hasMatch())
        return std::nullopt;
    return m.hasCaptured(1) ? m.captured(1) : m.captured(2);
}

std::optional<QString> unsupportedXmlEncoding(QByteArrayView data)
{
    const Reading reading = readingOf(data);
    if (reading.supported)
        return std::nullopt;
    return reading.name;
}

QByteArray xmlToUtf8(QByteArray data)
{
    const Reading reading = readingOf(data);
    if (!reading.supported)
        return data;
    if (!reading.builtin && reading.name.isEmpty())
        return data;
    if (reading.builtin == QStringConverter::Utf8 || reading.builtin == QStringConverter::System) {
        if (data.startsWith("\xef\xbb\xbf"))
            data.remove(0, 3);
        return data;
    }
    QStringDecoder decoder = reading.builtin ? QStringDecoder(*reading.builtin)
                                             : QStringDecoder(reading.name.toLatin1().constData());
    const QString text = decoder.decode(data);
    return text.toUtf8();
}

QByteArray encodeXml(const QString& text, const QString& encoding)
{
    if (encoding.isEmpty())
        return text.toUtf8();
    const std::optional<QStringConverter::Encoding> builtin =
        QStringConverter::encodingForName(encoding.toLatin1().constData());
    if (builtin) {
        switch (*builtin) {
        case QStringConverter::Utf8:
        case QStringConverter::System:
            return text.toUtf8();
        case QStringConverter::Latin1:
            return withReferences(
                       text, [](QStringView c) { return c.size() == 1 && c[0].unicode() < 0x100; })
                .toLatin1();
        default: {
            // UTF-16 and UTF-32 hold every character; without an order named, little-endian.
            QStringConverter::Encoding order = *builtin;
            if (order == QStringConverter::Utf16)
                order = QStringConverter::Utf16LE;
            else if (order == QStringConverter::Utf32)
                order = QStringConverter::Utf32LE;
            QStringEncoder encoder(order, QStringConverter::Flag::WriteBom);
            return encoder.encode(text);
        }
        }
    }
    if (!isWritableByName(encoding))
        return withReferences(text, [](QStringView) { return false; }).toLatin1();
    QHash<char32_t, bool> fits;
    const QString referenced = withReferences(text, [&](QStringView c) {
        const char32_t code = c.size() == 2 ? QChar::surrogateToUcs4(c[0], c[1]) : c[0].unicode();
        auto it = fits.find(code);
        if (it == fits.end())
            it = fits.insert(code, holds(encoding, c));
        return it.value();
    });
    // One encoder for the whole text: an encoding with shift states keeps them right.
    QStringEncoder encoder(encoding.toLatin1().constData());
    return encoder.encode(referenced);
}
