#pragma once

#include <QByteArrayView>

#include <pugixml.hpp>

#include <vector>

// The first book element of each path, found by the path's UTF-8: its bytes as the document
// holds them, or, when they are no UTF-8, those of the text they read as. It keeps no copy of
// the paths: a slot holds an element with the hash of its path, and a look-up compares the
// element's path as it is then.
class TextIndex
{
public:
    struct Found {
        pugi::xml_node text; // null when no element has the path
        bool stale = false;  // an element held under the path's hash has another path now
    };

    // Indexes the book elements, given in document order: the first of a path wins.
    void build(const std::vector<pugi::xml_node>& texts);
    void clear();
    Found find(QByteArrayView utf8) const;
    // Adds an element after the others; false when it cannot be (its path may be held, or
    // the index is full), and the index must be built again.
    bool add(pugi::xml_node text);
    // Whether text is the element held for its path.
    bool holds(pugi::xml_node text) const;

private:
    struct Slot {
        size_t hash = 0;
        pugi::xml_node text;
    };
    std::vector<Slot> m_slots;
    size_t m_count = 0;
};
