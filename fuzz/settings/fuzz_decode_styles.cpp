#include "settings/Settings.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// The stored style sheet comes from the settings store or an imported file.
// Corrupt input is the normal case here; Qt's warnings about it would only slow the run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString stored =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = decodeStyles(stored);
    // Whatever decodes must survive its own round trip.
    if (decodeStyles(encodeStyles(text)) != text)
        __builtin_trap();
    return 0;
}
