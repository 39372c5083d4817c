// The period and monthly report and the last-position report of the daily-report module.
#include "Da_rep_diario.h"

#include "Da_base.h"
#include "Da_rep_diario_reglas.h"
#include "Da_rep_periodo_reglas.h"
#include "Da_reportes_recorrido.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

namespace {

using T = FieldType;

// Rows of one device inside one day's window, in time order (equal times by CODIGO).
const char *const kSqlPeriodo =
    "SELECT FECHA, ID_DISPOSITIVO, LAT, LON, VELOCIDAD, ESTADO, RECORRIDO FROM historial "
    "WHERE FECHA BETWEEN :fec_ini AND :fec_fin AND ID_DISPOSITIVO = :id ORDER BY FECHA, CODIGO";

// Each active device of the user with its newest history row of the period, or else its newest
// row at or before the period's start (equal times: the higher CODIGO), and the span of its
// distance counter over the period.
const char *const kSqlUltimaPosicion = R"SQL(
SELECT x.ID_MAIL, x.DESCRIPCION, x.CONDUCTOR, x.RENDIMIENTO_GALON, x.GRUPO, x.ID, x.UDIRECCION, x.UVEL,
       x.UESTADO, u.FECHA AS fecha_mayor, COALESCE(x.recorrido_total, 0) AS recorrido_total,
       COALESCE(u.LAT, 0) AS LAT, COALESCE(u.LON, 0) AS LON
FROM (
  SELECT d.CODIGO, d.ID_MAIL, d.DESCRIPCION, d.CONDUCTOR, d.RENDIMIENTO_GALON, d.GRUPO, d.ID, d.UDIRECCION,
         d.UVEL, d.UESTADO,
         COALESCE(
           (SELECT h.CODIGO FROM historial h
             WHERE h.ID_DISPOSITIVO = d.ID AND h.FECHA BETWEEN :fec_ini AND :fec_fin
             ORDER BY h.FECHA DESC, h.CODIGO DESC LIMIT 1),
           (SELECT h.CODIGO FROM historial h
             WHERE h.ID_DISPOSITIVO = d.ID AND h.FECHA <= :fec_ini
             ORDER BY h.FECHA DESC, h.CODIGO DESC LIMIT 1)) AS cod_ultima,
         (SELECT MAX(h.RECORRIDO) - MIN(h.RECORRIDO) FROM historial h
           WHERE h.ID_DISPOSITIVO = d.ID AND h.FECHA BETWEEN :fec_ini AND :fec_fin) AS recorrido_total
  FROM dispositivos d
  WHERE d.USUARIO = :cod_usuario AND d.activo = 1 AND d.activo_renovacion = 1
) x
LEFT JOIN historial u ON u.CODIGO = x.cod_ultima
ORDER BY x.ID_MAIL, x.CODIGO
)SQL";

// Context text handed to both error logs when a device-day of the period report fails.
const QString kContexto = QStringLiteral("Reporte consolidado por horas ");

// Controls of a table suspended for a scope.
class Suspension {
public:
    // Disables the controls on construction and enables them again on destruction, so an early
    // return or an exception cannot leave the table's controls disabled. The dataset is not owned
    // and has to outlive the object.
    explicit Suspension(DataSet *ds) : m_ds(ds) { m_ds->disableControls(); }
    ~Suspension() { m_ds->enableControls(); }
    // Not copyable: each copy would run the destructor and enable the controls once more than they
    // were disabled.
    Suspension(const Suspension &) = delete;
    Suspension &operator=(const Suspension &) = delete;

private:
    DataSet *m_ds;
};

// One column of an in-memory table. The columns without a text length pass 0 as `largo`.
struct Campo {
    const char *nombre;
    FieldType tipo;
    int largo;
    const char *titulo; // null: not shown
};

// Builds a table owned by `padre`, with its fields in the order of `campos`. That order is a
// contract: the appendRecord calls below pass values by position. The table comes back unopened,
// so the caller can still add calculated fields before open(), as MT_dispupos does with DIRECCION.
MemTable *tabla(QObject *padre, const char *nombre, std::initializer_list<Campo> campos)
{
    auto *t = new MemTable(QString::fromLatin1(nombre), padre);
    for (const Campo &c : campos) {
        Field &f = t->addField(QString::fromLatin1(c.nombre), c.tipo, c.largo);
        // A column without a title stays in the table for the code to read and write, but is
        // hidden from view.
        if (c.titulo)
            f.setDisplayLabel(QString::fromUtf8(c.titulo));
        else
            f.setVisible(false);
    }
    return t;
}

} // namespace

// Creates the period query and its two result tables, all children of this object. The tables are
// opened here because reporte_por_periodos empties and fills them without opening them itself.
void TDat_rep_diario::crear_periodos(Connection *conexion)
{
    Q_rep_periodo = new SqlQuery(conexion, QStringLiteral("Q_rep_periodo"), this);
    Q_rep_periodo->setSql(QString::fromLatin1(kSqlPeriodo));
    // These five are the fields dia_periodo looks up by name to build the rows for
    // ReportePeriodo::recorrer.
    Q_rep_periodo->addField(QStringLiteral("FECHA"), T::DateTime);
    Q_rep_periodo->addField(QStringLiteral("LAT"), T::Float);
    Q_rep_periodo->addField(QStringLiteral("LON"), T::Float);
    Q_rep_periodo->addField(QStringLiteral("VELOCIDAD"), T::Float);
    Q_rep_periodo->addField(QStringLiteral("ESTADO"), T::String, 12);

    // dia_periodo fills this table by column name, so the code does not depend on the column order
    // here, but a renamed column must be renamed there too, odd spellings such as TIMEPO_ECENDIDO
    // included.
    mt_repd_periodo = tabla(this, "mt_repd_periodo",
                            {{"ID", T::String, 50, nullptr},
                             {"PLACA", T::String, 20, nullptr},
                             {"DESC", T::String, 100, "DESCRIPCION"},
                             {"FECHA", T::Date, 0, "FECHA"},
                             {"P_ENCENDIDO", T::Time, 0, "P ENCENDIDO"},
                             {"U_APAGADO", T::Time, 0, "U APAGADO"},
                             {"KM", T::Float, 0, "KM"},
                             {"LAT_INI", T::Float, 0, "LAT INI"},
                             {"LON_INI", T::Float, 0, "LON INI"},
                             {"LAT_FIN", T::Float, 0, "LAT FIN"},
                             {"LON_FIN", T::Float, 0, "LON FIN"},
                             {"REF_INI", T::String, 200, "DIR INICIAL"},
                             {"REF_FIN", T::String, 150, "DIR FINAL"},
                             {"TIMEPO_ECENDIDO", T::String, 50, "T ENCENDIDO"},
                             {"N_PARADAS", T::Integer, 0, "N PARADAS"},
                             {"VEL_MAXIMO", T::Float, 0, "MAX VEL"},
                             {"CONSUMO", T::Float, 0, "CONSUMO"},
                             {"REFERENCIA_PUNTO", T::String, 150, "REFERENCIA PUNTO"},
                             {"CONDUCTOR", T::String, 50, "CONDUCTOR"},
                             {"NGRUPO", T::String, 50, "GRUPO"},
                             {"URLMAPA", T::String, 150, "MAPA"}});
    mt_repd_periodo->open();

    // reporte_por_periodos fills this table with appendRecord, by position. Adding, removing or
    // moving a column here means changing that value list in step.
    mt_repd_resumen_mes = tabla(this, "mt_repd_resumen_mes",
                                {{"ID", T::String, 50, "ID"},
                                 {"DESC", T::String, 150, "DESC"},
                                 {"NGRUPO", T::String, 1100, "NGRUPO"},
                                 {"CONDUCTOR", T::String, 50, "CONDUCTOR"},
                                 {"ANIOMES", T::String, 20, nullptr},
                                 {"KM_TOTAL", T::Float, 0, "KM_TOTAL"},
                                 {"PARADAS_TOTAL", T::Integer, 0, "PARADAS_TOTAL"},
                                 {"TIEMPO_ENC_SEG", T::LargeInt, 0, "TIEMPO_ENC_SEG"},
                                 {"TIEMPO_ENC_HHMMSS", T::String, 20, "TIEMPO_ENC_HHMMSS"},
                                 {"CONSUMO_TOTAL", T::Float, 0, "CONSUMO_TOTAL"},
                                 {"VEL_MAX", T::Float, 0, "VEL_MAX"}});
    mt_repd_resumen_mes->open();
}

// Creates the last-position query and the table its rows are copied into. The query is only
// prepared here and is opened by consultar_ultima_posicion, while MT_dispupos is opened at once
// and stays empty until the first copy.
void TDat_rep_diario::crear_ultima_posicion(Connection *conexion)
{
    SqlQuery *q = Q_dispositivosUpos = new SqlQuery(conexion, QStringLiteral("Q_dispositivosUpos"), this);
    q->setSql(QString::fromLatin1(kSqlUltimaPosicion));
    q->addField(QStringLiteral("ID"), T::String, 20);
    q->addField(QStringLiteral("fecha_mayor"), T::DateTime);
    q->addField(QStringLiteral("recorrido_total"), T::Float).setDisplayFormat(QStringLiteral("0.00"));
    q->addField(QStringLiteral("LAT"), T::Float);
    q->addField(QStringLiteral("LON"), T::Float);
    q->addField(QStringLiteral("UVEL"), T::Float);
    // The group name is a lookup into the groups dataset of Dat_base, so that module must exist
    // before this runs for the field to be created. Without it the query has no NGRUPO field,
    // which copiarDatosDispUpos allows for.
    if (Dat_base && Dat_base->Q_grupos)
        q->addLookup(QStringLiteral("NGRUPO"), T::String, 50, QStringLiteral("GRUPO"), Dat_base->Q_grupos,
                     QStringLiteral("codigo"), QStringLiteral("grupo"));
    q->addCalculated(QStringLiteral("URLMAPA"), T::String, 150);
    q->onCalcFields = [this](DataSet &ds) { Q_dispositivosUposCalcFields(ds); };

    // Column order matters: copiarDatosDispUpos passes fourteen values by position. LLAVE holds
    // the cache key of the row's position, from which the address is looked up.
    MT_dispupos = tabla(this, "MT_dispupos",
                        {{"ID_MAIL", T::String, 20, "PLACA"},
                         {"DESCRIPCION", T::String, 60, "DESCRIPCION"},
                         {"CONDUCTOR", T::String, 60, "CONDUCTOR"},
                         {"RENDIMIENTO_GALON", T::Float, 0, "RENDIMIENTO"},
                         {"ID", T::String, 20, nullptr},
                         {"UDIRECCION", T::String, 20, nullptr},
                         {"fecha_mayor", T::DateTime, 0, "FECHA"},
                         {"recorrido_total", T::Float, 0, "ODOMETRO"},
                         {"LAT", T::Float, 0, "LAT"},
                         {"LON", T::Float, 0, "LON"},
                         {"LLAVE", T::String, 50, nullptr},
                         {"GRUPO", T::String, 50, "GRUPO"},
                         {"VELOCIDAD", T::Float, 0, "VELOCIDAD"},
                         {"ESTADO", T::String, 20, "ESTADO"}});
    MT_dispupos->field(QStringLiteral("recorrido_total")).setDisplayFormat(QStringLiteral("0.00"));
    // The address is calculated from the shared cache instead of being stored, so an address that
    // reaches the cache after the copy can appear without rewriting the row.
    MT_dispupos->addCalculated(QStringLiteral("DIRECCION"), T::String, 150).setDisplayLabel(QStringLiteral("DIRECCION"));
    MT_dispupos->onCalcFields = [this](DataSet &ds) { MT_dispuposCalcFields(ds); };
    MT_dispupos->open();
}

// --- period report ------------------------------------------------------------------------------

void TDat_rep_diario::reporte_por_periodos(const QList<DispositivoPeriodo> &dispositivos,
                                           const ParametrosReportePeriodo &p, AvisosReporteDiario &avisos)
{
    MemTable *t = mt_repd_periodo;
    t->emptyTable();
    // The check comes after the daily table is emptied, so a refused range does not leave the rows
    // of an earlier run on show.
    if (!ReportePeriodo::rango_permitido(p.d_inicio, p.d_fin))
        throw UserError(ReportePeriodo::mensaje_rango());
    // A report that stops half-way leaves no month totals of an earlier run behind.
    mt_repd_resumen_mes->emptyTable();

    ReportePeriodo::MesesPeriodo meses;
    // When the end date comes before the start the list is empty, and the report finishes with no
    // daily rows and no totals.
    const QList<QDate> dias = ReporteDiario::dias(p.d_inicio, p.d_fin);
    {
        // The block ends before the summary is written, so the daily table has its controls back
        // by then.
        Suspension pausa(t);
        // Hides the progress display on leaving the block, also when a lost connection throws out
        // of the loops.
        struct Barra {
            AvisosReporteDiario &a;
            ~Barra() { a.ocultar_progreso(); }
        } barra{avisos};
        // Progress counts devices, not days: 3 devices over 30 days move the bar 3 times, and
        // window messages run at those same steps.
        avisos.progreso_inicio(int(dispositivos.size()));
        for (qsizetype i = 0; i < dispositivos.size(); ++i) {
            for (const QDate &dia : dias) {
                // The try sits inside the day loop so that a failure costs one device-day and the
                // next day still runs.
                try {
                    dia_periodo(dispositivos.at(i), dia, p, meses);
                } catch (const DatabaseError &e) {
                    // The failure may come from the history query, before any row was begun, or
                    // between append() and post(). Only in the second case is there a half-filled
                    // row to discard, and it has to go before the next append.
                    if (t->state() == DataSetState::Insert)
                        t->cancel();
                    // With the link gone every further query would fail as well, so the error
                    // leaves the loop instead of being logged once per device-day. The unfinished
                    // row has already been cancelled at this point.
                    if (e.connectionLost())
                        throw;
                    TesviCore->registrar_error_debug(kContexto, e);
                    TesviCore->registrar_error(kContexto, e);
                } catch (const std::exception &e) {
                    if (t->state() == DataSetState::Insert)
                        t->cancel();
                    TesviCore->registrar_error_debug(kContexto, e);
                    TesviCore->registrar_error(kContexto, e);
                }
            }
            avisos.progreso(int(i + 1));
            avisos.procesar_eventos();
        }
    }

    MemTable *m = mt_repd_resumen_mes;
    Suspension pausa(m);
    m->emptyTable();
    // Values follow the column order set in crear_periodos. Kilometres are rounded again because
    // adding two-decimal doubles can leave a binary remainder. The ignition time goes in twice, as
    // seconds and as text.
    for (const ReportePeriodo::TAcumMes &e : meses.entradas())
        m->appendRecord({e.ID, e.Desc, e.NGrupo, e.Conductor, e.AnioMes, Numbers::roundTo(e.KmTotal, 2),
                         e.ParadasTotal, e.TiempoEncendidoSeg, TTesviCore::Ahoras(e.TiempoEncendidoSeg),
                         e.ConsumoTotal, e.VelMax});
    m->first();
}

// Reads the device's rows inside the hour window, lets ReportePeriodo::recorrer work out the day,
// posts one row and then adds the same figures to the month. A day without history still gets its
// row, with the default figures of DiaPeriodo.
void TDat_rep_diario::dia_periodo(const DispositivoPeriodo &d, const QDate &dia, const ParametrosReportePeriodo &p,
                                  ReportePeriodo::MesesPeriodo &meses)
{
    SqlQuery *q = Q_rep_periodo;
    q->close();
    // Both ends are included by the BETWEEN of the query. A window of 06:00:00 to 18:00:00 is
    // applied to each day separately, and an end hour before the start hour matches nothing.
    q->param(QStringLiteral("fec_ini")).setValue(ReportePeriodo::momento(dia, p.h_inicio));
    q->param(QStringLiteral("fec_fin")).setValue(ReportePeriodo::momento(dia, p.h_fin));
    q->param(QStringLiteral("id")).setValue(d.id);
    q->open();

    // The rows are copied into plain structures, by row index, so that the calculation needs no
    // dataset.
    QList<ReportePeriodo::FilaHistorial> filas;
    {
        const Field &fecha = q->field(QStringLiteral("FECHA"));
        const Field &lat = q->field(QStringLiteral("LAT"));
        const Field &lon = q->field(QStringLiteral("LON"));
        const Field &vel = q->field(QStringLiteral("VELOCIDAD"));
        const Field &estado = q->field(QStringLiteral("ESTADO"));
        const int n = q->recordCount();
        filas.reserve(n);
        for (int i = 0; i < n; ++i)
            filas.append({q->valueAt(i, fecha).toDateTime(), q->valueAt(i, lat).toDouble(),
                          q->valueAt(i, lon).toDouble(), q->valueAt(i, vel).toDouble(),
                          q->valueAt(i, estado).toString()});
    }
    TRastreo *r = Rastreo;
    // The distance function is passed in, which keeps recorrer independent of the Rastreo module.
    const ReportePeriodo::DiaPeriodo w = ReportePeriodo::recorrer(
        filas, [r](double a, double b, double c, double e) { return r->distancia_wgs84(a, b, c, e); });

    // Rounded once and then used for the row, the consumption and the month total, so that the
    // summary adds up the kilometres shown per day. For example 12.346 counts as 12.35 in all
    // three.
    const double km = Numbers::roundTo(w.km, 2);
    // The reason is looked up only for a day marked as having no positions, which spares the other
    // days that work. It is placed in the initial-address column, and the lookup takes the
    // midnight that starts the day, not the start of the hour window.
    const QString ref_ini = w.sin_posiciones ? evento_sin_posicion(d.id, QDateTime(dia, QTime(0, 0))) : QString();
    // The reference belongs to the point where the ignition was last switched off, and stays empty
    // when the route reports module does not exist.
    const QString referencia =
        Dat_reportes_recorrido ? Dat_reportes_recorrido->referencia_punto(w.lat_fin, w.lon_fin, false) : QString();
    const QString desc = d.id_mail + QLatin1Char(' ') + d.descripcion;

    MemTable *t = mt_repd_periodo;
    t->append();
    const auto poner = [t](const char *campo, const QVariant &v) { t->field(QString::fromLatin1(campo)).setValue(v); };
    poner("ID", d.id);
    poner("DESC", desc);
    poner("P_ENCENDIDO", w.p_encendido);
    poner("KM", km);
    poner("LAT_INI", w.lat_ini);
    poner("LON_INI", w.lon_ini);
    poner("LAT_FIN", w.lat_fin);
    poner("LON_FIN", w.lon_fin);
    poner("U_APAGADO", w.u_apagado);
    poner("REF_INI", ref_ini);
    poner("REF_FIN", QString());
    poner("N_PARADAS", w.n_paradas);
    poner("FECHA", dia);
    poner("VEL_MAXIMO", w.vel_maximo);
    poner("REFERENCIA_PUNTO", referencia);
    // A yield of zero or less means no consumption can be worked out, and the check also avoids
    // the division by zero. With a yield of 40, 100 km give 2.5.
    poner("CONSUMO", d.rendimiento_galon > 0 ? km / d.rendimiento_galon : 0.0);
    poner("TIMEPO_ECENDIDO", TTesviCore::Ahoras(w.segundos_encendido));
    poner("CONDUCTOR", d.conductor);
    poner("NGRUPO", d.ngrupo);
    poner("URLMAPA", ReporteDiario::url_mapa(w.lat_fin, w.lon_fin));
    t->post();

    // Comes after post() on purpose: a day whose row could not be saved throws earlier and adds
    // nothing to the month.
    ReportePeriodo::acumular_mes(meses, d.id, w.n_paradas, d.ngrupo, d.conductor, desc, d.rendimiento_galon,
                                 w.segundos_encendido, w.vel_maximo, km, dia);
}

// --- last positions -----------------------------------------------------------------------------

void TDat_rep_diario::consultar_ultima_posicion(int cod_usuario, const QDateTime &fec_ini, const QDateTime &fec_fin)
{
    SqlQuery *q = Q_dispositivosUpos;
    q->close();
    q->param(QStringLiteral("cod_usuario")).setValue(cod_usuario);
    q->param(QStringLiteral("fec_ini")).setValue(fec_ini);
    q->param(QStringLiteral("fec_fin")).setValue(fec_fin);
    q->open();
    copiarDatosDispUpos();
}

// Replaces the whole content of MT_dispupos with the rows of the query. If the query is not open
// the table is left empty.
void TDat_rep_diario::copiarDatosDispUpos()
{
    SqlQuery *q = Q_dispositivosUpos;
    MemTable *t = MT_dispupos;
    Suspension pausa(t);
    t->emptyTable();
    if (!q->active())
        return;
    // findField is used because NGRUPO exists only when the groups dataset was there at creation.
    // When it is missing, GRUPO gets a null value.
    const Field *ngrupo = q->findField(QStringLiteral("NGRUPO"));
    const int n = q->recordCount();
    const auto v = [q](int fila, const char *campo) { return q->valueAt(fila, q->field(QString::fromLatin1(campo))); };
    for (int i = 0; i < n; ++i) {
        const double lat = v(i, "LAT").toDouble();
        const double lon = v(i, "LON").toDouble();
        // The order is that of the columns in crear_ultima_posicion. LLAVE is computed from the
        // same coordinates as LAT and LON, so the key and the position of a row agree. DIRECCION
        // is not passed because it is calculated.
        t->appendRecord({v(i, "ID_MAIL"), v(i, "DESCRIPCION"), v(i, "CONDUCTOR"), v(i, "RENDIMIENTO_GALON"), v(i, "ID"),
                         v(i, "UDIRECCION"), v(i, "fecha_mayor"), v(i, "recorrido_total"), lat, lon,
                         TRastreo::GeoKey(lat, lon), ngrupo ? q->valueAt(i, *ngrupo) : QVariant(), v(i, "UVEL"),
                         v(i, "UESTADO")});
    }
    t->first();
}

// Reads the table by row index and lists the positions still to be geocoded. Keys are not compared
// with each other, so two devices at the same place give two entries.
QList<TGeoPos> TDat_rep_diario::posiciones_sin_direccion()
{
    QList<TGeoPos> lista;
    MemTable *t = MT_dispupos;
    Suspension pausa(t);
    const Field &lat = t->field(QStringLiteral("LAT"));
    const Field &lon = t->field(QStringLiteral("LON"));
    const int n = t->recordCount();
    for (int i = 0; i < n; ++i) {
        const double la = t->valueAt(i, lat).toDouble();
        const double lo = t->valueAt(i, lon).toDouble();
        // The query turns missing coordinates into 0, so 0,0 marks a device without a known
        // position.
        if (la == 0 && lo == 0)
            continue;
        const QString clave = TRastreo::GeoKey(la, lo);
        QString direccion;
        // Only whether the key is found matters here, the address itself is not used. Without
        // Rastreo there is no cache to ask and every position other than 0,0 is listed.
        if (Rastreo && Rastreo->GeoCache_Get(clave, direccion))
            continue;
        lista.append(TGeoPos{la, lo, clave});
    }
    return lista;
}

// Looks up the row's address by its LLAVE. A key the cache lacks, or no Rastreo at all, shows an
// empty address.
void TDat_rep_diario::MT_dispuposCalcFields(DataSet &ds)
{
    QString direccion;
    if (!Rastreo || !Rastreo->GeoCache_Get(ds.field(QStringLiteral("LLAVE")).asString(), direccion))
        direccion.clear();
    ds.field(QStringLiteral("DIRECCION")).setValue(direccion);
}

// Builds the map link from the row's coordinates, and a device at 0,0 gets an empty link.
void TDat_rep_diario::Q_dispositivosUposCalcFields(DataSet &ds)
{
    ds.field(QStringLiteral("URLMAPA"))
        .setValue(ReporteDiario::url_mapa(ds.field(QStringLiteral("LAT")).asFloat(), ds.field(QStringLiteral("LON")).asFloat()));
}
