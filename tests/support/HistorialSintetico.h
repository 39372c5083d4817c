#pragma once
// A device with a synthetic history on a database of the caller's own, for the trip benchmarks:
// the program's modules on that database, and cycles of 15 minutes driving at 40 km/h and 15
// minutes parked at 10-second positions, each stop a little east of the one before.
#include "SesionPrincipal.h"

#include <QDateTime>
#include <QString>
#include <memory>

class Connection;

namespace sesion {

// The service schema into `base` (kept between runs with its rows) and the program's `modulos`
// on it, the database straight at the sandbox's host (no sign-in), every geocoder off.
// Null when the sandbox is not running or the schema does not load.
std::unique_ptr<Programa> programaSobreBase(const QString &base, unsigned modulos);

// Rewrites the device `id` of user 1 and its `filas` positions from `desde`, heading `rumbo`,
// unless it already has exactly that many. True when it was written again.
bool historialDeCiclos(Connection &db, const QString &id, const QDateTime &desde, int filas, int rumbo);

} // namespace sesion
