/*
 * A hash table with linear probing from a path to the element that carries it. A slot keeps the
 * hash taken when its element went in, while comparisons read the element's current path, so the
 * two can drift apart when a path is edited. build sizes and fills the table, and add fills free
 * slots but never enlarges it. A null element ends a probe, so at least one slot must stay free.
 */
#include "readerdb/TextIndex.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <bit>

namespace
{

// A path's bytes as the index knows them; converted only when they are no UTF-8.
struct Key {
    QByteArray converted;
    QByteArrayView bytes;
    size_t hash = 0;
};

size_t hashOf(QByteArrayView bytes)
{
    return qHash(bytes, QHashSeed::globalSeed());
}

// bytes points into path or into converted, so the key is good only while the element's path stays
// unchanged.
Key keyOf(const char* path)
{
    Key key;
    key.bytes = QByteArrayView(path);
    if (!key.bytes.isValidUtf8()) {
        key.converted = QString::fromUtf8(key.bytes).toUtf8();
        key.bytes = key.converted;
    }
    key.hash = hashOf(key.bytes);
    return key;
}

const char* pathOf(pugi::xml_node text)
{
    return text.attribute("path").value();
}

bool hasPath(pugi::xml_node text, QByteArrayView utf8)
{
    const QByteArrayView held(pathOf(text));
    return held == utf8 || (!held.isValidUtf8() && QString::fromUtf8(held).toUtf8() == utf8);
}

} // namespace

void TextIndex::build(const std::vector<pugi::xml_node>& texts)
{
    // At most two thirds full, so that a miss ends after a few probes.
    m_slots.assign(std::bit_ceil(texts.size() + texts.size() / 2 + 1), Slot());
    m_count = 0;
    // The slot count is a power of two, so a mask wraps the probe: 8 elements ask for 8 + 4 + 1 =
    // 13 and get 16 slots, mask 15.
    const size_t mask = m_slots.size() - 1;
    for (const pugi::xml_node& text : texts) {
        const Key key = keyOf(pathOf(text));
        size_t slot = key.hash & mask;
        bool held = false;
        // Only without a match does slot end on a free place; after one it has already moved on
        // and is not used.
        for (; m_slots[slot].text && !held; slot = (slot + 1) & mask)
            held = m_slots[slot].hash == key.hash && hasPath(m_slots[slot].text, key.bytes);
        if (held)
            continue;
        m_slots[slot] = {key.hash, text};
        ++m_count;
    }
}

void TextIndex::clear()
{
    m_slots.clear();
    m_count = 0;
}

TextIndex::Found TextIndex::find(QByteArrayView utf8) const
{
    Found found;
    if (m_slots.empty())
        return found;
    const size_t hash = hashOf(utf8);
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask; m_slots[slot].text; slot = (slot + 1) & mask) {
        if (m_slots[slot].hash != hash)
            continue;
        if (hasPath(m_slots[slot].text, utf8)) {
            found.text = m_slots[slot].text;
            return found;
        }
        found.stale = true;
    }
    return found;
}

bool TextIndex::add(pugi::xml_node text)
{
    // With 16 slots a tenth element fits (30 against 32) and an eleventh is refused (33). A
    // cleared index refuses too.
    if ((m_count + 1) * 3 > m_slots.size() * 2)
        return false;
    const Key key = keyOf(pathOf(text));
    const size_t mask = m_slots.size() - 1;
    size_t slot = key.hash & mask;
    for (; m_slots[slot].text; slot = (slot + 1) & mask) {
        // An equal hash is enough to refuse; the paths are not compared here.
        if (m_slots[slot].hash == key.hash)
            return false;
    }
    m_slots[slot] = {key.hash, text};
    ++m_count;
    return true;
}

bool TextIndex::holds(pugi::xml_node text) const
{
    if (m_slots.empty())
        return false;
    const size_t hash = keyOf(pathOf(text)).hash;
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask; m_slots[slot].text; slot = (slot + 1) & mask) {
        // Compared as nodes, not by path, so a later duplicate that build passed over gives false.
        if (m_slots[slot].text == text)
            return true;
    }
    return false;
}
