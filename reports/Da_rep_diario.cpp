/*
 * Builds the daily report in memory, one row per device and day. listado_kms crosses the user's
 * active devices with the days of the range; generar_reporte_diario walks that table, runs the
 * history aggregate once per day and joins both with the device's listing row. Days without
 * positions get a reason from evento_sin_posicion, which remembers it in MT_refs for the following
 * day. The queries and tables are members reopened by each run, so runs must not overlap, and
 * Q_listado has to stay open from listado_kms until the last row is written.
 */
#include "Da_rep_diario.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_rep_diario_reglas.h"
#include "Da_reportes_recorrido.h"
#include "dRastreo.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <QVariantList>

TDat_rep_diario *Dat_rep_diario = nullptr;

namespace {

using T = FieldType;

const QString kFormatoDia = QStringLiteral("dd/MM/yyyy");

// The day aggregate of every active device of the user over one window of the history. Rows of
// one device are taken in time order (FECHA, then CODIGO, so equal times keep one order); the
// previous row is the previous row of the same window. A stop is a run of rows below 2 km/h;
// its minutes are the whole minutes between its consecutive rows, summed; it counts when it
// reaches :minutos and ended before the device's last row of the window. The user's devices are
// read first and each one's rows of the window through the history's (device, time) index.
const char *const kSqlAgregado = R"SQL(
WITH base AS (
  SELECT d.ID, h.CODIGO, h.FECHA, h.VELOCIDAD, h.ESTADO, h.RECORRIDO, h.LAT, h.LON,
         (h.LAT <> 0 OR h.LON <> 0) AS con_fix,
         LAG(h.FECHA) OVER w AS prev_fecha,
         LAG(h.ESTADO) OVER w AS prev_estado,
         LAG(h.VELOCIDAD) OVER w AS prev_vel,
         ROW_NUMBER() OVER (PARTITION BY d.ID, (h.LAT <> 0 OR h.LON <> 0)
                            ORDER BY h.FECHA DESC, h.CODIGO DESC) AS rn_desc
  FROM dispositivos d
  STRAIGHT_JOIN historial h ON h.ID_DISPOSITIVO = d.ID
  WHERE h.FECHA BETWEEN :fec_ini AND :fec_fin
    AND d.USUARIO = :usuario AND d.ACTIVO = 1 AND d.ACTIVO_RENOVACION = 1
  WINDOW w AS (PARTITION BY d.ID ORDER BY h.FECHA, h.CODIGO)
),
runs AS (
  SELECT b.*,
         SUM(CASE WHEN b.VELOCIDAD < 2 AND (b.prev_vel IS NULL OR b.prev_vel >= 2) THEN 1 ELSE 0 END)
           OVER (PARTITION BY b.ID ORDER BY b.FECHA, b.CODIGO ROWS UNBOUNDED PRECEDING) AS stop_run
  FROM base b
),
paradas_run AS (
  SELECT ID, stop_run,
         SUM(CASE WHEN prev_vel < 2 THEN TIMESTAMPDIFF(MINUTE, prev_fecha, FECHA) ELSE 0 END) AS mins,
         MAX(FECHA) AS fin_run
  FROM runs
  WHERE VELOCIDAD < 2
  GROUP BY ID, stop_run
),
ultima AS (
  SELECT ID, MAX(FECHA) AS ultima_fecha FROM base GROUP BY ID
),
paradas_cnt AS (
  SELECT p.ID, COUNT(*) AS paradas
  FROM paradas_run p
  INNER JOIN ultima u ON u.ID = p.ID
  WHERE p.mins >= :minutos AND p.fin_run < u.ultima_fecha
  GROUP BY p.ID
)
SELECT r.ID,
       COUNT(*) AS num_tramas,
       MAX(r.VELOCIDAD) AS vel_max,
       CAST(SUM(CASE WHEN r.VELOCIDAD > :umbral THEN 1 ELSE 0 END) AS SIGNED) AS excesos,
       MIN(r.RECORRIDO) AS odo_ini,
       MAX(r.RECORRIDO) AS odo_fin,
       MIN(CASE WHEN CHAR_LENGTH(r.ESTADO) = 12 AND SUBSTRING(r.ESTADO, 5, 1) = '1' THEN TIME(r.FECHA) END) AS hora_e,
       MAX(CASE WHEN CHAR_LENGTH(r.ESTADO) = 12 AND SUBSTRING(r.ESTADO, 5, 1) = '1' THEN TIME(r.FECHA) END) AS hora_a,
       CAST(COALESCE(SUM(CASE WHEN CHAR_LENGTH(r.prev_estado) = 12 AND SUBSTRING(r.prev_estado, 5, 1) = '1'
                              THEN TIMESTAMPDIFF(SECOND, r.prev_fecha, r.FECHA) END), 0) AS SIGNED) AS total_e_seg,
       MAX(CASE WHEN r.con_fix AND r.rn_desc = 1 THEN r.LAT END) AS last_lat,
       MAX(CASE WHEN r.con_fix AND r.rn_desc = 1 THEN r.LON END) AS last_lon,
       CAST(COALESCE(MAX(c.paradas), 0) AS SIGNED) AS paradas
FROM runs r
LEFT JOIN paradas_cnt c ON c.ID = r.ID
GROUP BY r.ID
ORDER BY r.ID
)SQL";

// Controls of a table suspended while a day is built, resumed when the day ends or on failure.
class Pausa {
public:
    // The data set is borrowed and must outlive this object. Controls start out enabled; nothing
    // is disabled until suspender().
    explicit Pausa(DataSet *ds) : m_ds(ds) {}
    ~Pausa() { reanudar(); }
    Pausa(const Pausa &) = delete;
    Pausa &operator=(const Pausa &) = delete;

    // The flag makes repeated calls harmless: however often this runs, there is one
    // disableControls() for one enableControls().
    void suspender()
    {
        if (!m_activa) {
            m_ds->disableControls();
            m_activa = true;
        }
    }
    void reanudar()
    {
        if (m_activa) {
            // Cleared before the call, so the destructor does not enable the controls a second
            // time if enableControls() throws.
            m_activa = false;
            m_ds->enableControls();
        }
    }

private:
    DataSet *m_ds;
    bool m_activa = false;
};

} // namespace

TDat_rep_diario::TDat_rep_diario(QObject *parent, Connection *conexion) : QObject(parent)
{
    if (!conexion && Dat_conexion)
        conexion = Dat_conexion->DI_zavuzuzir;
    // Queries come before tables, and both exist before the later steps run. The order also
    // matters outside: Dat_base must already be there for crear_tablas to add the group name
    // column.
    crear_consultas(conexion);
    crear_tablas();
    crear_periodos(conexion);
    crear_ultima_posicion(conexion);
}

TDat_rep_diario::~TDat_rep_diario()
{
    // Clears the global pointer only when it refers to this instance, so destroying a second one
    // leaves the first reachable.
    if (Dat_rep_diario == this)
        Dat_rep_diario = nullptr;
}

void TDat_rep_diario::crear_consultas(Connection *conexion)
{
    const auto consulta = [&](const char *nombre, const QString &sql) {
        auto *q = new SqlQuery(conexion, QString::fromLatin1(nombre), this);
        q->setSql(sql);
        return q;
    };

    // In the table's own order, so a report lists the devices the same way every time.
    Q_listado = consulta("Q_listado", QStringLiteral(
        "SELECT DESCRIPCION, ID_MAIL AS PLACA, CONDUCTOR, ULAT, ULON, ODOMETRO, GRUPO, RENDIMIENTO_GALON, ID, "
        "HORAGALON, OBSERVACION, UVOLT_BAT FROM dispositivos WHERE USUARIO = :usuario AND ACTIVO = 1 "
        "AND ACTIVO_RENOVACION = 1 ORDER BY CODIGO"));
    // The types are fixed before the query is first opened. Not every selected column is declared:
    // OBSERVACION, for instance, is read by name later.
    Q_listado->addField(QStringLiteral("ID"), T::String, 20);
    Q_listado->addField(QStringLiteral("DESCRIPCION"), T::String, 60);
    Q_listado->addField(QStringLiteral("PLACA"), T::String, 20);
    Q_listado->addField(QStringLiteral("CONDUCTOR"), T::String, 60);
    Q_listado->addField(QStringLiteral("GRUPO"), T::Integer);
    Q_listado->addField(QStringLiteral("RENDIMIENTO_GALON"), T::Float);
    Q_listado->addField(QStringLiteral("HORAGALON"), T::Float);
    Q_listado->addField(QStringLiteral("UVOLT_BAT"), T::Float);

    // CODIGO breaks ties within a date, which settles which reading is first when a device has two
    // for one day; listado_kms depends on that. Inactive devices may appear here, but the listing
    // drives the cross and their readings are never looked up.
    Q_kms = consulta("Q_kms", QStringLiteral(
        "SELECT dispositivos.ID, kilometraje.FECHA, kilometraje.KMS FROM kilometraje "
        "INNER JOIN dispositivos ON kilometraje.ID = dispositivos.ID WHERE dispositivos.USUARIO = :usuario "
        "AND kilometraje.FECHA BETWEEN :fec_ini AND :fec_fin ORDER BY kilometraje.FECHA, kilometraje.CODIGO"));
    Q_kms->addField(QStringLiteral("ID"), T::String, 20);
    Q_kms->addField(QStringLiteral("FECHA"), T::Date);
    Q_kms->addField(QStringLiteral("KMS"), T::Float);

    // Traced for one stop: speeds 0, 1, 0 and 30 at 10:00, 10:03, 10:07 and 10:08 open run 1 at
    // 10:00, because there is no earlier row. Its minutes are 0 + 3 + 4 = 7, and it ends at 10:07,
    // before the last row, so it counts when :minutos is 7 or less. Had the window ended at 10:07,
    // it would not count. Ignition seconds are credited by the state at the start of each
    // interval, so the gap after an ignition-off row adds nothing.
    Q_reporte_diario_agg = consulta("Q_reporte_diario_agg", QString::fromUtf8(kSqlAgregado));
    Q_reporte_diario_agg->addField(QStringLiteral("ID"), T::String, 20);
    Q_reporte_diario_agg->addField(QStringLiteral("num_tramas"), T::LargeInt);
    Q_reporte_diario_agg->addField(QStringLiteral("vel_max"), T::Float);
    Q_reporte_diario_agg->addField(QStringLiteral("excesos"), T::LargeInt);
    Q_reporte_diario_agg->addField(QStringLiteral("odo_ini"), T::Float);
    Q_reporte_diario_agg->addField(QStringLiteral("odo_fin"), T::Float);
    Q_reporte_diario_agg->addField(QStringLiteral("hora_e"), T::Time);
    Q_reporte_diario_agg->addField(QStringLiteral("hora_a"), T::Time);
    Q_reporte_diario_agg->addField(QStringLiteral("total_e_seg"), T::LargeInt);
    // Null when the device has no row with coordinates that day; leer_dia turns that into 0, the
    // value the later steps take as no position.
    Q_reporte_diario_agg->addField(QStringLiteral("last_lat"), T::Float);
    Q_reporte_diario_agg->addField(QStringLiteral("last_lon"), T::Float);
    Q_reporte_diario_agg->addField(QStringLiteral("paradas"), T::LargeInt);

    // Looks a device up by ID alone, without the user. base_odometro uses the first row, and the
    // CODIGO order keeps that choice stable.
    Q_infodispositivo = consulta("Q_infodispositivo", QStringLiteral(
        "SELECT * FROM dispositivos WHERE ACTIVO = 1 AND ACTIVO_RENOVACION = 1 AND COPIA = 0 AND ID = :id "
        "ORDER BY CODIGO"));

    // The device's latest row at or before :fecha, with or without coordinates. It tells when the
    // device last reported, while Q_upos_pos tells where it last was.
    Q_upos_valida = consulta("Q_upos_valida", QStringLiteral(
        "SELECT FECHA FROM historial WHERE ID_DISPOSITIVO = :id AND FECHA <= :fecha "
        "ORDER BY FECHA DESC, CODIGO DESC LIMIT 1"));
    Q_upos_valida->addField(QStringLiteral("FECHA"), T::DateTime);

    Q_evento = consulta("Q_evento", QStringLiteral(
        "SELECT alerta, FECHA FROM alertas WHERE id_dispositivo = :id AND fecha BETWEEN :fec_ini AND :fec_fin "
        "AND alerta IN (:alertas) ORDER BY FECHA DESC, CODIGO DESC LIMIT 1"));
    // The list is bound once, here, because evento_sin_posicion sets only the device and the time
    // window. An alert outside these three is never picked, even when it is the newest.
    Q_evento->param(QStringLiteral("alertas"))
        .setList({QStringLiteral("CORTE DE ENERGIA EXTERNA"), QStringLiteral("SIN SEÑAL GPS"),
                  QStringLiteral("SEÑAL GPS")});

    // Skips only rows where both coordinates are 0; a row with a single 0 is a real position on
    // the equator or the Greenwich meridian.
    Q_upos_pos = consulta("Q_upos_pos", QStringLiteral(
        "SELECT LAT, LON FROM historial WHERE ID_DISPOSITIVO = :id AND FECHA <= :fecha AND (LAT <> 0 OR LON <> 0) "
        "ORDER BY FECHA DESC, CODIGO DESC LIMIT 1"));
    Q_upos_pos->addField(QStringLiteral("LAT"), T::Float);
    Q_upos_pos->addField(QStringLiteral("LON"), T::Float);
}

void TDat_rep_diario::crear_tablas()
{
    // listado_kms appends its values by position, so the order of these fields must stay ID, kms,
    // NRO, FECHA, DESCRIPCION.
    VT_reporte_diario_kms = new MemTable(QStringLiteral("VT_reporte_diario_kms"), this);
    VT_reporte_diario_kms->addField(QStringLiteral("ID"), T::String, 20);
    VT_reporte_diario_kms->addField(QStringLiteral("kms"), T::Float);
    VT_reporte_diario_kms->addField(QStringLiteral("NRO"), T::Integer);
    VT_reporte_diario_kms->addField(QStringLiteral("FECHA"), T::Date);
    VT_reporte_diario_kms->addField(QStringLiteral("DESCRIPCION"), T::String, 100);
    VT_reporte_diario_kms->open();

    // Reasons already worked out, keyed by device and day. evento_sin_posicion appends by position
    // too, in this field order.
    MT_refs = new MemTable(QStringLiteral("MT_refs"), this);
    MT_refs->addField(QStringLiteral("ID"), T::String, 20);
    MT_refs->addField(QStringLiteral("FECHA"), T::Date);
    MT_refs->addField(QStringLiteral("alerta"), T::String, 100);
    MT_refs->open();

    MemTable *t = VT_reporte_diario = new MemTable(QStringLiteral("VT_reporte_diario"), this);
    // One column of the report. A null titulo marks a column that holds data but is hidden from
    // the user.
    struct Campo {
        const char *nombre;
        FieldType tipo;
        int largo;
        const char *titulo;
    };
    const Campo campos[] = {
        {"ID", T::String, 16, nullptr},
        {"NRO", T::Integer, 0, "NRO"},
        {"DISPOSITIVO", T::String, 60, "DISPOSITIVO"},
        {"PLACA", T::String, 10, "PLACA"},
        {"GRUPO", T::Integer, 0, nullptr},
        {"CONDUCTOR", T::String, 60, "CONDUCTOR"},
        {"ENCENDIDO", T::Time, 0, "INICIO JORNADA"},
        {"APAGADO", T::Time, 0, "FIN JORNADA"},
        {"TOTAL_E", T::String, 8, "TIEMPO ENCENDIDO"},
        {"MAX_VEL", T::Float, 0, "MAX. VEL."},
        {"PARADAS", T::Integer, 0, "PARADAS"},
        {"RECORRIDO", T::Float, 0, "KMS"},
        {"CONSUMO", T::Float, 0, "GALS"},
        {"CONSUMOHORA", T::Float, 0, "CONSUMOHORA"},
        {"DIRECCION", T::String, 250, "REFERENCIA"},
        {"ODOMETRO", T::Integer, 0, "ODO. INICIAL"},
        {"ODOMETROF", T::Integer, 0, "ODO. FINAL"},
        {"FECHA", T::Date, 0, "FECHA"},
        {"ACELERADAS_BRUSCAS", T::Integer, 0, nullptr},
        {"FRENADAS_BRUSCAS", T::Integer, 0, nullptr},
        {"EXCEXOSVELOCIDAD", T::Integer, 0, "EXCESOS VELOCIDAD"},
        {"LAT", T::Float, 0, "LAT"},
        {"LON", T::Float, 0, "LON"},
        {"OBSERVACIONES", T::String, 200, "OBSERVACIONES"},
        {"NIVEL_BATERIA", T::Float, 0, "NIVEL_BATERIA"},
        {"URL", T::String, 150, "URL"},
        {"NUM_TRAMAS", T::Integer, 0, "NRO. TRAMAS"},
        {"GEOCODE", T::String, 250, "ULTIMA POSICION"},
    };
    for (const Campo &c : campos) {
        Field &f = t->addField(QString::fromLatin1(c.nombre), c.tipo, c.largo);
        if (c.titulo)
            f.setDisplayLabel(QString::fromLatin1(c.titulo));
        else
            f.setVisible(false);
    }
    // NGRUPO shows the group's name by finding GRUPO among the codigo values of Q_grupos. It is
    // skipped when there is no group query, and the raw GRUPO column stays hidden either way.
    if (Dat_base && Dat_base->Q_grupos)
        t->addLookup(QStringLiteral("NGRUPO"), T::String, 60, QStringLiteral("GRUPO"), Dat_base->Q_grupos,
                     QStringLiteral("codigo"), QStringLiteral("grupo"))
            .setDisplayLabel(QStringLiteral("GRUPO"));
    // Opened last, once the fields and the lookup are defined.
    t->open();
}

// --- operations -------------------------------------------------------------------------------

void TDat_rep_diario::listado_kms(int usuario, const QDate &fecha_ini, const QDate &fecha_fin)
{
    MemTable *t = VT_reporte_diario_kms;
    // Emptied before anything else, so an early return leaves no rows of a previous range.
    // generar_reporte_diario takes an empty table as nothing to report.
    t->emptyTable();
    // Closed before its parameter changes, so that open() runs the query again for the new user.
    Q_listado->close();
    Q_listado->param(QStringLiteral("usuario")).setValue(usuario);
    Q_listado->open();
    Q_kms->close();
    Q_kms->param(QStringLiteral("usuario")).setValue(usuario);
    Q_kms->param(QStringLiteral("fec_ini")).setValue(fecha_ini);
    Q_kms->param(QStringLiteral("fec_fin")).setValue(fecha_fin);
    Q_kms->open();
    // With no reading in the whole range there are no rows at all, even if devices exist. A single
    // reading is enough for every listed device to get a row for each day.
    if (Q_listado->isEmpty() || Q_kms->isEmpty())
        return;

    // The first reading of a device and day counts, in the query's order.
    QHash<QString, double> kms;
    {
        const Field &id = Q_kms->field(QStringLiteral("ID"));
        const Field &fecha = Q_kms->field(QStringLiteral("FECHA"));
        const Field &valor = Q_kms->field(QStringLiteral("KMS"));
        const int n = Q_kms->recordCount();
        for (int i = 0; i < n; ++i) {
            // The key is the ID, a line break and the ISO date, such as "A1\n2024-03-05". The
            // separator keeps the ID and the date from running into each other.
            const QString clave = Q_kms->valueAt(i, id).toString() + QLatin1Char('\n')
                                  + Q_kms->valueAt(i, fecha).toDate().toString(Qt::ISODate);
            if (!kms.contains(clave))
                kms.insert(clave, Q_kms->valueAt(i, valor).toDouble());
        }
    }

    const Field &id = Q_listado->field(QStringLiteral("ID"));
    const Field &descripcion = Q_listado->field(QStringLiteral("DESCRIPCION"));
    const int n = Q_listado->recordCount();
    // Must be matched on both ways out, hence the catch that enables the controls and rethrows.
    t->disableControls();
    try {
        // Days are the outer loop, so all rows of one day stand together. generar_reporte_diario
        // relies on that to run its aggregate once per day. Three devices over two days give six
        // rows, with NRO going 1, 2, 3 and again 1, 2, 3.
        for (const QDate &dia : ReporteDiario::dias(fecha_ini, fecha_fin)) {
            const QString sufijo = QLatin1Char('\n') + dia.toString(Qt::ISODate);
            for (int i = 0; i < n; ++i) {
                const QString disp = Q_listado->valueAt(i, id).toString();
                // A device without a reading that day gets 0 km instead of losing its row. i + 1
                // is the device's record number in Q_listado, which the report later uses to go
                // straight back to it.
                t->appendRecord({disp, kms.value(disp + sufijo, 0.0), i + 1, dia, Q_listado->valueAt(i, descripcion)});
            }
        }
    } catch (...) {
        t->enableControls();
        throw;
    }
    t->enableControls();
    t->first();
}

// Gives the reason a device has no positions on the day of fecha. The previous day's stored reason
// wins; failing that, it comes from the last alert around the device's final row, and failing that
// it is the no-GSM-signal text.
QString TDat_rep_diario::evento_sin_posicion(const QString &id, const QDateTime &fecha)
{
    QString resultado = ReporteDiario::sin_senal_gsm();
    const QDate dia = fecha.date();
    // A silence of several days keeps one reason: if the 5th was resolved as a power cut, the 6th
    // finds that row and repeats it without a query. This works when days are handled in ascending
    // order. locate() also moves MT_refs to the row whose alerta is read next.
    if (MT_refs->locate(QStringLiteral("ID;FECHA"), QVariantList{id, dia.addDays(-1)})) {
        resultado = MT_refs->field(QStringLiteral("alerta")).asString();
    } else {
        Q_upos_valida->close();
        Q_upos_valida->param(QStringLiteral("id")).setValue(id);
        Q_upos_valida->param(QStringLiteral("fecha")).setValue(fecha);
        Q_upos_valida->open();
        // A device with no history up to fecha has no moment to search around, so the default
        // stands.
        if (!Q_upos_valida->isEmpty()) {
            const QDateTime ultimo = Q_upos_valida->field(QStringLiteral("FECHA")).asDateTime();
            Q_evento->close();
            Q_evento->param(QStringLiteral("id")).setValue(id);
            // 720 minutes, that is 43200 seconds: the search covers the twelve hours up to and
            // including the last row. With a last row at 18:00, alerts from 06:00 to 18:00 are
            // considered.
            Q_evento->param(QStringLiteral("fec_ini")).setValue(ultimo.addSecs(-720 * 60));
            Q_evento->param(QStringLiteral("fec_fin")).setValue(ultimo);
            Q_evento->open();
            if (!Q_evento->isEmpty())
                resultado = ReporteDiario::razon_por_alerta(Q_evento->field(QStringLiteral("alerta")).asString());
        }
    }
    // Stored even when it is the default, since the next day looks for this row.
    MT_refs->appendRecord({id, dia, resultado});
    return resultado;
}

// Returns the address of the device's last known position. A 0, 0 pair means the day gave none,
// and the latest earlier position up to fin_dia is used, which may belong to a previous day.
QString TDat_rep_diario::geocode_ultima_posicion(const QString &id, const QDateTime &fin_dia, double lat, double lon)
{
    if (lat == 0 && lon == 0) {
        Q_upos_pos->close();
        Q_upos_pos->param(QStringLiteral("id")).setValue(id);
        Q_upos_pos->param(QStringLiteral("fecha")).setValue(fin_dia);
        Q_upos_pos->open();
        if (!Q_upos_pos->isEmpty()) {
            lat = Q_upos_pos->field(QStringLiteral("LAT")).asFloat();
            lon = Q_upos_pos->field(QStringLiteral("LON")).asFloat();
        }
    }
    // Tested again because the fallback may have found nothing. Without a position or without
    // Rastreo, the result is an empty string.
    if ((lat != 0 || lon != 0) && Rastreo)
        return Rastreo->geocodificar(lat, lon);
    return {};
}

// Returns the odometer base of a device, read once per run: bases belongs to the caller and lives
// as long as one report, so a later run sees changed master data.
double TDat_rep_diario::base_odometro(const QString &id, QHash<QString, double> &bases)
{
    const auto it = bases.constFind(id);
    if (it != bases.constEnd())
        return it.value();
    Q_infodispositivo->close();
    Q_infodispositivo->param(QStringLiteral("id")).setValue(id);
    Q_infodispositivo->open();
    // A device without its master row starts from 0.
    double base = 0;
    if (!Q_infodispositivo->isEmpty())
        base = ReporteDiario::odometro_base(Q_infodispositivo->field(QStringLiteral("ODOMETRO")).asFloat(),
                                            Q_infodispositivo->field(QStringLiteral("RECORRIDO")).asFloat());
    // The 0 of a device without a master row is kept as well, which spares a fruitless query for
    // each further day.
    bases.insert(id, base);
    return base;
}

// Refills VT_reporte_diario from nothing. An exception still passes to the caller after the
// cleanup, and the rows posted up to then remain in the table.
void TDat_rep_diario::generar_reporte_diario(const ParametrosReporteDiario &p, AvisosReporteDiario &avisos, int &total_E)
{
    MemTable *t = VT_reporte_diario;
    MemTable *kms = VT_reporte_diario_kms;
    SqlQuery *agg = Q_reporte_diario_agg;
    QHash<QString, double> bases;
    // A day before the range, so the first row counts as a change of day and loads its aggregate.
    QDate dia_actual(1960, 1, 1);
    // Declared before cierre, which holds a reference to it: locals are destroyed in reverse
    // order, so the cleanup still finds it alive.
    Pausa pausa(t);

    // Hides the progress and the label however the run ends.
    struct Cierre {
        AvisosReporteDiario &a;
        Pausa &p;
        DataSet *t;
        ~Cierre()
        {
            // An exception between append() and post() leaves a half-filled row in Insert state.
            // It is cancelled before the controls resume, so it is never shown as part of the
            // report.
            if (t->state() == DataSetState::Insert)
                t->cancel();
            a.ocultar_progreso();
            p.reanudar();
            a.ocultar_estado();
        }
    } cierre{avisos, pausa, t};

    t->emptyTable();
    avisos.estado(QStringLiteral("INICIALIZANDO REPORTE DIARIO"));
    avisos.procesar_eventos();
    listado_kms(p.usuario, p.desde, p.hasta);
    if (kms->isEmpty())
        return;
    avisos.progreso_inicio(kms->recordCount());

    // Field references are taken once, after listado_kms has opened its queries, to avoid a search
    // by name in every row.
    const Field &k_id = kms->field(QStringLiteral("ID"));
    const Field &k_kms = kms->field(QStringLiteral("kms"));
    const Field &k_nro = kms->field(QStringLiteral("NRO"));
    const Field &k_fecha = kms->field(QStringLiteral("FECHA"));
    const Field &l_id = Q_listado->field(QStringLiteral("ID"));

    // Rows of the day aggregate by device.
    QHash<QString, int> filas_dia;
    // Copies the device's aggregate into a. A device with no history that day has no row, and a
    // keeps its defaults, which is how an idle day still produces a report line.
    const auto leer_dia = [&](const QString &id, ReporteDiario::AgregadoDia &a) {
        const auto it = filas_dia.constFind(id);
        if (it == filas_dia.constEnd())
            return;
        const int r = it.value();
        const auto v = [&](const char *campo) { return agg->valueAt(r, agg->field(QString::fromLatin1(campo))); };
        a.num_tramas = v("num_tramas").toInt();
        a.vel_max = v("vel_max").toDouble();
        a.excesos = v("excesos").toInt();
        a.paradas = v("paradas").toInt();
        a.total_e_seg = v("total_e_seg").toLongLong();
        a.odo_ini = v("odo_ini").toDouble();
        const QVariant he = v("hora_e");
        const QVariant ha = v("hora_a");
        // A day without an ignition-on row has null times; skipping the assignment keeps the
        // default instead of converting a null.
        if (!he.isNull())
            a.hora_e = he.toTime();
        if (!ha.isNull())
            a.hora_a = ha.toTime();
        a.last_lat = v("last_lat").toDouble();
        a.last_lon = v("last_lon").toDouble();
    };

    Field &f_id = t->field(QStringLiteral("ID"));
    Field &f_nro = t->field(QStringLiteral("NRO"));
    Field &f_direccion = t->field(QStringLiteral("DIRECCION"));
    Field &f_dispositivo = t->field(QStringLiteral("DISPOSITIVO"));
    Field &f_placa = t->field(QStringLiteral("PLACA"));

    const int n = kms->recordCount();
    for (int i = 0; i < n; ++i) {
        // Record numbers start at 1, while valueAt() counts rows from 0.
        kms->setRecNo(i + 1);
        avisos.progreso(i + 1);
        const QDate dia = kms->valueAt(i, k_fecha).toDate();
        const QString fecha_texto = dia.toString(kFormatoDia);
        // Runs once per day, not once per row: 30 devices over 7 days make 210 rows but 7
        // aggregate queries.
        if (dia != dia_actual) {
            // Controls come back briefly so the finished days appear, with the view on the last
            // row, before the next and slower query. They are suspended again before rows are
            // added.
            pausa.reanudar();
            t->refresh();
            if (!t->isEmpty())
                t->last();
            dia_actual = dia;
            avisos.estado(QStringLiteral("RECUPERANDO DATOS DEL DIA: ") + fecha_texto);
            avisos.procesar_eventos();
            pausa.suspender();
            agg->close();
            agg->param(QStringLiteral("usuario")).setValue(p.usuario);
            agg->param(QStringLiteral("fec_ini")).setValue(QDateTime(dia, QTime(0, 0, 0)));
            // BETWEEN includes both ends, so the window stops one second short of midnight; ending
            // at the next 00:00:00 would count a row at that instant in both days.
            agg->param(QStringLiteral("fec_fin")).setValue(QDateTime(dia, QTime(23, 59, 59)));
            agg->param(QStringLiteral("umbral")).setValue(p.umbral_velocidad);
            agg->param(QStringLiteral("minutos")).setValue(p.minutos_parada);
            agg->open();
            // The old numbers point into the previous day's result, which has just been replaced.
            filas_dia.clear();
            const Field &a_id = agg->field(QStringLiteral("ID"));
            const int filas = agg->recordCount();
            for (int r = 0; r < filas; ++r)
                filas_dia.insert(agg->valueAt(r, a_id).toString(), r);
            avisos.estado(QStringLiteral("GENERANDO REPORTE DIARIO DEL DIA: ") + fecha_texto);
            avisos.procesar_eventos();
        }

        const QString id = kms->valueAt(i, k_id).toString();
        const int nro = kms->valueAt(i, k_nro).toInt();
        const double km = kms->valueAt(i, k_kms).toDouble();

        // A fresh value for each row, so a device without history does not inherit the figures of
        // the one before it.
        ReporteDiario::AgregadoDia a;
        leer_dia(id, a);
        total_E = int(a.total_e_seg);

        // The listing row of the device: its own row number, else the first with its ID.
        Q_listado->setRecNo(nro);
        // Compares the current record, so it has to follow setRecNo(). After this block Q_listado
        // must not move until the row is posted, since l() reads whatever record is current.
        if (l_id.asString() != id)
            Q_listado->locate(QStringLiteral("ID"), id);
        const auto l = [&](const char *campo) { return Q_listado->field(QString::fromLatin1(campo)).value(); };

        const double base = base_odometro(id, bases);
        const ReporteDiario::CifrasDia c = ReporteDiario::cifras_dia(
            a, km, l("RENDIMIENTO_GALON").toDouble(), l("HORAGALON").toDouble(), base);

        const QDateTime inicio_dia(dia, QTime(0, 0, 0));
        // The reference column holds either a place or a reason: the reason search starts from the
        // beginning of the day, so the row it finds is the last one before the silence.
        const QString direccion = a.sin_posiciones()
                                      ? evento_sin_posicion(id, inicio_dia)
                                      : (Dat_reportes_recorrido
                                             ? Dat_reportes_recorrido->referencia_punto(a.last_lat, a.last_lon, false)
                                             : QString());
        // Independent of direccion: a day without positions passes 0, 0 and still gets the address
        // of the last earlier position, next to the reason it went silent.
        const QString geocode = geocode_ultima_posicion(id, QDateTime(dia, QTime(23, 59, 59)), a.last_lat, a.last_lon);

        t->append();
        f_nro.setValue(nro);
        f_id.setValue(id);
        f_direccion.setValue(direccion);
        f_dispositivo.setValue(l("DESCRIPCION"));
        f_placa.setValue(l("PLACA"));
        t->field(QStringLiteral("GRUPO")).setValue(l("GRUPO"));
        t->field(QStringLiteral("CONDUCTOR")).setValue(l("CONDUCTOR"));
        t->field(QStringLiteral("OBSERVACIONES")).setValue(l("OBSERVACION"));
        t->field(QStringLiteral("RECORRIDO")).setValue(c.recorrido);
        t->field(QStringLiteral("CONSUMO")).setValue(c.consumo);
        // A device that never had its ignition on carries the default time left by leer_dia.
        t->field(QStringLiteral("ENCENDIDO")).setValue(a.hora_e);
        t->field(QStringLiteral("APAGADO")).setValue(a.hora_a);
        t->field(QStringLiteral("MAX_VEL")).setValue(c.max_vel);
        t->field(QStringLiteral("PARADAS")).setValue(a.paradas);
        t->field(QStringLiteral("NIVEL_BATERIA")).setValue(l("UVOLT_BAT"));
        t->field(QStringLiteral("TOTAL_E")).setValue(c.total_e);
        t->field(QStringLiteral("CONSUMOHORA")).setValue(c.consumohora);
        t->field(QStringLiteral("ODOMETRO")).setValue(c.odometro);
        t->field(QStringLiteral("ODOMETROF")).setValue(c.odometrof);
        t->field(QStringLiteral("FECHA")).setValue(dia);
        t->field(QStringLiteral("LAT")).setValue(a.last_lat);
        t->field(QStringLiteral("LON")).setValue(a.last_lon);
        t->field(QStringLiteral("URL")).setValue(ReporteDiario::url_mapa(a.last_lat, a.last_lon));
        t->field(QStringLiteral("ACELERADAS_BRUSCAS")).setValue(0);
        t->field(QStringLiteral("FRENADAS_BRUSCAS")).setValue(0);
        t->field(QStringLiteral("EXCEXOSVELOCIDAD")).setValue(a.excesos);
        t->field(QStringLiteral("NUM_TRAMAS")).setValue(a.num_tramas);
        t->field(QStringLiteral("GEOCODE")).setValue(geocode);
        // From here the row is complete, and the cleanup has nothing to cancel if a later step
        // throws.
        t->post();

        // The fields still refer to the row just posted, so the message names the device that was
        // finished.
        avisos.estado(QStringLiteral("GENERANDO REPORTE DIARIO DEL DIA: ") + fecha_texto + QLatin1Char(' ')
                      + f_dispositivo.asString() + QLatin1Char(' ') + f_placa.asString() + QLatin1Char(' ')
                      + f_direccion.asString());
        avisos.procesar_eventos();
    }
}
