/*
 * Wraps pugixml for parsing, cleaning, searching and writing XML whose text is UTF-8 in memory.
 * Loading parses a caller's buffer in place; the cleaning and searching functions then go through
 * the tree with walkNodes, changing values or collecting elements. On the way out the tree is
 * first saved as UTF-8 and, when its declaration names an encoding, converted to that one. The
 * forbidden-character rule exists twice, for UTF-16 text and for UTF-8 bytes, and both forms must
 * stay in step.
 */
#include "readerdb/MediaXml.h"

#include "readerdb/XmlEncoding.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

namespace
{

// Collects the output of pugixml, which may arrive in several pieces, so each call appends.
class ByteWriter : public pugi::xml_writer
{
public:
    QByteArray bytes;
    void write(const void* data, size_t size) override
    {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
};

// Writes UTF-8 whatever the declaration says; converting to the declared encoding is left to
// serializeXml. A declaration present in the tree is still written.
QByteArray serializeUtf8(const pugi::xml_document& document)
{
    ByteWriter writer;
    // No declaration is added where the file had none.
    document.save(writer, "    ", pugi::format_indent | pugi::format_no_declaration,
                  pugi::encoding_utf8);
    return writer.bytes;
}

// The encoding the document's declaration names; only a declaration that starts the document
// is one, as when it is read.
QString documentEncoding(const pugi::xml_document& document)
{
    // An empty document gives a null node here, whose type is not a declaration, so it ends in the
    // empty result like a declaration without an encoding.
    const pugi::xml_node first = document.first_child();
    if (first.type() != pugi::node_declaration)
        return QString();
    return QString::fromUtf8(first.attribute("encoding").value());
}

} // namespace

// The non-const data() detaches utf8 from other copies sharing its bytes, so the parser's changes
// stay in this one. Afterwards utf8 must not be modified while document is in use, as that could
// move or overwrite the names and values.
pugi::xml_parse_result loadXmlInPlace(pugi::xml_document& document, QByteArray& utf8)
{
    // Comments, processing instructions, the declaration and the document type stay as read;
    // white space between elements does not, since the output is indented anew.
    return document.load_buffer_inplace(utf8.data(), size_t(utf8.size()), pugi::parse_full,
                                        pugi::encoding_utf8);
}

QString parserMessage(pugi::xml_parse_status status)
{
    switch (status) {
    case pugi::status_out_of_memory:
        return QStringLiteral("Out of memory.");
    case pugi::status_unrecognized_tag:
        return QStringLiteral("Unrecognized tag.");
    case pugi::status_bad_pi:
        return QStringLiteral("Bad declaration or processing instruction.");
    case pugi::status_bad_comment:
        return QStringLiteral("Bad comment.");
    case pugi::status_bad_cdata:
        return QStringLiteral("Bad CDATA section.");
    case pugi::status_bad_doctype:
        return QStringLiteral("Bad document type declaration.");
    case pugi::status_bad_pcdata:
        return QStringLiteral("Bad character data.");
    case pugi::status_bad_start_element:
        return QStringLiteral("Bad start tag.");
    case pugi::status_bad_attribute:
        return QStringLiteral("Bad attribute.");
    case pugi::status_bad_end_element:
        return QStringLiteral("Bad end tag.");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("Opening and ending tag mismatch.");
    case pugi::status_no_document_element:
        return QStringLiteral("Premature end of document.");
    default:
        return QStringLiteral("Not an XML document.");
    }
}

TextPosition textPosition(const QByteArray& text, ptrdiff_t offset)
{
    TextPosition at;
    // A negative offset counts as 0, and one past the end as the end.
    const qsizetype end = std::clamp<qsizetype>(qsizetype(offset), 0, text.size());
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (text.at(i) == '\n') {
            ++at.line;
            lineStart = i + 1;
        }
    }
    // Decoding first makes the column count UTF-16 units instead of bytes, so a two-byte é counts
    // once.
    at.column = QString::fromUtf8(text.constData() + lineStart, end - lineStart).size();
    return at;
}

// Strict apart from surrounding white space and a leading plus: " +12 " gives 12, but "12a", an
// empty text and the overflowing 2147483648 all give 0. Callers can't tell these from a real 0.
// text must not be null.
qint32 toInt32(const char* text)
{
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && space(*begin))
        ++begin;
    while (end > begin && space(end[-1]))
        --end;
    // from_chars takes a minus sign but no plus, so the plus is skipped by hand.
    if (begin < end && *begin == '+')
        ++begin;
    qint32 value = 0;
    const auto [last, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || last != end)
        return 0;
    return value;
}

bool holdsForbiddenCharacter(QStringView text)
{
    // Goes by UTF-16 units; surrogates pass, so characters beyond U+FFFF are accepted.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xfffe || u == 0xffff)
            return true;
    }
    return false;
}

namespace
{

// The UTF-8 of value without the forbidden characters; nothing when it holds none.
std::optional<QByteArray> withoutForbidden(const char* value)
{
    // Returns how many bytes to skip, 0 for an allowed character. The terminating zero also gives
    // 1, so callers test for the end first. Looking at p[1] and p[2] stays inside the string,
    // because a terminator fails the comparison before the next byte is read.
    const auto forbiddenAt = [](const unsigned char* p) -> int {
        if (p[0] < 0x20 && p[0] != '\t' && p[0] != '\n' && p[0] != '\r')
            return 1;
        if (p[0] == 0xef && p[1] == 0xbf && (p[2] == 0xbe || p[2] == 0xbf))
            return 3;
        return 0;
    };
    // Nearly every value holds none. Its bytes are passed over eight at a time while none of
    // them is below 0x20 or the 0xEF that may begin U+FFFE or U+FFFF, then one look-up each,
    // stopping only where the value ends or a forbidden character may begin.
    static constexpr std::array<bool, 256> mayStop = [] {
        std::array<bool, 256> stop{};
        // Zero is among the stops, which is what ends the look-up loop at the end of the value.
        for (int b = 0; b < 0x20; ++b)
            stop[size_t(b)] = b != '\t' && b != '\n' && b != '\r';
        stop[0xef] = true;
        return stop;
    }();
    const auto* bytes = reinterpret_cast<const unsigned char*>(value);
    const unsigned char* p = bytes;
    // Rounded down to whole words: a length of 21 gives 16, leaving five bytes to the look-up
    // loop, so no read goes past the string.
    const unsigned char* const wordsEnd = bytes + (std::strlen(value) & ~size_t(7));
    constexpr quint64 ones = 0x0101010101010101;
    constexpr quint64 highs = 0x8080808080808080;
    for (; p != wordsEnd; p += 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        const quint64 ef = word ^ (ones * 0xef);
        // Subtracting 0x20 sets the top bit of a smaller byte: 0x09 becomes 0xE9, while 0x41
        // becomes 0x21. The xor turns 0xEF into zero, which the second half detects. A borrow can
        // flag a neighbouring byte wrongly but can't hide a real hit; a false alarm, like an
        // allowed tab, merely hands over to the look-up loop.
        if ((((word - ones * 0x20) & ~word) | ((ef - ones) & ~ef)) & highs)
            break;
    }
    for (;; ++p) {
        while (!mayStop[*p])
            ++p;
        if (!*p)
            return std::nullopt;
        // An 0xEF may begin an allowed character, such as U+FF01 (EF BC 81); the search then moves
        // on.
        if (forbiddenAt(p))
            break;
    }
    // The part already checked is copied whole. A value made up solely of forbidden characters
    // gives an empty array, which still differs from the nullopt of an unchanged value.
    QByteArray out(value, p - bytes);
    while (*p) {
        if (const int skip = forbiddenAt(p))
            p += skip;
        else
            out += char(*p++);
    }
    return out;
}

} // namespace

void removeForbiddenCharacters(pugi::xml_node from,
                               const std::function<void(const QString& cleaned)>& cleaned)
{
    // walkNodes starts at the children, so the attributes and value of from itself are not
    // cleaned.
    walkNodes(from, [&](pugi::xml_node node) {
        for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            if (const std::optional<QByteArray> out = withoutForbidden(attribute.value())) {
                attribute.set_value(out->constData());
                cleaned(QString::fromUtf8(*out));
            }
        }
        if (const std::optional<QByteArray> out = withoutForbidden(node.value())) {
            node.set_value(out->constData());
            cleaned(QString::fromUtf8(*out));
        }
        return true;
    });
}

std::vector<pugi::xml_node> outermostElements(pugi::xml_node from, const char* name)
{
    std::vector<pugi::xml_node> found;
    walkNodes(from, [&](pugi::xml_node node) {
        if (!isElementNamed(node, name))
            return true;
        found.push_back(node);
        // Not entering a match keeps nested ones out, so removing one found element leaves the
        // other handles valid.
        return false;
    });
    return found;
}

QByteArray serializeXml(const pugi::xml_document& document)
{
    const QString encoding = documentEncoding(document);
    if (encoding.isEmpty())
        return serializeUtf8(document);
    return encodeXml(QString::fromUtf8(serializeUtf8(document)), encoding);
}

// The declaration inside the text still names the file's encoding, which is how encodeXmlText can
// find it again.
QString serializeXmlText(const pugi::xml_document& document)
{
    return QString::fromUtf8(serializeUtf8(document));
}

QByteArray encodeXmlText(const QString& text)
{
    // Only the first 256 characters are searched for the declaration. toLatin1 loses characters
    // outside Latin-1, but only in this search copy; text itself is encoded whole.
    return encodeXml(text, declaredXmlEncoding(text.left(256).toLatin1()).value_or(QString()));
}
