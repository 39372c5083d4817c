#pragma once
// The one injectable "now" of the program: tests fix it, the program reads the system clock.
#include <QDateTime>
#include <functional>

namespace Clock {
QDateTime now();
QDate today();
// Replaces the time source; an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);
// Convenience for tests: a clock frozen at one moment.
void setFixed(const QDateTime &moment);
void reset();
} // namespace Clock
