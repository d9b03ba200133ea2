#pragma once

#include "common/Ascii.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <utility>

// Texts decoded from UTF-8 into shared blocks: each is a QString over its own part of a block,
// null-terminated as any, and a block goes with the last of its texts. Tens of thousands of
// short texts then cost an allocation per block rather than one each.
class TextBlock
{
public:
    // Blocks of room UTF-16 units; a text that does not fit in what is left starts a new one.
    explicit TextBlock(qsizetype room) : m_room(room) {}

    // The same as QString::fromUtf8(text).
    QString take(QByteArrayView text)
    {
        // UTF-8 never has fewer bytes than UTF-16 has units.
        const qsizetype needed = text.size() + 1;
        if (m_limit - m_end < needed)
            start(std::max(needed, m_room));
        QChar* begin = m_end;
        // Most texts need no decoder, whose set-up costs more than a short text.
        if (widenAscii(text, reinterpret_cast<char16_t*>(begin))) {
            m_end = begin + text.size();
        } else {
            m_decoder.resetState();
            m_end = m_decoder.appendToBuffer(begin, text);
        }
        *m_end++ = QChar();
        QString::DataPointer shared = m_block.data_ptr();
        QString::DataPointer part(std::exchange(shared.d, nullptr),
                                  reinterpret_cast<char16_t*>(begin), m_end - begin - 1);
        return QString(std::move(part));
    }

    // The room take needs for text.
    static qsizetype room(const char* text) { return qsizetype(std::strlen(text)) + 1; }

private:
    void start(qsizetype size)
    {
        // The texts taken from the last block keep it.
        m_block = QString(size, Qt::Uninitialized);
        m_end = m_block.data();
        m_limit = m_end + size;
    }

    qsizetype m_room;
    QString m_block;
    QChar* m_end = nullptr;
    QChar* m_limit = nullptr;
    // Each text starts afresh, a byte-order mark before it skipped.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
};
