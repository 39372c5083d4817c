/*
 * Sets up four queries and wires their events: three run on a connection created here for the
 * clock-in database, the fourth on the main connection. The opening methods share one pattern:
 * close the query, bind its parameters, open it again. After that the rows are read straight from
 * the public query objects. Edits pass through the event handlers, which fill in new visits, check
 * them before posting and remember the saved interval. The members id and fecha feed new visits;
 * abrir_rutas stores the day but not the phone, so id has to be set separately.
 */
#include "Da_vyq_tracker.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "Marcaciones.h"
#include "dataset/Connection.h"
#include "dataset/SqlQuery.h"

TDat_vyq_tracker *Dat_vyq_tracker = nullptr;

TDat_vyq_tracker::TDat_vyq_tracker(QObject *parent, Connection *principal) : QObject(parent)
{
    setObjectName(QStringLiteral("Dat_vyq_tracker"));
    // Only Q_intervalo uses this connection. With no argument and no Dat_conexion it stays null,
    // so Dat_conexion should exist before this object is built.
    if (!principal && Dat_conexion)
        principal = Dat_conexion->DI_zavuzuzir;
    Connection::Settings s = TDat_conexion::ajustes(QStringLiteral("dazeziziza"), QStringLiteral("dazeziziza"));
    s.compress = true;
    s.perOperation = true;
    DB_DazezIziza = new Connection(QStringLiteral("DB_DazezIziza"));
    DB_DazezIziza->setSettings(s);

    using T = FieldType;
    Q_vyq_tracker = new SqlQuery(DB_DazezIziza, QStringLiteral("Q_vyq_tracker"), this);
    Q_vyq_tracker->setSql(QStringLiteral(
        "SELECT CODIGO, ID, FECHA, LATITUD, LONGITUD, FOTO, FECHA_TEL, FECHA_SERVER, DESCRIPCION FROM vyq_tracker "
        "WHERE id = :id AND fecha BETWEEN :fec_ini AND :fec_fin"));
    Q_vyq_tracker->addField(QStringLiteral("CODIGO"), T::LargeInt);
    Q_vyq_tracker->addField(QStringLiteral("ID"), T::String, 15);
    Q_vyq_tracker->addField(QStringLiteral("FECHA"), T::DateTime);
    Q_vyq_tracker->addField(QStringLiteral("LATITUD"), T::Float);
    Q_vyq_tracker->addField(QStringLiteral("LONGITUD"), T::Float);
    Q_vyq_tracker->addField(QStringLiteral("FOTO"), T::Blob);
    Q_vyq_tracker->addField(QStringLiteral("DESCRIPCION"), T::String, 100);
    // C_FECHA and C_HORA are not in the SELECT; Q_vyq_trackerCalcFields derives both from FECHA.
    Q_vyq_tracker->addCalculated(QStringLiteral("C_FECHA"), T::Date).setDisplayFormat(QStringLiteral("mmmm dd, yyyy"));
    Q_vyq_tracker->addCalculated(QStringLiteral("C_HORA"), T::Time);
    Q_vyq_tracker->onCalcFields = [this](DataSet &) { Q_vyq_trackerCalcFields(); };

    Q_rutas = new SqlQuery(DB_DazezIziza, QStringLiteral("Q_rutas"), this);
    Q_rutas->setSql(QStringLiteral(
        "SELECT CODIGO, ID, FECHA, HORA1, HORA2, HORA_VISITA, PUNTO, VISITADO FROM vyq_tracker_rutas "
        "WHERE ID = :id AND fecha = :fecha ORDER BY hora1"));
    Q_rutas->setKeyFields(QStringLiteral("CODIGO"));
    Q_rutas->setUpdatingTable(QStringLiteral("vyq_tracker_rutas"));
    // HORA_VISITA and VISITADO are read and shown but are not in this list, so editing a planned
    // visit here is not meant to write them.
    Q_rutas->setUpdatableFields(QStringLiteral("ID;FECHA;HORA1;HORA2;PUNTO"));
    Q_rutas->addField(QStringLiteral("CODIGO"), T::Integer);
    Q_rutas->addField(QStringLiteral("FECHA"), T::Date);
    Q_rutas->addField(QStringLiteral("HORA1"), T::Time);
    Q_rutas->addField(QStringLiteral("HORA2"), T::Time);
    Q_rutas->addField(QStringLiteral("HORA_VISITA"), T::Time);
    Q_rutas->addField(QStringLiteral("PUNTO"), T::LargeInt);
    Q_rutas->addField(QStringLiteral("VISITADO"), T::Boolean);
    // The lookups are added only if Dat_base already exists at this moment. Built earlier, Q_rutas
    // would lack DPUNTO, PLAT and PLON for its whole life, because nothing adds them later.
    DataSet *puntos = Dat_base ? static_cast<DataSet *>(Dat_base->Q_p_interes) : nullptr;
    if (puntos) {
        Q_rutas->addLookup(QStringLiteral("DPUNTO"), T::String, 60, QStringLiteral("PUNTO"), puntos,
                           QStringLiteral("codigo"), QStringLiteral("descripcion"));
        Q_rutas->addLookup(QStringLiteral("PLAT"), T::Float, 0, QStringLiteral("PUNTO"), puntos,
                           QStringLiteral("codigo"), QStringLiteral("lat"));
        Q_rutas->addLookup(QStringLiteral("PLON"), T::Float, 0, QStringLiteral("PUNTO"), puntos,
                           QStringLiteral("codigo"), QStringLiteral("lon"));
    }
    Q_rutas->onNewRecord = [this](DataSet &) { Q_rutasNewRecord(); };
    Q_rutas->beforePost = [this](DataSet &) { Q_rutasBeforePost(); };

    Q_rep_rutas = new SqlQuery(DB_DazezIziza, QStringLiteral("Q_rep_rutas"), this);
    Q_rep_rutas->setSql(QStringLiteral(
        "SELECT ID, FECHA, HORA1, HORA2, HORA_VISITA, VISITADO, FOTO FROM vyq_tracker_rutas "
        "WHERE ID = :id AND fecha BETWEEN :fec_ini AND :fec_fin"));
    Q_rep_rutas->addField(QStringLiteral("FECHA"), T::Date);
    Q_rep_rutas->addField(QStringLiteral("HORA1"), T::Time);
    Q_rep_rutas->addField(QStringLiteral("HORA2"), T::Time);
    Q_rep_rutas->addField(QStringLiteral("HORA_VISITA"), T::Time);
    Q_rep_rutas->addField(QStringLiteral("VISITADO"), T::Boolean);

    Q_intervalo = new SqlQuery(principal, QStringLiteral("Q_intervalo"), this);
    Q_intervalo->setSql(QStringLiteral("SELECT CODIGO, INTERVALO FROM dispositivos WHERE usuario = :usuario AND id = :id"));
    Q_intervalo->setKeyFields(QStringLiteral("CODIGO"));
    Q_intervalo->setUpdatingTable(QStringLiteral("dispositivos"));
    Q_intervalo->setUpdatableFields(QStringLiteral("INTERVALO"));
    // With insert and delete switched off and INTERVALO as the one updatable field, this query can
    // change the interval of an existing device row but is not set up to create or remove devices.
    Q_intervalo->setGenerated(DataSet::WriteKind::Insert, false);
    Q_intervalo->setGenerated(DataSet::WriteKind::Delete, false);
    Q_intervalo->addField(QStringLiteral("INTERVALO"), T::Integer);
    Q_intervalo->afterPost = [this](DataSet &) { Q_intervaloAfterPost(); };
}

// The queries go before the connection they were built on. They are children of this object, so
// leaving them to Qt would destroy them after this body, when the connection is already gone. The
// connection was given no parent and has to be deleted here. The global pointer is cleared only if
// it refers to this instance, so destroying a second one leaves it alone.
TDat_vyq_tracker::~TDat_vyq_tracker()
{
    delete Q_vyq_tracker;
    delete Q_rutas;
    delete Q_rep_rutas;
    delete Q_intervalo;
    delete DB_DazezIziza;
    if (Dat_vyq_tracker == this)
        Dat_vyq_tracker = nullptr;
}

// BETWEEN includes both ends, so a clock-in exactly at `desde` or `hasta` is returned. The SQL
// sets no order; a caller that needs time order must sort the rows.
bool TDat_vyq_tracker::consultar(const QString &v_id, const QDateTime &desde, const QDateTime &hasta)
{
    SqlQuery &q = *Q_vyq_tracker;
    q.close();
    q.param(QStringLiteral("id")).setValue(v_id);
    q.param(QStringLiteral("fec_ini")).setValue(desde);
    q.param(QStringLiteral("fec_fin")).setValue(hasta);
    q.open();
    return !q.isEmpty();
}

void TDat_vyq_tracker::abrir_rutas(const QString &v_id, const QDate &dia)
{
    SqlQuery &q = *Q_rutas;
    q.close();
    // Kept in step with the :fecha parameter, so that a visit added through Q_rutasNewRecord lands
    // on the same day as the rows loaded.
    fecha = dia;
    q.param(QStringLiteral("id")).setValue(v_id);
    q.param(QStringLiteral("fecha")).setValue(dia);
    q.open();
}

// Both the user and the device id must match, so an id registered under another user opens an
// empty query rather than that user's row.
void TDat_vyq_tracker::abrir_intervalo(const QString &v_id, qint64 usuario)
{
    SqlQuery &q = *Q_intervalo;
    q.close();
    q.param(QStringLiteral("id")).setValue(v_id);
    q.param(QStringLiteral("usuario")).setValue(usuario);
    q.open();
}

// Both days are included: passing the same day twice reports that single day.
void TDat_vyq_tracker::consultar_reporte(const QString &v_id, const QDate &desde, const QDate &hasta)
{
    SqlQuery &q = *Q_rep_rutas;
    q.close();
    q.param(QStringLiteral("id")).setValue(v_id);
    q.param(QStringLiteral("fec_ini")).setValue(desde);
    q.param(QStringLiteral("fec_fin")).setValue(hasta);
    q.open();
}

void TDat_vyq_tracker::Q_vyq_trackerCalcFields()
{
    const QDateTime f = Q_vyq_tracker->field(QStringLiteral("FECHA")).asDateTime();
    // A FECHA that is null or invalid gives empty calculated fields. A valid one is split, so 3
    // May 14:20 becomes 3 May in C_FECHA and 14:20 in C_HORA.
    Q_vyq_tracker->field(QStringLiteral("C_FECHA")).setValue(f.isValid() ? QVariant(f.date()) : QVariant());
    Q_vyq_tracker->field(QStringLiteral("C_HORA")).setValue(f.isValid() ? QVariant(f.time()) : QVariant());
}

// Runs when a row is added to Q_rutas. The phone comes from the member id, not from the value last
// given to abrir_rutas, so the two must agree or the new visit belongs to a different phone than
// the rows around it.
void TDat_vyq_tracker::Q_rutasNewRecord()
{
    Q_rutas->field(QStringLiteral("ID")).setValue(id);
    Q_rutas->field(QStringLiteral("FECHA")).setValue(fecha);
    Q_rutas->field(QStringLiteral("HORA1")).setValue(Marcaciones::hora1_nueva());
    Q_rutas->field(QStringLiteral("HORA2")).setValue(Marcaciones::hora2_nueva());
}

void TDat_vyq_tracker::Q_rutasBeforePost()
{
    // Receives the raw values, so an empty hour or point reaches the check as a null variant and
    // is not turned into zero first.
    Marcaciones::validar_visita(Q_rutas->field(QStringLiteral("HORA1")).value(),
                                Q_rutas->field(QStringLiteral("HORA2")).value(),
                                Q_rutas->field(QStringLiteral("PUNTO")).value());
}

void TDat_vyq_tracker::Q_intervaloAfterPost()
{
    // Copied after the post, so `intervalo` reflects a saved value; opening the row or typing in
    // it leaves the member unchanged.
    intervalo = Q_intervalo->field(QStringLiteral("INTERVALO")).asInteger();
}
