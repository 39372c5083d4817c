/*
 * Loads one device's position history for a date range and turns it into reports: trips and stops,
 * visits to points of interest, engine hours and speeding. consultar_historico must run first,
 * because the reports read the rows it leaves open in Q_historico. Each report copies those rows
 * into plain structures, passes them to the Recorrido functions and writes the result to an
 * in-memory table; the speeding list compares the rows directly. Plates, drivers, addresses and
 * nearby points are added while the rows are written, with caches and a preloaded device batch to
 * save repeated lookups.
 */
#include "Da_reportes_recorrido.h"

#include "Da_base.h"
#include "Da_base_reglas.h"
#include "Da_conexion.h"
#include "Da_reportes_recorrido_tramos.h"
#include "LiveFrame.h"
#include "Da_zaruruzeza.h"
#include "base/Clock.h"
#include "base/Convert.h"
#include "base/Numbers.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <QBuffer>
#include <QImage>

TDat_reportes_recorrido *Dat_reportes_recorrido = nullptr;

namespace {

using T = FieldType;

// Suspends a dataset's display for a scope, resumed on failure too.
class SinControles {
public:
    // A null dataset is accepted and makes the guard do nothing.
    explicit SinControles(DataSet *ds) : m_ds(ds)
    {
        if (m_ds)
            m_ds->disableControls();
    }
    ~SinControles()
    {
        if (m_ds)
            m_ds->enableControls();
    }
    // A copy would enable the controls a second time for a single disable, so copying is
    // forbidden.
    SinControles(const SinControles &) = delete;
    SinControles &operator=(const SinControles &) = delete;

private:
    DataSet *m_ds;
};

// Encodes an image as PNG bytes for a blob column; a null image gives an empty array.
QByteArray png(const QImage &imagen)
{
    if (imagen.isNull())
        return {};
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    imagen.save(&buf, "PNG");
    return bytes;
}

QVariant fecha(qint64 ms) { return Recorrido::fecha_local(ms); }

// The history's cursor where a walk over all its rows leaves it.
void al_final(DataSet *ds)
{
    // The guard keeps last() from being called on a closed or empty dataset.
    if (ds->active() && !ds->isEmpty())
        ds->last();
}

// Q_historico takes this pointer once, when its EVENTO lookup is created, so Dat_base has to exist
// before this object for that lookup to have a source.
DataSet *alertas_dispositivo() { return Dat_base ? Dat_base->Q_alertas_dispositivo : nullptr; }

} // namespace

TDat_reportes_recorrido::TDat_reportes_recorrido(QObject *parent, Connection *conexion) : QObject(parent)
{
    // A connection passed in wins over the shared one. With neither, the queries are created with
    // a null connection.
    if (!conexion && Dat_conexion)
        conexion = Dat_conexion->DI_zavuzuzir;
    // Queries come before tables: the PLACA handlers of the tables opened in crear_tablas read
    // Q_historico.
    crear_consultas(conexion);
    crear_tablas();
    // The two icons are encoded once here and reused for each trip or stop row. Without the image
    // module they stay empty and the rows have no icon.
    if (Dat_zaruruzeza) {
        m_icono_viaje = png(Dat_zaruruzeza->imagen_icono(28));
        m_icono_parada = png(Dat_zaruruzeza->imagen_icono(29));
    }
    datos_eventos = false;
    georeferencia = false;
}

TDat_reportes_recorrido::~TDat_reportes_recorrido()
{
    // Clears the global pointer only if it refers to this object, so destroying a second instance
    // leaves the shared one in place.
    if (Dat_reportes_recorrido == this)
        Dat_reportes_recorrido = nullptr;
}

// --- datasets ---------------------------------------------------------------------------------

void TDat_reportes_recorrido::crear_consultas(Connection *conexion)
{
    // Created before Q_historico, whose PLACA lookup takes this dataset as its source.
    Q_dispositivo = new SqlQuery(conexion, QStringLiteral("Q_dispositivo"), this);
    Q_dispositivo->setSql(QStringLiteral("select * from dispositivos where ID = :id"));
    Q_dispositivo->addField(QStringLiteral("ID"), T::String, 20);
    Q_dispositivo->addField(QStringLiteral("ID_MAIL"), T::String, 20);

    // The devices' rows in the order of the index on (ID, COPIA), the one Q_dispositivo is read by.
    m_Q_lote = new SqlQuery(conexion, QStringLiteral("Q_dispositivos_lote"), this);
    m_Q_lote->setSql(QStringLiteral(
        "select ID, ID_MAIL, CONDUCTOR from dispositivos where ID in (:ids) order by ID, COPIA, CODIGO"));
    m_Q_lote->addField(QStringLiteral("ID"), T::String, 20);
    m_Q_lote->addField(QStringLiteral("ID_MAIL"), T::String, 20);
    m_Q_lote->addField(QStringLiteral("CONDUCTOR"), T::String, 60);

    Q_historico = new SqlQuery(conexion, QStringLiteral("Q_historico"), this);
    // CODIGO breaks ties between positions with the same FECHA, so the order is the same on each
    // run; the reports depend on it because they work through the rows in sequence. CODIGO is also
    // the key of the delete statement. BETWEEN includes both end dates.
    Q_historico->setSql(QStringLiteral(
        "select CODIGO, id_dispositivo, FECHA, LAT, LON, VELOCIDAD, VOLT_EQUIPO, SENSOR1, SENSOR2, ESTADO, VOLT_BAT, "
        "DIRECCION, RECORRIDO from historial where ID_DISPOSITIVO = :id_dispositivo "
        "and FECHA between :fec_ini and :fec_fin order by FECHA, CODIGO"));
    Q_historico->addField(QStringLiteral("CODIGO"), T::LargeInt);
    Q_historico->addField(QStringLiteral("FECHA"), T::DateTime);
    Q_historico->addField(QStringLiteral("LAT"), T::Float);
    Q_historico->addField(QStringLiteral("LON"), T::Float);
    Q_historico->addField(QStringLiteral("VELOCIDAD"), T::Float);
    Q_historico->addField(QStringLiteral("VOLT_EQUIPO"), T::Float);
    Q_historico->addField(QStringLiteral("VOLT_BAT"), T::Float);
    Q_historico->addField(QStringLiteral("SENSOR1"), T::Float);
    Q_historico->addField(QStringLiteral("SENSOR2"), T::Float);
    Q_historico->addField(QStringLiteral("ESTADO"), T::String, 12);
    Q_historico->addField(QStringLiteral("id_dispositivo"), T::String, 20);
    Q_historico->addField(QStringLiteral("RECORRIDO"), T::Float);
    Q_historico->addField(QStringLiteral("DIRECCION"), T::Float);
    // These columns are not in the select; Q_historicoCalcFields fills them for each row.
    Q_historico->addCalculated(QStringLiteral("PORC_SENSOR1"), T::Float);
    Q_historico->addCalculated(QStringLiteral("PORC_SENSOR2"), T::Float);
    Q_historico->addCalculated(QStringLiteral("ENCENDIDO"), T::Boolean);
    Q_historico->addCalculated(QStringLiteral("HORA"), T::Time);
    Q_historico->addCalculated(QStringLiteral("REFERENCIA"), T::String, 150);
    // The match is on FECHA alone, so a position shows an alert only when both carry the same date
    // and time. The alerts must therefore be those of the same device, which consultar_historico
    // takes care of.
    Q_historico->addLookup(QStringLiteral("EVENTO"), T::String, 60, QStringLiteral("FECHA"), alertas_dispositivo(),
                           QStringLiteral("FECHA"), QStringLiteral("ALERTA"));
    Q_historico->addLookup(QStringLiteral("PLACA"), T::String, 100, QStringLiteral("id_dispositivo"), Q_dispositivo,
                           QStringLiteral("ID"), QStringLiteral("ID_MAIL"));
    Q_historico->addCalculated(QStringLiteral("GEOCODE"), T::String, 200).setVisible(false);
    // The trip window's hidden "Eliminar registro" deletes the current row.
    Q_historico->setSqlDelete(QStringLiteral("delete from historial where CODIGO = :Old_CODIGO"));
    Q_historico->onCalcFields = [this](DataSet &d) { Q_historicoCalcFields(d); };

    Q_p_interes = new SqlQuery(conexion, QStringLiteral("Q_p_interes"), this);
    Q_p_interes->setSql(
        QStringLiteral("select codigo, usuario, descripcion, lat, lon from p_interes where usuario = :usuario"));
    Q_p_interes->addField(QStringLiteral("codigo"), T::LargeInt);
    Q_p_interes->addField(QStringLiteral("usuario"), T::LargeInt);
    Q_p_interes->addField(QStringLiteral("descripcion"), T::String, 60);
    Q_p_interes->addField(QStringLiteral("lat"), T::Float);
    Q_p_interes->addField(QStringLiteral("lon"), T::Float);
    Q_p_interes->setSqlRefresh(QStringLiteral(
        "select codigo, usuario, descripcion, lat, lon from p_interes where codigo = :Old_codigo"));

    Q_eventos = new SqlQuery(conexion, QStringLiteral("Q_eventos"), this);
    Q_eventos->setSql(QStringLiteral("select FECHA, LAT, LON, VEL, ALERTA from alertas where ID_DISPOSITIVO = "
                                     ":id_dispositivo and FECHA between :fec_ini and :fec_fin order by FECHA"));
    Q_eventos->addField(QStringLiteral("FECHA"), T::DateTime);
    Q_eventos->addField(QStringLiteral("LAT"), T::Float);
    Q_eventos->addField(QStringLiteral("LON"), T::Float);
    Q_eventos->addField(QStringLiteral("VEL"), T::Float);
    Q_eventos->addField(QStringLiteral("ALERTA"), T::String, 40);

    Q_filtroAlertas = new SqlQuery(conexion, QStringLiteral("Q_filtroAlertas"), this);
    // LLAVE joins both coordinates into one text, so alerts at identical coordinates share a key.
    // ALERTA is compared with LIKE: the caller supplies any % wildcards, and without them the
    // pattern has to cover the whole text.
    Q_filtroAlertas->setSql(QStringLiteral(
        "select alertas.*, concat(LAT, LON) as LLAVE from alertas where ID_DISPOSITIVO = :id "
        "and FECHA between :fec_ini and :fec_fin and ALERTA like :alerta"));
    Q_filtroAlertas->addField(QStringLiteral("LLAVE"), T::String, 24);
}

void TDat_reportes_recorrido::crear_tablas()
{
    // appendRecord fills columns by position. The 19 values written in each of the three calls of
    // consulta_recorrido follow this order, so a field added, removed or moved here needs the same
    // change there.
    MT_rep_recorrido = new MemTable(QStringLiteral("MT_rep_recorrido"), this);
    {
        MemTable *t = MT_rep_recorrido;
        t->addField(QStringLiteral("ICONO"), T::Blob);
        t->addField(QStringLiteral("FECHA"), T::DateTime);
        t->addField(QStringLiteral("REFERENCIA"), T::String, 500);
        t->addField(QStringLiteral("FECHA_FIN"), T::DateTime);
        t->addField(QStringLiteral("INICIO"), T::String, 500);
        t->addField(QStringLiteral("FIN"), T::String, 500);
        t->addField(QStringLiteral("KMS"), T::Float);
        t->addField(QStringLiteral("CONSUMO"), T::Float);
        t->addField(QStringLiteral("DURACION"), T::String, 256);
        t->addField(QStringLiteral("MAX_VEL"), T::Float);
        t->addField(QStringLiteral("ACELERACION"), T::Integer);
        t->addField(QStringLiteral("VELOCIDAD"), T::Integer);
        t->addField(QStringLiteral("GIRO"), T::Integer);
        t->addField(QStringLiteral("FRENADO"), T::Integer);
        // Plate and driver of the row's own device, written with the row.
        t->addField(QStringLiteral("PLACA"), T::String, 100);
        t->addField(QStringLiteral("CONDUCTOR"), T::String, 100);
        t->addField(QStringLiteral("TIEMPO_RALENTI"), T::String, 50);
        t->addField(QStringLiteral("ODOMETRO"), T::Float);
        t->addField(QStringLiteral("DESCRIPCION"), T::String, 150);
        t->open();
    }

    // Has the same three columns as m_Q_lote and gathers the rows of its successive statements, so
    // that datos_dispositivo can look up either source by the same field names.
    m_lote = new MemTable(QStringLiteral("MT_dispositivos_lote"), this);
    m_lote->addField(QStringLiteral("ID"), T::String, 20);
    m_lote->addField(QStringLiteral("ID_MAIL"), T::String, 20);
    m_lote->addField(QStringLiteral("CONDUCTOR"), T::String, 60);
    m_lote->open();

    // One row per point of interest; ESTADO takes the "dentro" flag that the visit analysis
    // returns for that point.
    VT_puntos_temp = new MemTable(QStringLiteral("VT_puntos_temp"), this);
    VT_puntos_temp->addField(QStringLiteral("PUNTO"), T::String, 60);
    VT_puntos_temp->addField(QStringLiteral("LAT"), T::Float);
    VT_puntos_temp->addField(QStringLiteral("LON"), T::Float);
    VT_puntos_temp->addField(QStringLiteral("ESTADO"), T::Boolean);
    VT_puntos_temp->addField(QStringLiteral("CODIGO"), T::Integer);
    VT_puntos_temp->open();

    // The stay and engine times are "hh:mm:ss"; 12 characters leave room for 100 hours or more.
    VT_recorrido_puntos = new MemTable(QStringLiteral("VT_recorrido_puntos"), this);
    VT_recorrido_puntos->addField(QStringLiteral("FECHA"), T::DateTime);
    VT_recorrido_puntos->addField(QStringLiteral("PUNTO"), T::String, 60);
    VT_recorrido_puntos->addField(QStringLiteral("LAT"), T::Float);
    VT_recorrido_puntos->addField(QStringLiteral("LON"), T::Float);
    VT_recorrido_puntos->addField(QStringLiteral("FECHA_SALIDA"), T::DateTime);
    VT_recorrido_puntos->addField(QStringLiteral("TOTAL"), T::String, 12);
    VT_recorrido_puntos->addField(QStringLiteral("CODIGO"), T::Integer);
    // The plate is calculated rather than stored, so the rows appended by reporte_p_interes end at
    // CODIGO and carry no value for it.
    VT_recorrido_puntos->addCalculated(QStringLiteral("PLACA"), T::String, 50);
    VT_recorrido_puntos->onCalcFields = [this](DataSet &d) { VT_recorrido_puntosCalcFields(d); };
    VT_recorrido_puntos->open();

    // A row is one engine interval. Its length goes in ENCENDIDO or in APAGADO and the other stays
    // null, while the two TOTAL columns carry the totals that come with the interval.
    VT_encendido = new MemTable(QStringLiteral("VT_encendido"), this);
    VT_encendido->addField(QStringLiteral("FECHA_INICIO"), T::DateTime);
    VT_encendido->addField(QStringLiteral("FECHA_FIN"), T::DateTime);
    VT_encendido->addField(QStringLiteral("ENCENDIDO"), T::String, 12);
    VT_encendido->addField(QStringLiteral("APAGADO"), T::String, 12);
    VT_encendido->addField(QStringLiteral("TOTAL_ENCENDIDO"), T::String, 12);
    VT_encendido->addField(QStringLiteral("TOTAL_APAGADO"), T::String, 12);
    VT_encendido->addCalculated(QStringLiteral("PLACA"), T::String, 50);
    VT_encendido->onCalcFields = [this](DataSet &d) { VT_encendidoCalcFields(d); };
    VT_encendido->open();

    MT_evaluacion = new MemTable(QStringLiteral("MT_evaluacion"), this);
    MT_evaluacion->addField(QStringLiteral("FECHA"), T::DateTime);
    MT_evaluacion->addField(QStringLiteral("DESCRIPCION"), T::String, 100);
    MT_evaluacion->addField(QStringLiteral("VELOCIDAD"), T::Float);
    MT_evaluacion->addField(QStringLiteral("LAT"), T::Float);
    MT_evaluacion->addField(QStringLiteral("LON"), T::Float);
    MT_evaluacion->open();

    mt_coordenadas = new MemTable(QStringLiteral("mt_coordenadas"), this);
    mt_coordenadas->addField(QStringLiteral("LATITUD"), T::Float);
    mt_coordenadas->addField(QStringLiteral("LONGITUD"), T::Float);
    mt_coordenadas->addField(QStringLiteral("FECHA"), T::DateTime);
    mt_coordenadas->open();

    VT_exceso_velocidad = new MemTable(QStringLiteral("VT_exceso_velocidad"), this);
    VT_exceso_velocidad->addField(QStringLiteral("FECHA"), T::DateTime);
    VT_exceso_velocidad->addField(QStringLiteral("CERCA"), T::String, 60);
    VT_exceso_velocidad->addField(QStringLiteral("LIMITE_CERCA"), T::Integer);
    VT_exceso_velocidad->addField(QStringLiteral("VELOCIDAD"), T::Float);
    VT_exceso_velocidad->open();
}

// --- handlers ---------------------------------------------------------------------------------

void TDat_reportes_recorrido::Q_historicoCalcFields(DataSet &ds)
{
    const double lat = ds.field(QStringLiteral("LAT")).asFloat();
    const double lon = ds.field(QStringLiteral("LON")).asFloat();
    // The percentage depends on the limits in v_sensor1 and v_sensor1_min, which belong to this
    // object and not to the row. They have to match the device before its rows are calculated; the
    // second sensor works the same way.
    ds.field(QStringLiteral("PORC_SENSOR1"))
        .setValue(ReglasBase::porcentaje_sensor(ds.field(QStringLiteral("SENSOR1")).asFloat(), v_sensor1, v_sensor1_min));
    ds.field(QStringLiteral("PORC_SENSOR2"))
        .setValue(ReglasBase::porcentaje_sensor(ds.field(QStringLiteral("SENSOR2")).asFloat(), v_sensor2, v_sensor2_min));
    const QString estado = ds.field(QStringLiteral("ESTADO")).asString();
    ds.field(QStringLiteral("ENCENDIDO")).setValue(LiveFrame::engineOn(estado));
    ds.field(QStringLiteral("HORA")).setValue(ds.field(QStringLiteral("FECHA")).asDateTime().time());
    Field &referencia = ds.field(QStringLiteral("REFERENCIA"));
    // The search for a nearby point copies the whole list of points for each row, so it runs only
    // when georeferencia is on and the row has no reference yet.
    if (georeferencia && referencia.asString().isEmpty())
        referencia.setValue(referencia_punto(lat, lon, false));
    // Only the cache is read here, unlike direccion_osm, so drawing a grid does not start an
    // address search per row. GEOCODE stays empty while there is no Rastreo object.
    QString direccion;
    if (Rastreo)
        Rastreo->GeoCache_Get(TRastreo::GeoKey(lat, lon), direccion);
    ds.field(QStringLiteral("GEOCODE")).setValue(direccion);
}

void TDat_reportes_recorrido::VT_encendidoCalcFields(DataSet &ds)
{
    // Takes the plate from the current history row. The history holds a single device, so it does
    // not matter which row that is.
    ds.field(QStringLiteral("PLACA")).setValue(Q_historico->field(QStringLiteral("PLACA")).asString());
}

void TDat_reportes_recorrido::VT_recorrido_puntosCalcFields(DataSet &ds)
{
    ds.field(QStringLiteral("PLACA")).setValue(Q_historico->field(QStringLiteral("PLACA")).asString());
}

// --- history ----------------------------------------------------------------------------------

void TDat_reportes_recorrido::inicializar(int codigo_usuario)
{
    Q_UNUSED(codigo_usuario);
    Q_historico->close();
    if (DataSet *alertas = alertas_dispositivo())
        alertas->close();
    MT_rep_recorrido->emptyTable();
    VT_recorrido_puntos->emptyTable();
    iniciar_p_interes();
}

bool TDat_reportes_recorrido::consultar_historico(const QString &id, const QDateTime &fec_ini, const QDateTime &fec_fin)
{
    // Closed first so that the new parameters take effect with the open below.
    Q_historico->close();
    Q_historico->param(QStringLiteral("fec_ini")).setValue(fec_ini);
    Q_historico->param(QStringLiteral("fec_fin")).setValue(fec_fin);
    Q_historico->param(QStringLiteral("id_dispositivo")).setValue(id);
    Q_historico->open();
    // The alerts are loaded for the same device and dates because the EVENTO lookup of the history
    // searches them. Their display is paused so that attached controls do not follow the close and
    // reopen.
    if (Dat_base && Dat_base->Q_alertas_dispositivo) {
        SqlQuery *alertas = Dat_base->Q_alertas_dispositivo;
        SinControles pausa(alertas);
        alertas->close();
        alertas->param(QStringLiteral("fec_ini")).setValue(fec_ini);
        alertas->param(QStringLiteral("fec_fin")).setValue(fec_fin);
        alertas->param(QStringLiteral("id")).setValue(id);
        alertas->open();
    }
    // False means there are no positions in the range. The query stays open either way, and a
    // report run on it gets an empty list.
    return !Q_historico->isEmpty();
}

bool TDat_reportes_recorrido::consultar_eventos(const QString &id, const QDateTime &fec_ini, const QDateTime &fec_fin)
{
    // datos_eventos means that a load is pending. While it is false, the rows already loaded are
    // used even if id or the dates differ, so it must be set to true whenever the selection
    // changes. It is reset after the open, so a query that throws leaves the load pending.
    if (datos_eventos) {
        Q_eventos->close();
        Q_eventos->param(QStringLiteral("fec_ini")).setValue(fec_ini);
        Q_eventos->param(QStringLiteral("fec_fin")).setValue(fec_fin);
        Q_eventos->param(QStringLiteral("id_dispositivo")).setValue(id);
        Q_eventos->open();
        datos_eventos = false;
    }
    return Q_eventos->active() && !Q_eventos->isEmpty();
}

// Copies the history into plain rows in query order. A closed query gives an empty list, so
// callers need no check of their own.
std::vector<Recorrido::FilaHistorial> TDat_reportes_recorrido::filas_historial() const
{
    std::vector<Recorrido::FilaHistorial> filas;
    if (!Q_historico->active())
        return filas;
    const Field &fecha = Q_historico->field(QStringLiteral("FECHA"));
    const Field &lat = Q_historico->field(QStringLiteral("LAT"));
    const Field &lon = Q_historico->field(QStringLiteral("LON"));
    const Field &vel = Q_historico->field(QStringLiteral("VELOCIDAD"));
    const Field &estado = Q_historico->field(QStringLiteral("ESTADO"));
    const Field &recorrido = Q_historico->field(QStringLiteral("RECORRIDO"));
    // Values are read by row index, which leaves the cursor where it is; reports that want it
    // moved do so themselves.
    const int n = Q_historico->recordCount();
    filas.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        filas.push_back(Recorrido::fila(Q_historico->valueAt(i, fecha).toDateTime(),
                                        Q_historico->valueAt(i, lat).toDouble(), Q_historico->valueAt(i, lon).toDouble(),
                                        Q_historico->valueAt(i, vel).toDouble(),
                                        Q_historico->valueAt(i, estado).toString(),
                                        Q_historico->valueAt(i, recorrido).toDouble()));
    return filas;
}

void TDat_reportes_recorrido::recorrido_consumo(double &recorrido, double &consumo, double rendimiento)
{
    // Consumption is worked out from the rounded distance, so the two figures shown agree: 120.504
    // becomes 120.5, and at a yield of 10 per unit gives 12.05. A yield of 0 gives 0 instead of a
    // division by zero.
    recorrido = Numbers::roundTo(Recorrido::distancia_total(filas_historial()), 2);
    consumo = rendimiento == 0 ? 0 : Numbers::roundTo(recorrido / rendimiento, 2);
    // Leaves the history on its first row, whereas the reports leave it on the last.
    if (Q_historico->active())
        Q_historico->first();
}

// Answers from the address cache when it can and asks the address service on a miss. Without a
// Rastreo object the address is empty, and the callers write it like that.
QString TDat_reportes_recorrido::direccion_osm(double lat, double lon)
{
    if (!Rastreo)
        return {};
    const QString clave = TRastreo::GeoKey(lat, lon);
    QString direccion;
    if (Rastreo->GeoCache_Get(clave, direccion))
        return direccion;
    direccion = Rastreo->buscar_direccion_osm2(Convert::floatToStr(lat), Convert::floatToStr(lon));
    // Failed lookups are not kept, so they are asked again next time.
    Rastreo->GeoCache_Set(clave, direccion);
    return direccion;
}

// Loads plate and driver of many devices at once, so that datos_dispositivo needs no query per
// device while a report runs over a fleet. Each call replaces the previous batch;
// soltar_dispositivos ends its use.
void TDat_reportes_recorrido::precargar_dispositivos(const QStringList &ids)
{
    soltar_dispositivos();
    QStringList unicos;
    QSet<QString> vistos;
    // Repeated ids are dropped and the first-seen order kept. Otherwise an id falling into two
    // statements would be added to m_lote twice.
    for (const QString &id : ids)
        if (!vistos.contains(id)) {
            vistos.insert(id);
            unicos << id;
        }
    // A few statements for a large fleet rather than one with thousands of placeholders.
    constexpr qsizetype kPorSentencia = 1000;
    SinControles pausa(m_lote);
    // 2500 distinct ids take three statements, of 1000, 1000 and 500; mid() cuts the last one
    // short. An empty list runs none.
    for (qsizetype i = 0; i < unicos.size(); i += kPorSentencia) {
        m_Q_lote->close();
        // The parameter receives a list, which stands for all the values inside "in (:ids)".
        m_Q_lote->param(QStringLiteral("ids")).setValue(unicos.mid(i, kPorSentencia));
        m_Q_lote->open();
        const Field &id = m_Q_lote->field(QStringLiteral("ID"));
        const Field &placa = m_Q_lote->field(QStringLiteral("ID_MAIL"));
        const Field &conductor = m_Q_lote->field(QStringLiteral("CONDUCTOR"));
        const int n = m_Q_lote->recordCount();
        for (int r = 0; r < n; ++r)
            m_lote->appendRecord({m_Q_lote->valueAt(r, id), m_Q_lote->valueAt(r, placa), m_Q_lote->valueAt(r, conductor)});
    }
    m_Q_lote->close();
    // Set last, on purpose for failures: if a statement throws, m_lote_ids is still empty and
    // datos_dispositivo goes back to its own query. Ids without a row are included as well, so
    // they are not asked for again one by one.
    m_lote_ids = vistos;
}

// Ids and rows are cleared together, because datos_dispositivo trusts m_lote for each id listed in
// m_lote_ids.
void TDat_reportes_recorrido::soltar_dispositivos()
{
    m_lote_ids.clear();
    m_lote->emptyTable();
}

// Finds plate and driver from the preloaded batch if it covers the device, else from
// Q_dispositivo. That query is reopened only when it is closed or was last opened for another id,
// so repeated calls for one device cost a single query.
void TDat_reportes_recorrido::datos_dispositivo(const QString &id, QString &placa, QString &conductor)
{
    DataSet *fuente = Q_dispositivo;
    if (m_lote_ids.contains(id)) {
        fuente = m_lote;
    } else if (!Q_dispositivo->active() || Q_dispositivo->param(QStringLiteral("id")).value().toString() != id) {
        Q_dispositivo->close();
        Q_dispositivo->param(QStringLiteral("id")).setValue(id);
        Q_dispositivo->open();
    }
    placa = fuente->lookup(QStringLiteral("ID"), id, QStringLiteral("ID_MAIL")).toString();
    QVariant chofer;
    // The driver in VT_registro is preferred to the one in the source row. Only a null answer
    // falls back; a text that is empty but not null is kept.
    if (Dat_base && Dat_base->VT_registro && Dat_base->VT_registro->active())
        chofer = Dat_base->VT_registro->lookup(QStringLiteral("ID"), id, QStringLiteral("CONDUCTOR"));
    if (chofer.isNull())
        chofer = fuente->lookup(QStringLiteral("ID"), id, QStringLiteral("CONDUCTOR"));
    conductor = chofer.toString();
}

// Appends one analysis to MT_rep_recorrido: a header row, then one row per trip or stop in the
// order Recorrido returns them. Rows from earlier calls stay, so several devices can share the
// table; inicializar empties it.
void TDat_reportes_recorrido::consulta_recorrido(const QString &pais, const QString &etiqueta, int min_estacionado,
                                                 int tolerancia_gps, double rendimiento, bool p_interes, bool sensor_s)
{
    Q_UNUSED(pais);
    Q_UNUSED(p_interes);
    SinControles pausa_historico(Q_historico);
    SinControles pausa_tabla(MT_rep_recorrido);

    // The analysis works on a copy of the rows and has finished before the cursor is moved.
    const std::vector<Recorrido::FilaHistorial> filas = filas_historial();
    const Recorrido::ResultadoRecorrido r =
        Recorrido::consulta_recorrido(filas, min_estacionado, tolerancia_gps, rendimiento, sensor_s);
    al_final(Q_historico);

    QString placa;
    QString conductor;
    // The device is taken from the parameter of the open history, so plate and driver belong to
    // the positions analysed.
    datos_dispositivo(Q_historico->param(QStringLiteral("id_dispositivo")).value().toString(), placa, conductor);

    // Addresses and references of the stops and of the final trip, one lookup each.
    const std::vector<Recorrido::PuntoInteres> puntos = puntos_interes();
    // Both lists run parallel to r.lugares, and each section refers to them by index (lugar,
    // lugar_inicio). Every place needs an entry even when its text is empty, or later indexes
    // would point to the wrong address.
    std::vector<QString> direcciones;
    std::vector<QString> referencias;
    direcciones.reserve(r.lugares.size());
    referencias.reserve(r.lugares.size());
    for (const Recorrido::Lugar &l : r.lugares) {
        direcciones.push_back(direccion_osm(l.lat, l.lon));
        referencias.push_back(Recorrido::referencia_punto(puntos, l.lat, l.lon));
    }

    // Each analysis's header row goes at the end, above its own rows.
    MemTable *t = MT_rep_recorrido;
    // The header row has the time of the analysis in FECHA, the label in INICIO, and plate and
    // driver; its other columns are null. Detail rows carry the label in DESCRIPCION instead,
    // which ties them to their header.
    t->appendRecord({QVariant(), Clock::now(), QVariant(), QVariant(), etiqueta, QVariant(), QVariant(), QVariant(),
                     QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), placa, conductor,
                     QVariant(), QVariant(), QVariant()});

    for (const Recorrido::Tramo &tr : r.tramos) {
        const QString &a = direcciones[size_t(tr.lugar)];
        const QString &ref = referencias[size_t(tr.lugar)];
        // The duration has its own pair of limits, separate from the dates shown in FECHA and
        // FECHA_FIN.
        const QString duracion = Recorrido::texto_duracion(tr.duracion_desde, tr.duracion_hasta);
        // A stop puts a fixed word in INICIO and its address in FIN, with distance and consumption
        // at 0. Maximum speed and the four driving counters stay null, while a trip row writes 0
        // in those counters.
        if (tr.parada) {
            t->appendRecord({m_icono_parada, fecha(tr.fecha),
                             ref.isEmpty() ? QString() : QStringLiteral("Estacionado ") + ref, fecha(tr.fecha_fin),
                             QStringLiteral("ESTACIONADO"), a, 0.0, 0.0, duracion, QVariant(), QVariant(), QVariant(),
                             QVariant(), QVariant(), placa, conductor, QStringLiteral("0"), tr.odometro, etiqueta});
        } else {
            // A negative lugar_inicio means that the section has no start place; it must be tested
            // before being used as an index.
            const QString inicio = tr.lugar_inicio >= 0 ? direcciones[size_t(tr.lugar_inicio)] : QString();
            // A section still under way has "EN RUTA: " before its last address. A negative
            // ralenti stands for no idle time known and leaves the column null, which differs from
            // an idle time of 0.
            t->appendRecord({m_icono_viaje, fecha(tr.fecha), ref.isEmpty() ? QString() : QStringLiteral("Termina ") + ref,
                             fecha(tr.fecha_fin), inicio, tr.en_ruta ? QStringLiteral("EN RUTA: ") + a : a, tr.kms,
                             tr.consumo, duracion, tr.max_vel, 0, 0, 0, 0, placa, conductor,
                             tr.ralenti >= 0 ? QVariant(TTesviCore::Ahoras(tr.ralenti)) : QVariant(), tr.odometro,
                             etiqueta});
        }
    }
    t->first();
}

// --- points of interest -----------------------------------------------------------------------

void TDat_reportes_recorrido::iniciar_p_interes()
{
    // The user is set before the refresh or open below. Without Dat_base the parameter keeps its
    // earlier value.
    if (Dat_base)
        Q_p_interes->param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    if (Q_p_interes->active()) {
        Q_p_interes->refresh();
        Q_p_interes->first();
    } else {
        Q_p_interes->open();
    }
}

// Copies the points into a plain list for the Recorrido functions. If the query is closed the list
// is empty, so iniciar_p_interes has to run before any report that uses points.
std::vector<Recorrido::PuntoInteres> TDat_reportes_recorrido::puntos_interes() const
{
    std::vector<Recorrido::PuntoInteres> puntos;
    if (!Q_p_interes->active())
        return puntos;
    const Field &codigo = Q_p_interes->field(QStringLiteral("codigo"));
    const Field &descripcion = Q_p_interes->field(QStringLiteral("descripcion"));
    const Field &lat = Q_p_interes->field(QStringLiteral("lat"));
    const Field &lon = Q_p_interes->field(QStringLiteral("lon"));
    const int n = Q_p_interes->recordCount();
    puntos.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        puntos.push_back({Q_p_interes->valueAt(i, codigo).toLongLong(), Q_p_interes->valueAt(i, descripcion).toString(),
                          Q_p_interes->valueAt(i, lat).toDouble(), Q_p_interes->valueAt(i, lon).toDouble()});
    return puntos;
}

// Meant for single lookups, since each call copies all the points. A loop should call
// puntos_interes once and use Recorrido::referencia_punto, as consulta_recorrido does.
QString TDat_reportes_recorrido::referencia_punto(double lat, double lon, bool osm)
{
    Q_UNUSED(osm);
    return Recorrido::referencia_punto(puntos_interes(), lat, lon);
}

// Rebuilds both point tables from the open history: VT_puntos_temp with one row per point,
// VT_recorrido_puntos with one row per visit. radio_pinteres sets the distance used, so it must be
// set beforehand.
void TDat_reportes_recorrido::reporte_p_interes()
{
    VT_recorrido_puntos->emptyTable();
    VT_puntos_temp->emptyTable();
    SinControles pausa_visitas(VT_recorrido_puntos);
    SinControles pausa_historico(Q_historico);

    const std::vector<Recorrido::PuntoInteres> puntos = puntos_interes();
    const Recorrido::ResultadoVisitas r = Recorrido::visitas_p_interes(filas_historial(), puntos, radio_pinteres);
    al_final(Q_historico);
    // r.dentro is read with the index of puntos, so the list given to the analysis has to be the
    // same one, in the same order.
    for (size_t i = 0; i < puntos.size(); ++i)
        VT_puntos_temp->appendRecord({puntos[i].descripcion, puntos[i].lat, puntos[i].lon, bool(r.dentro[i]),
                                      puntos[i].codigo});
    for (const Recorrido::Visita &v : r.visitas) {
        // A negative fecha_salida marks a visit with no exit recorded. Its exit date and total
        // stay null rather than showing a made-up time.
        const bool cerrada = v.fecha_salida >= 0;
        VT_recorrido_puntos->appendRecord(
            {fecha(v.fecha), v.punto, v.lat, v.lon, cerrada ? fecha(v.fecha_salida) : QVariant(),
             cerrada ? QVariant(TTesviCore::Ahoras(Recorrido::segundos_entre(v.fecha, v.fecha_salida))) : QVariant(),
             v.codigo});
    }
}

// Lists the intervals with the engine on and off and returns both totals in seconds. t_muerto is
// never written, and the other two stay unchanged when nothing could be calculated, so the caller
// has to initialise all three.
void TDat_reportes_recorrido::reporte_horas(int &t_encendido, int &t_apagado, int &t_muerto)
{
    Q_UNUSED(t_muerto);
    VT_encendido->emptyTable();
    SinControles pausa_tabla(VT_encendido);
    SinControles pausa_historico(Q_historico);

    const Recorrido::ReporteHoras r = Recorrido::reporte_horas(filas_historial());
    // VT_encendido is already empty at this point, so a failed calculation leaves no rows from the
    // previous device.
    if (!r.calculado) {
        if (Q_historico->active())
            Q_historico->first();
        return;
    }
    al_final(Q_historico);
    for (const Recorrido::IntervaloMotor &i : r.intervalos) {
        // The same text goes to one of the two columns according to the state of the engine in the
        // interval.
        const QVariant tiempo = TTesviCore::Ahoras(i.segundos);
        VT_encendido->appendRecord({fecha(i.inicio), fecha(i.fin), i.encendido ? tiempo : QVariant(),
                                    i.encendido ? QVariant() : tiempo, TTesviCore::Ahoras(i.total_encendido),
                                    TTesviCore::Ahoras(i.total_apagado)});
    }
    t_encendido = int(r.total_encendido);
    t_apagado = int(r.total_apagado);
}

// Lists each position whose speed is above the limit. The test is strict: with vel at 90, a speed
// of 90 is left out and 90.5 is listed. Rows are not grouped, so three consecutive positions above
// the limit give three rows. A closed history leaves the table empty.
void TDat_reportes_recorrido::evaluacion_conductor(int vel)
{
    MT_evaluacion->emptyTable();
    {
        SinControles pausa_historico(Q_historico);
        SinControles pausa_tabla(MT_evaluacion);
        if (Q_historico->active()) {
            const Field &f = Q_historico->field(QStringLiteral("FECHA"));
            const Field &v = Q_historico->field(QStringLiteral("VELOCIDAD"));
            const Field &lat = Q_historico->field(QStringLiteral("LAT"));
            const Field &lon = Q_historico->field(QStringLiteral("LON"));
            const int n = Q_historico->recordCount();
            for (int i = 0; i < n; ++i) {
                const double velocidad = Q_historico->valueAt(i, v).toDouble();
                if (velocidad > vel)
                    MT_evaluacion->appendRecord({Q_historico->valueAt(i, f), QStringLiteral("EXCESO DE VELOCIDAD"),
                                                 velocidad, Q_historico->valueAt(i, lat),
                                                 Q_historico->valueAt(i, lon)});
            }
            al_final(Q_historico);
        }
    }
    // Runs after the inner block has ended, when both guards have already resumed the display.
    MT_evaluacion->refresh();
}
