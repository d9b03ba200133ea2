#pragma once

#include <QString>

#include <chrono>

class Report;
class Settings;

// A converter that runs longer than this is taken as hung and stopped.
inline constexpr std::chrono::milliseconds converterTimeLimit = std::chrono::minutes(10);

// Converts one FB2 book at source into an LRF at target through the configured external
// converter. Writes its own report lines; true when the converter succeeded and the book is at
// target. The window stays live while the converter runs; the report's Cancel stops it.
bool fb2ToLrf(const QString& source, const QString& target, Report& report,
              const Settings& settings, std::chrono::milliseconds timeLimit = converterTimeLimit);
