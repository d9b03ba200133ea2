#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <cstring>
#include <functional>
#include <vector>

// The XML handling of the reader's database files, on pugixml: names with their prefixes are
// plain names, comments, the declaration and the document type are kept as read.

// Parses UTF-8 text into document, keeping what the device may rely on. The parse works in
// place, saving a copy of a file of several MiB: the document's names and values point into
// utf8, which must outlive it, and the text is no longer the one read.
pugi::xml_parse_result loadXmlInPlace(pugi::xml_document& document, QByteArray& utf8);

// The reason of a failed parse, in words.
QString parserMessage(pugi::xml_parse_status status);

// Line (from 1) and column (characters from the line's start) of a byte offset into text.
struct TextPosition {
    qint64 line = 1;
    qint64 column = 0;
};
TextPosition textPosition(const QByteArray& text, ptrdiff_t offset);

// A number as the database writes it; anything that is not one counts as 0.
qint32 toInt32(const char* text);

// Walks the nodes below from in document order without recursion, so depth costs no stack;
// visit(node) returns whether to go into the node's children.
template <typename Visit> void walkNodes(pugi::xml_node from, Visit visit)
{
    pugi::xml_node node = from.first_child();
    while (node) {
        if (visit(node)) {
            if (pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
        }
        while (node && node != from && !node.next_sibling())
            node = node.parent();
        if (!node || node == from)
            break;
        node = node.next_sibling();
    }
}

// An attribute's value as text; empty when the node has no such attribute.
inline QString attributeText(pugi::xml_node node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

inline bool isElementNamed(pugi::xml_node node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// Calls visit for every element named name, in document order.
template <typename Visit> void forEachElement(pugi::xml_node from, const char* name, Visit visit)
{
    walkNodes(from, [&](pugi::xml_node node) {
        if (isElementNamed(node, name))
            visit(node);
        return true;
    });
}

// Whether text holds a character XML 1.0 does not allow, even as a reference: a control
// character other than tab, line feed and carriage return, U+FFFE or U+FFFF.
bool holdsForbiddenCharacter(QStringView text);

// Removes those characters from every value below from (attributes, text, comments, processing
// instructions) and calls cleaned(value) with each value changed, as it is now.
void removeForbiddenCharacters(pugi::xml_node from,
                               const std::function<void(const QString& cleaned)>& cleaned);

// The elements named name in document order, leaving out those inside another of them (they go
// when it goes).
std::vector<pugi::xml_node> outermostElements(pugi::xml_node from, const char* name);

// The document indented by 4, in the encoding its declaration names (UTF-8 when it names none),
// with what that encoding cannot hold as character references.
QByteArray serializeXml(const pugi::xml_document& document);
// The same as UTF-8 text.
QString serializeXmlText(const pugi::xml_document& document);
// Text in the encoding its own declaration names, as serializeXml encodes.
QByteArray encodeXmlText(const QString& text);
