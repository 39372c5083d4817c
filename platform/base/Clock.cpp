/*
 * Gives the current time from one replaceable source, or from the system clock while none is set.
 */
#include "Clock.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::function<QDateTime()> g_source;
} // namespace

QDateTime Clock::now()
{
    std::function<QDateTime()> source;
    {
        // Only the copy is made under the lock; the source runs outside it and may itself call
        // reset().
        std::lock_guard guard(g_lock);
        source = g_source;
    }
    return source ? source() : QDateTime::currentDateTime();
}

QDate Clock::today() { return now().date(); }

void Clock::setSource(std::function<QDateTime()> source)
{
    std::lock_guard guard(g_lock);
    g_source = std::move(source);
}

void Clock::setFixed(const QDateTime &moment)
{
    setSource([moment] { return moment; });
}

void Clock::reset() { setSource({}); }
