#pragma once

#include <QString>

#include <chrono>

class Report;
class Settings;

// A converter that runs longer than this is taken as hung and stopped.
inline constexpr std::chrono::milliseconds converterTimeLimit = std::chrono::minutes(10);

// Converts one FB2 book at source into an LRF at target through the configured external
// converter. target must not exist unless replace is set; then the old book is replaced only by
// the complete new one, and stays as it was when the conversion fails. Writes its own report
// lines, a failure ending in FAIL; true when the converter succeeded and the book is at target.
// The window stays live while the converter runs; the report's Cancel stops it.
bool fb2ToLrf(const QString& source, const QString& target, Report& report,
              const Settings& settings, bool replace = false,
              std::chrono::milliseconds timeLimit = converterTimeLimit);
