#include "convert/BookId.h"

#include <QUuid>

QString bookIdentifier(const QByteArray& fb2Document)
{
    // A namespace of our own, so that our identifiers never collide with other name-based ones.
    static const QUuid ns(QStringLiteral("{5b0f7c1e-3d2a-4f60-9a8e-6c1d2e3f4a5b}"));
    return QStringLiteral("urn:uuid:") +
           QUuid::createUuidV5(ns, fb2Document).toString(QUuid::WithoutBraces);
}
