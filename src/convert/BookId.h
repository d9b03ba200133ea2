#pragma once

#include <QByteArray>
#include <QString>

// The identifier of the EPUB made from an FB2 document: a name-based UUID of the document's
// bytes, "urn:uuid:..." form. The same book gives the same identifier on every conversion,
// whether it came plain or zipped; different books give different ones.
QString bookIdentifier(const QByteArray& fb2Document);
