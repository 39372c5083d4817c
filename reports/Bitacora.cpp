/*
 * Fills a memory table with log rows for a user and then for each direct sub-user. llenar empties
 * the table, reads the sub-users from hijos, and calls copiar once per user, which reruns the same
 * log query with other parameters and appends its rows.
 */
#include "Bitacora.h"

#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

namespace Bitacora {

namespace {

void copiar(MemTable &destino, SqlQuery &log, const QVariant &usuario, const QDateTime &inicio, const QDateTime &fin,
            const QStringList &campos)
{
    // Closed first so that each run executes with the new parameter values.
    log.close();
    log.param(QStringLiteral("usuario")).setValue(usuario);
    log.param(QStringLiteral("inicio")).setValue(inicio);
    log.param(QStringLiteral("fin")).setValue(fin);
    log.open();
    for (log.first(); !log.eof(); log.next()) {
        destino.append();
        // Each name must exist in both the log query and the destination.
        for (const QString &c : campos)
            destino.field(c).setValue(log.field(c).value());
        destino.post();
    }
}

} // namespace

void llenar(MemTable &destino, SqlQuery &log, SqlQuery &hijos, const QVariant &usuario, const QDateTime &inicio,
            const QDateTime &fin, const QStringList &campos)
{
    // Keeps attached controls from following each appended row; the guard's destructor enables
    // them again even if a query throws.
    destino.disableControls();
    struct Reanudar {
        MemTable &t;
        ~Reanudar() { t.enableControls(); }
    } reanudar{destino};
    destino.emptyTable();
    hijos.close();
    hijos.param(QStringLiteral("super")).setValue(usuario);
    hijos.open();
    copiar(destino, log, usuario, inicio, fin, campos);
    // The codes are collected before the log is rerun for them.
    QVariantList codigos;
    for (hijos.first(); !hijos.eof(); hijos.next())
        codigos << hijos.field(QStringLiteral("CODIGO")).value();
    for (const QVariant &c : codigos)
        copiar(destino, log, c, inicio, fin, campos);
    destino.first();
}

QStringList campos_conexiones()
{
    return {QStringLiteral("FECHA"),   QStringLiteral("IP_INTERNET"), QStringLiteral("IP_LOCAL"),
            QStringLiteral("MAQUINA"), QStringLiteral("VERSION"),     QStringLiteral("DESCRIPCION"),
            QStringLiteral("CELULAR"), QStringLiteral("TELEFONO"),    QStringLiteral("USUARIO")};
}

QStringList campos_actividades()
{
    return {QStringLiteral("USUARIO"),  QStringLiteral("FECHA"), QStringLiteral("ACTIVIDAD"),
            QStringLiteral("VEHICULO"), QStringLiteral("APP"),   QStringLiteral("VERSION")};
}

} // namespace Bitacora
