#pragma once
// The connection and activity logs: a user's rows, then each direct sub-user's, copied into the
// window's memory table.
#include <QDateTime>
#include <QStringList>
#include <QVariant>

class DataSet;
class MemTable;
class SqlQuery;

namespace Bitacora {

// Empties `destino`, runs `hijos` (parameter super) for `usuario`, then `log` (usuario, inicio,
// fin) for the user and for each child in the order `hijos` returns, copying `campos`.
void llenar(MemTable &destino, SqlQuery &log, SqlQuery &hijos, const QVariant &usuario, const QDateTime &inicio,
            const QDateTime &fin, const QStringList &campos);

// The fields each log copies.
QStringList campos_conexiones();
QStringList campos_actividades();

} // namespace Bitacora
