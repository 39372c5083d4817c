// The shared and report datasets of the main data module on the sandbox schema, with small
// fixtures of their own: every query opens, the filters that matter, the write statements touch
// exactly one row, and the handlers fill their fields once per fetched row.
#include "SesionPrincipal.h"
#include "Da_base_reglas.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace sesion;

namespace {

// A fixed midnight, so the data and the ranges do not depend on the clock. Tests add seconds or
// days to it: addSecs(8 * 3600) is 08:00 of that day and addDays(1) is the next midnight.
const QDateTime kDia(QDate(2024, 3, 5), QTime(0, 0));

// Tests drive the datasets through Dat_base, but prepare and check rows with plain SQL through m.
// A wrong dataset statement therefore cannot hide itself by reading back its own result.
class Datos : public ::testing::Test {
protected:
    Programa m;
    Cuenta cuenta;
    qint64 tipo = 0;     // a device type of our own
    qint64 tipoAvl = 0;  // "AVL08"
    // RFID codes a test put in registro_rfid. A test adds the code here before it inserts the row,
    // so TearDown removes the row even when an assertion ends the test early.
    QStringList etiquetas;

    // The order matters: the account must exist before the sign-in, and the user code must be set
    // before the catalogues open.
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        m.iniciar(true);
        cuenta.crear(m);
        // These texts come back in the expectations: PRENDER is read as 'ON#' through
        // Q_dispositivos, and SEGUROS appears in VT_registro as SEGUROS1 with 'LOCK#'.
        tipo = m.insertar("INSERT INTO tipos_dispositivos (DESCRIPCION, PRENDER, APAGAR, SEGUROS, SEGUROS2) "
                          "VALUES ('IT TIPO', 'ON#', 'OFF#', 'LOCK#', 'LOCK2#')");
        // The description is what sets this type apart. The shift test expects a driver, or "-"
        // when there is none, for devices of this type and an empty driver for the other one.
        tipoAvl = m.insertar("INSERT INTO tipos_dispositivos (DESCRIPCION) VALUES ('AVL08')");
        // A failed ASSERT here leaves SetUp, and googletest then skips the test body but still
        // runs TearDown.
        ASSERT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
        Dat_base->cod_usuario = int(cuenta.codigo);
        Dat_base->cod_distribuidor = int(cuenta.distribuidor);
        // Tests use Q_grupos straight after this without opening it. Rows inserted later, such as
        // a new group, need a refresh before the lookups can find them.
        Dat_base->abrir_catalogos();
    }
    void TearDown() override
    {
        // googletest calls TearDown even when SetUp ended early, so without a sandbox this returns
        // before m.admin is touched.
        if (!TestEnv::available())
            return;
        for (const QString &e : etiquetas)
            m.admin->execute("DELETE FROM registro_rfid WHERE COD_RFID = :c", {{"c", e}});
        // The types are deleted by their generated codes, so other types with the same description
        // stay. The account and the session go last because the deletes above still need the
        // connection.
        m.admin->execute("DELETE FROM tipos_dispositivos WHERE CODIGO IN (:a, :b)", {{"a", tipo}, {"b", tipoAvl}});
        cuenta.borrar(m);
        m.terminar();
    }

    // A device row of `usuario` with the given extra columns (test constants only).
    qint64 dispositivo(qint64 usuario, const QString &id, const QString &descripcion,
                       const QList<QPair<QString, QVariant>> &extra = {})
    {
        // cols and p start as parallel lists of the four fixed columns. The type must stay fourth,
        // since the override below writes to p[3].
        QStringList cols = {"USUARIO", "ID", "DESCRIPCION", "TIPO_DISPOSITIVO"};
        SqlParams p = {{"USUARIO", usuario}, {"ID", id}, {"DESCRIPCION", descripcion}, {"TIPO_DISPOSITIVO", tipo}};
        for (const auto &e : extra) {
            // A type given by the caller replaces the default value in place. Appending it would
            // name the column twice, and the INSERT would be rejected.
            if (e.first == "TIPO_DISPOSITIVO") {
                p[3].second = e.second;
                continue;
            }
            cols << e.first;
            p << qMakePair(e.first, e.second);
        }
        // Placeholders reuse the column names, so an extra GRUPO gives "..., GRUPO) VALUES (...,
        // :GRUPO)" and binds to the pair of the same name in p.
        QStringList vals;
        for (const auto &c : cols)
            vals << ":" + c;
        // Returns the generated code of the row. This is the way to tell apart two rows that share
        // an ID, as a device and its shared copy do.
        return m.insertar("INSERT INTO dispositivos (" + cols.join(", ") + ") VALUES (" + vals.join(", ") + ")", p);
    }

    // tipoAlerta decides which dataset lists the row. Q_alertas_dispositivo names type 1 ALERTA, 2
    // EVENTO and 3 INFRACCION. The position is constant because no test here depends on it.
    void alerta(const QString &id, const QString &texto, const QDateTime &fecha, int tipoAlerta, double vel = 50)
    {
        m.admin->execute("INSERT INTO alertas (ID_DISPOSITIVO, ALERTA, FECHA, TIPO, VEL, LAT, LON) "
                         "VALUES (:i, :a, :f, :t, :v, -12.05, -77.04)",
                         {{"i", id}, {"a", texto}, {"f", fecha}, {"t", tipoAlerta}, {"v", vel}});
    }

    // The trip test measures with lat, lon and vel and leaves recorrido at 0. The mileage test
    // does the opposite and uses the recorrido readings with a constant position.
    void historial(const QString &id, const QDateTime &fecha, double lat, double lon, double vel, double recorrido = 0)
    {
        m.admin->execute("INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, RECORRIDO) "
                         "VALUES (:i, :f, :la, :lo, :v, '000010000000', :r)",
                         {{"i", id}, {"f", fecha}, {"la", lat}, {"lo", lon}, {"v", vel}, {"r", recorrido}});
    }

    // Leaves the dataset at eof with the last row still current. A caller with several rows must
    // call first() before reading fields, while with a single row the fields can be read directly.
    static QStringList valores(SqlQuery *q, const QString &campo)
    {
        QStringList out;
        for (q->first(); !q->eof(); q->next())
            out << q->field(campo).asString();
        return out;
    }

    // Closing first makes the call valid on a dataset that is already open, so the same one can be
    // run again for another user or range.
    void abrir(SqlQuery *q, const QList<QPair<QString, QVariant>> &params)
    {
        q->close();
        for (const auto &p : params)
            q->param(p.first).setValue(p.second);
        q->open();
    }

    // Returns the first column of the first row as an int. It usually holds a COUNT(*), but a
    // query may also select a plain numeric column, as the message test does.
    int cuenta_filas(const QString &sql, const SqlParams &p) { return m.admin->scalar(sql, p).toInt(); }
};

} // namespace

// Walks the datasets the module owns instead of a written list, so a newly added one is covered
// without touching this test.
TEST_F(Datos, CadaConsultaAbreContraElEsquema)
{
    // Sample values by parameter name, with lower-case keys because the lookup below lowers the
    // name first. A query that brings in a new parameter name needs an entry here.
    const QHash<QString, QVariant> valoresPorNombre = {
        {"usuario", cuenta.codigo},  {"super", cuenta.codigo},       {"id", "IT-NINGUNO"},
        {"id_dispositivo", "IT-NINGUNO"}, {"dispositivo", "IT-NINGUNO"}, {"numero", "999"},
        {"clave", cuenta.clave},     {"registro", 0},                {"fec_ini", kDia},
        {"fec_fin", kDia.addDays(1)}, {"inicio", kDia},              {"fin", kDia.addDays(1)},
        {"fecha", kDia},             {"dia", kDia.date()},         {"cerca", 0},
    };
    const auto consultas = Dat_base->findChildren<SqlQuery *>(Qt::FindDirectChildrenOnly);
    // Guards against an empty pass: if the datasets stopped being direct children of the module,
    // the loop below would check nothing and still succeed.
    ASSERT_TRUE(consultas.contains(Dat_base->Q_infracciones));
    for (SqlQuery *q : consultas) {
        if (q == Dat_base->Q_usuario)
            continue;
        // Adds the dataset's name to any failure inside the loop, which otherwise would not tell
        // which query broke.
        SCOPED_TRACE(q->objectName().toStdString());
        q->close();
        for (const QString &p : q->paramNames()) {
            // An unknown parameter ends the whole test and prints its name, whereas a failing open
            // is recorded and the loop goes on with the next dataset.
            ASSERT_TRUE(valoresPorNombre.contains(p.toLower())) << p.toStdString();
            q->param(p).setValue(valoresPorNombre.value(p.toLower()));
        }
        EXPECT_NO_THROW(q->open());
        // Every field, calculated and looked-up ones included, reads on every row.
        for (q->first(); !q->eof(); q->next())
            for (Field *f : q->fields())
                EXPECT_NO_THROW(f->value()) << f->name().toStdString();
    }
    // The loop leaves the datasets open, so the result can be read here without running the query
    // again.
    EXPECT_EQ(Dat_base->Q_fecha_server->recordCount(), 1);
    EXPECT_TRUE(Dat_base->Q_fecha_server->field("FECHA").asDateTime().isValid());
}

TEST_F(Datos, ListasDeDispositivosConSusFiltros)
{
    Cuenta otra;
    otra.crear(m);
    const qint64 grupo = m.insertar("INSERT INTO grupos (usuario, grupo, color) VALUES (:u, 'NORTE', 255)",
                                    {{"u", cuenta.codigo}});
    const QString a = unico("A"), b = unico("B"), c = unico("C");
    // The three devices differ in one flag at a time: a has neither restriction, b is inactive,
    // and c is active but not renewed. Each list below shows which of the two flags it filters on.
    dispositivo(cuenta.codigo, a, "ACTIVO", {{"GRUPO", grupo}, {"ID_MAIL", "PBX-101"}, {"UVEL", 12.5}});
    dispositivo(cuenta.codigo, b, "INACTIVO", {{"ACTIVO", 0}});
    dispositivo(cuenta.codigo, c, "SIN RENOVAR", {{"ACTIVO_RENOVACION", 0}});
    // The same ID under a second account. An update that matched by ID alone would also change
    // this row, and the checks below would see it.
    const qint64 copia = dispositivo(otra.codigo, a, "COMPARTIDO", {{"COPIA", 1}});
    // The catalogues were opened in SetUp, before group NORTE existed. Without this refresh NGRUPO
    // could not find its name.
    Dat_base->Q_grupos->refresh();
    Dat_base->Q_tipo->refresh();

    SqlQuery *q = Dat_base->Q_dispositivos;
    abrir(q, {{"usuario", cuenta.codigo}});
    ASSERT_EQ(valores(q, "ID"), QStringList({a}));
    // valores left the cursor at the end, so go back to the row before reading it.
    q->first();
    EXPECT_EQ(q->field("TIPO").asString(), "IT TIPO");
    EXPECT_EQ(q->field("PRENDER").asString(), "ON#");
    EXPECT_EQ(q->field("NTIPO").asString(), "IT TIPO");
    EXPECT_EQ(q->field("NGRUPO").asString(), "NORTE");
    // The display name is the description and ID_MAIL joined by a space: "ACTIVO" and "PBX-101".
    EXPECT_EQ(q->field("NDISPOSITIVO").asString(), "ACTIVO PBX-101");
    EXPECT_EQ(q->field("ASIG_ESTADO").asString(), "OCUPADO");
    EXPECT_EQ(q->field("SEGURO").type(), FieldType::Boolean);
    // The shared copy is listed for the user it is shared with.
    abrir(q, {{"usuario", otra.codigo}});
    ASSERT_EQ(valores(q, "DESCRIPCION"), QStringList({"COMPARTIDO"}));
    // The copy was created without ID_MAIL or GRUPO, and reads LIBRE where the row that has both
    // reads OCUPADO.
    EXPECT_EQ(q->field("ASIG_ESTADO").asString(), "LIBRE");

    abrir(Dat_base->Q_dispositivo, {{"usuario", cuenta.codigo}, {"id", b}});
    EXPECT_EQ(Dat_base->Q_dispositivo->recordCount(), 1);  // inactive devices too
    // Unlike Q_dispositivo, this dataset leaves out the inactive device, so its interval cannot be
    // edited through it.
    abrir(Dat_base->Q_cambiarIntervalo, {{"usuario", cuenta.codigo}, {"id", b}});
    EXPECT_TRUE(Dat_base->Q_cambiarIntervalo->isEmpty());
    abrir(Dat_base->Q_dispositivosMultimapa, {{"usuario", cuenta.codigo}});
    // Neither flag filters here: a, b and c are listed. The copy belongs to the other account and
    // is not counted.
    EXPECT_EQ(Dat_base->Q_dispositivosMultimapa->recordCount(), 3);
    abrir(Dat_base->Q_dispcercanos, {{"usuario", cuenta.codigo}});
    // Filters on ACTIVO but not on ACTIVO_RENOVACION, so c is listed and b is not.
    EXPECT_EQ(valores(Dat_base->Q_dispcercanos, "ID"), QStringList({a, c}));

    // Writes touch only the row they are about, never the shared copy.
    abrir(Dat_base->Q_cambiarIntervalo, {{"usuario", cuenta.codigo}, {"id", a}});
    ASSERT_EQ(Dat_base->Q_cambiarIntervalo->recordCount(), 1);
    Dat_base->Q_cambiarIntervalo->edit();
    Dat_base->Q_cambiarIntervalo->field("INTERVALO").setValue(45);
    Dat_base->Q_cambiarIntervalo->post();
    // Two rows carry this ID, so a count of 2 would mean that the shared copy was written as well.
    EXPECT_EQ(cuenta_filas("SELECT COUNT(*) FROM dispositivos WHERE ID = :i AND INTERVALO = 45", {{"i", a}}), 1);

    abrir(q, {{"usuario", cuenta.codigo}});
    q->edit();
    q->field("ID_MAIL").setValue("NUEVA-1");
    q->field("GRUPO").setValue(0);
    q->post();
    EXPECT_EQ(cuenta_filas("SELECT COUNT(*) FROM dispositivos WHERE ID = :i AND ID_MAIL = 'NUEVA-1' AND GRUPO = 0",
                           {{"i", a}}),
              1);
    // Read by CODIGO because the ID is ambiguous. A NULL also turns into an empty string here, so
    // the check accepts either form of "not set".
    EXPECT_EQ(m.admin->scalar("SELECT ID_MAIL FROM dispositivos WHERE CODIGO = :c", {{"c", copia}}).toString(), "");
    EXPECT_ANY_THROW(q->remove());  // no delete statement: read-only for deletes

    // The second account is local to this test and TearDown does not know about it.
    otra.borrar(m);
}

TEST_F(Datos, AlertasYEventosIncluyenLosLimites)
{
    const QString id = unico("AL");
    dispositivo(cuenta.codigo, id, "ALERTADO");
    const QDateTime ini = kDia.addSecs(8 * 3600), fin = kDia.addSecs(18 * 3600);
    // Alerts at 08:00:00 and 18:00:00 sit exactly on the limits, and the next two lie one second
    // outside. An exclusive comparison would lose one of the first pair, and a loose one would let
    // in one of the second.
    alerta(id, "SOS", ini, 1);
    alerta(id, "SOS", fin, 1);
    alerta(id, "SOS", ini.addSecs(-1), 1);
    alerta(id, "SOS", fin.addSecs(1), 1);
    alerta(id, "ENCENDIDO", ini, 2);
    alerta(id, "EXCESO DE VELOCIDAD", fin, 3);
    alerta(id, "ENCENDIDO", fin.addSecs(1), 2);

    abrir(Dat_base->Q_alertas, {{"usuario", cuenta.codigo}, {"fec_ini", ini}, {"fec_fin", fin}});
    EXPECT_EQ(Dat_base->Q_alertas->recordCount(), 2);
    abrir(Dat_base->Q_eventos, {{"usuario", cuenta.codigo}, {"fec_ini", ini}, {"fec_fin", fin}});
    // Events take in type 3 as well as type 2: ENCENDIDO at the start and EXCESO DE VELOCIDAD at
    // the end. The ENCENDIDO one second late stays out.
    EXPECT_EQ(Dat_base->Q_eventos->recordCount(), 2);

    // Twelve of each type on the following day, one a minute. That is more than the ten rows the
    // initial events list returns, so its limit shows.
    for (int i = 0; i < 12; ++i) {
        alerta(id, "SOS", kDia.addDays(1).addSecs(60 * i), 1);
        alerta(id, "ENCENDIDO", kDia.addDays(1).addSecs(60 * i), 2);
    }
    abrir(Dat_base->Q_alertas_iniciales, {{"usuario", cuenta.codigo}, {"fecha", kDia.addDays(1)}});
    // The initial alerts are not cut at ten as the events are, and the alerts of the day before
    // are left out by the date.
    EXPECT_EQ(Dat_base->Q_alertas_iniciales->recordCount(), 12);
    abrir(Dat_base->Q_eventos_iniciales, {{"usuario", cuenta.codigo}, {"fecha", kDia.addDays(1)}});
    EXPECT_EQ(Dat_base->Q_eventos_iniciales->recordCount(), 10);

    SqlQuery *q = Dat_base->Q_alertas_dispositivo;
    abrir(q, {{"id", id}, {"fec_ini", ini}, {"fec_fin", fin}});
    // This query goes by device and takes the three types together: two SOS, one ENCENDIDO and one
    // EXCESO DE VELOCIDAD lie within the range.
    ASSERT_EQ(q->recordCount(), 4);
    QStringList tipos = valores(q, "NTIPO");
    // Sorted so that the comparison does not depend on the order of rows with the same time.
    tipos.sort();
    EXPECT_EQ(tipos, QStringList({"ALERTA", "ALERTA", "EVENTO", "INFRACCION"}));
    ASSERT_TRUE(q->locate("ALERTA", "ENCENDIDO"));
    EXPECT_EQ(q->field("GEOCODE").asString(), "");  // nothing cached, nothing looked up
    q->edit();
    q->field("ESTADO").setValue(true);
    q->field("OBSERVACION").setValue("ATENDIDA POR PRUEBA");
    q->post();
    // The device has 31 alerts by now, seven from the first day and 24 from the next. A count of 1
    // shows that the update is tied to the row and not to the device or the alert text.
    EXPECT_EQ(cuenta_filas("SELECT COUNT(*) FROM alertas WHERE ID_DISPOSITIVO = :i AND ESTADO = 1", {{"i", id}}), 1);
    EXPECT_EQ(cuenta_filas("SELECT COUNT(*) FROM alertas WHERE ID_DISPOSITIVO = :i AND OBSERVACION = 'ATENDIDA POR PRUEBA'",
                           {{"i", id}}),
              1);
}

TEST_F(Datos, InfraccionesNoJuntanDispositivosDeIgualNombre)
{
    // Both devices get the same description and driver, so a query grouped by either of those
    // would merge them into one row with four infractions.
    const QString a = unico("IA"), b = unico("IB");
    dispositivo(cuenta.codigo, a, "CAMION", {{"CONDUCTOR", "LUIS"}});
    dispositivo(cuenta.codigo, b, "CAMION", {{"CONDUCTOR", "LUIS"}});
    const QDateTime t = kDia.addSecs(9 * 3600);
    alerta(a, "EXCESO DE VELOCIDAD", t, 3, 120);
    alerta(a, "EXCESO DE VELOCIDAD", t.addSecs(60), 3, 180);  // counted, not listed
    alerta(a, "FRENADO BRUSCO", t.addSecs(120), 3, 40);
    alerta(b, "MANIOBRA RARA", t, 3, 30);
    alerta(b, "SOS", t, 1, 30);  // not an infraction

    // One user and one range serve the three infraction datasets, so their different counts come
    // from the queries alone.
    const QList<QPair<QString, QVariant>> p = {{"usuario", cuenta.codigo}, {"fec_ini", kDia}, {"fec_fin", kDia.addDays(1)}};
    // The module's session groups as MySQL 8 does.
    EXPECT_TRUE(Dat_conexion->DI_zavuzuzir->scalar("SELECT @@SESSION.sql_mode").toString().contains("ONLY_FULL_GROUP_BY"));
    SqlQuery *q = Dat_base->Q_infracciones;
    abrir(q, p);
    ASSERT_EQ(q->recordCount(), 2);
    // Keyed by ID because the two rows have the same description, and their order is not part of
    // what is checked.
    QMap<QString, qint64> porId;
    for (q->first(); !q->eof(); q->next()) {
        porId[q->field("ID").asString()] = q->field("INFRACCIONES").asLargeInt();
        EXPECT_EQ(q->field("DESCRIPCION").asString(), "CAMION");
        EXPECT_EQ(q->field("CALIFICACION").asString(), "BUENO");
    }
    // The 180 km/h alert is included in this count. For b the SOS is left out because its type is
    // 1, which leaves one.
    EXPECT_EQ(porId.value(a), 3);
    EXPECT_EQ(porId.value(b), 1);

    abrir(Dat_base->Q_rinfracciones, p);
    // Four alerts of type 3 exist, but the one at 180 km/h is not listed, which leaves two for a
    // and one for b.
    EXPECT_EQ(Dat_base->Q_rinfracciones->recordCount(), 3);

    SqlQuery *c = Dat_base->Q_continf;
    abrir(c, p);
    // One row per device and kind of infraction: EXCESO DE VELOCIDAD and FRENADO BRUSCO for a,
    // MANIOBRA RARA for b.
    ASSERT_EQ(c->recordCount(), 3);
    ASSERT_TRUE(c->locate("ALERTA", "EXCESO DE VELOCIDAD"));
    EXPECT_EQ(c->field("INFRACCION").asLargeInt(), 2);
    // The score is the count times a weight for the kind of infraction, here two at 0.6, which
    // gives 1.2. A kind without a weight, such as MANIOBRA RARA, scores 0.
    EXPECT_DOUBLE_EQ(c->field("CALIFICACION").asFloat(), 2 * 0.6);
    ASSERT_TRUE(c->locate("ALERTA", "MANIOBRA RARA"));
    EXPECT_DOUBLE_EQ(c->field("CALIFICACION").asFloat(), 0);
}

TEST_F(Datos, JornadasBuscanElConductorUnaVezPorFila)
{
    const QString avl = unico("J"), otro = unico("K");
    // The three devices cover the driver cases: right type with a reading, another type, and right
    // type without a reading. The first two also cover a usable and a zero RENDIMIENTO_GALON.
    dispositivo(cuenta.codigo, avl, "AVL CON TAG", {{"TIPO_DISPOSITIVO", tipoAvl}, {"RENDIMIENTO_GALON", 30.0}});
    dispositivo(cuenta.codigo, otro, "OTRO TIPO", {{"RENDIMIENTO_GALON", 0.0}});
    const QString avlSinTag = unico("L");
    dispositivo(cuenta.codigo, avlSinTag, "AVL SIN TAG", {{"TIPO_DISPOSITIVO", tipoAvl}});
    const QDateTime ini = kDia.addSecs(7 * 3600);
    // Shifts share the start time and 100 km, so differences in the results come from the device
    // and the end time. fin is a QVariant so that it can be null.
    auto jornada = [&](const QString &id, const QVariant &fin) {
        m.admin->execute("INSERT INTO jornadas (id, inicio_jornada, fin_jornada, kms, activa) VALUES (:i, :a, :b, 100, 0)",
                         {{"i", id}, {"a", ini}, {"b", fin}});
    };
    // 3 * 3600 + 90 is 10890 seconds, which TIEMPO must show as 03:01:30.
    jornada(avl, ini.addSecs(3 * 3600 + 90));
    jornada(otro, ini.addSecs(3600));
    // A null of type QDateTime is stored as NULL and stands for a shift with no end, for which
    // TIEMPO stays null.
    jornada(avlSinTag, QVariant(QMetaType(QMetaType::QDateTime)));
    const QString tag = unico("T");
    etiquetas << tag;
    m.admin->execute("INSERT INTO registro_rfid (COD_RFID, DESC1, DESC2) VALUES (:c, 'ANA PEREZ', 'LIC 1')", {{"c", tag}});
    // A reading 4 minutes before the shift starts still names its driver.
    m.admin->execute("INSERT INTO rfid (ID, FECHA, COD_RFID) VALUES (:i, :f, :c)", {{"i", avl}, {"f", ini.addSecs(-240)}, {"c", tag}});

    SqlQuery *q = Dat_base->Q_jornadas;
    abrir(q, {{"usuario", cuenta.codigo}, {"fec_ini", kDia}, {"fec_fin", kDia.addDays(1)}});
    ASSERT_EQ(q->recordCount(), 3);
    ASSERT_TRUE(q->locate("id", avl));
    EXPECT_EQ(q->field("CONDUCTOR").asString(), "ANA PEREZ");
    // 100 km at 30 km per gallon is 3.333, rounded to two decimals.
    EXPECT_DOUBLE_EQ(q->field("CONSUMO").asFloat(), 3.33);
    EXPECT_EQ(q->field("TIEMPO").asTime(), QTime(3, 1, 30));
    EXPECT_EQ(q->field("kms").displayText(), "100.00");
    ASSERT_TRUE(q->locate("id", avlSinTag));
    // "-" means that a driver was looked for and not found. The device of the other type gets an
    // empty text instead.
    EXPECT_EQ(q->field("CONDUCTOR").asString(), "-");
    EXPECT_TRUE(q->field("TIEMPO").isNull());
    ASSERT_TRUE(q->locate("id", otro));
    EXPECT_EQ(q->field("CONDUCTOR").asString(), "");
    // A yield of 0 gives a consumption of 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(q->field("CONSUMO").asFloat(), 0);

    // Kept with the fetched row: a new reading shows only after the query is read again.
    m.admin->execute("UPDATE registro_rfid SET DESC1 = 'OTRO' WHERE COD_RFID = :c", {{"c", tag}});
    // Moving the cursor must not compute the driver again: the name stays as it was at fetch time
    // although the registry has changed. The refresh below runs the query and the lookup anew.
    ASSERT_TRUE(q->locate("id", avl));
    EXPECT_EQ(q->field("CONDUCTOR").asString(), "ANA PEREZ");
    q->refresh();
    ASSERT_TRUE(q->locate("id", avl));
    EXPECT_EQ(q->field("CONDUCTOR").asString(), "OTRO");
}

TEST_F(Datos, ViajesConCandadoDelClienteDelUsuario)
{
    const QString id = unico("CD");
    dispositivo(cuenta.codigo, id, "CANDADO 1");
    const qint64 cliente = m.insertar("INSERT INTO candados_clientes (usuario, cliente) VALUES (:u, 'ADUANA')",
                                      {{"u", cuenta.codigo}});
    const qint64 puerto = m.insertar("INSERT INTO candados_puertos (usuario, puerto) VALUES (:u, 'CALLAO')",
                                     {{"u", cuenta.codigo}});
    const qint64 vehiculo = m.insertar("INSERT INTO candados_vehiculos (usuario, vehiculo) VALUES (:u, 'TRACTO 9')",
                                       {{"u", cuenta.codigo}});
    const QDateTime ini = kDia.addSecs(6 * 3600), fin = ini.addSecs(3600);
    // The trip row belongs to another user; its customer is ours.
    const qint64 viaje = m.insertar(
        "INSERT INTO candados_registro (usuario, dispositivo, id_dispositivo, p_salida, p_carga, fecha_inicio, "
        "fecha_fin, estado, cliente) VALUES (:otro, 'CANDADO 1', :i, :p, :p, :a, :b, 'TERMINADO', :c)",
        {{"otro", cuenta.codigo + 100000}, {"i", id}, {"p", puerto}, {"a", ini}, {"b", fin}, {"c", cliente}});
    m.insertar("INSERT INTO candados_reg_veh (registro, vehiculo, observacion) VALUES (:r, :v, 'SELLO OK')",
               {{"r", viaje}, {"v", vehiculo}});
    // One km north every 5 minutes at 40 km/h, then a 12-minute stop.
    for (int i = 0; i <= 6; ++i)
        historial(id, ini.addSecs(300 * i), -12.0 + 0.009 * i, -77.0, i == 3 ? 62.5 : 40);
    // The movement ends at minute 30. These points fill minutes 31 to 42 at the same place with
    // speed 0, inside the one-hour trip, so they make one stop and add no distance.
    for (int i = 1; i <= 12; ++i)
        historial(id, ini.addSecs(1800 + 60 * i), -12.0 + 0.054, -77.0, 0);

    SqlQuery *q = Dat_base->Q_rep_candados;
    // The user asked for is the owner of the customer, not the owner of the trip row, and the trip
    // must still be found.
    abrir(q, {{"usuario", cuenta.codigo}, {"fec_ini", kDia}, {"fec_fin", kDia.addDays(1)}});
    ASSERT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->field("puerto_salida").asString(), "CALLAO");
    // The trip was inserted without a delivery port, and the missing port reads as empty text
    // without dropping the row.
    EXPECT_EQ(q->field("puerto_entrega").asString(), "");
    EXPECT_EQ(q->field("cliente").asString(), "ADUANA");
    EXPECT_EQ(q->field("vehiculos").asString(), "TRACTO 9:SELLO OK\r\n");
    EXPECT_EQ(q->field("conductores").asString(), "");
    // 0.009 degrees of latitude is about 1.0 km, and six steps between seven points give about
    // 6.0. The tolerance allows for the earth radius used in the calculation.
    EXPECT_NEAR(q->field("kms").asFloat(), 6.0, 0.05);
    EXPECT_EQ(q->field("paradas").asInteger(), 1);
    // The fourth point, at i == 3, is the one with 62.5; the other moving points have 40.
    EXPECT_DOUBLE_EQ(q->field("max_vel").asFloat(), 62.5);

    // Computed once per fetched row.
    m.admin->execute("UPDATE candados_reg_veh SET observacion = 'CAMBIADA' WHERE registro = :r", {{"r", viaje}});
    // Moves the cursor on purpose, since a value computed on each move would pick up the change.
    // With one row, next() reaches the end and leaves that row current.
    q->first();
    q->next();
    EXPECT_EQ(q->field("vehiculos").asString(), "TRACTO 9:SELLO OK\r\n");
    q->refresh();
    EXPECT_EQ(q->field("vehiculos").asString(), "TRACTO 9:CAMBIADA\r\n");

    // An unfinished trip is not measured and is marked computed with -1.
    m.admin->execute("UPDATE candados_registro SET estado = 'ACTIVO' WHERE codigo = :c", {{"c", viaje}});
    q->refresh();
    // -1 cannot be a real speed, so it tells a row already handled apart from one still to be
    // computed, while kms stays null.
    EXPECT_DOUBLE_EQ(q->field("max_vel").asFloat(), -1);
    EXPECT_TRUE(q->field("kms").isNull());

    // The active trip gives the loading port of the device's name for a padlock user.
    abrir(Dat_base->Q_candados_activos, {{"usuario", cuenta.codigo + 100000}});
    // Here the user is the owner of the trip row, unlike in the report above. The port comes from
    // p_carga.
    EXPECT_EQ(Dat_base->Q_candados_activos->lookup("id_dispositivo", id, "puerto").toString(), "CALLAO");
    // The trip is registered under a user code outside the test account, so it is removed here by
    // its own code, vehicle lines first.
    m.admin->execute("DELETE FROM candados_reg_veh WHERE registro = :r", {{"r", viaje}});
    m.admin->execute("DELETE FROM candados_registro WHERE codigo = :r", {{"r", viaje}});
}

TEST_F(Datos, SentenciasDeGruposPuntosYGeocercasEscribenUnaFila)
{
    SqlQuery *g = Dat_base->Q_grupos;
    g->append();
    // The owner is filled in on append, before any field is set, so callers do not have to supply
    // it.
    EXPECT_EQ(g->field("usuario").asLargeInt(), cuenta.codigo);
    g->field("grupo").setValue("FLOTA SUR");
    g->field("color").setValue(0x00FF00);
    g->post();
    // The post runs the query again, so the new row is searched for instead of relying on the
    // cursor. Its generated code is then known and can be used for the edit and the delete.
    ASSERT_TRUE(g->locate("grupo", "FLOTA SUR"));
    const qint64 codigo = g->field("codigo").asLargeInt();
    EXPECT_GT(codigo, 0);  // re-run after the post
    g->edit();
    g->field("grupo").setValue("FLOTA NORTE");
    g->post();
    EXPECT_EQ(cuenta_filas("SELECT COUNT(*) FROM grupos WHERE usuario = :u AND grupo = 'FLOTA NORTE'",
                           {{"u", cuenta.codigo}}),
              1);
    // Found by code this time because the name has just changed.
    ASSERT_TRUE(g->locate("codigo", codigo));
    g->remove();
    EXPECT_EQ(cuenta_filas("SELECT COUNT(*) FROM grupos WHERE usuario = :u", {{"u", cuenta.codigo}}), 0);

    SqlQuery *p = Dat_base->Q_p_interes;
    // This query takes a list of users, so even a single one is passed as a QVariantList. The
    // append below must still give the new row one plain user code.
    abrir(p, {{"usuario", QVariantList{cuenta.codigo}}});
    p->append();
    EXPECT_EQ(p->field("usuario").asLargeInt(), cuenta.codigo);
    p->field("descripcion").setValue("BASE");
    p->field("lat").setValue(-12.1);
    p->field("lon").setValue(-77.0);
    p->field("visible").setValue(true);
    // The field is called PUNTO_COLOR but is stored in the column COLOR_PUNTO, where the SQL check
    // below expects 0x0000FF as 255.
    p->field("PUNTO_COLOR").setValue(0x0000FF);
    p->post();
    // No locate is needed here: after the post the cursor must be on the new point with its
    // generated code, or the edit below would change another row.
    EXPECT_EQ(p->field("descripcion").asString(), "BASE");
    EXPECT_GT(p->field("codigo").asLargeInt(), 0);
    EXPECT_EQ(cuenta_filas("SELECT COUNT(*) FROM p_interes WHERE usuario = :u AND COLOR_PUNTO = 255 AND visible = 1",
                           {{"u", cuenta.codigo}}),
              1);
    p->edit();
    p->field("notas").setValue("PORTON AZUL");
    p->post();
    EXPECT_EQ(p->field("notas").asString(), "PORTON AZUL");
    // A post that left the controls disabled would stop bound views from following the dataset.
    EXPECT_FALSE(p->controlsDisabled());
    abrir(Dat_base->Q_stPinteres, {{"usuario", cuenta.codigo}});
    EXPECT_EQ(Dat_base->Q_stPinteres->field("ESTADO").asString(), "ACTIVO");

    SqlQuery *gc = Dat_base->Q_geocercas;
    abrir(gc, {{"usuario", cuenta.codigo}});
    gc->append();
    EXPECT_EQ(gc->field("usuario").asLargeInt(), cuenta.codigo);
    gc->field("descripcion").setValue("PLANTA");
    gc->field("radio").setValue(0.5);
    gc->post();
    EXPECT_EQ(cuenta_filas("SELECT COUNT(*) FROM geocercas WHERE usuario = :u", {{"u", cuenta.codigo}}), 1);
    // Removes straight after the post, so the current row must already carry its generated key for
    // the delete to match it.
    gc->remove();
    EXPECT_EQ(cuenta_filas("SELECT COUNT(*) FROM geocercas WHERE usuario = :u", {{"u", cuenta.codigo}}), 0);
}

TEST_F(Datos, KilometrajeDelPeriodoEnOrdenDeTiempo)
{
    const QString a = unico("KA"), b = unico("KB");
    // Device a has 40 km per gallon to check the division, and b has 0 together with a single
    // reading.
    dispositivo(cuenta.codigo, a, "AAA KM", {{"RENDIMIENTO_GALON", 40.0}});
    dispositivo(cuenta.codigo, b, "BBB KM", {{"RENDIMIENTO_GALON", 0.0}});
    const QDateTime ini = kDia.addSecs(8 * 3600), fin = kDia.addSecs(20 * 3600);
    // Rows written newest first, so a plain scan would meet them in the wrong order.
    historial(a, fin.addSecs(600), 0, 0, 0, 1500);
    historial(a, fin.addSecs(-60), 0, 0, 0, 1350.25);
    historial(a, ini.addSecs(3600), 0, 0, 0, 1200.5);
    historial(a, ini.addSecs(60), 0, 0, 0, 1100);
    historial(a, ini.addSecs(-600), 0, 0, 0, 900);
    historial(b, ini.addSecs(60), 0, 0, 0, 300);

    // listado_kilometraje receives the period but no user, so the account's device list is opened
    // first.
    abrir(Dat_base->Q_dispositivos, {{"usuario", cuenta.codigo}});
    Dat_base->listado_kilometraje(ini, fin, nullptr);
    MemTable *t = Dat_base->VT_kilometrage_global;
    ASSERT_EQ(t->recordCount(), 2);
    t->first();
    EXPECT_EQ(t->field("Dispositivo").asString(), "AAA KM");
    // The last reading in the period minus the first in time: 1350.25 - 1100. The readings of 900
    // and 1500 lie ten minutes outside and must not count, or the result would be 600.
    EXPECT_DOUBLE_EQ(t->field("Recorrido").asFloat(), 250.25);
    // 250.25 km at 40 km per gallon is 6.25625, rounded to 6.26.
    EXPECT_DOUBLE_EQ(t->field("Consumo").asFloat(), 6.26);
    t->next();
    EXPECT_DOUBLE_EQ(t->field("Recorrido").asFloat(), 0);  // one reading only
    EXPECT_DOUBLE_EQ(t->field("Consumo").asFloat(), 0);
}

TEST_F(Datos, UnDispositivoIlegibleNoDetieneLaCarga)
{
    const qint64 grupo = m.insertar("INSERT INTO grupos (usuario, grupo, color) VALUES (:u, 'NEGRO', 0)",
                                    {{"u", cuenta.codigo}});
    const QString a = unico("RA"), b = unico("RB"), c = unico("RC");
    // The course "abc" is not a number. The row must still load with U_DIR empty, and the field
    // must be reported by name.
    dispositivo(cuenta.codigo, a, "primero", {{"UDIRECCION", "abc"}, {"ID_MAIL", "P-1"}, {"GRUPO", grupo}});
    // This row combines a course with decimals, which is cut to 271 and not rounded, and a group
    // code that does not exist, which falls back to SIN AGRUPAR.
    dispositivo(cuenta.codigo, b, "segundo", {{"UDIRECCION", "271.9"}, {"GRUPO", 999999}, {"TIPO_PLAN", 3},
                                              {"UESTADO", "000010000000"}, {"ULAT", -12.0}, {"ULON", -77.0}});
    // The ID is stored with two leading spaces, and the course is null, which is a valid state and
    // not an unreadable value.
    dispositivo(cuenta.codigo, "  " + c, "tercero", {{"UDIRECCION", QVariant()}});
    Dat_base->Q_grupos->refresh();
    abrir(Dat_base->Q_dispositivos, {{"usuario", cuenta.codigo}});

    MemTable *r = Dat_base->VT_registro;
    QMap<QString, QStringList> vacios;
    for (SqlQuery *q = Dat_base->Q_dispositivos; !q->eof(); q->next()) {
        r->append();
        // Copies the current row of Q_dispositivos into the VT_registro row being added, so the
        // append must come first and the post after. It returns the names of the fields it left
        // empty because their value could not be read.
        const QStringList v = Dat_base->llenar_registro_dispositivo();
        vacios[r->field("ID").asString()] = v;
        r->post();
    }
    ASSERT_EQ(r->recordCount(), 3);
    EXPECT_EQ(vacios.value(a), QStringList({"U_DIR"}));
    EXPECT_TRUE(vacios.value(b).isEmpty());
    EXPECT_TRUE(vacios.value(c).isEmpty());  // no course yet: empty, nothing to report

    ASSERT_TRUE(r->locate("ID", a));
    // The description is put in upper case and joined to ID_MAIL with " - ". Device b has no
    // ID_MAIL and so gets no separator.
    EXPECT_EQ(r->field("DISPOSITIVO").asString(), "PRIMERO - P-1");
    EXPECT_TRUE(r->field("U_DIR").isNull());
    EXPECT_EQ(r->field("GRUPO").asString(), "NEGRO");
    EXPECT_EQ(r->field("GRUPOCOLOR").asInteger(), 0x00FF00);  // colour 0 keeps the default
    EXPECT_EQ(r->field("PRENDER").asString(), "ON#");
    EXPECT_EQ(r->field("SEGUROS1").asString(), "LOCK#");
    EXPECT_TRUE(r->field("VISUALIZAR").asBoolean());
    ASSERT_TRUE(r->locate("ID", b));
    EXPECT_EQ(r->field("DISPOSITIVO").asString(), "SEGUNDO");
    EXPECT_EQ(r->field("U_DIR").asInteger(), 271);
    EXPECT_EQ(r->field("GRUPO").asString(), "SIN AGRUPAR");
    // A device whose group is missing gets the same default colour as one whose group has colour
    // 0.
    EXPECT_EQ(r->field("GRUPOCOLOR").asInteger(), 0x00FF00);
    EXPECT_EQ(r->field("PLAN").asString(), "3");
    EXPECT_EQ(r->field("ENCENDIDO").asInteger(), ReglasBase::COLOR_LIMA);
    // The filter text is the device name and the group name joined without a separator.
    EXPECT_EQ(r->field("FILTRO").asString(), "SEGUNDOSIN AGRUPAR");
    ASSERT_TRUE(r->locate("ID", c));  // trimmed
    EXPECT_TRUE(r->field("U_DIR").isNull());
}

TEST_F(Datos, ComandosYMensajesSeAgreganFilaPorFila)
{
    const QString id = unico("CM");
    const QString numero = unico("9");
    SqlQuery *c = Dat_base->Q_comandos;
    // Opened without parameters and expected to be empty: the dataset serves to add commands, not
    // to list earlier ones.
    c->close();
    c->open();
    EXPECT_TRUE(c->isEmpty());
    c->append();
    c->field("USUARIO").setValue(cuenta.usuario);
    c->field("ID_DISPOSITIVO").setValue(id);
    c->field("COMANDO").setValue("ODOMETRO,123456");
    c->field("ENVIADO").setValue(false);
    c->field("FECHA").setValue(kDia);
    c->post();
    // The generated code must be available right after the post, without opening the dataset
    // again.
    EXPECT_GT(c->field("CODIGO").asLargeInt(), 0);
    EXPECT_EQ(cuenta_filas("SELECT COUNT(*) FROM comandos_gprs WHERE ID_DISPOSITIVO = :i AND ENVIADO = 0", {{"i", id}}), 1);

    SqlQuery *h = Dat_base->Q_historial_mensajes;
    abrir(h, {{"numero", numero}, {"inicio", kDia}, {"fin", kDia.addDays(1)}});
    EXPECT_TRUE(h->isEmpty());
    h->append();
    h->field("FECHA").setValue(kDia.addSecs(3600));
    h->field("TIPO_DISPOSITIVO").setValue("IT TIPO");
    h->field("MENSAJE").setValue("RESET#");
    h->field("TIPO_MENSAJE").setValue("REINICIO");
    h->field("CANTIDAD_MENSAJES").setValue(1);
    h->field("NUMERO").setValue(numero);
    h->field("ID_DISPOSITIVO").setValue(id);
    h->post();
    // Read again from the server, so the row must match the number and the range. Its time is one
    // hour after the start.
    abrir(h, {{"numero", numero}, {"inicio", kDia}, {"fin", kDia.addDays(1)}});
    ASSERT_EQ(h->recordCount(), 1);
    h->edit();
    h->field("CANTIDAD_MENSAJES").setValue(h->field("CANTIDAD_MENSAJES").asInteger() + 1);
    h->post();
    // This selects the counter itself and not a count of rows: it was saved as 1 and raised by
    // one.
    EXPECT_EQ(cuenta_filas("SELECT CANTIDAD_MENSAJES FROM historial_mensajes WHERE NUMERO = :n", {{"n", numero}}), 2);

    // These rows are tied to the generated ID and number, so the test deletes them by those
    // values.
    m.admin->execute("DELETE FROM comandos_gprs WHERE ID_DISPOSITIVO = :i", {{"i", id}});
    m.admin->execute("DELETE FROM historial_mensajes WHERE NUMERO = :n", {{"n", numero}});
}

TEST_F(Datos, ElNombreLlevaElPuertoDelViajeActivoDeUnUsuarioConCandados)
{
    const QString id = unico("PA");
    dispositivo(cuenta.codigo, id, "contenedor", {{"ID_MAIL", "CNT-1"}});
    const qint64 puerto = m.insertar("INSERT INTO candados_puertos (usuario, puerto) VALUES (:u, 'PAITA')",
                                     {{"u", cuenta.codigo}});
    m.insertar("INSERT INTO candados_registro (usuario, id_dispositivo, p_carga, estado) VALUES (:u, :i, :p, 'ACTIVO')",
               {{"u", cuenta.codigo}, {"i", id}, {"p", puerto}});
    // Padlock use is a flag on the user. The user row was read in SetUp, so it must be refreshed
    // before the catalogues are opened again, or Q_candados_activos would be decided on the old
    // value.
    m.admin->execute("UPDATE usuarios SET CANDADOS = 1 WHERE CODIGO = :u", {{"u", cuenta.codigo}});
    Dat_base->Q_usuario->refresh();
    Dat_base->abrir_catalogos();
    ASSERT_TRUE(Dat_base->Q_candados_activos->active());

    abrir(Dat_base->Q_dispositivos, {{"usuario", cuenta.codigo}});
    Dat_base->VT_registro->append();
    // An empty list means that no field was unreadable. The port is looked up by device ID in the
    // active trips while the row is filled.
    EXPECT_TRUE(Dat_base->llenar_registro_dispositivo().isEmpty());
    Dat_base->VT_registro->post();
    // The loading port follows the usual name after a space: "CONTENEDOR - CNT-1" and then
    // "PAITA".
    EXPECT_EQ(Dat_base->VT_registro->field("DISPOSITIVO").asString(), "CONTENEDOR - CNT-1 PAITA");
}
