#include "settings/Settings.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// Wildcard lists and replacement rules are free text from the configuration.
// Input: pattern text, a NUL byte, a name to match.
// Corrupt input is the normal case here; Qt's warnings about it would only slow the run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString patterns = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString name = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));

    for (const QRegularExpression& rx : wildcardList(patterns, Qt::CaseInsensitive)) {
        if (!rx.isValid())
            __builtin_trap(); // the list holds only usable patterns
        (void)rx.match(name).hasMatch();
    }
    QString pattern, replacement;
    if (parseReplacementRule(patterns, pattern, replacement)) {
        if (pattern.size() + replacement.size() + 4 > patterns.size())
            __builtin_trap();
        const QRegularExpression rx(pattern);
        if (rx.isValid())
            (void)QString(name).replace(rx, replacement);
    }
    return 0;
}
