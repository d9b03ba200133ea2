#include "readerdb/MediaXml.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

namespace
{

// The encoding a declaration at the start of text names, if any.
std::optional<QStringConverter::Encoding> declaredEncoding(QByteArrayView head)
{
    static const QRegularExpression encoding(
        QStringLiteral("^\\s*<\\?xml[^>]*\\sencoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    const QRegularExpressionMatch m =
        encoding.match(QString::fromLatin1(head.first(std::min<qsizetype>(head.size(), 256))));
    if (!m.hasMatch())
        return std::nullopt;
    return QStringConverter::encodingForName(m.captured(1).toLatin1().constData());
}

// What the device's files are written in: UTF-8 unless the declaration names UTF-16 or Latin-1.
QStringConverter::Encoding outputEncoding(std::optional<QStringConverter::Encoding> declared)
{
    if (!declared)
        return QStringConverter::Utf8;
    switch (*declared) {
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
    case QStringConverter::Latin1:
        return *declared;
    default:
        return QStringConverter::Utf8;
    }
}

QByteArray encodeText(const QString& text, QStringConverter::Encoding encoding)
{
    if (encoding == QStringConverter::Utf8)
        return text.toUtf8();
    if (encoding == QStringConverter::Utf16)
        encoding = QStringConverter::Utf16LE;
    const auto flags = encoding == QStringConverter::Latin1 ? QStringConverter::Flag::Default
                                                            : QStringConverter::Flag::WriteBom;
    QStringEncoder encoder(encoding, flags);
    return encoder.encode(text);
}

class ByteWriter : public pugi::xml_writer
{
public:
    QByteArray bytes;
    void write(const void* data, size_t size) override
    {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
};

QByteArray serializeUtf8(const pugi::xml_document& document)
{
    ByteWriter writer;
    // No declaration is added where the file had none.
    document.save(writer, "    ", pugi::format_indent | pugi::format_no_declaration,
                  pugi::encoding_utf8);
    return writer.bytes;
}

std::optional<QStringConverter::Encoding> documentEncoding(const pugi::xml_document& document)
{
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_declaration) {
            const pugi::xml_attribute name = node.attribute("encoding");
            if (!name)
                return std::nullopt;
            return QStringConverter::encodingForName(name.value());
        }
    }
    return std::nullopt;
}

} // namespace

QByteArray xmlToUtf8(QByteArray data)
{
    std::optional<QStringConverter::Encoding> encoding =
        QStringConverter::encodingForData(data, char16_t('<'));
    if (!encoding)
        encoding = declaredEncoding(data);
    if (!encoding || *encoding == QStringConverter::Utf8 || *encoding == QStringConverter::System) {
        if (data.startsWith("\xef\xbb\xbf"))
            data.remove(0, 3);
        return data;
    }
    QStringDecoder decoder(*encoding);
    const QString text = decoder.decode(data);
    return text.toUtf8();
}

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
    const qsizetype end = std::clamp<qsizetype>(qsizetype(offset), 0, text.size());
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (text.at(i) == '\n') {
            ++at.line;
            lineStart = i + 1;
        }
    }
    at.column = QString::fromUtf8(text.constData() + lineStart, end - lineStart).size();
    return at;
}

qint32 toInt32(const char* text)
{
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && space(*begin))
        ++begin;
    while (end > begin && space(end[-1]))
        --end;
    if (begin < end && *begin == '+')
        ++begin;
    qint32 value = 0;
    const auto [last, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || last != end)
        return 0;
    return value;
}

std::vector<pugi::xml_node> outermostElements(pugi::xml_node from, const char* name)
{
    std::vector<pugi::xml_node> found;
    walkNodes(from, [&](pugi::xml_node node) {
        if (!isElementNamed(node, name))
            return true;
        found.push_back(node);
        return false;
    });
    return found;
}

QByteArray serializeXml(const pugi::xml_document& document)
{
    const QStringConverter::Encoding encoding = outputEncoding(documentEncoding(document));
    if (encoding == QStringConverter::Utf8)
        return serializeUtf8(document);
    return encodeText(QString::fromUtf8(serializeUtf8(document)), encoding);
}

QString serializeXmlText(const pugi::xml_document& document)
{
    return QString::fromUtf8(serializeUtf8(document));
}

QByteArray encodeXmlText(const QString& text)
{
    return encodeText(text, outputEncoding(declaredEncoding(text.left(256).toLatin1())));
}
