/*
 * Keeps a process-wide list of invokable interfaces behind one mutex: registering scans the list
 * first, so a second call adds nothing, and readers get a copy taken under the lock.
 */
#include "II_quernavis1.h"

#include <mutex>

namespace {
std::mutex g_lock;
QList<InvokableRegistration> g_registry;
} // namespace

void registrar_II_quernavis()
{
    std::lock_guard guard(g_lock);
    for (const auto &r : g_registry)
        if (r.name == QLatin1String("II_quernavis"))
            return;
    g_registry.append({QStringLiteral("II_quernavis"), QStringLiteral("urn:I_quernavisIntf-II_quernavis"),
                       QStringLiteral("urn:I_quernavisIntf-II_quernavis#%operationName%")});
}

QList<InvokableRegistration> interfaces_registradas()
{
    std::lock_guard guard(g_lock);
    return g_registry;
}
