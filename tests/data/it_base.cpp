// Sign-in, the sign-in record, the SMS and odometer calls and the alert-sound file of the main
// data module, against the sandbox MariaDB and the application-server stand-in.
#include "SesionPrincipal.h"
#include "FakeHttpServer.h"
#include "base/Errors.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace sesion;

namespace {

// Starts each test with fresh modules and an account of its own, not signed in yet. A test that
// needs a user calls ingresar, which lets it first set what the sign-in should meet.
class Base : public ::testing::Test {
protected:
    Programa m;
    Cuenta cuenta;

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        // Must come before crear, which inserts its rows through the admin connection opened here.
        m.iniciar(true);
        cuenta.crear(m);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp skipped the test, and then there is nothing to
        // remove.
        if (!TestEnv::available())
            return;
        cuenta.borrar(m);
        m.terminar();
    }

    void ingresar()
    {
        // The detailed call is used so that a failure reports which result came back, not just
        // false.
        ASSERT_EQ(Dat_base->buscar_usuario_servidor_detalle(cuenta.usuario, cuenta.clave),
                  TDat_base::ResultadoIngreso::Correcto);
    }
};

} // namespace

TEST_F(Base, IngresoCorrectoApuntaLaConexionAlServidorQueDiceElServidorDeAplicaciones)
{
    // Before the sign-in the connection still has the host from the override, so the change below
    // can only come from the get_server answer.
    EXPECT_EQ(Dat_conexion->DI_zavuzuzir->server(), "127.0.0.2");
    EXPECT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
    EXPECT_EQ(Dat_conexion->DI_zavuzuzir->server(), "127.0.0.1");
    EXPECT_TRUE(Dat_conexion->DI_zavuzuzir->isOpen());
    EXPECT_EQ(Dat_base->Q_usuario->recordCount(), 1);
    EXPECT_EQ(Dat_base->Q_usuario->field("CODIGO").asLargeInt(), cuenta.codigo);
    EXPECT_EQ(Dat_base->usuario, cuenta.usuario);
    EXPECT_EQ(Dat_base->pais, "PE");
    const auto llamadas = m.servidor.llamadas();
    // One sign-in asks the application server once, with the user and password exactly as typed.
    ASSERT_EQ(llamadas.size(), 1);
    EXPECT_EQ(llamadas[0].metodo, "get_server");
    EXPECT_EQ(llamadas[0].argumentos, QStringList({cuenta.usuario, cuenta.clave}));
}

TEST_F(Base, UnPrimerIntentoSinFilaYLuegoElCorrectoIngresa)
{
    // The server knows the login but the database row does not match the password.
    m.logins.insert(cuenta.usuario + "\nOtraClave", "127.0.0.1");
    EXPECT_EQ(Dat_base->buscar_usuario_servidor_detalle(cuenta.usuario, "OtraClave"),
              TDat_base::ResultadoIngreso::Incorrecto);
    EXPECT_TRUE(Dat_base->usuario.isEmpty());
    // Same host again: the user query still runs with the new texts.
    EXPECT_EQ(Dat_base->buscar_usuario_servidor_detalle(cuenta.usuario, cuenta.clave),
              TDat_base::ResultadoIngreso::Correcto);
    EXPECT_EQ(Dat_base->usuario, cuenta.usuario);
    // The service compares upper-cased texts under a case-blind collation.
    m.logins.insert(cuenta.usuario.toUpper() + "\nclave1", "127.0.0.1");
    EXPECT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario.toUpper(), "clave1"));
}

// Runs a table of failures, each prepared by changing one thing in an otherwise working setup, and
// checks that the result tells a wrong login, a missing application server and a missing database
// apart.
TEST_F(Base, CadaFallaDeIngresoDaSuResultadoDentroDelTiempo)
{
    using R = TDat_base::ResultadoIngreso;
    struct Caso {
        const char *nombre;
        std::function<void()> preparar;
        QString clave;
        R esperado;
    };
    // The host before any sign-in, which a failure that yields no database host must leave in
    // place.
    const QString host0 = Dat_conexion->DI_zavuzuzir->server();
    const Caso casos[] = {
        {"credenciales incorrectas (respuesta vacia)", [] {}, "incorrecta", R::Incorrecto},
        {"respuesta de error", [&] { m.servidor.mode = AppServerStandIn::Mode::ErrorReply; }, cuenta.clave, R::SinServidor},
        {"error http", [&] { m.servidor.mode = AppServerStandIn::Mode::HttpError; }, cuenta.clave, R::SinServidor},
        {"servidor detenido", [&] { m.servidor.mode = AppServerStandIn::Mode::Stall; }, cuenta.clave, R::SinServidor},
        {"servidor inalcanzable",
         [&] {
             auto c = m.conexionServidor();
             // A port where nothing listens, so the connection is refused instead of timing out.
             c.Port = QUrl(FakeHttpServer::closedUrl()).port();
             Dat_base->setConexionServidor(c);
         },
         cuenta.clave, R::SinServidor},
        {"base de datos inalcanzable",
         [&] { m.logins.insert(cuenta.usuario + "\n" + cuenta.clave, "127.0.0.2"); }, cuenta.clave, R::SinBaseDatos},
    };
    for (const auto &c : casos) {
        // The server mode, the client and the login are restored before each case, since the
        // previous one changed some of them. preparar must run after this, or its change would be
        // undone.
        m.servidor.mode = AppServerStandIn::Mode::Normal;
        Dat_base->setConexionServidor(m.conexionServidor());
        // Inserting an existing key replaces its value, so the pair has one host at a time.
        m.logins.insert(cuenta.usuario + "\n" + cuenta.clave, "127.0.0.1");
        c.preparar();
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(Dat_base->buscar_usuario_servidor_detalle(cuenta.usuario, c.clave), c.esperado) << c.nombre;
        EXPECT_FALSE(Dat_base->buscar_usuario_servidor(cuenta.usuario, c.clave)) << c.nombre;
        // The limit covers both attempts of the case, the detailed one and the plain one.
        EXPECT_LT(t.elapsed(), 14000) << c.nombre;
        // With the database unreachable a host was already received, so the connection may have
        // been moved. In the other cases no host arrived.
        if (c.esperado != R::SinBaseDatos) {
            EXPECT_EQ(Dat_conexion->DI_zavuzuzir->server(), host0) << c.nombre;  // nothing else changes
        }
    }
    // Afterwards a right login still works.
    m.servidor.mode = AppServerStandIn::Mode::Normal;
    Dat_base->setConexionServidor(m.conexionServidor());
    m.logins.insert(cuenta.usuario + "\n" + cuenta.clave, "127.0.0.1");
    // None of the failures may leave state behind that blocks a later sign-in.
    EXPECT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
}

TEST_F(Base, ElRegistroDeIngresoLlegaUnaVezConUsuarioDireccionesMaquinaYVersion)
{
    FakeHttpServer ip;
    ip.route("/", [](const FakeHttpCall &) { return FakeHttpServer::reply(200, "203.0.113.7", 0, "text/plain"); });
    // Set before the sign-in, so the public address is asked from the local server and the test
    // needs no outside service.
    Settings::setOverride("servicios/ip_publica", ip.baseUrl() + "/");
    ingresar();
    Dat_base->conexion("2.7.0.1");
    auto filas = [&] {
        return m.admin->scalar("SELECT COUNT(*) FROM conexiones WHERE C_USUARIO = :u", {{"u", cuenta.codigo}}).toInt();
    };
    // The record may arrive after conexion has returned, so the table is polled while events run,
    // for up to ten seconds.
    ASSERT_TRUE(esperar([&] { return filas() >= 1; }, 10000));
    // The condition never holds, so this waits 300 ms and gives a second, unwanted row time to
    // appear before the count.
    esperar([] { return false; }, 300);
    EXPECT_EQ(filas(), 1);
    // The age of the row is worked out by the database, so the clocks of the two machines need not
    // agree.
    QSqlQuery q = m.admin->run("SELECT USUARIO, IP_INTERNET, IP_LOCAL, MAQUINA, VERSION, C_DISTRIBUIDOR, "
                               "TIMESTAMPDIFF(SECOND, FECHA, NOW()) FROM conexiones WHERE C_USUARIO = ?",
                               {cuenta.codigo}, true);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), cuenta.usuario + ":" + cuenta.descripcion);
    const QString internet = TesviCore->IPInternet();
    // The expected values are cut to 200, 15 and 40 characters, as the stored ones are; a long
    // machine name is therefore compared by its first 40.
    EXPECT_EQ(q.value(1).toString(), internet.left(200));
    EXPECT_EQ(q.value(2).toString(), TesviCore->IPLocal().left(15));
    EXPECT_EQ(q.value(3).toString(), TTesviCore::MaquinaLocal().left(40));
    EXPECT_EQ(q.value(4).toString(), "2.7.0.1");
    EXPECT_EQ(q.value(5).toLongLong(), cuenta.distribuidor);
    EXPECT_LE(q.value(6).toInt(), 60);
}

TEST_F(Base, ComandoSmsEnviaExactamenteLosArgumentos)
{
    ingresar();
    Dat_base->version_software = "ZaruruzezA 2.7.0.1";
    // Forgets the get_server call of the sign-in, so the counts below concern the SMS calls alone.
    m.servidor.limpiar();
    // A number of "0" or an empty command is answered with a fixed text, before the server is
    // contacted.
    EXPECT_EQ(Dat_base->enviar_comando_sms("0", "RESET#", 1, true), "DISPOSITIVO SIN NUMERO DE SIM CARD");
    EXPECT_EQ(Dat_base->enviar_comando_sms("999111222", "", 1, true), "DISPOSITIVO NO DISPONE DE ESTE COMANDO");
    EXPECT_TRUE(m.servidor.llamadas().isEmpty());

    EXPECT_EQ(Dat_base->enviar_comando_sms("999111222", "RESET#", 7, false), "MENSAJE ENVIADO");
    auto llamadas = m.servidor.llamadas();
    ASSERT_EQ(llamadas.size(), 1);
    EXPECT_EQ(llamadas[0].metodo, "enviar_comando_sms");
    // In order: the database host, the distributor's code, its short number, the user joined to
    // the program version, the destination and the command. The 7 and the false of the call are
    // not sent.
    EXPECT_EQ(llamadas[0].argumentos,
              QStringList({"127.0.0.1", QString::number(cuenta.distribuidor), "5050",
                           cuenta.usuario + ":ZaruruzezA 2.7.0.1", "999111222", "RESET#"}));

    // The short number is read again from the database at every call.
    m.admin->execute("UPDATE distribuidores SET NUMERO_CORTO = 'abc' WHERE CODIGO = :d", {{"d", cuenta.distribuidor}});
    m.servidor.limpiar();
    // A short number that is not numeric stops the call with an error, and the empty call list
    // shows that it happens before anything is sent.
    EXPECT_ANY_THROW(Dat_base->enviar_comando_sms("999111222", "RESET#", 1, true));
    EXPECT_TRUE(m.servidor.llamadas().isEmpty());
    // A failing server call reaches the caller.
    m.admin->execute("UPDATE distribuidores SET NUMERO_CORTO = '77' WHERE CODIGO = :d", {{"d", cuenta.distribuidor}});
    // The short number is valid again by now, so the error below can only come from the server's
    // reply.
    m.servidor.mode = AppServerStandIn::Mode::ErrorReply;
    EXPECT_THROW(Dat_base->enviar_comando_sms("999111222", "RESET#", 1, true), EServerMethodError);
}

TEST_F(Base, OdometroEnviaLosArgumentosYDiceSiElServidorLoRechazo)
{
    ingresar();
    m.servidor.limpiar();
    EXPECT_TRUE(Dat_base->modificarOdometro(123456, "IT-ODO-1"));
    auto llamadas = m.servidor.llamadas();
    ASSERT_EQ(llamadas.size(), 1);
    EXPECT_EQ(llamadas[0].metodo, "odometro");
    // The host, the device, the user's code and the new reading go as text, with the reading last.
    EXPECT_EQ(llamadas[0].argumentos,
              QStringList({"2", "127.0.0.1", "IT-ODO-1", QString::number(cuenta.codigo), "123456"}));

    // An error reply, an HTTP error and a dropped connection all end in false, unlike
    // enviar_comando_sms, which lets the error through.
    for (auto modo : {AppServerStandIn::Mode::ErrorReply, AppServerStandIn::Mode::HttpError, AppServerStandIn::Mode::Drop}) {
        m.servidor.mode = modo;
        EXPECT_FALSE(Dat_base->modificarOdometro(1000, "IT-ODO-1")) << int(modo);
    }
    // Called before the files are read, so that the lines of the failed calls can be found in
    // them. The texts of all matching files are joined, since the test does not depend on which
    // one holds the line.
    TesviCore->vaciar_log();
    const QDir logs(TesviCore->carpeta_logs());
    QString texto;
    for (const QString &f : logs.entryList({"log_*.log"}, QDir::Files)) {
        QFile file(logs.filePath(f));
        if (file.open(QIODevice::ReadOnly))
            texto += QString::fromUtf8(file.readAll());
    }
    EXPECT_TRUE(texto.contains("Modificar odometro ")) << texto.toStdString();
}

TEST_F(Base, DescontarSmsEscribeUnaSolaFila)
{
    ingresar();
    Dat_base->descontar_sms(3);
    // crear gives the account 20 messages, so 3 spent leaves 17, both in the table and in the open
    // query without a refresh.
    EXPECT_EQ(m.admin->scalar("SELECT NRO_SMS FROM usuarios WHERE CODIGO = :u", {{"u", cuenta.codigo}}).toInt(), 17);
    EXPECT_EQ(Dat_base->Q_usuario->field("NRO_SMS").asInteger(), 17);
}

// Follows the sound file through its life: missing, written by additions, read by a new module,
// rewritten by a deletion, damaged, and replaced by a table with other fields. Loading must never
// write it, or a failed load would destroy the user's choices.
TEST_F(Base, ElArchivoDeSonidosVaYVuelveYUnaCargaNuncaLoVacia)
{
    ingresar();
    const QString archivo = Dat_base->archivo_sonidos();
    EXPECT_EQ(QFileInfo(archivo).fileName(), QString::number(cuenta.codigo) + "_sonidos.qerv");
    // Both sides are made absolute, so a relative folder or a trailing slash does not matter.
    EXPECT_EQ(QFileInfo(archivo).absolutePath(), QFileInfo(Dat_zaruruzeza->ruta_sonidos).absoluteFilePath());

    Dat_base->cargar_sonidos_alerta();  // no file yet
    EXPECT_TRUE(Dat_base->MT_alertaSonido->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(archivo));

    // An addition writes the file at once, without a separate save.
    Dat_base->agregarSonidoAlerta("SOS", "sound/sos.wav");
    ASSERT_TRUE(QFileInfo::exists(archivo));
    MemTable *t = Dat_base->MT_alertaSonido;
    ASSERT_TRUE(t->locate("ALERTA", "SOS"));
    // The colour is set by hand so that the later addition for the same alert can show that it
    // changes the sound alone.
    t->edit();
    t->field("COLOR_ALERTA").setValue(0x0000FF);
    t->post();
    Dat_base->agregarSonidoAlerta("EXCESO DE VELOCIDAD", "sound/exceso.wav");
    Dat_base->agregarSonidoAlerta("SOS", "sound/sos2.wav");  // replaces the sound, keeps the colour
    Dat_base->agregarSonidoAlerta("sos", "sound/otra.wav");  // case counts: a row of its own
    // SOS, EXCESO DE VELOCIDAD and sos: the second SOS updated its row instead of adding one.
    EXPECT_EQ(t->recordCount(), 3);

    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The exact bytes, kept to restore the file later and to prove that a load does not change it.
    const QByteArray guardado = f.readAll();
    f.close();

    // A fresh module of the same user reads the same rows back, and the load leaves the file alone.
    m.terminar();
    m.iniciar(true);
    ingresar();
    // This addition also writes the file, so the saved bytes are put back below before the load.
    Dat_base->agregarSonidoAlerta("TEMPORAL", "x.wav");  // rows from before the load
    QFile::remove(archivo);
    QFile w(archivo);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    w.write(guardado);
    w.close();
    Dat_base->cargar_sonidos_alerta();
    // Fetched again, because the earlier pointer belonged to the module that terminar deleted.
    t = Dat_base->MT_alertaSonido;
    // Three and not four: the load replaces the rows in memory instead of adding to them.
    EXPECT_EQ(t->recordCount(), 3);
    ASSERT_TRUE(t->locate("ALERTA", "SOS"));
    EXPECT_EQ(t->field("RUTA_SONIDO").asString(), "sound/sos2.wav");
    EXPECT_EQ(t->field("COLOR_ALERTA").asInteger(), 0x0000FF);
    ASSERT_TRUE(t->locate("ALERTA", "sos"));
    EXPECT_EQ(t->field("RUTA_SONIDO").asString(), "sound/otra.wav");
    EXPECT_FALSE(t->locate("ALERTA", "TEMPORAL"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing whole contents also catches a rewrite that holds the same rows in another form.
    EXPECT_EQ(f.readAll(), guardado);
    f.close();

    // Deleting a row writes the file again.
    ASSERT_TRUE(t->locate("ALERTA", "sos"));
    t->remove();
    // Loading again reads the two remaining rows from disk, which shows that the deletion reached
    // the file.
    Dat_base->cargar_sonidos_alerta();
    EXPECT_EQ(Dat_base->MT_alertaSonido->recordCount(), 2);

    // A damaged file is refused: the table stays empty with its fields, the file is not rewritten.
    ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
    w.write("no es una tabla");
    w.close();
    Dat_base->cargar_sonidos_alerta();
    EXPECT_TRUE(Dat_base->MT_alertaSonido->isEmpty());
    // The fields must survive a refused file, since adding an alert afterwards needs them.
    EXPECT_NE(Dat_base->MT_alertaSonido->findField("RUTA_SONIDO"), nullptr);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("no es una tabla"));
    f.close();

    // A table file with other fields does not replace the table's fields.
    MemTable otra;
    // A valid table file, but without ALERTA or RUTA_SONIDO. Its row is not taken over and its
    // field X does not appear.
    otra.addField("X", FieldType::Integer);
    otra.open();
    otra.appendRecord({5});
    otra.saveToFile(archivo);
    Dat_base->cargar_sonidos_alerta();
    EXPECT_TRUE(Dat_base->MT_alertaSonido->isEmpty());
    EXPECT_NE(Dat_base->MT_alertaSonido->findField("ALERTA"), nullptr);
    EXPECT_EQ(Dat_base->MT_alertaSonido->findField("X"), nullptr);
}

TEST_F(Base, CerrarSesionDejaElModuloSinUsuario)
{
    ingresar();
    // Values other than 0, so that the reset at sign-out can be seen.
    Dat_base->cod_usuario = int(cuenta.codigo);
    Dat_base->cod_distribuidor = int(cuenta.distribuidor);
    Dat_base->abrir_catalogos();
    EXPECT_TRUE(Dat_base->Q_grupos->active());
    Dat_base->VT_registro->appendRecord({"X1", "AUTO"});
    Dat_base->agregarSonidoAlerta("SOS", "a.wav");
    // Taken while signed in, because the path is built from the user's code and is empty after the
    // sign-out.
    const QString archivo = Dat_base->archivo_sonidos();

    Dat_base->cerrar_sesion();
    EXPECT_FALSE(Dat_base->Q_usuario->active());
    EXPECT_FALSE(Dat_base->Q_grupos->active());
    EXPECT_TRUE(Dat_base->usuario.isEmpty());
    EXPECT_TRUE(Dat_base->pais.isEmpty());
    EXPECT_EQ(Dat_base->cod_usuario, 0);
    EXPECT_EQ(Dat_base->cod_distribuidor, 0);
    EXPECT_TRUE(Dat_base->VT_registro->isEmpty());
    EXPECT_TRUE(Dat_base->VT_dispositivos->isEmpty());
    EXPECT_TRUE(Dat_base->archivo_sonidos().isEmpty());
    // The user's sound file keeps its row.
    MemTable leida;
    // Deleting a row rewrites the file, so emptying the table at sign-out must not go the same
    // way. The file is read through a separate table to check this.
    leida.loadFromFile(archivo);
    EXPECT_EQ(leida.recordCount(), 1);

    // And a sign-in works again afterwards.
    ingresar();
    EXPECT_EQ(Dat_base->usuario, cuenta.usuario);
}

TEST_F(Base, ElUsuarioSeReleePorSuCodigoYSoloEscribeLoQueCambio)
{
    ingresar();
    SqlQuery &u = *Dat_base->Q_usuario;
    // Meanwhile another session spends SMS and the service changes the description.
    m.admin->execute("UPDATE usuarios SET NRO_SMS = 5, NRO_SMS_RESP = 9 WHERE CODIGO = :u", {{"u", cuenta.codigo}});
    // The query still holds NRO_SMS as 20 from the sign-in. Only KML is changed, so saving must
    // not put that old 20 back over the 5.
    u.edit();
    u.field("KML").setValue(3);
    u.post();
    // Reads through the admin connection, so it sees what is stored and not what the query holds.
    // A column name cannot be a bound parameter, so it is put into the text.
    auto columna = [&](const char *c) {
        return m.admin->scalar(QStringLiteral("SELECT %1 FROM usuarios WHERE CODIGO = :u").arg(QLatin1String(c)),
                               {{"u", cuenta.codigo}});
    };
    EXPECT_EQ(columna("KML").toInt(), 3);
    EXPECT_EQ(columna("NRO_SMS").toInt(), 5);
    EXPECT_EQ(columna("NRO_SMS_RESP").toInt(), 9);
    EXPECT_EQ(columna("CLAVE").toString(), cuenta.clave);

    // A new password is stored; reading the row again still finds it by its code.
    u.edit();
    // The mark and the trailing blank must be stored as they are, without trimming.
    u.field("CLAVE").setValue("Nueva#Clave9 ");
    u.post();
    EXPECT_EQ(columna("CLAVE").toString(), "Nueva#Clave9 ");
    // The sign-in found the row by user and password; repeating that search with the old password
    // would now find nothing.
    u.refresh();
    ASSERT_EQ(u.recordCount(), 1);
    EXPECT_EQ(u.field("CODIGO").asLargeInt(), cuenta.codigo);
    // The refresh brings in the value written by the other session.
    EXPECT_EQ(u.field("NRO_SMS").asInteger(), 5);
    EXPECT_EQ(u.field("CLAVE").asString(), "Nueva#Clave9 ");
    // Comes from the distributor's description, so a refresh by code must still fetch that related
    // value.
    EXPECT_EQ(u.field("NDISTRIBUIDOR").asString(), "DIST " + cuenta.usuario);
    // The user row is never inserted or deleted through it.
    EXPECT_FALSE(u.canModify(DataSet::WriteKind::Insert));
    EXPECT_FALSE(u.canModify(DataSet::WriteKind::Delete));
}
