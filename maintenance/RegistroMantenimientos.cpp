/*
 * Holds the queries behind the maintenance window and the main window's alerts, together with the
 * rules that run when their rows are created, edited, saved or deleted. The constructor first
 * creates the queries and then attaches the handlers; inicializar sets the device and loads the
 * shared lists, and the consultar methods open the rest on demand. Texts, limits and
 * classifications come from ReglasMantenimiento, while this code supplies the field values. New
 * rows take their owner from Dat_base and, for orders and vehicle documents, their device from
 * id_dispositivo.
 */
#include "RegistroMantenimientos.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_rep_obd2.h"
#include "ReglasMantenimiento.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/SqlQuery.h"

#include <QFile>
#include <cmath>

namespace R = ReglasMantenimiento;
using T = FieldType;

namespace {

// The handlers reach these columns by name: Q_mantenimientosNewRecord, completar_inicio and
// Q_mantenimientosBeforePost write to them. A column dropped here would make those field lookups
// miss.
const QString kColumnasOrden = QStringLiteral(
    "codigo, distribuidor, usuario, id, evento, tipo, estado_aprobacion, km_inicio, fecha_actual, km_evento, "
    "acumulador_km, horas_inicio, horas_evento, acumulador_horas, alerta_sms, notificacion_email, realizado, "
    "fecha_fin, observacion, costo_estimado, taller, fecha_mantenimiento, notificacion");

// Lists the columns with the table in front of each. The prefix is needed because the joined
// tipos_documento also has codigo, usuario and distribuidor, which would be ambiguous without it.
// Drivers get 11 columns starting with documentos_conductor.CODIGO; vehicles get 13, with
// DOCUMENTO and COSTO added.
QString columnasDocumento(const QString &tabla, bool vehiculo)
{
    QStringList c = {QStringLiteral("CODIGO"),
                     vehiculo ? QStringLiteral("ID_DISPOSITIVO") : QStringLiteral("ID_CONDUCTOR"),
                     QStringLiteral("TITULO_DOCUMENTO"),
                     QStringLiteral("tipo_documento"),
                     QStringLiteral("FECHA_EXPEDICION"),
                     QStringLiteral("FECHA_EXPIRACION"),
                     QStringLiteral("DESCRIPCION"),
                     QStringLiteral("responsable"),
                     QStringLiteral("email_responsable"),
                     QStringLiteral("usuario"),
                     QStringLiteral("distribuidor")};
    if (vehiculo)
        c << QStringLiteral("DOCUMENTO") << QStringLiteral("COSTO");
    for (QString &s : c)
        s = tabla + QLatin1Char('.') + s;
    return c.join(QStringLiteral(", "));
}

// The documents of one table with the name and alert days of their kind.
QString sqlDocumentos(const QString &tabla, bool vehiculo, const QString &condicion)
{
    // The left join keeps documents whose kind is empty or was deleted; they get an empty name and
    // 30 alert days. The same text serves the list and the re-read of one row after a save, so
    // both return the same columns. All three arguments go in with one arg call, so text already
    // inserted is not searched for placeholders again.
    return QStringLiteral("SELECT %1, IFNULL(tipos_documento.nombre, '') AS tipo_nombre, "
                          "IFNULL(tipos_documento.dias_alerta, 30) AS dias_alerta FROM %2 "
                          "LEFT JOIN tipos_documento ON %2.tipo_documento = tipos_documento.codigo WHERE %3")
        .arg(columnasDocumento(tabla, vehiculo), tabla, condicion);
}

QString mensaje(const std::exception &e) { return exceptionMessage(e); }

} // namespace

RegistroMantenimientos::RegistroMantenimientos(QObject *parent) : QObject(parent)
{
    // The handlers are assigned to members of the query objects, so the queries must exist before
    // enlazar_eventos runs.
    crear_consultas();
    enlazar_eventos();
}

RegistroMantenimientos::~RegistroMantenimientos() = default;

// Without Dat_conexion the query receives a null connection instead of the pointer being followed,
// so creating the queries does not need the connection module.
SqlQuery *RegistroMantenimientos::consulta(const QString &nombre, const QString &sql)
{
    auto *q = new SqlQuery(Dat_conexion ? Dat_conexion->DI_zavuzuzir : nullptr, nombre, this);
    q->setSql(sql);
    return q;
}

// Order matters in this method. A lookup receives the pointer of its source query at the call, so
// Q_descDispositivo must be created before Q_mantenimientos and Q_mantDoc, and Q_doc_mantenimiento
// before Q_mantDoc.
void RegistroMantenimientos::crear_consultas()
{
    DataSet *dispositivos = Dat_base ? static_cast<DataSet *>(Dat_base->Q_dispositivos) : nullptr;

    // --- devices ------------------------------------------------------------------------------
    // A device without a plate still has a name.
    Q_descDispositivo = consulta(
        QStringLiteral("Q_descDispositivo"),
        QStringLiteral("SELECT ID, ID_MAIL, DORMIDO, GPS, UVOLT_BAT, ACC, BLOQUEO, SEGUROS AS SEGURO, INTERVALO, "
                       "CONDUCTOR, ODOMETRO, CONCAT(IFNULL(ID_MAIL, ''), ' ', IFNULL(DESCRIPCION, '')) AS NOMBRE "
                       "FROM dispositivos WHERE USUARIO = :usuario AND ACTIVO = 1 AND ACTIVO_RENOVACION = 1 "
                       "ORDER BY DESCRIPCION"));
    // NOMBRE is an SQL expression and not a table column, so its type and length are stated here.
    // The device lookups of the orders and the vouchers read it.
    Q_descDispositivo->addField(QStringLiteral("NOMBRE"), T::String, 200);
    // completar_inicio reads the device's type, odometer and total hours from here. The search is
    // by id with COPIA = 0 and has no user condition.
    Q_disp = consulta(QStringLiteral("Q_disp"), QStringLiteral("SELECT * FROM dispositivos WHERE ID = :id AND COPIA = 0"));
    // The user's own row of the device: a device shared with other users is counted once.
    Q_kmsMant = consulta(
        QStringLiteral("Q_kmsMant"),
        QStringLiteral("SELECT kilometraje.KMS, kilometraje.FECHA, dispositivos.DESCRIPCION, dispositivos.ID_MAIL AS PLACA, "
                       "dispositivos.GRUPO, dispositivos.RENDIMIENTO_GALON, dispositivos.ID, dispositivos.HORAGALON "
                       "FROM kilometraje INNER JOIN dispositivos ON kilometraje.ID = dispositivos.ID "
                       "AND dispositivos.USUARIO = :usuario "
                       "WHERE kilometraje.ID = :id AND dispositivos.ACTIVO = 1 AND dispositivos.ACTIVO_RENOVACION = 1 "
                       "AND kilometraje.FECHA BETWEEN :f_ini AND :f_fin"));

    // Any row of the user for a device, whatever its renewal.
    Q_dispositivoUsuario = consulta(QStringLiteral("Q_dispositivoUsuario"),
                                    QStringLiteral("SELECT ID, TIPO_DISPOSITIVO FROM dispositivos "
                                                   "WHERE USUARIO = :usuario AND ID = :id LIMIT 1"));

    // --- orders -------------------------------------------------------------------------------
    Q_mantenimientos = consulta(QStringLiteral("Q_mantenimientos"),
                                QStringLiteral("SELECT ") + kColumnasOrden +
                                    QStringLiteral(" FROM mantenimientos WHERE usuario = :usuario "
                                                   "AND distribuidor = :distribuidor AND realizado = 0"));
    Q_mantenimientos->addField(QStringLiteral("fecha_actual"), T::Date);
    Q_mantenimientos->addField(QStringLiteral("fecha_mantenimiento"), T::Date);
    // The key ties a row to its record: the lock statement below receives its stored value as
    // Old_codigo.
    Q_mantenimientos->setKeyFields(QStringLiteral("codigo"));
    Q_mantenimientos->setUpdatingTable(QStringLiteral("mantenimientos"));
    // The order is locked by its key while a change is written.
    Q_mantenimientos->setSqlLock(
        QStringLiteral("SELECT codigo FROM mantenimientos WHERE codigo = :Old_codigo FOR UPDATE"));
    // Finds the device's name by id among the rows of Q_descDispositivo. That query holds just
    // active devices with a current renewal, so an order of another device stays in the list but
    // finds no name there.
    Q_mantenimientos->addLookup(QStringLiteral("DESCRIPCION"), T::String, 200, QStringLiteral("id"), Q_descDispositivo,
                                QStringLiteral("ID"), QStringLiteral("NOMBRE"));
    // These seven fields are not in the SELECT. Q_mantenimientosCalcFields fills them by name for
    // each row, so a field added or renamed here needs the same change there.
    Q_mantenimientos->addCalculated(QStringLiteral("TOTAL_EVENTO"), T::Float);
    Q_mantenimientos->addCalculated(QStringLiteral("TOTAL_RECORRIDO"), T::Float);
    Q_mantenimientos->addCalculated(QStringLiteral("DIAS_RESTANTES"), T::Integer);
    Q_mantenimientos->addCalculated(QStringLiteral("KMS_RESTANTES"), T::Integer);
    Q_mantenimientos->addCalculated(QStringLiteral("HORAS_RESTANTES"), T::Float);
    Q_mantenimientos->addCalculated(QStringLiteral("TOTAL_HORAS"), T::Float);
    Q_mantenimientos->addCalculated(QStringLiteral("PROM_KM"), T::Float);

    // Completed orders of the user, with both end days included by BETWEEN. Unlike the pending
    // list, there is no condition on the distributor.
    Q_historico_mantenimientos = consulta(
        QStringLiteral("Q_historico_mantenimientos"),
        QStringLiteral("SELECT codigo, usuario, id, evento, km_inicio, fecha_actual, km_evento, acumulador_km, alerta_sms, "
                       "realizado, fecha_fin, fecha_mantenimiento, observacion FROM mantenimientos "
                       "WHERE usuario = :usuario AND realizado = 1 AND fecha_mantenimiento BETWEEN :fec_ini AND :fec_fin"));
    Q_historico_mantenimientos->addField(QStringLiteral("fecha_actual"), T::Date);
    Q_historico_mantenimientos->addField(QStringLiteral("fecha_mantenimiento"), T::Date);
    // Here the name comes from the device list of Dat_base and not from Q_descDispositivo; the
    // pointer is null if Dat_base did not exist at construction.
    Q_historico_mantenimientos->addLookup(QStringLiteral("DESCRIPCION"), T::String, 100, QStringLiteral("id"),
                                          dispositivos, QStringLiteral("ID"), QStringLiteral("DESCRIPCION"));

    // --- maintenance kinds ----------------------------------------------------------------------
    Q_eventos = consulta(QStringLiteral("Q_eventos"),
                         QStringLiteral("SELECT codigo, distribuidor, usuario, evento FROM mantenimiento_eventos "
                                        "WHERE distribuidor = -1 OR usuario = :usuario"));
    // The list mixes the user's own kinds with the shared ones, which are stored with distribuidor
    // = -1. The guards set in enlazar_eventos keep the shared ones from being changed.
    Q_eventos->addField(QStringLiteral("evento"), T::String, 40);
    Q_eventos->setKeyFields(QStringLiteral("codigo"));
    Q_eventos->setSqlLock(
        QStringLiteral("SELECT codigo FROM mantenimiento_eventos WHERE codigo = :Old_codigo FOR UPDATE"));
    // Tells whether any order uses a kind. It looks at pending and completed orders of all users,
    // and one row is enough for the answer.
    Q_comprobarEvento = consulta(QStringLiteral("Q_comprobarEvento"),
                                 QStringLiteral("SELECT codigo FROM mantenimientos WHERE evento = :evento LIMIT 1"));

    // --- cost vouchers --------------------------------------------------------------------------
    Q_doc_mantenimiento = consulta(
        QStringLiteral("Q_doc_mantenimiento"),
        QStringLiteral("SELECT mantenimiento_eventos.evento, mantenimientos.codigo FROM mantenimientos "
                       "INNER JOIN mantenimiento_eventos ON mantenimientos.evento = mantenimiento_eventos.codigo "
                       "WHERE mantenimientos.usuario = :usuario AND mantenimientos.realizado = 1"));
    Q_mantDoc = consulta(QStringLiteral("Q_mantDoc"),
                         QStringLiteral("SELECT CODIGO, ID, MANTENIMIENTO, COSTO, FOTO, FECHA, USUARIO "
                                        "FROM documento_mantenimiento WHERE USUARIO = :usuario "
                                        "AND FECHA BETWEEN :inicio AND :fin"));
    Q_mantDoc->setKeyFields(QStringLiteral("CODIGO"));
    // Q_doc_mantenimiento returns completed orders only, so a voucher tied to an order that is
    // still pending finds no kind name.
    Q_mantDoc->addLookup(QStringLiteral("NMANT"), T::String, 100, QStringLiteral("MANTENIMIENTO"), Q_doc_mantenimiento,
                         QStringLiteral("codigo"), QStringLiteral("evento"));
    Q_mantDoc->addLookup(QStringLiteral("DESCRIPCION"), T::String, 150, QStringLiteral("ID"), Q_descDispositivo,
                         QStringLiteral("ID"), QStringLiteral("NOMBRE"));

    // --- documents ------------------------------------------------------------------------------
    Q_tipos_documento = consulta(
        QStringLiteral("Q_tipos_documento"),
        QStringLiteral("SELECT codigo, distribuidor, usuario, nombre, dias_alerta, aplica_vehiculo, aplica_conductor, "
                       "activo FROM tipos_documento WHERE distribuidor = -1 OR usuario = :usuario ORDER BY nombre"));
    Q_tipos_documento->setKeyFields(QStringLiteral("codigo"));

    // Both document queries are built by the same loop. The table holds the address of each member
    // pointer, so the loop can store the new query in the right member at its end.
    const struct {
        SqlQuery **q;
        const char *nombre;
        const char *tabla;
        bool vehiculo;
    } docs[] = {{&Q_doc_dispositivo, "Q_doc_dispositivo", "documentos_dispositivo", true},
                {&Q_doc_conductor, "Q_doc_conductor", "documentos_conductor", false}};
    for (const auto &d : docs) {
        const QString tabla = QString::fromLatin1(d.tabla);
        SqlQuery *q = consulta(QString::fromLatin1(d.nombre),
                               sqlDocumentos(tabla, d.vehiculo, tabla + QStringLiteral(".usuario = :usuario")) +
                                   QStringLiteral(" ORDER BY ") + tabla + QStringLiteral(".FECHA_EXPIRACION"));
        // These two fields come from tipos_documento through the join, not from the table being
        // updated, so they are read-only and stay out of what the user can edit.
        q->addField(QStringLiteral("tipo_nombre"), T::String, 100).setReadOnly(true);
        q->addField(QStringLiteral("dias_alerta"), T::Integer).setReadOnly(true);
        // Filled by Q_docCalcFields. estado later compares its text to count the documents, so the
        // words are more than display.
        q->addCalculated(QStringLiteral("ESTADO_DOC"), T::String, 12);
        q->setKeyFields(QStringLiteral("CODIGO"));
        q->setUpdatingTable(tabla);
        // The kind's name and alert days come back with the row after a save.
        q->setSqlRefresh(sqlDocumentos(tabla, d.vehiculo, tabla + QStringLiteral(".CODIGO = :CODIGO")));
        *d.q = q;
    }

    // --- alert lists of the main window -------------------------------------------------------
    Q_alertas_mantenimiento = consulta(
        QStringLiteral("Q_alertas_mantenimiento"),
        QStringLiteral("SELECT mantenimientos.codigo, mantenimientos.id, mantenimientos.fecha_fin, "
                       "mantenimientos.acumulador_km, mantenimientos.km_evento, mantenimientos.horas_evento, "
                       "mantenimientos.acumulador_horas, mantenimiento_eventos.evento FROM mantenimientos "
                       "INNER JOIN mantenimiento_eventos ON mantenimientos.evento = mantenimiento_eventos.codigo "
                       "WHERE mantenimientos.usuario = :usuario AND mantenimientos.distribuidor = :distribuidor "
                       "AND mantenimientos.realizado = 0 AND (mantenimientos.fecha_fin <= NOW() "
                       "OR (mantenimientos.km_evento > 0 AND mantenimientos.acumulador_km >= mantenimientos.km_evento) "
                       "OR (mantenimientos.horas_evento > 0 AND mantenimientos.acumulador_horas >= mantenimientos.horas_evento)) "
                       "ORDER BY mantenimientos.fecha_actual"));
    Q_alertas_mantenimiento->addField(QStringLiteral("evento"), T::String, 40);
    // The device's name and plate are looked up in Dat_base's list and feed the alert text. An
    // order reaches this query by any one of three limits: its date has passed, its kilometres are
    // used up or its hours are. A kilometre or hour limit of 0 never triggers, since both must be
    // above 0.
    Q_alertas_mantenimiento->addLookup(QStringLiteral("dispositivo"), T::String, 60, QStringLiteral("id"), dispositivos,
                                       QStringLiteral("ID"), QStringLiteral("DESCRIPCION"));
    Q_alertas_mantenimiento->addLookup(QStringLiteral("placa"), T::String, 10, QStringLiteral("id"), dispositivos,
                                       QStringLiteral("ID"), QStringLiteral("ID_MAIL"));
    Q_alertas_mantenimiento->addCalculated(QStringLiteral("alerta"), T::String, 150);
    // The double-click on an alert can delete the order behind it. The joined SELECT covers two
    // tables, so the statement names the one to delete from and uses the stored codigo.
    Q_alertas_mantenimiento->setSqlDelete(QStringLiteral("DELETE FROM mantenimientos WHERE codigo = :Old_codigo"));
    // Re-reads the device, limits, progress and deadline of one order; the kind's name is not
    // among the columns.
    Q_alertas_mantenimiento->setSqlRefresh(
        QStringLiteral("SELECT id, km_evento, acumulador_km, horas_evento, acumulador_horas, fecha_fin "
                       "FROM mantenimientos WHERE codigo = :codigo"));

    // A document is listed once the days left are no more than its kind's alert days: with 30, it
    // appears at 30 days left and not at 31. Expired documents have a negative difference and stay
    // listed. COPIA = 0 sits in the join and not in the WHERE, so a document whose device is not
    // found is kept, with a blank name.
    Q_alertas_documentos = consulta(
        QStringLiteral("Q_alertas_documentos"),
        QStringLiteral("SELECT documentos_dispositivo.ID_DISPOSITIVO, documentos_dispositivo.TITULO_DOCUMENTO, "
                       "documentos_dispositivo.FECHA_EXPIRACION, documentos_dispositivo.DESCRIPCION, "
                       "IFNULL(tipos_documento.dias_alerta, 30) AS dias_alerta, "
                       "IFNULL(tipos_documento.nombre, '') AS tipo_nombre, "
                       "CONCAT(IFNULL(dispositivos.DESCRIPCION, ''), ' ', IFNULL(dispositivos.ID_MAIL, '')) "
                       "AS NOMBRE_DISPOSITIVO FROM documentos_dispositivo "
                       "LEFT JOIN tipos_documento ON documentos_dispositivo.tipo_documento = tipos_documento.codigo "
                       "LEFT JOIN dispositivos ON dispositivos.ID = documentos_dispositivo.ID_DISPOSITIVO "
                       "AND dispositivos.COPIA = 0 "
                       "WHERE documentos_dispositivo.usuario = :usuario "
                       "AND documentos_dispositivo.FECHA_EXPIRACION IS NOT NULL "
                       "AND DATEDIFF(documentos_dispositivo.FECHA_EXPIRACION, NOW()) <= IFNULL(tipos_documento.dias_alerta, 30) "
                       "ORDER BY documentos_dispositivo.FECHA_EXPIRACION"));
    // These three fields are expressions in the SELECT, so their types and lengths are declared by
    // hand.
    Q_alertas_documentos->addField(QStringLiteral("dias_alerta"), T::Integer);
    Q_alertas_documentos->addField(QStringLiteral("tipo_nombre"), T::String, 100);
    Q_alertas_documentos->addField(QStringLiteral("NOMBRE_DISPOSITIVO"), T::String, 150);
    Q_alertas_documentos->addCalculated(QStringLiteral("ALERTA"), T::String, 250);
}

// Connects each query event to its handler. Guards work by throwing: an exception from a
// before-event stops the edit, save or delete that raised it.
void RegistroMantenimientos::enlazar_eventos()
{
    Q_mantenimientos->onNewRecord = [this](DataSet &d) { Q_mantenimientosNewRecord(d); };
    Q_mantenimientos->beforePost = [this](DataSet &d) { Q_mantenimientosBeforePost(d); };
    Q_mantenimientos->afterPost = [this](DataSet &d) { Q_mantenimientosAfterPost(d); };
    Q_mantenimientos->onCalcFields = [this](DataSet &d) { Q_mantenimientosCalcFields(d); };
    Q_eventos->onNewRecord = [this](DataSet &d) { Q_eventosNewRecord(d); };
    Q_eventos->beforePost = [](DataSet &d) {
        proteger_global(d, QStringLiteral("LOS EVENTOS GLOBALES NO SE PUEDEN MODIFICAR."));
    };
    // The check on edit stops the user before anything is typed. The one on post repeats it for
    // the save itself.
    Q_eventos->beforeEdit = [](DataSet &d) {
        proteger_global(d, QStringLiteral("LOS EVENTOS GLOBALES NO SE PUEDEN MODIFICAR."));
    };
    Q_eventos->beforeDelete = [this](DataSet &d) { Q_eventosBeforeDelete(d); };
    Q_mantDoc->onNewRecord = [this](DataSet &d) { Q_mantDocNewRecord(d); };
    // A voucher saved without a date is dated now, so the day's query lists it.
    Q_mantDoc->beforePost = [](DataSet &d) {
        Field &f = d.field(QStringLiteral("FECHA"));
        if (f.isNull())
            f.setValue(Clock::now());
    };
    Q_tipos_documento->onNewRecord = [this](DataSet &d) { Q_tipos_documentoNewRecord(d); };
    Q_tipos_documento->beforePost = [](DataSet &d) {
        proteger_global(d, QStringLiteral("LOS TIPOS DE DOCUMENTO GLOBALES NO SE PUEDEN MODIFICAR."));
    };
    Q_tipos_documento->beforeEdit = [](DataSet &d) {
        proteger_global(d, QStringLiteral("LOS TIPOS DE DOCUMENTO GLOBALES NO SE PUEDEN MODIFICAR."));
    };
    Q_tipos_documento->beforeDelete = [](DataSet &d) {
        proteger_global(d, QStringLiteral("LOS TIPOS DE DOCUMENTO GLOBALES NO SE PUEDEN ELIMINAR."));
    };
    Q_doc_dispositivo->onNewRecord = [this](DataSet &d) { Q_doc_dispositivoNewRecord(d); };
    Q_doc_conductor->onNewRecord = [this](DataSet &d) { Q_doc_conductorNewRecord(d); };
    for (SqlQuery *q : {Q_doc_dispositivo, Q_doc_conductor}) {
        q->onCalcFields = [this](DataSet &d) { Q_docCalcFields(d); };
        // Re-reads the saved row so that a changed tipo_documento shows its new name and alert
        // days. The save is already done at this point, so a failed re-read is logged and does not
        // reach the caller as a failed save.
        q->afterPost = [](DataSet &d) {
            try {
                static_cast<SqlQuery &>(d).refreshRecord();
            } catch (const std::exception &e) {
                TesviCore->registrar_error_debug(d.objectName() + QStringLiteral("AfterPost"), e);
            }
        };
    }
    Q_alertas_mantenimiento->onCalcFields = [this](DataSet &d) { Q_alertas_mantenimientoCalcFields(d); };
    Q_alertas_documentos->onCalcFields = [this](DataSet &d) { Q_alertas_documentosCalcFields(d); };
}

// Takes the code from the user's record when it is loaded and falls back to Dat_base's cod_usuario
// otherwise. The vouchers use it, both for new rows and for their list of completed orders.
int RegistroMantenimientos::codigo_usuario()
{
    if (Dat_base->Q_usuario && Dat_base->Q_usuario->active() && !Dat_base->Q_usuario->isEmpty())
        return Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).asInteger();
    return Dat_base->cod_usuario;
}

// Answers false when the data module, the query or the user's row is absent, so a missing record
// never grants the privilege.
bool RegistroMantenimientos::es_superusuario()
{
    SqlQuery *u = Dat_base ? Dat_base->Q_usuario : nullptr;
    return u && u->active() && !u->isEmpty() && u->field(QStringLiteral("SUPERUSUARIO")).asBoolean();
}

// --- operations ---------------------------------------------------------------------------------

void RegistroMantenimientos::inicializar(const QString &id, int kms)
{
    Q_UNUSED(kms);
    // New orders and new vehicle documents take their device from this member until the next call.
    id_dispositivo = id;
    calculo_km = false;
    // The orders are closed before their lookup source Q_descDispositivo is reloaded below;
    // consultar_pendientes opens them again.
    Q_mantenimientos->close();
    // These lists feed lookups and choices of the window, so they are opened at once for the
    // current user.
    for (SqlQuery *q : {Q_eventos, Q_descDispositivo, Q_tipos_documento}) {
        q->close();
        q->param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
        q->open();
    }
    // Documents of an earlier session are dropped and stay closed until asked for.
    // verificar_carga_documento relies on this to tell "not consulted yet" from "no documents".
    Q_doc_dispositivo->close();
    Q_doc_conductor->close();
}

// Loads the pending orders of the user and distributor, and closes the history. A database error
// becomes a log entry and a false result, so the caller has to test it. The parameters are set
// while the query is closed, so the open uses the new values.
bool RegistroMantenimientos::consultar_pendientes()
{
    try {
        Q_historico_mantenimientos->close();
        Q_mantenimientos->close();
        Q_mantenimientos->param(QStringLiteral("distribuidor")).setValue(Dat_base->cod_distribuidor);
        Q_mantenimientos->param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
        Q_mantenimientos->open();
        return true;
    } catch (const std::exception &e) {
        TesviCore->registrar_log(mensaje(e), QStringLiteral("log"));
        return false;
    }
}

// Both days belong to the range. Errors are not caught here and pass up to the caller.
void RegistroMantenimientos::consultar_historial(const QDate &desde, const QDate &hasta)
{
    SqlQuery &q = *Q_historico_mantenimientos;
    q.close();
    q.param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    q.param(QStringLiteral("fec_ini")).setValue(desde);
    q.param(QStringLiteral("fec_fin")).setValue(hasta);
    q.open();
}

void RegistroMantenimientos::consultar_documentos(const QDateTime &inicio, const QDateTime &fin)
{
    // The completed orders are opened before the vouchers because NMANT looks its text up in them.
    Q_doc_mantenimiento->close();
    Q_doc_mantenimiento->param(QStringLiteral("usuario")).setValue(codigo_usuario());
    Q_doc_mantenimiento->open();
    Q_mantDoc->close();
    Q_mantDoc->param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    Q_mantDoc->param(QStringLiteral("inicio")).setValue(inicio);
    Q_mantDoc->param(QStringLiteral("fin")).setValue(fin);
    Q_mantDoc->open();
}

// The old rows are closed before the new read, so a failure does not leave an earlier result on
// show. The error is logged and reported as false.
bool RegistroMantenimientos::consultar_docs_vehiculo()
{
    try {
        Q_doc_dispositivo->close();
        Q_doc_dispositivo->param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
        Q_doc_dispositivo->open();
        return true;
    } catch (const std::exception &e) {
        TesviCore->registrar_log(QStringLiteral("bt_consultar_docs_v: ") + mensaje(e), QStringLiteral("log"));
        return false;
    }
}

bool RegistroMantenimientos::consultar_docs_conductor()
{
    try {
        Q_doc_conductor->close();
        Q_doc_conductor->param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
        Q_doc_conductor->open();
        return true;
    } catch (const std::exception &e) {
        TesviCore->registrar_log(QStringLiteral("bt_consultar_docs_c: ") + mensaje(e), QStringLiteral("log"));
        return false;
    }
}

// Changes just the flag. PROM_KM follows when the rows are next calculated, and until then it
// keeps its value.
void RegistroMantenimientos::mostrar_aproximados(bool mostrar) { calculo_km = mostrar; }

void RegistroMantenimientos::verificar_carga_documento() const
{
    if (!Q_doc_dispositivo->active())
        throw UserError(QStringLiteral("PRIMERO CONSULTE LOS DOCUMENTOS."));
    // An empty list is accepted while a new row is being typed, since that row can already take a
    // picture.
    if (Q_doc_dispositivo->isEmpty() && Q_doc_dispositivo->state() != DataSetState::Insert)
        throw UserError(QStringLiteral("SELECCIONE O CREE UN DOCUMENTO PRIMERO."));
}

QByteArray RegistroMantenimientos::leer_imagen(const QString &ruta)
{
    const QString demasiado = QStringLiteral("LA IMAGEN NO DEBE SUPERAR LOS 5 MB.");
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw UserError(demasiado);
    // One byte past the limit is enough to refuse the file.
    const QByteArray bytes = f.read(R::LIMITE_IMAGEN + 1);
    // The array holds at most LIMITE_IMAGEN + 1 bytes, so a huge file costs no more memory than
    // that and is still recognised as too large.
    if (!R::tamano_imagen_valido(bytes.size()))
        throw UserError(demasiado);
    return bytes;
}

// Writes the picture into the current vehicle document; a null array clears the field to NULL
// instead of storing an empty value. cargar_documento and quitar_documento both end here.
void RegistroMantenimientos::guardar_imagen(const QByteArray &imagen)
{
    DataSet &d = *Q_doc_dispositivo;
    Field &f = d.field(QStringLiteral("DOCUMENTO"));
    // While the row is being edited or inserted just the field is set, and the picture is saved
    // with the rest when the user posts. Posting here would save a half-filled row. In browse
    // state nobody else would post, so the code below does the edit and post itself.
    if (d.state() == DataSetState::Edit || d.state() == DataSetState::Insert) {
        f.setValue(imagen.isNull() ? QVariant() : QVariant(imagen));
        return;
    }
    d.edit();
    f.setValue(imagen.isNull() ? QVariant() : QVariant(imagen));
    d.post();
}

void RegistroMantenimientos::cargar_documento(const QByteArray &imagen)
{
    try {
        guardar_imagen(imagen);
    } catch (const std::exception &e) {
        TesviCore->registrar_log(QStringLiteral("bt_cargar_doc_v: ") + mensaje(e), QStringLiteral("log"));
        // The caller gets one kind of error, with the usual cause and the remedy first and the
        // original message on the next line. The log entry is written before the exception is
        // replaced.
        throw UserError(QStringLiteral("NO SE PUDO GUARDAR EL DOCUMENTO. COMPLETE VEHICULO Y TITULO ANTES DE ADJUNTAR.") +
                        QLatin1Char('\n') + mensaje(e));
    }
}

void RegistroMantenimientos::quitar_documento()
{
    DataSet &d = *Q_doc_dispositivo;
    // With no document to act on it returns without asking; a new row not yet saved does count as
    // one.
    if (!d.active() || (d.isEmpty() && d.state() != DataSetState::Insert))
        return;
    // The picture is the only copy of the scan.
    if (!TesviCore->mensaje_advertencia(QStringLiteral("¿DESEA QUITAR LA IMAGEN DEL DOCUMENTO?")))
        return;
    try {
        // A null array, as opposed to an empty one, is what makes guardar_imagen store NULL.
        guardar_imagen(QByteArray());
    } catch (const std::exception &e) {
        TesviCore->registrar_log(QStringLiteral("bt_quitar_doc_v: ") + mensaje(e), QStringLiteral("log"));
    }
}

// Tells whether the user has a row for the device, including one that is inactive or whose renewal
// has lapsed. `tipo` may be null; otherwise it receives the device type, or -1 when there is no
// row. The query is closed again, so no result of one call lingers into the next.
bool RegistroMantenimientos::dispositivo_del_usuario(const QString &id, int *tipo)
{
    SqlQuery &q = *Q_dispositivoUsuario;
    q.close();
    q.param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    q.param(QStringLiteral("id")).setValue(id);
    q.open();
    const bool hay = !q.isEmpty();
    if (tipo)
        *tipo = hay ? q.field(QStringLiteral("TIPO_DISPOSITIVO")).asInteger() : -1;
    q.close();
    return hay;
}

// Reads both alert lists for the current user and returns their joint size: 3 orders and 2
// documents give 5. `numero` is written at the end, so if either read throws the caller's value is
// untouched.
void RegistroMantenimientos::actualizar_alertas_mantenimiento(int &numero)
{
    SqlQuery &m = *Q_alertas_mantenimiento;
    // Set on every call, before the refresh or open, so a change of user takes effect with this
    // read.
    m.param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    m.param(QStringLiteral("distribuidor")).setValue(Dat_base->cod_distribuidor);
    if (m.active())
        m.refresh();
    else
        m.open();
    SqlQuery &d = *Q_alertas_documentos;
    d.param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    if (d.active())
        d.refresh();
    else
        d.open();
    numero = m.recordCount() + d.recordCount();
}

// Maps a page to its query, which may still be closed. The switch has no default, so the compiler
// can point out a page added to the enum but not here; a value outside the enum gives nullptr.
DataSet *RegistroMantenimientos::dataset(Pestana pestana) const
{
    switch (pestana) {
    case Pestana::Registro:
        return Q_mantenimientos;
    case Pestana::Historial:
        return Q_historico_mantenimientos;
    case Pestana::Eventos:
        return Q_eventos;
    case Pestana::Documentos:
        return Q_mantDoc;
    case Pestana::DocsVehiculo:
        return Q_doc_dispositivo;
    case Pestana::DocsConductor:
        return Q_doc_conductor;
    case Pestana::TiposDocumento:
        return Q_tipos_documento;
    }
    return nullptr;
}

// Builds the summary line and colour flags of a page by counting its loaded rows. A page whose
// query is closed counts as 0 rows and still gets its line. The colour flags depend on the page
// alone, not on the counts.
RegistroMantenimientos::Estado RegistroMantenimientos::estado(Pestana pestana)
{
    DataSet *ds = dataset(pestana);
    // Rows are read in place: the cursor (and a row being edited) stays where it is.
    const int filas = ds && ds->active() ? ds->recordCount() : 0;
    // Call it only when filas is above 0: ds can be null or closed otherwise. Each loop fetches
    // its fields once beforehand, so the search by name is not repeated for every row.
    auto campo = [ds](const char *nombre) { return &ds->field(QString::fromLatin1(nombre)); };
    Estado e;
    switch (pestana) {
    case Pestana::Registro: {
        int vencidos = 0, por_vencer = 0, al_dia = 0;
        if (filas > 0) {
            Field *dias = campo("DIAS_RESTANTES"), *kms = campo("KMS_RESTANTES"), *km_evento = campo("km_evento"),
                  *horas = campo("HORAS_RESTANTES"), *horas_evento = campo("horas_evento");
            for (int i = 0; i < filas; ++i) {
                // urgencia weighs days, kilometres and hours together and returns one class, so an
                // order late on two measures is counted once. The limits go in beside what remains
                // of them.
                switch (R::urgencia(ds->valueAt(i, *dias), ds->valueAt(i, *kms), ds->valueAt(i, *km_evento),
                                    ds->valueAt(i, *horas), ds->valueAt(i, *horas_evento))) {
                case R::Urgencia::Vencido:
                    ++vencidos;
                    break;
                case R::Urgencia::PorVencer:
                    ++por_vencer;
                    break;
                case R::Urgencia::AlDia:
                    ++al_dia;
                    break;
                }
            }
        }
        e.linea = R::linea_registro(filas, vencidos, por_vencer, al_dia);
        e.verde = e.amarillo = e.rojo = true;
        break;
    }
    case Pestana::Historial: {
        // Late orders are counted and the others are the difference: 12 rows with 3 late give 9 on
        // time.
        int tarde = 0;
        if (filas > 0) {
            Field *fm = campo("fecha_mantenimiento"), *ff = campo("fecha_fin");
            for (int i = 0; i < filas; ++i)
                if (R::realizado_tarde(ds->valueAt(i, *fm).toDateTime(), ds->valueAt(i, *ff).toDateTime()))
                    ++tarde;
        }
        e.linea = R::linea_historial(filas, filas - tarde, tarde);
        e.verde = e.amarillo = true;
        break;
    }
    case Pestana::Eventos: {
        int globales = 0;
        if (filas > 0) {
            Field *dist = campo("distribuidor");
            // Uses the same test as proteger_global, so the rows counted as global are those the
            // user cannot change.
            for (int i = 0; i < filas; ++i)
                if (R::color_evento(ds->valueAt(i, *dist)) != 0)
                    ++globales;
        }
        e.linea = R::linea_eventos(filas, filas - globales, globales);
        e.gris = true;
        break;
    }
    case Pestana::Documentos: {
        double total = 0;
        if (filas > 0) {
            Field *costo = campo("COSTO");
            for (int i = 0; i < filas; ++i) {
                // A voucher without a cost adds nothing but still counts as a row: costs of 100,
                // none and 50 give 3 vouchers and a total of 150.
                const QVariant v = ds->valueAt(i, *costo);
                if (!v.isNull())
                    total += v.toDouble();
            }
        }
        e.linea = R::linea_documentos(filas, total);
        break;
    }
    case Pestana::DocsVehiculo:
    case Pestana::DocsConductor: {
        int por_vencer = 0, vencidos = 0;
        if (filas > 0) {
            Field *est = campo("ESTADO_DOC");
            for (int i = 0; i < filas; ++i) {
                // The two texts must match those that estado_doc returns. A row with any other
                // text counts as up to date: 10 documents with 2 about to expire and 1 expired
                // leave 7.
                const QString s = ds->valueAt(i, *est).toString();
                if (s == QLatin1String("VENCIDO"))
                    ++vencidos;
                else if (s == QLatin1String("POR VENCER"))
                    ++por_vencer;
            }
        }
        e.linea = R::linea_docs(filas, filas - por_vencer - vencidos, por_vencer, vencidos);
        e.verde = e.amarillo = e.rojo = true;
        break;
    }
    case Pestana::TiposDocumento: {
        int activos = 0;
        if (filas > 0) {
            Field *activo = campo("activo");
            for (int i = 0; i < filas; ++i) {
                // An empty `activo` counts as inactive, so the two figures always add up to the
                // number of rows.
                const QVariant v = ds->valueAt(i, *activo);
                if (!v.isNull() && v.toBool())
                    ++activos;
            }
        }
        e.linea = R::linea_tipos(filas, activos, filas - activos);
        e.verde = e.gris = true;
        break;
    }
    }
    return e;
}

// --- handlers -----------------------------------------------------------------------------------

void RegistroMantenimientos::Q_mantenimientosNewRecord(DataSet &ds)
{
    // Read once, so the start date and the deadline of the row come from the same day even around
    // midnight. The deadline is midnight at the start of the day 12 months later; a leap day gives
    // 28 February.
    const QDate hoy = Clock::today();
    ds.field(QStringLiteral("id")).setValue(id_dispositivo);
    ds.field(QStringLiteral("usuario")).setValue(o_menos_uno(Dat_base->cod_usuario));
    ds.field(QStringLiteral("distribuidor")).setValue(o_menos_uno(Dat_base->cod_distribuidor));
    ds.field(QStringLiteral("fecha_actual")).setValue(hoy);
    ds.field(QStringLiteral("fecha_fin")).setValue(QDateTime(hoy.addMonths(12), QTime(0, 0)));
    // A limit of 0 km means no kilometre limit, since the alert query asks for km_evento above 0.
    // horas_evento is not set here, so a new order starts with its date as the only limit.
    ds.field(QStringLiteral("km_evento")).setValue(0);
    ds.field(QStringLiteral("acumulador_km")).setValue(0);
    ds.field(QStringLiteral("alerta_sms")).setValue(true);
    ds.field(QStringLiteral("realizado")).setValue(false);
    ds.field(QStringLiteral("notificacion")).setValue(QStringLiteral("SIEMPRE"));
    ds.field(QStringLiteral("tipo")).setValue(QStringLiteral("PREVENTIVO"));
    ds.field(QStringLiteral("estado_aprobacion")).setValue(QStringLiteral("BORRADOR"));
    ds.field(QStringLiteral("notificacion_email")).setValue(false);
    ds.field(QStringLiteral("acumulador_horas")).setValue(0);
}

// Fills the starting kilometres and hours of an order from its device when they are missing. It
// runs before each save, on edits too, and leaves a reading in place once it is set.
void RegistroMantenimientos::completar_inicio(DataSet &ds)
{
    Field &km_inicio = ds.field(QStringLiteral("km_inicio"));
    Field &horas_inicio = ds.field(QStringLiteral("horas_inicio"));
    Field &horas_evento = ds.field(QStringLiteral("horas_evento"));
    // A starting reading of 0 is treated as missing, so a 0 typed by the user is replaced when the
    // device has a reading.
    const bool sinKm = km_inicio.asInteger() == 0;
    // Starting hours matter only with an hour limit. With horas_evento at 250 and horas_inicio
    // empty they are looked up; with no limit or a limit of 0 they stay empty. Here an entered 0
    // is respected, since the test is for null.
    const bool sinHoras = horas_inicio.isNull() && !horas_evento.isNull() && horas_evento.asFloat() > 0;
    if (!sinKm && !sinHoras)
        return;
    const QString id = ds.field(QStringLiteral("id")).asString();
    Q_disp->close();
    Q_disp->param(QStringLiteral("id")).setValue(id);
    Q_disp->open();
    // For a device not found the order is saved as it was entered.
    if (Q_disp->isEmpty())
        return;
    if (sinKm) {
        // Type 14 takes the ODO reading of Q_obd2 cut to whole kilometres, so 8200.7 becomes 8200;
        // other types convert the device's own ODOMETRO. If the module or the reading is missing,
        // km_inicio is left alone.
        if (Q_disp->field(QStringLiteral("TIPO_DISPOSITIVO")).asInteger() != 14) {
            km_inicio.setValue(R::km_desde_odometro(Q_disp->field(QStringLiteral("ODOMETRO")).asFloat()));
        } else if (Dat_rep_obd2) {
            SqlQuery &obd = *Dat_rep_obd2->Q_obd2;
            obd.close();
            obd.param(QStringLiteral("id")).setValue(id);
            obd.open();
            if (!obd.isEmpty())
                km_inicio.setValue(qint64(std::trunc(obd.field(QStringLiteral("ODO")).asFloat())));
        }
    }
    if (sinHoras) {
        Field &totales = Q_disp->field(QStringLiteral("HORAS_TOTALES"));
        // Without total hours on the device the field stays null instead of becoming 0, so a later
        // save tries again.
        if (!totales.isNull())
            horas_inicio.setValue(totales.asFloat());
    }
}

void RegistroMantenimientos::Q_mantenimientosBeforePost(DataSet &ds)
{
    // Noted now because the state is no longer Insert once the row is posted, and
    // Q_mantenimientosAfterPost needs it to choose the log text.
    FotInsert = ds.state() == DataSetState::Insert;
    completar_inicio(ds);
    if (ds.field(QStringLiteral("realizado")).asBoolean()) {
        // Marking an order as done takes it out of the pending list, so the user confirms it
        // first. Declining throws AbortOperation, which stops the save before anything is written.
        // On acceptance the completion date is set to today, over any date entered.
        if (!TesviCore->mensaje_sn(QStringLiteral("MANTENIMIENTO"), QStringLiteral("¿SE REALIZO EL MANTENIMIENTO?")))
            throw AbortOperation{};
        ds.field(QStringLiteral("fecha_mantenimiento")).setValue(Clock::today());
    }
}

void RegistroMantenimientos::Q_mantenimientosAfterPost(DataSet &ds)
{
    // The id is read before the refresh below: an order just marked as done no longer matches
    // realizado = 0, and the cursor would then be on another row or on none.
    registrar_bitacora_ot(FotInsert ? QStringLiteral("CREA ORDEN DE TRABAJO") : QStringLiteral("MODIFICA ORDEN DE TRABAJO"),
                          ds.field(QStringLiteral("id")).asString());
    // An order saved as done leaves the list.
    ds.refresh();
}

// Adds a line to the user's log with a query of its own, so the cursors of the other queries are
// not disturbed. It runs after the order was saved, so a failure goes to the log file and does not
// make the save look failed.
void RegistroMantenimientos::registrar_bitacora_ot(const QString &descripcion, const QString &id)
{
    try {
        SqlQuery q(Dat_conexion->DI_zavuzuzir, QStringLiteral("Q_bitacora_ot"));
        q.setSql(QStringLiteral("INSERT INTO bitacora_usuarios (USUARIO, FECHA, ID, DESCRIPCION, APP) "
                                "VALUES (:u, NOW(), :id, :d, 'ZARURUZEZA')"));
        q.param(QStringLiteral("u")).setValue(Dat_base->cod_usuario);
        // The id is cut to 20 characters and the text to 150, which bounds what is sent to the
        // table.
        q.param(QStringLiteral("id")).setValue(id.left(20));
        q.param(QStringLiteral("d")).setValue(descripcion.left(150));
        q.execute();
    } catch (const std::exception &e) {
        TesviCore->registrar_log(QStringLiteral("LogOT: ") + mensaje(e), QStringLiteral("log"));
    }
}

// Returns the KMS values of the device for the 7 days up to now, in the order the query yields
// them, or an empty list. Both ends of the range come from the same reading of the clock.
QList<double> RegistroMantenimientos::kms_semana(const QString &id)
{
    const QDateTime ahora = Clock::now();
    SqlQuery &q = *Q_kmsMant;
    q.close();
    q.param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    q.param(QStringLiteral("id")).setValue(id);
    q.param(QStringLiteral("f_ini")).setValue(ahora.addDays(-7));
    q.param(QStringLiteral("f_fin")).setValue(ahora);
    q.open();
    QList<double> kms;
    // The reference is taken once after the open; as the loop advances, it reads the value of the
    // current row.
    Field &f = q.field(QStringLiteral("KMS"));
    for (q.first(); !q.eof(); q.next())
        kms << f.asFloat();
    q.close();
    return kms;
}

void RegistroMantenimientos::Q_mantenimientosCalcFields(DataSet &ds)
{
    const QDateTime ahora = Clock::now();
    const double km_inicio = ds.field(QStringLiteral("km_inicio")).asFloat();
    const double km_evento = ds.field(QStringLiteral("km_evento")).asFloat();
    const double acumulador = ds.field(QStringLiteral("acumulador_km")).asFloat();
    // With a start at 40000 km, a limit of 5000 and 4200 driven, TOTAL_EVENTO is 45000, the
    // reading at which the order falls due, and TOTAL_RECORRIDO is 44200, the present one.
    ds.field(QStringLiteral("TOTAL_EVENTO")).setValue(km_inicio + km_evento);
    ds.field(QStringLiteral("TOTAL_RECORRIDO")).setValue(km_inicio + acumulador);
    ds.field(QStringLiteral("DIAS_RESTANTES")).setValue(R::dias_restantes(ahora, ds.field(QStringLiteral("fecha_fin")).asDateTime()));
    ds.field(QStringLiteral("KMS_RESTANTES")).setValue(R::kms_restantes(km_evento, acumulador));
    // The start and limit are passed as raw values and not as numbers, so that an empty field can
    // still be told from a 0.
    const R::Horas h = R::horas(ds.field(QStringLiteral("horas_inicio")).value(), ds.field(QStringLiteral("horas_evento")).value(),
                                ds.field(QStringLiteral("acumulador_horas")).asFloat());
    ds.field(QStringLiteral("TOTAL_HORAS")).setValue(h.total);
    ds.field(QStringLiteral("HORAS_RESTANTES")).setValue(h.restantes);
    double prom = 0;
    // The average costs one query for every row calculated, so it runs only when the user asked
    // for it and the order has a limit of at least 1 km. A failed query is logged and leaves 0, so
    // the remaining fields of the row stay usable.
    if (calculo_km && km_evento >= 1) {
        try {
            prom = R::prom_km(true, km_evento, kms_semana(ds.field(QStringLiteral("id")).asString()));
        } catch (const std::exception &e) {
            TesviCore->registrar_error_debug(QStringLiteral("Q_mantenimientosCalcFields"), e);
        }
    }
    ds.field(QStringLiteral("PROM_KM")).setValue(prom);
}

void RegistroMantenimientos::Q_eventosNewRecord(DataSet &ds)
{
    ds.field(QStringLiteral("usuario")).setValue(o_menos_uno(Dat_base->cod_usuario));
    ds.field(QStringLiteral("distribuidor")).setValue(o_menos_uno(Dat_base->cod_distribuidor));
}

void RegistroMantenimientos::proteger_global(DataSet &ds, const QString &texto)
{
    // By the stored value: a row of the service stays one whatever the edit buffer says.
    Field &f = ds.field(QStringLiteral("distribuidor"));
    // In browse state the field still holds the stored value; during an edit or insert the stored
    // one is oldValue. A row stored with -1 and edited to 5 is therefore still judged by -1.
    const QVariant antes = ds.state() == DataSetState::Browse ? f.value() : f.oldValue();
    if (R::color_evento(antes) != 0)
        throw UserError(texto);
}

void RegistroMantenimientos::Q_eventosBeforeDelete(DataSet &ds)
{
    // Shared kinds are refused first, without a query. After that the kind must not be used by any
    // order, or that order would lose its kind and drop out of the alerts, which join the two
    // tables.
    proteger_global(ds, QStringLiteral("LOS EVENTOS GLOBALES NO SE PUEDEN ELIMINAR."));
    SqlQuery &q = *Q_comprobarEvento;
    q.close();
    q.param(QStringLiteral("evento")).setValue(ds.field(QStringLiteral("codigo")).value());
    q.open();
    const bool enUso = !q.isEmpty();
    // Closed before the throw, so the query is left ready for the next check in either case.
    q.close();
    if (enUso)
        throw UserError(QStringLiteral("Primero debe eliminar los mantenimientos que contengan este evento."));
}

void RegistroMantenimientos::Q_mantDocNewRecord(DataSet &ds)
{
    ds.field(QStringLiteral("USUARIO")).setValue(codigo_usuario());
}

void RegistroMantenimientos::Q_doc_dispositivoNewRecord(DataSet &ds)
{
    // The window's current device is the default. The driver version below has no such default and
    // leaves ID_CONDUCTOR to be filled in.
    ds.field(QStringLiteral("ID_DISPOSITIVO")).setValue(id_dispositivo);
    ds.field(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    ds.field(QStringLiteral("distribuidor")).setValue(o_menos_uno(Dat_base->cod_distribuidor));
}

void RegistroMantenimientos::Q_doc_conductorNewRecord(DataSet &ds)
{
    ds.field(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    ds.field(QStringLiteral("distribuidor")).setValue(o_menos_uno(Dat_base->cod_distribuidor));
}

void RegistroMantenimientos::Q_docCalcFields(DataSet &ds)
{
    // The state is worked out against the clock when the row is calculated, so it is not stored
    // and can change from one calculation to another. dias_alerta goes in as a raw value because a
    // new row has none until the re-read after its save.
    ds.field(QStringLiteral("ESTADO_DOC"))
        .setValue(R::estado_doc(Clock::now(), ds.field(QStringLiteral("FECHA_EXPIRACION")).asDateTime(),
                                ds.field(QStringLiteral("dias_alerta")).value()));
}

void RegistroMantenimientos::Q_tipos_documentoNewRecord(DataSet &ds)
{
    ds.field(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    ds.field(QStringLiteral("distribuidor")).setValue(o_menos_uno(Dat_base->cod_distribuidor));
    // A new kind starts with the default alert days, active and meant for vehicles only; the user
    // can change all of this before saving.
    ds.field(QStringLiteral("dias_alerta")).setValue(R::DIAS_ALERTA_DEFECTO);
    ds.field(QStringLiteral("aplica_vehiculo")).setValue(true);
    ds.field(QStringLiteral("aplica_conductor")).setValue(false);
    ds.field(QStringLiteral("activo")).setValue(true);
}

void RegistroMantenimientos::Q_alertas_mantenimientoCalcFields(DataSet &ds)
{
    // Composes the line shown in the main window's list from the kind, the device and the three
    // limits. The device name and plate are lookups, so a device outside Dat_base's list gives the
    // text nothing to show for them. The hour limit is passed raw because it can be null.
    ds.field(QStringLiteral("alerta"))
        .setValue(R::texto_alerta_mantenimiento(
            ds.field(QStringLiteral("evento")).asString(), ds.field(QStringLiteral("dispositivo")).asString(),
            ds.field(QStringLiteral("placa")).asString(), ds.field(QStringLiteral("km_evento")).asFloat(),
            ds.field(QStringLiteral("acumulador_km")).asFloat(), ds.field(QStringLiteral("horas_evento")).value(),
            ds.field(QStringLiteral("acumulador_horas")).asFloat(), ds.field(QStringLiteral("fecha_fin")).asDateTime()));
}

void RegistroMantenimientos::Q_alertas_documentosCalcFields(DataSet &ds)
{
    // The remaining time is measured from now, so each refresh of the alerts brings the wording up
    // to date. The device name comes from the query's own join and not from a lookup, so this text
    // does not depend on the device list being loaded.
    ds.field(QStringLiteral("ALERTA"))
        .setValue(R::texto_alerta_documento(Clock::now(), ds.field(QStringLiteral("FECHA_EXPIRACION")).asDateTime(),
                                            ds.field(QStringLiteral("tipo_nombre")).asString(),
                                            ds.field(QStringLiteral("NOMBRE_DISPOSITIVO")).asString(),
                                            ds.field(QStringLiteral("TITULO_DOCUMENTO")).asString()));
}
