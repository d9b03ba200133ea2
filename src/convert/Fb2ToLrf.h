#pragma once

#include <QString>

class Report;
class Settings;

// Converts one FB2 book at source into an LRF at target through the configured external
// converter. Writes its own report lines; true when the converter succeeded and the book is at
// target.
bool fb2ToLrf(const QString& source, const QString& target, Report& report,
              const Settings& settings);
