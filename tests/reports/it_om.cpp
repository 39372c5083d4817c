// The mobilization orders' data module against the sandbox: a new order's defaults, the
// required values, the device chosen by description giving the plate and the device, the stored
// QR picture written and read back, and an order whose device is gone keeping its own.
#include "SesionPrincipal.h"
#include "Da_om.h"
#include "ReglasOm.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "dataset/SqlQuery.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

using namespace sesion;

namespace {

// The clock is frozen here so the creation date can be compared exactly, down to the second. The
// orders in the tests start on other days, so a mix-up of the two dates would show.
const QDateTime kAhora(QDate(2025, 3, 14), QTime(17, 45, 10));

// The text zbarimg reads in a stored picture.
QString leer_qr(const QByteArray &imagen)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("qr.bmp"));
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(imagen);
    // Closing flushes the buffered bytes; zbarimg is another process and would otherwise find an
    // incomplete file.
    f.close();
    QProcess p;
    // With --raw only the decoded text is printed, without the symbology name in front; the final
    // newline is trimmed below.
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), archivo});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class Ordenes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        m.iniciar(true);
        cuenta.crear(m);
        ASSERT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
        Clock::setFixed(kAhora);
        // The devices go in before the module opens its queries, so the list read at that point
        // already has them. C is the inactive one.
        dispositivo("A", "HILUX GERENCIA", "ABC-1234", true);
        dispositivo("B", "CAMRY LOGISTICA", "XYZ-987", true);
        dispositivo("C", "VAN DE BAJA", "OLD-111", false);
        om = std::make_unique<TDat_om>();
        // Both queries are limited to the test account, and the parameter has to be set before
        // each is opened.
        for (SqlQuery *q : {om->Q_om, om->Q_dispositivos}) {
            q->param("usuario").setValue(cuenta.codigo);
            q->open();
        }
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped the test, and then there is no session
        // to clean up.
        if (!TestEnv::available())
            return;
        // The module is released while the session is still up, and the orders are deleted by
        // account code before the account itself goes.
        om.reset();
        Clock::reset();
        m.admin->execute("DELETE FROM om_ordenesmovilizacion WHERE USUARIO = :u", {{"u", cuenta.codigo}});
        cuenta.borrar(m);
        m.terminar();
    }

    // The account code makes the identifier the account's own: code 57 with suffix B gives OM57B.
    QString id(const char *sufijo) const { return QStringLiteral("OM%1%2").arg(cuenta.codigo).arg(QLatin1String(sufijo)); }

    void dispositivo(const char *sufijo, const char *descripcion, const char *placa, bool activo)
    {
        // The plate is stored in ID_MAIL. ACTIVO_RENOVACION is 1 for every device, so only ACTIVO
        // tells them apart.
        m.admin->execute("INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, ACTIVO, ACTIVO_RENOVACION) "
                         "VALUES (:u, :id, :d, :p, :a, 1)",
                         {{"u", cuenta.codigo}, {"id", id(sufijo)}, {"d", descripcion}, {"p", placa}, {"a", activo}});
    }

    // A new order with every required value but the device, which the description gives.
    void nueva(const QString &vehiculo, const QDateTime &inicio)
    {
        // Leaves the dataset in insert state: the caller must post or cancel before starting
        // another order.
        SqlQuery &q = *om->Q_om;
        q.append();
        q.field("DESCRIPCION_VEHICULO").setValue(vehiculo);
        q.field("MODELO_VEHICULO").setValue("TOYOTA HILUX");
        q.field("FECHA_INICIO").setValue(inicio);
        q.field("FECHA_FIN").setValue(inicio.addSecs(8 * 3600));
        q.field("NUMERO_OCUPANTES").setValue(3);
        q.field("NOMBRE_SOLICITANTE").setValue("ANA RIOS");
        q.field("CARGO_SOLICITANTE").setValue("GERENTE");
    }

    QVariantMap fila(qint64 codigo)
    {
        // Reads the table through the admin connection, not the module's dataset, so it shows what
        // was really saved. CONCAT_WS leaves out NULL values, so the pieces line up with their
        // names only when all five columns are filled.
        const QVariant v = m.admin->scalar("SELECT CONCAT_WS('|', ID_DISPOSITIVO, PLACA, ESTADO, USUARIO, "
                                           "DATE_FORMAT(FECHA_CREACION, '%Y-%m-%d %H:%i:%s')) "
                                           "FROM om_ordenesmovilizacion WHERE CODIGO = :c",
                                           {{"c", codigo}});
        const QStringList p = v.toString().split('|');
        return {{"ID", p.value(0)}, {"PLACA", p.value(1)}, {"ESTADO", p.value(2)}, {"USUARIO", p.value(3)},
                {"CREACION", p.value(4)}};
    }

    QByteArray qr_guardado(qint64 codigo)
    {
        return m.admin->scalar("SELECT QR FROM om_ordenesmovilizacion WHERE CODIGO = :c", {{"c", codigo}}).toByteArray();
    }

    Programa m;
    Cuenta cuenta;
    std::unique_ptr<TDat_om> om;
};

} // namespace

TEST_F(Ordenes, NuevaOrdenTomaPlacaYDispositivoDelVehiculoElegidoYGuardaSuQr)
{
    nueva("CAMRY LOGISTICA", QDateTime(QDate(2025, 3, 15), QTime(8, 30)));
    SqlQuery &q = *om->Q_om;
    // Nobody has set these two fields: they are filled on append, before any post.
    EXPECT_EQ(q.field("ESTADO").asString(), "SOLICITADA");
    EXPECT_EQ(q.field("FECHA_CREACION").asDateTime(), kAhora);
    q.post();

    // The key is available from the dataset right after the post, without a refresh.
    const qint64 codigo = q.field("CODIGO").asLargeInt();
    ASSERT_GT(codigo, 0);
    const QVariantMap f = fila(codigo);
    EXPECT_EQ(f["ID"].toString(), id("B"));
    EXPECT_EQ(f["PLACA"].toString(), "XYZ-987");
    EXPECT_EQ(f["ESTADO"].toString(), "SOLICITADA");
    EXPECT_EQ(f["USUARIO"].toString(), QString::number(cuenta.codigo));
    EXPECT_EQ(f["CREACION"].toString(), "2025-03-14 17:45:10");
    EXPECT_EQ(q.field("QR").asString(), "SOLICITADA;15/03/2025 08:30:00;XYZ-987");

    // The picture is in the table's QR column, the same the dataset shows.
    const QByteArray guardado = qr_guardado(codigo);
    ASSERT_FALSE(guardado.isEmpty());
    // BM is the signature that opens a BMP file.
    EXPECT_TRUE(guardado.startsWith("BM"));
    EXPECT_EQ(leer_qr(guardado), "SOLICITADA;15/03/2025 08:30:00;XYZ-987");
    EXPECT_EQ(q.field("IMAGEN_QR").asBytes(), guardado);
}

TEST_F(Ordenes, CambiarSoloElEstadoCambiaElQrGuardadoDeEsaOrden)
{
    // A start at midnight is chosen on purpose: the QR text then carries the date alone,
    // 15/03/2025, while a start at 08:30 adds the time.
    nueva("HILUX GERENCIA", QDateTime(QDate(2025, 3, 15), QTime(0, 0)));
    om->Q_om->post();
    nueva("CAMRY LOGISTICA", QDateTime(QDate(2025, 3, 16), QTime(9, 0)));
    om->Q_om->post();
    SqlQuery &q = *om->Q_om;
    // The second order was the last one posted, so the cursor has to go back to the first before
    // the edit.
    ASSERT_TRUE(q.locate("DESCRIPCION_VEHICULO", "HILUX GERENCIA"));
    const qint64 primera = q.field("CODIGO").asLargeInt();
    const qint64 segunda = m.admin->scalar("SELECT MAX(CODIGO) FROM om_ordenesmovilizacion WHERE USUARIO = :u",
                                           {{"u", cuenta.codigo}}).toLongLong();
    // Kept from before the edit, to compare the other order's picture byte by byte afterwards.
    const QByteArray otra = qr_guardado(segunda);
    EXPECT_EQ(leer_qr(qr_guardado(primera)), "SOLICITADA;15/03/2025;ABC-1234");

    q.edit();
    q.field("ESTADO").setValue("ACEPTADA");
    q.post();
    EXPECT_EQ(leer_qr(qr_guardado(primera)), "ACEPTADA;15/03/2025;ABC-1234");
    EXPECT_EQ(fila(primera)["ESTADO"].toString(), "ACEPTADA");
    // Only that order was written.
    EXPECT_EQ(qr_guardado(segunda), otra);
    EXPECT_EQ(fila(segunda)["ESTADO"].toString(), "SOLICITADA");
}

TEST_F(Ordenes, SinVehiculoQueCoincidaSeConservanPlacaYDispositivoGuardados)
{
    // An order of a device that is no longer active: the list does not offer it.
    m.admin->execute("INSERT INTO om_ordenesmovilizacion (ID_DISPOSITIVO, MODELO_VEHICULO, FECHA_CREACION, FECHA_INICIO, "
                     "FECHA_FIN, NUMERO_OCUPANTES, PLACA, NOMBRE_SOLICITANTE, CARGO_SOLICITANTE, USUARIO, ESTADO, "
                     "DESCRIPCION_VEHICULO) VALUES (:id, 'VAN', '2025-03-01 10:00:00', '2025-03-02 07:00:00', "
                     "'2025-03-02 18:00:00', 2, 'OLD-111', 'LUIS', 'JEFE', :u, 'ACEPTADA', 'VAN DE BAJA')",
                     {{"id", id("C")}, {"u", cuenta.codigo}});
    SqlQuery &q = *om->Q_om;
    // The row was inserted through the admin connection after SetUp opened the query, so the
    // dataset needs a refresh to find it.
    q.refresh();
    ASSERT_TRUE(q.locate("DESCRIPCION_VEHICULO", "VAN DE BAJA"));
    const qint64 codigo = q.field("CODIGO").asLargeInt();
    q.edit();
    q.field("ESTADO").setValue("FINALIZADA");
    q.post();
    const QVariantMap f = fila(codigo);
    // The description matches no offered device, yet posting a change of state keeps the stored
    // identifier and plate instead of emptying them.
    EXPECT_EQ(f["ID"].toString(), id("C"));
    EXPECT_EQ(f["PLACA"].toString(), "OLD-111");
    EXPECT_EQ(leer_qr(qr_guardado(codigo)), "FINALIZADA;02/03/2025 07:00:00;OLD-111");

    // Choosing an offered vehicle changes both.
    q.edit();
    // Now the description matches device A, so the post replaces the identifier and the plate
    // together.
    q.field("DESCRIPCION_VEHICULO").setValue("HILUX GERENCIA");
    q.post();
    EXPECT_EQ(fila(codigo)["ID"].toString(), id("A"));
    EXPECT_EQ(fila(codigo)["PLACA"].toString(), "ABC-1234");
}

TEST_F(Ordenes, SinUnValorObligatorioNoSeGuarda)
{
    const struct {
        const char *campo;
    } casos[] = {{"FECHA_INICIO"}, {"FECHA_FIN"}, {"NUMERO_OCUPANTES"}, {"NOMBRE_SOLICITANTE"},
                 {"CARGO_SOLICITANTE"}, {"MODELO_VEHICULO"}};
    SqlQuery &q = *om->Q_om;
    for (const auto &c : casos) {
        nueva("HILUX GERENCIA", QDateTime(QDate(2025, 3, 15), QTime(8, 0)));
        // Everything else is filled in, so the rejection can only come from the field just
        // cleared.
        q.field(c.campo).clear();
        EXPECT_THROW(q.post(), UserError) << c.campo;
        // A rejected post leaves the new row open with its values; the cancel discards it so the
        // next case starts from a clean append.
        EXPECT_EQ(q.state(), DataSetState::Insert) << c.campo;
        q.cancel();
    }
    // No vehicle chosen: no device.
    nueva("", QDateTime(QDate(2025, 3, 15), QTime(8, 0)));
    // The message is checked as well as the type, to show that the missing device stopped the post
    // and not another required value.
    try {
        q.post();
        ADD_FAILURE() << "saved without a device";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.message().contains("ID_DISPOSITIVO")) << e.message().toStdString();
    }
    q.cancel();
    // None of the rejected posts may have reached the table; the count is zero because the account
    // belongs to this test alone.
    EXPECT_EQ(m.admin->scalar("SELECT COUNT(*) FROM om_ordenesmovilizacion WHERE USUARIO = :u", {{"u", cuenta.codigo}})
                  .toInt(),
              0);
}
