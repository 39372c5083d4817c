// The vehicle data windows as the user sees them, against the sandbox and the application-server
// stand-in: the odometer and hour meter (what is sent and stored, the refusal, the editor's limit
// and the type-14 rule, the hidden device command), the driver window for a user and a
// super-user, the vehicle card, the documents and the tasks.
#include "EntornoMantenimiento.h"
#include "PruebaVentanas.h"
#include "Fo_conductor.h"
#include "Fo_datosVehiculo.h"
#include "Fo_documentosVehiculo.h"
#include "Fo_odometro.h"
#include "Fo_tareas.h"
#include "Lanzadores_vehiculo.h"
#include "RecordingMainWindow.h"
#include "RegistroMantenimientos.h"
#include "ScriptedFileDialogs.h"
#include "dataset/MemTable.h"
#include "grid/GridGroupModel.h"
#include "ui/EditorWidgets.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"

#include <QBuffer>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace entorno;
using namespace prueba;

namespace {

class Vehiculo : public ::testing::Test {
protected:
    EntornoMantenimiento e;
    Cuenta otra;  // a user the tracker is shared with
    // Answers for the file dialogs, queued with answerOpen before the window asks. They are handed
    // out in the order they were queued, so the order of the clicks in a test has to match.
    ScriptedFileDialogsScope archivos;
    RecordingMainWindowScope principal;
    QTemporaryDir dir;

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        ASSERT_TRUE(e.iniciar());
        // Needs e.iniciar to have run, because the second account is created through the same e.m.
        otra.crear(e.m);
        // abrir finds the windows by the names registered here. TearDown clears them again, so
        // every test registers its own set.
        registrar_lanzadores_vehiculo();
    }
    void TearDown() override
    {
        // googletest runs TearDown even when SetUp stopped early, so without a sandbox there is no
        // connection to delete with and nothing to undo.
        if (!TestEnv::available())
            return;
        // The windows go first, while the rows and the environment they were opened on still
        // exist.
        Launcher::freeWindows();
        Launcher::clear();
        // Rows the windows may have written for the test's devices. The driver card is keyed by
        // ID, the other four tables by ID_DISPOSITIVO. A test that makes a window write to a
        // further table needs its DELETE added here, or its rows stay in the sandbox.
        for (const QString &id : e.ids)
            for (const char *sql : {"DELETE FROM datos_conductor WHERE ID = :i", "DELETE FROM datosVehiculo WHERE ID_DISPOSITIVO = :i",
                                    "DELETE FROM comandos_gprs WHERE ID_DISPOSITIVO = :i",
                                    "DELETE FROM documentos_dispositivo WHERE ID_DISPOSITIVO = :i",
                                    "DELETE FROM actividad_aisgnada_vehiculo WHERE ID_DISPOSITIVO = :i"})
                e.m.admin->execute(QString::fromLatin1(sql), {{"i", id}});
        // Before e.terminar, since the account is removed through e.m.
        otra.borrar(e.m);
        e.terminar();
    }

    // The row code of a device for one user. ID alone is not enough, because a shared device has a
    // row per user under the same ID. A usuario of 0 stands for the test account.
    qint64 codigo(const QString &id, qint64 usuario = 0)
    {
        return e.valor("SELECT CODIGO FROM dispositivos WHERE ID = :i AND USUARIO = :u",
                       {{"i", id}, {"u", usuario ? usuario : e.cuenta.codigo}})
            .toLongLong();
    }
    // The device focused in the device grid.
    void enfocar(const QString &id, int tipo, const QString &celular = "0", qint64 cod = 0)
    {
        MemTable &r = *Dat_base->VT_registro;
        // Emptied first, so that the row appended below is the one record in the table whatever an
        // earlier call in the same test left there.
        r.emptyTable();
        r.append();
        // A nonzero cod replaces the lookup. That lets a test focus a code that does not belong to
        // the ID beside it, even one whose row is gone.
        r.field("CODIGO").setValue(cod ? cod : codigo(id));
        r.field("ID").setValue(id);
        r.field("DISPOSITIVO").setValue("UNIDAD " + id);
        r.field("TIPO").setValue(tipo);
        r.field("CELULAR").setValue(celular);
        r.field("U_ESTADO").setValue("000000000000");
        Dat_base->postear_registro(false);
        Dat_base->VT_dispositivos->first();
    }
    // Runs a launcher with `paso` while its window is shown.
    void abrir(const char *control, std::function<void(QDialog *)> paso)
    {
        // Set by the step itself. If the window never came up, the checks inside paso would be
        // skipped without a failure, and this flag is what turns that into one.
        bool visto = false;
        // Registered before Launcher::run, because a modal window holds that call until it closes
        // and the step has to act in the meantime. The captures by reference hold for the same
        // reason: run returns after the step is over.
        enVentanaModal([&](QDialog *d) {
            visto = true;
            paso(d);
        });
        EXPECT_TRUE(Launcher::run(QString::fromLatin1(control)));
        EXPECT_TRUE(visto) << control;
    }
    QList<AppServerStandIn::Call> llamadas(const QString &metodo)
    {
        QList<AppServerStandIn::Call> out;
        for (const auto &c : e.m.servidor.llamadas())
            if (c.metodo == metodo)
                out << c;
        return out;
    }
    // A column name cannot be a bound parameter, so it is put into the SQL text; the callers pass
    // literals. The row code is bound as usual.
    QVariant columna(const char *col, qint64 cod)
    {
        return e.valor(QStringLiteral("SELECT %1 FROM dispositivos WHERE CODIGO = :c").arg(QLatin1String(col)), {{"c", cod}});
    }
    // Writes a one-colour picture of an exact size into the temporary folder. The encoding comes
    // from formato and not from the extension in nombre, so the two have to be given in agreement.
    QString imagen(const QString &nombre, int w, int h, const char *formato)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString ruta = dir.filePath(nombre);
        EXPECT_TRUE(img.save(ruta, formato));
        return ruta;
    }
    // The raw file, for comparing with a stored blob. Equal bytes show that the window keeps the
    // file as it was chosen and does not encode the picture again.
    static QByteArray bytes(const QString &ruta)
    {
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Types into a spin editor key by key, replacing its content. Going through the keyboard makes
    // the editor apply its own limit and change handling, which a call to setValue would not
    // exercise in the same way.
    static void escribirSpin(QAbstractSpinBox *s, const QString &texto)
    {
        s->setFocus();
        s->selectAll();
        QTest::keyClick(s, Qt::Key_Delete);
        QTest::keyClicks(s, texto);
    }
};

} // namespace

// Opening and saving without touching the odometer must not send it. The window shows 12 km for
// 12500 m, so sending the shown value back would turn the stored figure into 12000 and lose 500 m.
TEST_F(Vehiculo, OdometroSinTocarNoLlamaAlServidorYGuardaLasHorasEnCadaFila)
{
    const QString id = e.dispositivo("CAMION NORTE", {{"ODOMETRO", 12500}, {"RENDIMIENTO_GALON", 35.5}, {"HORAS_TOTALES", 0},
                                                      {"TIEMPO_TRABAJO", 5400}, {"HORAGALON", 1.25}});
    // The same device ID under the other user, with a different working time. It proves that the
    // save reaches both rows and not just the focused one.
    e.dispositivo("COPIA NORTE", {{"COPIA", 1}, {"TIEMPO_TRABAJO", 99}}, otra.codigo, id);
    enfocar(id, 13);
    abrir("ModificarOdometro1", [&](QDialog *d) {
        TFor_odometro &w = *For_odometro;
        EXPECT_EQ(d, &w);
        EXPECT_EQ(w.windowTitle(), "ACTUALIZAR ODOMETRO Y HOROMETRO");
        EXPECT_TRUE(w.cxSpinEdit1->isEnabled());
        // 12500 m are 12.5 km, and a half goes to the even number, 12.
        EXPECT_EQ(w.cxSpinEdit1->value(), 12);
        EXPECT_DOUBLE_EQ(w.cxCalcEdit1->value(), 35.5);
        // HORAS_TOTALES is 0, so the hours come from the working time: 5400 s / 3600 = 1.5, shown
        // as 2.
        EXPECT_EQ(w.cxSpinEdit2->value(), 2);
        EXPECT_DOUBLE_EQ(w.cxCalcEdit2->value(), 1.25);
        EXPECT_FALSE(w.bt_enviar->isVisible());
        escribirSpin(w.cxCalcEdit1, "40");
        clic(w.bt_guardar);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_TRUE(llamadas("odometro").isEmpty());
    EXPECT_TRUE(e.dialogos->texts().isEmpty());
    for (qint64 fila : {codigo(id), codigo(id, otra.codigo)}) {
        // The hour meter is saved as shown, even though nobody edited it: 2 h become 7200 s here,
        // replacing 5400 in the first row and 99 in the copy.
        EXPECT_EQ(columna("TIEMPO_TRABAJO", fila).toLongLong(), 7200);
        EXPECT_DOUBLE_EQ(columna("HORAS_TOTALES", fila).toDouble(), 2);
        EXPECT_DOUBLE_EQ(columna("RENDIMIENTO_GALON", fila).toDouble(), 40);
        EXPECT_DOUBLE_EQ(columna("HORAGALON", fila).toDouble(), 1.25);
    }
    // The odometer itself is the server's to change.
    EXPECT_EQ(columna("ODOMETRO", codigo(id)).toInt(), 12500);
}

// The editor works in kilometres and the server receives metres. The limit of 2147483 km is the
// largest whole number whose metres, 2147483000, still fit a signed 32-bit column that ends at
// 2147483647.
TEST_F(Vehiculo, OdometroCambiadoVaAlServidorEnMetrosHastaSuLimite)
{
    const QString id = e.dispositivo("CAMION SUR", {{"ODOMETRO", 1000000}, {"HORAS_TOTALES", 10}});
    enfocar(id, 13);
    abrir("ModificarOdometro1", [&](QDialog *) {
        TFor_odometro &w = *For_odometro;
        EXPECT_EQ(w.cxSpinEdit1->value(), 1000);
        EXPECT_EQ(w.cxSpinEdit1->maximum(), 2147483);
        // One kilometre above the limit. The check accepts either way of stopping it, dropping the
        // last digit or cutting the value, as long as the result is not larger than the limit.
        escribirSpin(w.cxSpinEdit1, "2147484");
        EXPECT_LE(w.cxSpinEdit1->value(), 2147483);
        escribirSpin(w.cxSpinEdit1, "2147483");
        EXPECT_EQ(w.cxSpinEdit1->value(), 2147483);
        clic(w.bt_guardar);
    });
    const auto enviados = llamadas("odometro");
    // An ASSERT, because the next check indexes the list.
    ASSERT_EQ(enviados.size(), 1);
    // The device ID, the user's code and the metres come third, fourth and fifth. The metres are
    // 2147483 × 1000.
    EXPECT_EQ(enviados[0].argumentos,
              (QStringList{"2", "127.0.0.1", id, QString::number(e.cuenta.codigo), "2147483000"}));
    EXPECT_TRUE(e.dialogos->texts().isEmpty());
    EXPECT_DOUBLE_EQ(columna("HORAS_TOTALES", codigo(id)).toDouble(), 10);
    // The working time follows the hour meter: 10 h × 3600 = 36000 s.
    EXPECT_EQ(columna("TIEMPO_TRABAJO", codigo(id)).toLongLong(), 36000);
}

// The odometer goes to the server while the hours are written by the window, so a failure of the
// first must not hold back the second. The user gets one message, the window still closes, and the
// 8 hours are stored as 28800 s.
TEST_F(Vehiculo, OdometroRechazadoAvisaYGuardaLoDemas)
{
    const QString id = e.dispositivo("CAMION ESTE", {{"ODOMETRO", 5000}, {"HORAS_TOTALES", 3}});
    enfocar(id, 13);
    e.m.servidor.mode = AppServerStandIn::Mode::ErrorReply;
    abrir("ModificarOdometro1", [&](QDialog *) {
        TFor_odometro &w = *For_odometro;
        escribirSpin(w.cxSpinEdit1, "7");
        escribirSpin(w.cxSpinEdit2, "8");
        clic(w.bt_guardar);
        EXPECT_FALSE(w.isVisible());
    });
    // Changing the mode back leaves the recorded calls in place, so the refused attempt can still
    // be inspected below.
    e.m.servidor.mode = AppServerStandIn::Mode::Normal;
    ASSERT_EQ(llamadas("odometro").size(), 1);
    EXPECT_EQ(llamadas("odometro")[0].argumentos.value(4), "7000");
    EXPECT_EQ(e.dialogos->texts(), QStringList{"NO SE PUDO ACTUALIZAR EL ODOMETRO. VERIFIQUE SU CONEXION A INTERNET E "
                                               "INTENTE NUEVAMENTE, O CONTACTE A SOPORTE."});
    EXPECT_DOUBLE_EQ(columna("HORAS_TOTALES", codigo(id)).toDouble(), 8);
    EXPECT_EQ(columna("TIEMPO_TRABAJO", codigo(id)).toLongLong(), 28800);
    // Still the old 5000 m and not the 7000 asked for: after a refusal the window must not write
    // the odometer on its own.
    EXPECT_EQ(columna("ODOMETRO", codigo(id)).toInt(), 5000);
}

// Two cases where saving must not reach the server. For type 14 the odometer is shown but its
// editor is disabled; in the second case the focused code has no row to load.
TEST_F(Vehiculo, OdometroDeUnObdNoSeEditaYSinFilaNoSeGuardaNada)
{
    const QString obd = e.dispositivo("OBD UNO", {{"ODOMETRO", 3000}, {"TIPO_DISPOSITIVO", 14}});
    enfocar(obd, 14);
    abrir("ModificarOdometro1", [&](QDialog *) {
        EXPECT_FALSE(For_odometro->cxSpinEdit1->isEnabled());
        EXPECT_EQ(For_odometro->cxSpinEdit1->value(), 3);
        clic(For_odometro->bt_guardar);
    });
    EXPECT_TRUE(llamadas("odometro").isEmpty());

    // A device code without a row (a removed device's: codes are never given again): every
    // editor shows -1 and saving changes nothing.
    const QString otro = e.dispositivo("SIN FILA", {{"TIEMPO_TRABAJO", 1234}});
    // This device is created just to obtain a real code, which is then left without a row by the
    // DELETE.
    const qint64 sinFila = codigo(e.dispositivo("QUITADO"));
    e.m.admin->execute("DELETE FROM dispositivos WHERE CODIGO = :c", {{"c", sinFila}});
    // The ID belongs to a device that does exist while the code does not. A save that ignored the
    // missing row and went by ID would replace the 1234 s of SIN FILA, which the last check would
    // catch.
    enfocar(otro, 13, "0", sinFila);
    abrir("ModificarOdometro1", [&](QDialog *) {
        TFor_odometro &w = *For_odometro;
        EXPECT_TRUE(w.cxSpinEdit1->isEnabled());
        EXPECT_EQ(w.cxSpinEdit1->value(), -1);
        EXPECT_EQ(w.cxSpinEdit2->value(), -1);
        EXPECT_DOUBLE_EQ(w.cxCalcEdit1->value(), -1);
        EXPECT_DOUBLE_EQ(w.cxCalcEdit2->value(), -1);
        clic(w.bt_guardar);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_TRUE(llamadas("odometro").isEmpty());
    EXPECT_EQ(e.valor("SELECT TIEMPO_TRABAJO FROM dispositivos WHERE ID = :i", {{"i", otro}}).toLongLong(), 1234);
}

// The type in the grid decides how the command travels: 45 goes out as an SMS through the server,
// 26 and 35 are queued in comandos_gprs, and 18 is turned down with a message. The kilometres come
// from the row's 12000 m.
TEST_F(Vehiculo, EnviarADispositivoMuestraLaRespuestaDelServidor)
{
    // The queued commands carry a key read from the settings per device type. Fixing both keys
    // makes the expected command texts below predictable.
    Settings::setOverride("comandos/clave_tipo26", "ab123");
    Settings::setOverride("comandos/clave_tipo35", "xy789");
    const QString id = e.dispositivo("CAMION OESTE", {{"ODOMETRO", 12000}});
    auto enviar = [&](int tipo, const QString &celular) {
        enfocar(id, tipo, celular);
        e.dialogos->clear();
        // Cleared before each send, so that the dialogs and calls checked afterwards belong to the
        // latest one. The final check for no calls at all depends on it.
        e.m.servidor.limpiar();
        abrir("ModificarOdometro1", [&](QDialog *) {
            // The button is hidden in the window; it is shown here to press it.
            For_odometro->bt_enviar->show();
            clic(For_odometro->bt_enviar);
        });
    };
    e.m.servidor.respuestaSms = "SIN SALDO PARA MENSAJES";
    enviar(45, "987654321");
    const auto sms = llamadas("enviar_comando_sms");
    ASSERT_EQ(sms.size(), 1);
    // Compares from the fifth argument on: the phone number and the text. The two leading spaces
    // are part of the message.
    EXPECT_EQ(sms[0].argumentos.mid(4), (QStringList{"987654321", "  odoset:12"}));
    // The server's own reply is shown word for word, even when it reports that nothing was sent.
    EXPECT_EQ(e.dialogos->texts(), QStringList{"SIN SALDO PARA MENSAJES"});

    enviar(26, "0");
    EXPECT_EQ(e.dialogos->texts(), QStringList{"COMANDO ENVIADO CON EXITO"});
    enviar(35, "0");
    // Sorted by CODIGO so that the type 26 command, queued first, is read first.
    QSqlQuery q = e.m.admin->run("SELECT COMANDO, ENVIADO, USUARIO FROM comandos_gprs WHERE ID_DISPOSITIVO = ? ORDER BY CODIGO",
                                 {id}, true);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "AT+GTCFG=ab123,ab123,ab123,,12,,,,,,,,,,,,,,,,,FFFF$");
    // The window just leaves the command in the queue; the success message means queued, and
    // ENVIADO is still false.
    EXPECT_FALSE(q.value(1).toBool());
    EXPECT_EQ(q.value(2).toString(), Dat_base->usuario);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "AT+GTCFG=xy789,xy789,xy789,,12,,,,,,,,,,,,,,,,,FFFF$");
    EXPECT_FALSE(q.next());

    enviar(18, "0");
    EXPECT_EQ(e.dialogos->texts(), QStringList{"DISPOSITIVO NO SOPORTA ESTE COMANDO"});
    EXPECT_TRUE(e.m.servidor.llamadas().isEmpty());
}

// The same window saves with a different reach. An ordinary user changes the row of the own
// account and leaves the copy held by otra alone; a superuser's save goes to the rows of both.
TEST_F(Vehiculo, ConductorDeUnUsuarioCambiaSoloSuFilaYUnSuperusuarioTodas)
{
    const QString id = e.dispositivo("CAMION A", {{"CONDUCTOR", "JUAN"}, {"ID_MAIL", "AAA-111"}});
    e.dispositivo("COPIA A", {{"COPIA", 1}, {"CONDUCTOR", "OTRO"}}, otra.codigo, id);
    enfocar(id, 13);
    abrir("DatosdeConductor1", [&](QDialog *d) {
        TFor_conductor &w = *For_conductor;
        EXPECT_EQ(d, &w);
        EXPECT_EQ(w.ed_conductor->text(), "JUAN");
        EXPECT_EQ(w.ed_placa->text(), "AAA-111");
        EXPECT_EQ(w.ed_descripcion->text(), "CAMION A");
        teclear(w.ed_descripcion, "CAMION AZUL");
        teclear(w.ed_conductor, "PEDRO");
        // Row 2 of the card is the phone, as the query on TELEFONO below confirms.
        EXPECT_TRUE(escribirFicha(w.tv_datos_conductor, 2, "987654321"));
        clic(w.bt_guardar);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(e.dialogos->texts(), QStringList{"DATOS ACTUALIZADOS CON EXITO"});
    EXPECT_EQ(columna("DESCRIPCION", codigo(id)).toString(), "CAMION AZUL");
    EXPECT_EQ(columna("CONDUCTOR", codigo(id)).toString(), "PEDRO");
    EXPECT_EQ(columna("DESCRIPCION", codigo(id, otra.codigo)).toString(), "COPIA A");
    EXPECT_EQ(columna("CONDUCTOR", codigo(id, otra.codigo)).toString(), "OTRO");
    EXPECT_EQ(e.valor("SELECT TELEFONO FROM datos_conductor WHERE ID = :i AND USUARIO = :u",
                      {{"i", id}, {"u", e.cuenta.codigo}})
                  .toString(),
              "987654321");
    // One save asks the main window for one reload, limited to the device layer.
    EXPECT_EQ(principal->recargas, 1);
    EXPECT_EQ(principal->capas, QList<MapaCapa>{MapaCapa::Dispositivos});

    e.m.admin->execute("UPDATE usuarios SET SUPERUSUARIO = 1 WHERE CODIGO = :c", {{"c", e.cuenta.codigo}});
    // The user row was already loaded, so the UPDATE above is not seen until it is read again.
    Dat_base->Q_usuario->refresh();
    e.dialogos->clear();
    abrir("DatosdeConductor1", [&](QDialog *) {
        TFor_conductor &w = *For_conductor;
        EXPECT_EQ(w.ed_descripcion->text(), "CAMION AZUL");
        EXPECT_EQ(textoFicha(w.tv_datos_conductor, 2), "987654321");
        teclear(w.ed_placa, "BBB-222");
        clic(w.bt_guardar);
    });
    // Just the plate was typed, yet the copy also takes over the description and the driver. A
    // superuser's save writes the three fields as they stand in the window, so COPIA A and OTRO
    // are replaced.
    for (qint64 fila : {codigo(id), codigo(id, otra.codigo)}) {
        EXPECT_EQ(columna("ID_MAIL", fila).toString(), "BBB-222");
        EXPECT_EQ(columna("DESCRIPCION", fila).toString(), "CAMION AZUL");
        EXPECT_EQ(columna("CONDUCTOR", fila).toString(), "PEDRO");
    }
    // One driver card per user and device.
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM datos_conductor WHERE ID = :i", {{"i", id}}).toInt(), 1);
}

// The photo is checked twice, for size and for type, with different results: too large is a
// warning and the picture is taken, a wrong type is refused and the former picture stays. The rest
// follows the vehicle card opened from the driver window, cancelled and then saved.
TEST_F(Vehiculo, FotoDelConductorCancelarYFichaDelVehiculo)
{
    const QString id = e.dispositivo("CAMION B", {{"CONDUCTOR", "LUIS"}});
    enfocar(id, 13);
    // 600 × 800 exceeds the limit in both directions, which the warning requires; see foto_excede.
    const QString grande = imagen("grande.jpg", 600, 800, "JPEG");
    const QString png = imagen("logo.png", 50, 50, "PNG");
    archivos->answerOpen(grande);
    archivos->answerOpen(png);
    abrir("DatosdeConductor1", [&](QDialog *) {
        TFor_conductor &w = *For_conductor;
        clic(w.bt_subir_foto);
        EXPECT_EQ(e.dialogos->texts(), QStringList{"La imagen no cumple con el tamaño sugerido alto 70 pixeles ancho 240 "
                                                   "pixeles, podria causar problemas de visualización"});
        EXPECT_EQ(w.img_foto->image().size(), QSize(600, 800));
        clic(w.bt_subir_foto);
        EXPECT_EQ(e.dialogos->lastText(), "Asegúrese de que la imagen seleccionada es de  tipo JPEG con formato correcto. \r\r");
        // Still the size of the JPEG, so the refused PNG of 50 × 50 did not replace it.
        EXPECT_EQ(w.img_foto->image().size(), QSize(600, 800));
        clic(w.bt_guardar);
    });
    EXPECT_EQ(e.valor("SELECT FOTO FROM datos_conductor WHERE ID = :i", {{"i", id}}).toByteArray(), bytes(grande));

    // CANCELAR drops what was typed; the vehicle card cancelled leaves no row behind.
    abrir("DatosdeConductor1", [&](QDialog *) {
        TFor_conductor &w = *For_conductor;
        teclear(w.ed_conductor, "NADIE");
        // The card is a second modal window on top of the first, so its step is registered before
        // the click that opens it.
        enVentanaModal([&](QDialog *ficha) {
            EXPECT_EQ(ficha, For_datosVehiculo);
            EXPECT_EQ(ficha->windowTitle(), "Datos Vehiculo");
            EXPECT_TRUE(escribirFicha(For_datosVehiculo->tv_datos, 2, "CH-998877"));
            clic(For_datosVehiculo->bt_cancelar);
        });
        clic(w.bt_datos_vehiculo);
        clic(w.bt_cancelar);
    });
    EXPECT_EQ(columna("CONDUCTOR", codigo(id)).toString(), "LUIS");
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM datosVehiculo WHERE ID_DISPOSITIVO = :i", {{"i", id}}).toInt(), 0);

    // GUARDAR keeps the card open and stores it.
    abrir("DatosdeConductor1", [&](QDialog *) {
        enVentanaModal([&](QDialog *ficha) {
            EXPECT_TRUE(escribirFicha(For_datosVehiculo->tv_datos, 2, "CH-112233"));
            // Row 2 is stored as CHASIS and row 5 as ANIO.
            EXPECT_TRUE(escribirFicha(For_datosVehiculo->tv_datos, 5, "2019"));
            clic(For_datosVehiculo->bt_guardar);
            EXPECT_TRUE(ficha->isVisible());
        });
        clic(For_conductor->bt_datos_vehiculo);
    });
    QSqlQuery q = e.m.admin->run("SELECT CHASIS, ANIO FROM datosVehiculo WHERE ID_DISPOSITIVO = ?", {id}, true);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "CH-112233");
    EXPECT_EQ(q.value(1).toInt(), 2019);
    EXPECT_FALSE(q.next());
}

// A document needs an owner, which the user is not asked for: the window fills in the user and the
// distributor of the account. The size limit is tested on the way, with a refused picture first
// and an accepted one after it.
TEST_F(Vehiculo, DocumentosCreadosLlevanUsuarioYDistribuidorYRespetanElLimite)
{
    const QString id = e.dispositivo("CAMION C", {{"ID_MAIL", "CCC-333"}});
    enfocar(id, 13);
    const QString foto = imagen("soat.png", 40, 30, "PNG");
    const QString enorme = dir.filePath("enorme.png");
    {
        QFile f(enorme);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes(foto));
        // The file starts as a real PNG and is then padded with 5000001 bytes. Its beginning is
        // therefore valid and its length alone is the cause of the refusal.
        f.write(QByteArray(5000001, 'x'));
    }
    archivos->answerOpen(enorme);
    archivos->answerOpen(foto);
    abrir("Documentosvehiculo1", [&](QDialog *d) {
        Tfor_documentosVehiculo &w = *for_documentosVehiculo;
        EXPECT_EQ(d->windowTitle(), "DOCUMENTOS");
        EXPECT_FALSE(w.nav_documentos->button(Navigator::First)->isVisible());
        clic(w.nav_documentos->button(Navigator::Append));
        EXPECT_TRUE(escribir(w.tv_documentos, 0, "TITULO_DOCUMENTO", "SOAT 2026"));
        clic(w.img_documento->loadButton());
        EXPECT_EQ(e.dialogos->texts(), QStringList{"LA IMAGEN NO DEBE SUPERAR LOS 5 MB."});
        clic(w.img_documento->loadButton());
        EXPECT_FALSE(w.img_documento->image().isNull());
        // Closing the window saves the new document.
        w.close();
    });
    QSqlQuery q = e.m.admin->run("SELECT TITULO_DOCUMENTO, usuario, distribuidor, DOCUMENTO FROM documentos_dispositivo "
                                 "WHERE ID_DISPOSITIVO = ?",
                                 {id}, true);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "SOAT 2026");
    // Neither this nor the distributor was typed in the window.
    EXPECT_EQ(q.value(1).toLongLong(), e.cuenta.codigo);
    EXPECT_EQ(q.value(2).toLongLong(), e.cuenta.distribuidor);
    EXPECT_EQ(q.value(3).toByteArray(), bytes(foto));
    EXPECT_FALSE(q.next());

    // The document register lists it.
    RegistroMantenimientos registro;
    // A fresh register, so the document is read back from the database and not from what the
    // window had in memory.
    registro.inicializar(id, 0);
    ASSERT_TRUE(registro.consultar_docs_vehiculo());
    ASSERT_TRUE(registro.Q_doc_dispositivo->locate("ID_DISPOSITIVO", id));
    EXPECT_EQ(registro.Q_doc_dispositivo->field("TITULO_DOCUMENTO").asString(), "SOAT 2026");
}

// Three tasks, two open and one done, have to appear as two groups. The window is also checked for
// not being modal.
TEST_F(Vehiculo, TareasAgrupadasPorCumplidoEnLaPrimeraFila)
{
    const QString id = e.dispositivo("CAMION D");
    for (const auto &t : {std::pair{"LAVAR UNIDAD", 0}, std::pair{"CAMBIAR LLANTAS", 1}, std::pair{"REVISAR FRENOS", 0}})
        e.m.insertar("INSERT INTO actividad_aisgnada_vehiculo (ID_DISPOSITIVO, USUARIO, ACTIVIDAD, CUMPLIDO, FECHA_MAXIMA) "
                     "VALUES (:i, :u, :a, :c, NOW())",
                     {{"i", id}, {"u", e.cuenta.codigo}, {"a", t.first}, {"c", t.second}});
    // Being non-modal, this window does not block, so it is driven directly and not through abrir.
    // It is loaded by inicializar before being shown, and TearDown frees it.
    TFor_tareas *w = Launcher::window(For_tareas);
    w->inicializar(id);
    w->show();
    EXPECT_EQ(w->windowTitle(), "TAREAS");
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(Dat_base->Q_tareas->recNo(), 1);
    ASSERT_TRUE(w->tv_tareas->grouped());
    QAbstractItemModel *m = w->tv_tareas->tableView()->model();
    // With grouping on, the top rows of the model are the groups and the tasks are their children.
    ASSERT_EQ(m->rowCount(), 2);
    QList<int> hijos = {m->rowCount(m->index(0, 0)), m->rowCount(m->index(1, 0))};
    // Sorted, since the order of the two groups is not part of what is tested.
    std::sort(hijos.begin(), hijos.end());
    EXPECT_EQ(hijos, (QList<int>{1, 2}));
    QStringList actividades;
    for (int r : w->tv_tareas->shownSourceRows())
        actividades << w->tv_tareas->cellText(r, *w->tv_tareas->column("ACTIVIDAD"));
    actividades.sort();
    EXPECT_EQ(actividades, (QStringList{"CAMBIAR LLANTAS", "LAVAR UNIDAD", "REVISAR FRENOS"}));
}
