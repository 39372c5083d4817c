// The maintenance register against the sandbox database: start odometer and hours, the due rules,
// the week's average of a shared device, the done flow with its audit rows, kinds in use and the
// service's own kinds, document states, pictures, vouchers and the two alert lists.
#include "EntornoMantenimiento.h"
#include "RegistroMantenimientos.h"
#include "base/Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace entorno;
using Pestana = RegistroMantenimientos::Pestana;

namespace {

// Exercises the register's datasets directly, without a window: rows are prepared by SQL or by the
// environment, the register is pointed at a device with inicializar, a query opens a list, and the
// test then edits, posts or removes through it. Results are checked in two places, the calculated
// fields and summary lines of the register and the stored rows read over a separate path. The
// order of calls matters, because the summary lines show zeros and the picture check refuses until
// the matching query has been made. Tests of day limits fix the clock first, so whole-day sums
// come out the same at any hour.
class Registro : public ::testing::Test {
protected:
    EntornoMantenimiento e;
    std::unique_ptr<RegistroMantenimientos> r;

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        ASSERT_TRUE(e.iniciar());
        r = std::make_unique<RegistroMantenimientos>();
    }
    void TearDown() override
    {
        if (!TestEnv::available())
            return;
        // The register is destroyed while the environment it was created in is still running.
        r.reset();
        e.terminar();
    }

    // A new order of `id` saved through the register, with the given values.
    void nuevaOrden(const QString &id, qint64 evento, const QList<QPair<QString, QVariant>> &valores = {})
    {
        // Goes through append and post instead of plain SQL, so the register's own defaults, start
        // readings and audit row take part. Values are set after append, which lets a case
        // override a default, such as a km_inicio of 777.
        r->inicializar(id, 0);
        ASSERT_TRUE(r->consultar_pendientes());
        DataSet &q = *r->Q_mantenimientos;
        q.append();
        q.field("evento").setValue(evento);
        for (const auto &v : valores)
            q.field(v.first).setValue(v.second);
        q.post();
    }

    QVariant columna(const QString &col, const QString &id)
    {
        // A column name cannot be a bound parameter, so it is joined into the text; the values are
        // bound. The lookup expects one order per device, since it returns a single value.
        return e.valor("SELECT " + col + " FROM mantenimientos WHERE id = :i AND usuario = :u",
                       {{"i", id}, {"u", e.cuenta.codigo}});
    }
};

} // namespace

// One table row per way of finding the start readings: from the device, from the OBD row, given by
// the user, or not available. A null in the hours column means that horas_inicio must stay NULL,
// which differs from zero.
TEST_F(Registro, OdometroYHorasInicialesDeUnaOrdenNueva)
{
    const qint64 ev = e.evento("CAMBIO DE ACEITE");
    // The device row carries a very different odometer, 999000, so a result near 20350 can have
    // come only from the OBD row.
    const QString obd = e.dispositivo("OBD CON FILA", {{"TIPO_DISPOSITIVO", 14}, {"ODOMETRO", 999000}});
    // The expected start is 20000 + 350.9 = 20350.9, stored as 20350 with the fraction dropped.
    // Unlike the device odometer, this reading is not divided by 1000.
    e.m.admin->execute("INSERT INTO obd2 (id, odometro2, km_ajuste, porc_ajuste) VALUES (:i, 20000, 350.9, 0)",
                       {{"i", obd}});
    // Metres become kilometres with halves rounded to the even number: 12500 m is 12.5 and gives
    // 12, while 13500 m is 13.5 and gives 14. An OBD device without its row, or a device with
    // nothing but a copy row, starts at 0 although its odometer says 50000. Start hours are taken
    // from the device when the order has an hour rule and no start of its own.
    const struct {
        const char *caso;
        QString id;
        QList<QPair<QString, QVariant>> valores;
        QVariant km_inicio, horas_inicio;
    } casos[] = {
        {"12 500 m", e.dispositivo("A", {{"ODOMETRO", 12500}}), {}, 12, QVariant()},
        {"13 500 m", e.dispositivo("B", {{"ODOMETRO", 13500}}), {}, 14, QVariant()},
        {"odometro dado", e.dispositivo("C", {{"ODOMETRO", 13500}}), {{"km_inicio", 777}}, 777, QVariant()},
        {"OBD con fila", obd, {}, 20350, QVariant()},
        {"OBD sin fila", e.dispositivo("D", {{"TIPO_DISPOSITIVO", 14}, {"ODOMETRO", 50000}}), {}, 0, QVariant()},
        {"sin fila maestra", e.dispositivo("E", {{"COPIA", 1}, {"ODOMETRO", 50000}}), {}, 0, QVariant()},
        {"horas del equipo", e.dispositivo("F", {{"ODOMETRO", 1000}, {"HORAS_TOTALES", 321.5}}),
         {{"horas_evento", 100.0}}, 1, 321.5},
        {"sin regla de horas", e.dispositivo("G", {{"ODOMETRO", 1000}, {"HORAS_TOTALES", 321.5}}), {}, 1, QVariant()},
        {"horas iniciales dadas", e.dispositivo("H", {{"ODOMETRO", 1000}, {"HORAS_TOTALES", 321.5}}),
         {{"horas_evento", 100.0}, {"horas_inicio", 5.0}}, 1, 5.0},
        {"equipo sin horas", e.dispositivo("I", {{"ODOMETRO", 1000}}), {{"horas_evento", 100.0}}, 1, QVariant()},
    };
    for (const auto &c : casos) {
        nuevaOrden(c.id, ev, c.valores);
        EXPECT_EQ(columna("km_inicio", c.id).toInt(), c.km_inicio.toInt()) << c.caso;
        const QVariant h = columna("horas_inicio", c.id);
        // Nullness is compared before the number, because a NULL converted to double would pass
        // for 0.
        EXPECT_EQ(h.isNull(), c.horas_inicio.isNull()) << c.caso;
        if (!c.horas_inicio.isNull()) {
            EXPECT_DOUBLE_EQ(h.toDouble(), c.horas_inicio.toDouble()) << c.caso;
        }
    }
    // The defaults of a new order, and one audit row per new order.
    const QString id = casos[0].id;
    EXPECT_EQ(columna("notificacion", id).toString(), "SIEMPRE");
    EXPECT_EQ(columna("tipo", id).toString(), "PREVENTIVO");
    EXPECT_EQ(columna("estado_aprobacion", id).toString(), "BORRADOR");
    EXPECT_EQ(columna("alerta_sms", id).toInt(), 1);
    EXPECT_EQ(columna("notificacion_email", id).toInt(), 0);
    EXPECT_EQ(columna("fecha_actual", id).toDate(), QDate::currentDate());
    // The deadline is midnight twelve calendar months ahead, with no time of day carried over.
    EXPECT_EQ(columna("fecha_fin", id).toDateTime(), QDateTime(QDate::currentDate().addMonths(12), QTime(0, 0)));
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM bitacora_usuarios WHERE USUARIO = :u AND DESCRIPCION = "
                      "'CREA ORDEN DE TRABAJO' AND APP = 'ZARURUZEZA'",
                      {{"u", e.cuenta.codigo}})
                  .toInt(),
              int(std::size(casos)));
    EXPECT_EQ(e.valor("SELECT ID FROM bitacora_usuarios WHERE USUARIO = :u ORDER BY CODIGO LIMIT 1",
                      {{"u", e.cuenta.codigo}})
                  .toString(),
              casos[0].id.left(20));
    // The list shows every pending order of the user, whatever device it was opened for.
    EXPECT_EQ(r->Q_mantenimientos->recordCount(), int(std::size(casos)));
}

TEST_F(Registro, ReglasDeVencimientoYContadoresConElRelojFijo)
{
    const QDateTime ahora(QDate(2025, 6, 10), QTime(15, 0));
    // Fixed before any deadline is computed. Day differences then do not depend on when the test
    // runs.
    Clock::setFixed(ahora);
    const qint64 ev = e.evento("REVISION");
    const QString id = e.dispositivo("CAMION", {{"ID_MAIL", "ABC-101"}});
    // Remaining amounts are whole days, whole kilometres and fractional hours. 15 days and a
    // minute count as 15, and 500 - 120.5 = 379.5 km shows as 379. A limit that is reached or
    // passed gives 0 and not a negative number, as with 12 hours worked out of 10.
    const struct {
        const char *obs;
        QList<QPair<QString, QVariant>> columnas;
        int dias, kms;
        double horas;
    } casos[] = {
        {"15 dias", {{"fecha_fin", ahora.addDays(15).addSecs(60)}}, 15, 0, 0},
        {"16 dias", {{"fecha_fin", ahora.addDays(16)}}, 16, 0, 0},
        {"sin fecha", {{"fecha_fin", QVariant()}}, 0, 0, 0},
        {"40 dias con km", {{"fecha_fin", ahora.addDays(40)}, {"km_evento", 500}, {"acumulador_km", 500.0}}, 40, 0, 0},
        {"40 dias por km", {{"fecha_fin", ahora.addDays(40)}, {"km_evento", 500}, {"acumulador_km", 120.5}}, 40, 379, 0},
        {"40 dias con horas", {{"fecha_fin", ahora.addDays(40)}, {"horas_evento", 10.0}, {"acumulador_horas", 12.0}}, 40, 0, 0},
        {"40 dias por horas", {{"fecha_fin", ahora.addDays(40)}, {"horas_inicio", 50.0}, {"horas_evento", 10.0},
                               {"acumulador_horas", 2.5}}, 40, 0, 7.5},
    };
    for (const auto &c : casos) {
        auto col = c.columnas;
        // The case name is stored as the observation, which lets the checks find their row by name
        // whatever order the list comes in.
        col << qMakePair(QStringLiteral("observacion"), QVariant(QString::fromLatin1(c.obs)));
        e.orden(id, ev, col);
    }
    r->inicializar(id, 0);
    // Right after inicializar nothing is open: zeros.
    EXPECT_EQ(r->estado(Pestana::Registro).linea, "Pendientes: 0     Vencidos: 0     Por vencer: 0     Al dia: 0");
    ASSERT_TRUE(r->consultar_pendientes());
    DataSet &q = *r->Q_mantenimientos;
    ASSERT_EQ(q.recordCount(), int(std::size(casos)));
    for (const auto &c : casos) {
        ASSERT_TRUE(q.locate("observacion", QString::fromLatin1(c.obs))) << c.obs;
        EXPECT_EQ(q.field("DIAS_RESTANTES").asInteger(), c.dias) << c.obs;
        EXPECT_EQ(q.field("KMS_RESTANTES").asInteger(), c.kms) << c.obs;
        EXPECT_DOUBLE_EQ(q.field("HORAS_RESTANTES").asFloat(), c.horas) << c.obs;
        EXPECT_EQ(q.field("DESCRIPCION").asString(), "ABC-101 CAMION") << c.obs;
    }
    ASSERT_TRUE(q.locate("observacion", "40 dias por horas"));
    // The hour total is the start plus the rule, 50 + 10 = 60.
    EXPECT_DOUBLE_EQ(q.field("TOTAL_HORAS").asFloat(), 60.0);
    // The three kilometre totals fit a start of 1000: it stays 1000 when there is no kilometre
    // rule, becomes 1000 + 500 = 1500 with one, and the distance covered is 1000 + 120.5 = 1120.5.
    EXPECT_DOUBLE_EQ(q.field("TOTAL_EVENTO").asFloat(), 1000.0);
    ASSERT_TRUE(q.locate("observacion", "40 dias por km"));
    EXPECT_DOUBLE_EQ(q.field("TOTAL_EVENTO").asFloat(), 1500.0);
    EXPECT_DOUBLE_EQ(q.field("TOTAL_RECORRIDO").asFloat(), 1120.5);
    // Due: no deadline, km reached, hours reached; about to fall due: 15 days; up to date: the rest.
    const auto est = r->estado(Pestana::Registro);
    // The three due rows are "sin fecha", "40 dias con km" and "40 dias con horas". 15 days is the
    // last value that still warns, and 16 is already up to date. A row with 40 days left is due
    // all the same once its kilometres or hours run out.
    EXPECT_EQ(est.linea, "Pendientes: 7     Vencidos: 3     Por vencer: 1     Al dia: 3");
    EXPECT_TRUE(est.verde && est.amarillo && est.rojo);
    EXPECT_FALSE(est.gris);
    // Counting leaves the cursor where it was.
    ASSERT_TRUE(q.locate("observacion", "16 dias"));
    // Counting has to walk through the rows, and a moved cursor would make the user's next edit
    // land on another order.
    const int fila = q.recNo();
    r->estado(Pestana::Registro);
    EXPECT_EQ(q.recNo(), fila);
}

// A shared device has two rows with the same ID, so a careless join would count its kilometres
// twice: 600 km instead of 300, and 10 days instead of 20.
TEST_F(Registro, PromedioDeLaSemanaDeUnDispositivoCompartido)
{
    Cuenta otra;
    otra.crear(e.m);
    const qint64 ev = e.evento("LLANTAS");
    const QString id = e.dispositivo("COMPARTIDO", {{"ODOMETRO", 1000}});
    // The same device shared with another user: a second row of the same ID.
    e.dispositivo("COPIA", {{"COPIA", 1}}, otra.codigo, id);
    for (int d : {0, 1, 2})
        e.m.admin->execute("INSERT INTO kilometraje (ID, FECHA, KMS) VALUES (:i, CURDATE() - INTERVAL :d DAY, 100)",
                           {{"i", id}, {"d", d}});
    e.orden(id, ev, {{"km_evento", 3000}, {"fecha_fin", QDateTime::currentDateTime().addDays(90)}});
    // With readings on a single day there is no span to divide by, so the estimate must be 0 and
    // not a division error.
    const QString solo = e.dispositivo("UNA FILA");
    e.m.admin->execute("INSERT INTO kilometraje (ID, FECHA, KMS) VALUES (:i, CURDATE(), 400)", {{"i", solo}});
    e.orden(solo, ev, {{"km_evento", 3000}});

    r->inicializar(id, 0);
    ASSERT_TRUE(r->consultar_pendientes());
    DataSet &q = *r->Q_mantenimientos;
    ASSERT_TRUE(q.locate("id", id));
    EXPECT_DOUBLE_EQ(q.field("PROM_KM").asFloat(), 0);  // not asked for
    r->mostrar_aproximados(true);
    // The switch alone does not change rows already read. The list has to be read again before the
    // estimate appears.
    q.refresh();
    ASSERT_TRUE(q.locate("id", id));
    // 300 km over three days: 150 km a day, 3000 km in 20 days.
    EXPECT_DOUBLE_EQ(q.field("PROM_KM").asFloat(), 20.0);
    ASSERT_TRUE(q.locate("id", solo));
    EXPECT_DOUBLE_EQ(q.field("PROM_KM").asFloat(), 0);  // a single day
    // The second account is not part of the environment, so its rows are removed by hand, before
    // the account itself.
    e.borrarFilas(otra.codigo);
    otra.borrar(e.m);
}

// Covers both answers to the question asked when an order is marked as done, on one and the same
// edit. After No the change is still pending, so the second post needs no new value and just asks
// again.
TEST_F(Registro, RealizadoPreguntaYPasaAlHistorialConSuBitacora)
{
    const qint64 ev = e.evento("ALINEAMIENTO");
    const QString id = e.dispositivo("CAMIONETA", {{"ID_MAIL", "XYZ-9"}});
    e.abrirDispositivos();
    const qint64 codigo = e.orden(id, ev, {{"fecha_fin", QDateTime::currentDateTime().addDays(30)}});
    r->inicializar(id, 0);
    ASSERT_TRUE(r->consultar_pendientes());
    DataSet &q = *r->Q_mantenimientos;
    ASSERT_EQ(q.recordCount(), 1);

    // No: nothing is saved, the row stays in editing.
    e.dialogos->answerNo();
    q.edit();
    q.field("realizado").setValue(true);
    // The refusal leaves post by an exception, which keeps the caller from going on as if the row
    // had been saved. The type is left open here, unlike the tests that expect a UserError.
    EXPECT_ANY_THROW(q.post());
    ASSERT_EQ(e.dialogos->shown().size(), 1);
    EXPECT_EQ(e.dialogos->shown()[0].title, "MANTENIMIENTO");
    EXPECT_EQ(e.dialogos->shown()[0].text, "¿SE REALIZO EL MANTENIMIENTO?");
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(e.valor("SELECT realizado FROM mantenimientos WHERE codigo = :c", {{"c", codigo}}).toInt(), 0);
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM bitacora_usuarios WHERE USUARIO = :u", {{"u", e.cuenta.codigo}}).toInt(), 0);

    // Yes: done today, off the pending list, in the history, one audit row.
    e.dialogos->answerYes();
    q.post();
    EXPECT_EQ(q.state(), DataSetState::Browse);
    // The saved order no longer meets the list's condition, so it leaves the open list without
    // another query by the test.
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_EQ(e.valor("SELECT realizado FROM mantenimientos WHERE codigo = :c", {{"c", codigo}}).toInt(), 1);
    // The test does not set this date; saving the order as done fills it in.
    EXPECT_EQ(e.valor("SELECT fecha_mantenimiento FROM mantenimientos WHERE codigo = :c", {{"c", codigo}}).toDate(),
              QDate::currentDate());
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM bitacora_usuarios WHERE USUARIO = :u AND ID = :i AND "
                      "DESCRIPCION = 'MODIFICA ORDEN DE TRABAJO' AND APP = 'ZARURUZEZA'",
                      {{"u", e.cuenta.codigo}, {"i", id}})
                  .toInt(),
              1);
    // Both ends of the range count: the order was done today and today is the last day.
    r->consultar_historial(QDate::currentDate().addDays(-30), QDate::currentDate());
    DataSet &h = *r->Q_historico_mantenimientos;
    ASSERT_EQ(h.recordCount(), 1);
    EXPECT_EQ(h.field("codigo").asLargeInt(), codigo);
    // The history shows the device name alone, although this device has a plate that the pending
    // list would put in front.
    EXPECT_EQ(h.field("DESCRIPCION").asString(), "CAMIONETA");
    EXPECT_EQ(r->estado(Pestana::Historial).linea, "Registros en rango: 1     A tiempo: 1     Tarde: 0");
    // The next pending query closes the history.
    ASSERT_TRUE(r->consultar_pendientes());
    // The two lists are not open together, so code that reads the history must query it again
    // after going back to the pending orders.
    EXPECT_FALSE(h.active());
}

TEST_F(Registro, HistorialCuentaLosRealizadosTarde)
{
    const qint64 ev = e.evento("FRENOS");
    const QString id = e.dispositivo("BUS");
    const QDate hoy = QDate::currentDate();
    // The first order was done 3 days after its deadline and is the late one. The second has no
    // deadline and so counts as on time, and the third was done the day before its deadline. The
    // fourth was done 40 days ago, outside the 30-day range, which leaves 3 records.
    e.orden(id, ev, {{"realizado", 1}, {"fecha_mantenimiento", hoy.addDays(-2)}, {"fecha_fin", QDateTime(hoy.addDays(-5), QTime(8, 0))}});
    e.orden(id, ev, {{"realizado", 1}, {"fecha_mantenimiento", hoy.addDays(-2)}, {"fecha_fin", QVariant()}});
    e.orden(id, ev, {{"realizado", 1}, {"fecha_mantenimiento", hoy.addDays(-1)}, {"fecha_fin", QDateTime(hoy, QTime(8, 0))}});
    e.orden(id, ev, {{"realizado", 1}, {"fecha_mantenimiento", hoy.addDays(-40)}});
    r->inicializar(id, 0);
    r->consultar_historial(hoy.addDays(-30), hoy);
    EXPECT_EQ(r->estado(Pestana::Historial).linea, "Registros en rango: 3     A tiempo: 2     Tarde: 1");
}

TEST_F(Registro, CatalogoDeEventosPropiosYGlobales)
{
    Cuenta otra;
    otra.crear(e.m);
    const qint64 libre = e.evento("PROPIO LIBRE");
    const qint64 usado = e.evento("PROPIO USADO");
    // Distributor and user -1 mark a kind that belongs to the service and is offered to the users.
    const qint64 global = e.evento("GLOBAL DE PRUEBA", -1, -1);
    // Only another user's order uses it.
    const QString ajeno = e.dispositivo("AJENO", {}, otra.codigo);
    // The user cannot see this order in any list of their own, yet it must still block the
    // deletion. The check therefore has to look at the orders of all users.
    e.m.admin->execute("INSERT INTO mantenimientos (distribuidor, usuario, id, evento, realizado) VALUES (:d, :u, :i, :e, 0)",
                       {{"d", otra.distribuidor}, {"u", otra.codigo}, {"i", ajeno}, {"e", usado}});
    r->inicializar(QString(), 0);
    DataSet &q = *r->Q_eventos;
    ASSERT_TRUE(q.locate("codigo", usado));
    try {
        q.remove();
        ADD_FAILURE() << "a kind in use was deleted";
    } catch (const UserError &err) {
        EXPECT_EQ(err.message(), "Primero debe eliminar los mantenimientos que contengan este evento.");
    }
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM mantenimiento_eventos WHERE codigo = :c", {{"c", usado}}).toInt(), 1);

    // The service's kinds are neither changed nor deleted.
    ASSERT_TRUE(q.locate("codigo", global));
    // The refusal comes on edit, before a value can be typed, and the dataset stays in Browse.
    EXPECT_THROW(q.edit(), UserError);
    EXPECT_EQ(q.state(), DataSetState::Browse);
    EXPECT_THROW(q.remove(), UserError);
    EXPECT_EQ(e.valor("SELECT evento FROM mantenimiento_eventos WHERE codigo = :c", {{"c", global}}).toString(),
              "GLOBAL DE PRUEBA");

    ASSERT_TRUE(q.locate("codigo", libre));
    q.remove();
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM mantenimiento_eventos WHERE codigo = :c", {{"c", libre}}).toInt(), 0);

    // A new kind belongs to the user.
    q.append();
    q.field("evento").setValue("NUEVO");
    q.post();
    // The test set just the name; the owner columns come from the register when the row is
    // appended or saved.
    EXPECT_EQ(e.valor("SELECT distribuidor FROM mantenimiento_eventos WHERE usuario = :u AND evento = 'NUEVO'",
                      {{"u", e.cuenta.codigo}})
                  .toLongLong(),
              e.cuenta.distribuidor);
    // The line counts the list as it was read: the user's two kinds left and the service's kinds
    // (other tests add and remove global kinds of their own meanwhile, so not the table's count).
    int globales = 0;
    for (int i = 0; i < q.recordCount(); ++i)
        if (q.valueAt(i, q.field("distribuidor")).toLongLong() == -1)
            ++globales;
    // The two own kinds are PROPIO USADO, which could not be deleted, and NUEVO.
    EXPECT_EQ(q.recordCount() - globales, 2);
    EXPECT_GE(globales, 1); // this test's at least
    EXPECT_EQ(r->estado(Pestana::Eventos).linea,
              QStringLiteral("Eventos: %1     Propios: 2     Globales: %2").arg(globales + 2).arg(globales));
    // This kind has -1 as its owner, so a cleanup by the test account's code would not find it.
    e.m.admin->execute("DELETE FROM mantenimiento_eventos WHERE codigo = :c", {{"c", global}});
    e.m.admin->execute("DELETE FROM mantenimientos WHERE usuario = :u", {{"u", otra.codigo}});
    otra.borrar(e.m);
}

TEST_F(Registro, EstadoDeLosDocumentosEnSusLimites)
{
    const QDateTime ahora(QDate(2025, 6, 10), QTime(15, 0));
    Clock::setFixed(ahora);
    // A document kind with its own warning period of 5 days, to be told apart from the 30 days
    // used when a document has no kind.
    const qint64 corto = e.m.insertar("INSERT INTO tipos_documento (distribuidor, usuario, nombre, dias_alerta) "
                                      "VALUES (:d, :u, 'CORTO', 5)",
                                      {{"d", e.cuenta.distribuidor}, {"u", e.cuenta.codigo}});
    const QString id = e.dispositivo("CAMION");
    // Each warning limit is tried on both sides: 30 and 31 days without a kind, 5 and 6 with the
    // short one. A date of today at 00:00 is already expired at 15:00, and a document without a
    // date has an empty state.
    const struct {
        const char *titulo;
        QVariant expiracion;
        QVariant tipo;
        const char *estado;
    } casos[] = {
        {"SIN FECHA", QVariant(), QVariant(), ""},
        {"HOY 00:00", QDateTime(ahora.date(), QTime(0, 0)), QVariant(), "VENCIDO"},
        {"30 DIAS", ahora.addDays(30).addSecs(60), QVariant(), "POR VENCER"},
        {"31 DIAS", ahora.addDays(31), QVariant(), "VIGENTE"},
        {"5 DIAS CORTO", ahora.addDays(5).addSecs(60), corto, "POR VENCER"},
        {"6 DIAS CORTO", ahora.addDays(6), corto, "VIGENTE"},
    };
    for (const auto &c : casos)
        e.m.admin->execute("INSERT INTO documentos_dispositivo (ID_DISPOSITIVO, TITULO_DOCUMENTO, tipo_documento, "
                           "FECHA_EXPIRACION, usuario, distribuidor) VALUES (:i, :t, :k, :f, :u, :d)",
                           {{"i", id}, {"t", c.titulo}, {"k", c.tipo}, {"f", c.expiracion}, {"u", e.cuenta.codigo},
                            {"d", e.cuenta.distribuidor}});
    r->inicializar(id, 0);
    EXPECT_EQ(r->estado(Pestana::DocsVehiculo).linea, "Docs: 0     Vigentes: 0     Por vencer: 0     Vencidos: 0");
    ASSERT_TRUE(r->consultar_docs_vehiculo());
    DataSet &q = *r->Q_doc_dispositivo;
    ASSERT_EQ(q.recordCount(), int(std::size(casos)));
    for (const auto &c : casos) {
        ASSERT_TRUE(q.locate("TITULO_DOCUMENTO", QString::fromLatin1(c.titulo))) << c.titulo;
        EXPECT_EQ(q.field("ESTADO_DOC").asString(), QString::fromLatin1(c.estado)) << c.titulo;
    }
    ASSERT_TRUE(q.locate("TITULO_DOCUMENTO", "5 DIAS CORTO"));
    EXPECT_EQ(q.field("tipo_nombre").asString(), "CORTO");
    EXPECT_EQ(q.field("dias_alerta").asInteger(), 5);
    ASSERT_TRUE(q.locate("TITULO_DOCUMENTO", "31 DIAS"));
    EXPECT_EQ(q.field("tipo_nombre").asString(), "");
    // Without a kind the name is empty, but the warning period still has a value, 30, so the state
    // can be worked out.
    EXPECT_EQ(q.field("dias_alerta").asInteger(), 30);
    // An empty state counts among the valid ones.
    EXPECT_EQ(r->estado(Pestana::DocsVehiculo).linea, "Docs: 6     Vigentes: 3     Por vencer: 2     Vencidos: 1");

    // Changing the kind brings its alert days back with the saved row.
    ASSERT_TRUE(q.locate("TITULO_DOCUMENTO", "30 DIAS"));
    q.edit();
    q.field("tipo_documento").setValue(corto);
    q.post();
    // The period belongs to the kind and not to the document, so the row has to be read again
    // after the save. With 30 days left and a limit of 5, the state goes from POR VENCER to
    // VIGENTE.
    EXPECT_EQ(q.field("dias_alerta").asInteger(), 5);
    EXPECT_EQ(q.field("ESTADO_DOC").asString(), "VIGENTE");

    // A new vehicle document is the window's device and the user's.
    q.append();
    q.field("TITULO_DOCUMENTO").setValue("NUEVO");
    q.post();
    EXPECT_EQ(e.valor("SELECT ID_DISPOSITIVO FROM documentos_dispositivo WHERE TITULO_DOCUMENTO = 'NUEVO' AND usuario = :u",
                      {{"u", e.cuenta.codigo}})
                  .toString(),
              id);
}

TEST_F(Registro, DocumentosDeConductoresYTiposDeDocumento)
{
    const qint64 global = e.m.insertar("INSERT INTO tipos_documento (distribuidor, usuario, nombre, activo) "
                                       "VALUES (-1, -1, 'GLOBAL IT', 1)");
    e.m.insertar("INSERT INTO tipos_documento (distribuidor, usuario, nombre, activo) VALUES (:d, :u, 'PROPIO INACTIVO', 0)",
                 {{"d", e.cuenta.distribuidor}, {"u", e.cuenta.codigo}});
    // The column accepts NULL, and such a kind has to be counted as inactive, or the two parts
    // would not add up to the total.
    e.m.insertar("INSERT INTO tipos_documento (distribuidor, usuario, nombre, activo) VALUES (:d, :u, 'PROPIO NULO', NULL)",
                 {{"d", e.cuenta.distribuidor}, {"u", e.cuenta.codigo}});
    e.m.admin->execute("INSERT INTO documentos_conductor (ID_CONDUCTOR, TITULO_DOCUMENTO, FECHA_EXPIRACION, usuario) "
                       "VALUES ('12345678', 'LICENCIA', NOW() - INTERVAL 2 DAY, :u)",
                       {{"u", e.cuenta.codigo}});
    // No device is given, because driver documents are listed by user and not by vehicle.
    r->inicializar(QString(), 0);
    ASSERT_TRUE(r->consultar_docs_conductor());
    ASSERT_EQ(r->Q_doc_conductor->recordCount(), 1);
    EXPECT_EQ(r->Q_doc_conductor->field("ESTADO_DOC").asString(), "VENCIDO");
    EXPECT_EQ(r->estado(Pestana::DocsConductor).linea, "Docs: 1     Vigentes: 0     Por vencer: 0     Vencidos: 1");

    DataSet &t = *r->Q_tipos_documento;
    ASSERT_TRUE(t.locate("codigo", global));
    EXPECT_THROW(t.edit(), UserError);
    EXPECT_THROW(t.remove(), UserError);
    // The insert above left dias_alerta out, so this 30 comes from the column's default in the
    // database.
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM tipos_documento WHERE codigo = :c AND dias_alerta = 30", {{"c", global}}).toInt(), 1);
    t.append();
    t.field("nombre").setValue("NUEVO TIPO");
    t.post();
    EXPECT_EQ(e.valor("SELECT CONCAT(dias_alerta, aplica_vehiculo, aplica_conductor, activo) FROM tipos_documento "
                      "WHERE usuario = :u AND nombre = 'NUEVO TIPO'",
                      {{"u", e.cuenta.codigo}})
                  .toString(),
              "30101");
    const int globales = e.valor("SELECT COUNT(*) FROM tipos_documento WHERE distribuidor = -1").toInt();
    const int activosGlobales = e.valor("SELECT COUNT(*) FROM tipos_documento WHERE distribuidor = -1 AND activo = 1").toInt();
    // The user adds three kinds to the global ones: NUEVO TIPO is active, while PROPIO INACTIVO
    // and PROPIO NULO are not. This gives +3 in all, +1 active and +2 inactive.
    EXPECT_EQ(r->estado(Pestana::TiposDocumento).linea,
              QStringLiteral("Tipos: %1     Activos: %2     Inactivos: %3")
                  .arg(globales + 3)
                  .arg(activosGlobales + 1)
                  .arg(globales - activosGlobales + 2));
    e.m.admin->execute("DELETE FROM tipos_documento WHERE codigo = :c", {{"c", global}});
}

TEST_F(Registro, ImagenDeUnDocumentoDelVehiculo)
{
    QTemporaryDir dir;
    auto archivo = [&](const char *nombre, qint64 bytes) {
        const QString ruta = dir.filePath(QString::fromLatin1(nombre));
        QFile f(ruta);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return a path. The file is closed and flushed when it goes out of scope, before its size
        // is read.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        return ruta;
    };
    // The limit is 5,000,000 bytes, not 5 × 1024 × 1024, and the limit itself is still accepted.
    const QString limite = archivo("limite.png", 5000000);
    EXPECT_EQ(RegistroMantenimientos::leer_imagen(limite).size(), 5000000);
    // One byte too many, an empty file and a missing file all end in the same message, so a caller
    // cannot tell them apart by its text.
    for (const QString &ruta : {archivo("grande.png", 5000001), archivo("vacia.png", 0), dir.filePath("no_existe.png")}) {
        try {
            RegistroMantenimientos::leer_imagen(ruta);
            ADD_FAILURE() << ruta.toStdString();
        } catch (const UserError &err) {
            EXPECT_EQ(err.message(), "LA IMAGEN NO DEBE SUPERAR LOS 5 MB.");
        }
    }

    const QString id = e.dispositivo("CAMION");
    r->inicializar(id, 0);
    // The check has two stages with different messages: first the list must have been queried,
    // then there must be a document to attach to. An open but empty list fails at the second.
    try {
        r->verificar_carga_documento();
        ADD_FAILURE();
    } catch (const UserError &err) {
        EXPECT_EQ(err.message(), "PRIMERO CONSULTE LOS DOCUMENTOS.");
    }
    ASSERT_TRUE(r->consultar_docs_vehiculo());
    try {
        r->verificar_carga_documento();
        ADD_FAILURE();
    } catch (const UserError &err) {
        EXPECT_EQ(err.message(), "SELECCIONE O CREE UN DOCUMENTO PRIMERO.");
    }
    // A new unsaved document takes the picture; the post saves both.
    DataSet &q = *r->Q_doc_dispositivo;
    q.append();
    q.field("TITULO_DOCUMENTO").setValue("SOAT");
    EXPECT_NO_THROW(r->verificar_carga_documento());
    // The length is given because the bytes are binary data: one byte 0x89 and seven letters and
    // signs make 8.
    const QByteArray png("\x89PNG-uno", 8);
    r->cargar_documento(png);
    // While a new document is being entered, the picture goes into the pending row and nothing is
    // written. Saving at this point would force out a document the user has not finished.
    EXPECT_EQ(q.state(), DataSetState::Insert);
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM documentos_dispositivo WHERE usuario = :u", {{"u", e.cuenta.codigo}}).toInt(), 0);
    q.post();
    const SqlParams p = {{"u", e.cuenta.codigo}};
    EXPECT_EQ(e.valor("SELECT DOCUMENTO FROM documentos_dispositivo WHERE usuario = :u", p).toByteArray(), png);
    // A saved document takes a new picture at once.
    const QByteArray otra("\x89PNG-dos", 8);
    r->cargar_documento(otra);
    // From Browse the same call opens the edit, sets the picture and posts it, and leaves no edit
    // pending.
    EXPECT_EQ(q.state(), DataSetState::Browse);
    EXPECT_EQ(e.valor("SELECT DOCUMENTO FROM documentos_dispositivo WHERE usuario = :u", p).toByteArray(), otra);
    // "QUITAR" asks first: No keeps the scan, Yes removes it.
    e.dialogos->answerNo();
    r->quitar_documento();
    EXPECT_EQ(e.dialogos->lastText(), "¿DESEA QUITAR LA IMAGEN DEL DOCUMENTO?");
    EXPECT_EQ(e.valor("SELECT DOCUMENTO FROM documentos_dispositivo WHERE usuario = :u", p).toByteArray(), otra);
    e.dialogos->answerYes();
    r->quitar_documento();
    // Removing the picture stores NULL and not an empty value, while the document row stays.
    EXPECT_TRUE(e.valor("SELECT DOCUMENTO FROM documentos_dispositivo WHERE usuario = :u", p).isNull());
    // A save that fails (the row is gone from the database) says why and keeps the picture in the edit.
    e.m.admin->execute("DELETE FROM documentos_dispositivo WHERE usuario = :u", p);
    try {
        r->cargar_documento(png);
        ADD_FAILURE();
    } catch (const UserError &err) {
        EXPECT_TRUE(err.message().startsWith(
            "NO SE PUDO GUARDAR EL DOCUMENTO. COMPLETE VEHICULO Y TITULO ANTES DE ADJUNTAR.\n"))
            << err.message().toStdString();
    }
    // A failed save keeps the edit open with the picture in it, so the user can correct and retry
    // without choosing the file again.
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(q.field("DOCUMENTO").asBytes(), png);
    // Ends the pending edit before the register is destroyed.
    q.cancel();
}

TEST_F(Registro, ComprobantesDelDiaConYSinFecha)
{
    const qint64 ev = e.evento("BATERIA");
    // The plate is NULL on purpose. In SQL, joining text with NULL gives NULL, which would lose
    // the device's name in the list.
    const QString id = e.dispositivo("FURGON", {{"ID_MAIL", QVariant()}});
    const qint64 hecha = e.orden(id, ev, {{"realizado", 1}, {"fecha_mantenimiento", QDate::currentDate()}});
    r->inicializar(id, 0);
    const QDate hoy = QDate::currentDate();
    // The range covers the whole day to its last second, so a voucher counts whatever time it was
    // saved at.
    const QDateTime ini(hoy, QTime(0, 0)), fin(hoy, QTime(23, 59, 59));
    r->consultar_documentos(ini, fin);
    DataSet &q = *r->Q_mantDoc;
    EXPECT_EQ(q.recordCount(), 0);
    q.append();
    q.field("ID").setValue(id);
    q.field("MANTENIMIENTO").setValue(hecha);
    q.field("COSTO").setValue(250.5);
    q.post();
    // This voucher has neither an order nor a cost. It must still be listed, so the link to the
    // order has to be optional.
    q.append();
    q.field("ID").setValue(id);
    q.field("COSTO").setValue(QVariant());
    q.post();
    // A voucher saved without a date is dated today and listed again by the day's query.
    r->consultar_documentos(ini, fin);
    ASSERT_EQ(q.recordCount(), 2);
    ASSERT_TRUE(q.locate("MANTENIMIENTO", hecha));
    EXPECT_EQ(q.field("NMANT").asString(), "BATERIA");
    // A device without a plate still has a name.
    EXPECT_EQ(q.field("DESCRIPCION").asString(), " FURGON");
    EXPECT_EQ(q.field("USUARIO").asLargeInt(), e.cuenta.codigo);
    // The missing cost adds nothing to the sum: 250.50 + 0.
    EXPECT_EQ(r->estado(Pestana::Documentos).linea, "Documentos: 2     Costo total: $ 250.50");
}

TEST_F(Registro, ListasDeAlertasDeLaVentanaPrincipal)
{
    const qint64 ev = e.evento("CAMBIO DE ACEITE");
    const QString id = e.dispositivo("CAMION NORTE", {{"ID_MAIL", "ABC-101"}});
    e.abrirDispositivos();
    // One moment is read once and used for all deadlines and for the expected text, so the values
    // cannot drift apart during the test.
    const QDateTime ahora = e.ahoraServidor();
    // The three due orders get start dates 3, 2 and 1 days back, in the same order as the checks
    // below walk the list. Each is due for a different reason: deadline, kilometres, hours.
    e.orden(id, ev, {{"fecha_fin", ahora.addSecs(-60)}, {"fecha_actual", ahora.date().addDays(-3)}});
    e.orden(id, ev, {{"fecha_fin", ahora.addDays(20)}, {"km_evento", 5000}, {"acumulador_km", 5123.9},
                     {"fecha_actual", ahora.date().addDays(-2)}});
    // Exactly 10 of 10 hours is enough, so reaching the limit counts and not just passing it.
    e.orden(id, ev, {{"fecha_fin", ahora.addDays(20)}, {"horas_evento", 10.0}, {"acumulador_horas", 10.0},
                     {"fecha_actual", ahora.date().addDays(-1)}});
    e.orden(id, ev, {{"fecha_fin", ahora.addDays(20)}, {"km_evento", 5000}, {"acumulador_km", 10.0}});  // not due
    e.orden(id, ev, {{"fecha_fin", ahora.addDays(-5)}, {"realizado", 1}});                             // done
    auto doc = [&](const char *titulo, const QVariant &expira) {
        e.m.admin->execute("INSERT INTO documentos_dispositivo (ID_DISPOSITIVO, TITULO_DOCUMENTO, FECHA_EXPIRACION, usuario) "
                           "VALUES (:i, :t, :f, :u)",
                           {{"i", id}, {"t", titulo}, {"f", expira}, {"u", e.cuenta.codigo}});
    };
    const QDateTime manana(ahora.date().addDays(1), QTime(0, 0));
    doc("MANANA", manana);
    // Three days and an hour ago must read as 3 days, so the part of a day is dropped.
    doc("VENCIDO", ahora.addDays(-3).addSecs(-3600));
    // An hour beyond 31 days lies outside the 30-day warning period and must not be listed. The
    // document without a date stays out too.
    doc("LEJANO", ahora.addDays(31).addSecs(3600));
    doc("SIN FECHA", QVariant());
    e.m.admin->execute("INSERT INTO documentos_conductor (ID_CONDUCTOR, TITULO_DOCUMENTO, FECHA_EXPIRACION, usuario) "
                       "VALUES ('1', 'LICENCIA', NOW(), :u)",
                       {{"u", e.cuenta.codigo}});

    int numero = -1;
    r->actualizar_alertas_mantenimiento(numero);
    // Three due orders and two vehicle documents make 5. The driver's licence expires now but is
    // not counted. The start value of -1 shows that the call really wrote the number.
    EXPECT_EQ(numero, 5);
    DataSet &m = *r->Q_alertas_mantenimiento;
    ASSERT_EQ(m.recordCount(), 3);
    m.first();
    EXPECT_EQ(m.field("alerta").asString(), "CAMBIO DE ACEITE\r\nCAMION NORTE ABC-101\r\nFECHA LIMITE: " +
                                                ahora.addSecs(-60).toString("dd/MM/yyyy"));
    m.next();
    // The counter is 5123.9 and the text shows 5123, cut and not rounded, while hours keep two
    // decimals.
    EXPECT_TRUE(m.field("alerta").asString().contains("KMs EVENTO: 5000\r\nKMs ACTUAL: 5123\r\n"));
    m.next();
    EXPECT_TRUE(m.field("alerta").asString().contains("HRS EVENTO: 10.00\r\nHRS ACTUAL: 10.00\r\n"));

    DataSet &d = *r->Q_alertas_documentos;
    ASSERT_EQ(d.recordCount(), 2);
    d.first();
    // The most overdue document comes first. Here the name stands before the plate, the reverse of
    // the pending list.
    EXPECT_TRUE(d.field("ALERTA").asString().startsWith("DOCUMENTO VENCIDO: \r\nCAMION NORTE ABC-101\r\nVENCIDO\r\nVENCIO HACE 3 DIAS"))
        << d.field("ALERTA").asString().toStdString();
    d.next();
    EXPECT_EQ(d.field("TITULO_DOCUMENTO").asString(), "MANANA");
    EXPECT_TRUE(d.field("ALERTA").asString().startsWith("DOCUMENTO POR VENCER: "));

    // Deleting a row of the list removes the order; a second call counts again.
    m.first();
    const qint64 codigo = m.field("codigo").asLargeInt();
    // The alert row is tied to the stored order, so removing it from the list deletes the order
    // itself and not just the notice.
    m.remove();
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM mantenimientos WHERE codigo = :c", {{"c", codigo}}).toInt(), 0);
    r->actualizar_alertas_mantenimiento(numero);
    EXPECT_EQ(numero, 4);
}

// The row is still in the dataset although it is gone from the table, so the edit can start and
// the conflict shows up at post.
TEST_F(Registro, UnaOrdenBorradaPorOtroNoSeEscribe)
{
    const qint64 ev = e.evento("REVISION");
    const QString id = e.dispositivo("BUS");
    const qint64 codigo = e.orden(id, ev, {{"fecha_fin", QDateTime::currentDateTime().addDays(30)}});
    r->inicializar(id, 0);
    ASSERT_TRUE(r->consultar_pendientes());
    DataSet &q = *r->Q_mantenimientos;
    // Another session removes the order meanwhile: the locked read finds nothing, nothing is written.
    e.m.admin->execute("DELETE FROM mantenimientos WHERE codigo = :c", {{"c", codigo}});
    q.edit();
    q.field("observacion").setValue("CAMBIO TARDIO");
    EXPECT_THROW(q.post(), UserError);
    // The refused change stays in the edit, and the user decides whether to drop it, as cancel
    // does next.
    EXPECT_EQ(q.state(), DataSetState::Edit);
    q.cancel();
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM mantenimientos WHERE codigo = :c", {{"c", codigo}}).toInt(), 0);
    // No audit row either: the log must not report a change to an order that was not written.
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM bitacora_usuarios WHERE USUARIO = :u", {{"u", e.cuenta.codigo}}).toInt(), 0);
}
