// The follow links, the map tool windows and the device photo, waiting-time and command-log
// windows against the sandbox, each opened from its main-window entry: the single link's token
// read back, the group links mailed through a loopback relay (and a refused mail), the nearby
// search at its boundary over the stored positions, the devices of a drawn area, the custom
// layer choice that writes only its column, photos at the size limit read back byte for byte,
// the waiting time written to the database and the live row, and the command log's bounds with
// a shared device.
#include "Da_base.h"
#include "Fo_cercanos.h"
#include "Fo_dispositivos_area.h"
#include "Fo_esperaTracker.h"
#include "Fo_fotoDispositivo.h"
#include "Fo_grupal.h"
#include "Fo_kml.h"
#include "Fo_link.h"
#include "Fo_registro_comandos.h"
#include "Fo_regla.h"
#include "FakeHttpServer.h"
#include "RecordingDesktop.h"
#include "ScriptedFileDialogs.h"
#include "MapTestSupport.h"
#include "SesionMapas.h"
#include "dTesviCore.h"
#include "dataset/SqlQuery.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "uemail.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>

using namespace mapas;

namespace {

// The date is read afresh on each call. A test that builds several instants around one day takes
// it once into a local, as the command-log test does with d.
const QDate hoy() { return QDate::currentDate(); }

// A spin box's text replaced as typed by the user.
void teclear(QAbstractSpinBox *s, const QString &texto)
{
    s->setFocus();
    QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(s, texto);
}

// Adds a mail client to the map session, plus readers that compare what the user sees rather than
// what was inserted.
class Herramientas : public SesionMapas {
protected:
    // Owned by the fixture; the global Email only borrows it between SetUp and TearDown.
    std::unique_ptr<TEmail> email;
    void SetUp() override
    {
        SesionMapas::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it has
        // to be checked here before going on.
        if (HasFatalFailure() || IsSkipped())
            return;
        email = std::make_unique<TEmail>();
        Email = email.get();
    }
    void TearDown() override
    {
        // The global is cleared while the object still exists: email is destroyed with the
        // fixture, after TearDown, so Email does not dangle. GoogleTest also calls TearDown after
        // a failed or skipped SetUp, when email is still null.
        Email = nullptr;
        SesionMapas::TearDown();
    }

    // Looks the name up in the in-memory table the main window works on, not in the database, so a
    // window's label is compared with the live DISPOSITIVO text.
    QString nombreVivo(const QString &id) const
    {
        return Dat_base->VT_registro->lookup("ID", id, "DISPOSITIVO").toString();
    }
    // Collects the displayed text of one column over the shown rows, in grid order, so a
    // comparison checks filter, sorting and cell formatting together. The campo must name an
    // existing column, since the pointer is dereferenced directly.
    QStringList columna(GridView *g, const QString &campo) const
    {
        QStringList out;
        const GridColumn *c = g->column(campo);
        for (int f : g->shownSourceRows())
            out << g->cellText(f, *c);
        return out;
    }
    // Compares the first eight bytes with the signature of the OLE compound file, the container of
    // binary .xls workbooks. A file that is absent or shorter than eight bytes gives false.
    static bool esXls(const QString &ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1");
    }
};

} // namespace

// Generates the link in the modal window, then decodes its token and compares it with a payload
// built independently from the device's CODIGO and tonight's expiry.
TEST_F(Herramientas, LinkDeSeguimientoDeUnDispositivo)
{
    // Receives the clipboard text and the opened URLs for the rest of the test, so both can be
    // compared with the link.
    RecordingDesktopScope escritorio;
    const Usuario u = nuevoUsuario();
    const QString id = nuevoDispositivo(u, "LINK 1", "PL-L1", -12.1, -77.0);
    ingresar(u);
    enfocar(id);
    const qint64 codigo = cuenta("select CODIGO from dispositivos where ID = :i", {{"i", id}});
    // Today 23:59:59 as UTC seconds, plus 18 000.
    const qint64 exp = qint64(QDate(1970, 1, 1).daysTo(hoy())) * 86400 + 86399 + 18000;
    QString link;
    bool visto = false;
    // The handler is registered before the menu entry is triggered because the modal window holds
    // up abrir until it closes. An ASSERT inside the lambda leaves only the lambda, and visto
    // tells the test body that the handler ran at all.
    enVentanaModal([&](QDialog *d) {
        visto = true;
        ASSERT_EQ(d->objectName(), "For_link");
        auto *w = static_cast<TFor_link *>(d);
        EXPECT_EQ(w->windowTitle(), "GENERADOR DE LINK DE SEGUIMIENTO");
        EXPECT_EQ(w->lb_dispositivo->text(), nombreVivo(id));
        EXPECT_EQ(w->de_hasta->dateTime(), QDateTime(hoy(), QTime(23, 59, 59)));
        EXPECT_FALSE(w->de_desde->isVisible());
        EXPECT_TRUE(w->te_link->text().isEmpty());
        // Without a generated link both buttons must refuse, each with its own message, and the
        // clipboard must stay untouched.
        clic(w->bt_copiar);
        clic(w->bt_abrir);
        EXPECT_EQ(dialogos->texts(), QStringList({"DEBE GENERAR UN ENLACE", "DEBE GENERAR UN ENLACE"}));
        EXPECT_TRUE(escritorio->clipboard.isEmpty());
        clic(w->bt_generar);
        link = w->te_link->text();
        clic(w->bt_copiar);
        clic(w->bt_abrir);
    });
    abrir("LinkdeSeguimiento1");
    // Fatal, because link is filled only inside the handler and the checks below would run on an
    // empty string.
    ASSERT_TRUE(visto);
    const QString base = "https://sigue.example.pe/seguimiento/";
    ASSERT_TRUE(link.startsWith(base)) << link.toStdString();
    const QString token = link.mid(base.size());
    // The token uses the URL-safe Base64 alphabet without padding, so it can stand in the path
    // unescaped. The decoder below accepts the missing padding.
    EXPECT_FALSE(token.contains('=') || token.contains('+') || token.contains('/'));
    // The sandbox host names no server tag.
    EXPECT_EQ(QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding),
              QStringLiteral("{\"cod\":%1,\"sx\":\"\",\"exp\":%2}").arg(codigo).arg(exp).toUtf8());
    EXPECT_EQ(escritorio->clipboard, link);
    // Exactly one URL also proves that the refused click on bt_abrir opened nothing, and it guards
    // the call to first().
    ASSERT_EQ(escritorio->urls.size(), 1);
    EXPECT_EQ(escritorio->urls.first().toString(), link);
    // Links are never logged.
    TesviCore->vaciar_log();
    // Searches for the token alone rather than the whole link, so a log line holding just that
    // part would be caught as well.
    for (const QFileInfo &f : QDir(TesviCore->carpeta_logs()).entryInfoList({"*.log"}, QDir::Files)) {
        QFile l(f.filePath());
        ASSERT_TRUE(l.open(QIODevice::ReadOnly));
        EXPECT_FALSE(l.readAll().contains(token.toLatin1())) << f.fileName().toStdString();
    }
}

// Follows a group link from the grid selection to the mail body, then repeats the send against a
// relay that fails.
TEST_F(Herramientas, LinksGrupalesPorCorreo)
{
    FakeHttpServer relay;
    // The mail settings point at the loopback relay before anything is sent, so the request can be
    // counted and its body read.
    Settings::setOverride("email/relay_url", relay.baseUrl());
    Settings::setOverride("email/relay_token", "t0k3n");
    Settings::setOverride("email/timeout_ms", 3000);
    relay.route("/v1/email", [](const FakeHttpCall &) { return FakeHttpServer::reply(200, "{\"ok\":true}", 400); });
    const Usuario u = nuevoUsuario();
    const QString a = nuevoDispositivo(u, "GR A", "PL-A", -12.1, -77.0);
    nuevoDispositivo(u, "GR B", "PL-B", -12.1, -77.0);
    const QString c = nuevoDispositivo(u, "GR C", "PL-C", -12.1, -77.0);
    ingresar(u);

    abrir("Linkgrupal1");
    TFor_grupal *w = For_grupal;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), "SEGUIMIENTO GRUPAL");
    EXPECT_EQ(columna(w->gr_dispositivos, "DESCRIPCION"), QStringList({"GR A", "GR B", "GR C"}));
    w->de_desde->setDateTime(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    w->de_hasta->setDateTime(QDateTime(QDate(2026, 3, 2), QTime(18, 30)));
    // GR B lies between the two selected rows, so the link must carry the selection itself and not
    // a range from first to last.
    seleccionar(w->gr_dispositivos, "DESCRIPCION", {"GR A", "GR C"});
    clic(w->bt_seguir);
    // The second click appends a line instead of replacing the first. With the same selection and
    // dates the two lines must be identical.
    clic(w->bt_seguir);
    const QStringList links = w->me_links->toPlainText().split('\n');
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0], links[1]);
    const QString base = "https://grupo.example.pe:8124/?vyq=";
    ASSERT_TRUE(links[0].startsWith(base)) << links[0].toStdString();
    // Percent-decoding comes first: standard Base64 may contain +, / and =, which have to be
    // escaped inside a query value.
    const QString valor = QUrl::fromPercentEncoding(links[0].mid(base.size()).toLatin1());
    // Each ID is followed by CR LF, then come the user code, the start, the end and the version
    // mark, separated by commas. A start at midnight is written as the date alone, 01/03/2026,
    // while the end at 18:30 keeps its time, 02/03/2026 18:30:00.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(valor.toLatin1())),
              a + "\r\n" + c + "\r\n," + QString::number(u.codigo) + ",01/03/2026,02/03/2026 18:30:00,v2");

    // Nobody to send to: refused, nothing sent.
    clic(w->bt_enviar);
    EXPECT_EQ(dialogos->lastText(), "INGRESE AL MENOS UN CORREO");
    EXPECT_EQ(relay.count(), 0);

    QTest::keyClicks(w->te_correos, "ana@flota.pe, luis@flota.pe");
    bool deshabilitado = false;
    // Looks at the button 150 ms into the click below. This works only if the send keeps
    // processing events while it waits; a wait that blocked the event loop would let clic return
    // first and leave deshabilitado false.
    QTimer::singleShot(150, w, [&] { deshabilitado = !w->bt_enviar->isEnabled(); });
    clic(w->bt_enviar);
    EXPECT_TRUE(deshabilitado) << "the button waits disabled on the relay";
    EXPECT_TRUE(w->bt_enviar->isEnabled());
    // Both addresses travel in one request, as the single string the user typed.
    ASSERT_EQ(relay.count(), 1);
    const QJsonObject cuerpo = QJsonDocument::fromJson(relay.calls().first().body).object();
    EXPECT_EQ(cuerpo.value("direcciones").toString(), "ana@flota.pe, luis@flota.pe");
    EXPECT_EQ(cuerpo.value("asunto").toString(), "LINK DE SEGUIMIENTO");
    EXPECT_EQ(cuerpo.value("mensaje").toString(), links.join('\n'));
    // The default of true makes a missing es_html key fail the check, just as a true value would.
    EXPECT_FALSE(cuerpo.value("es_html").toBool(true));
    EXPECT_EQ(dialogos->lastText(), "Enviado correctamente");

    // A mail the relay refuses is not reported as sent.
    dialogos->clear();
    relay.route("/v1/email", [](const FakeHttpCall &) { return FakeHttpServer::reply(500, "no"); });
    clic(w->bt_enviar);
    // The count rises to 2, so the message comes from the relay's 500 reply and not from a refusal
    // before sending.
    EXPECT_EQ(relay.count(), 2);
    EXPECT_EQ(dialogos->texts(), QStringList({"NO SE PUDO ENVIAR EL CORREO"}));
    w->close();
}

TEST_F(Herramientas, ReglaDesdeElMenuEnElCentroDelMapa)
{
    const Usuario u = nuevoUsuario();
    nuevoDispositivo(u, "REGLA 1", "PL-R1", -12.1, -77.0);
    ingresar(u);
    // The centre is moved off the device's position at -12.1, -77.0, so finding it in the ruler
    // window proves that it was taken from the main map.
    For_principal->map->setCenter(-12.2, -76.9, 13);
    abrir("Medir1");
    TFor_distancia *w = For_distancia;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), "REGLA");
    EXPECT_NEAR(w->map->center().lat, -12.2, 1e-9);
    EXPECT_NEAR(w->map->center().lon, -76.9, 1e-9);
    EXPECT_TRUE(w->map->shapes()->polylines().isEmpty());
    w->close();
}

// Four devices separate the two things under test: DENTRO and BORDE sit either side of the 10 km
// limit, while VIVO CERCA and GUARDADO have stored and live positions that contradict each other.
TEST_F(Herramientas, VehiculosCercanosPorLasPosicionesGuardadas)
{
    const Usuario u = nuevoUsuario();
    admin->execute("insert into grupos (usuario, grupo) values (:u, 'FLOTA NORTE')", {{"u", u.codigo}});
    const qint64 grupo = cuenta("select codigo from grupos where usuario = :u", {{"u", u.codigo}});
    const QString dentro = nuevoDispositivo(u, "CER DENTRO", "PL-D1", -12.1, -77.0);
    const QString borde = nuevoDispositivo(u, "CER BORDE", "PL-D2", -12.1, -77.0);
    const QString vivo = nuevoDispositivo(u, "CER VIVO CERCA", "PL-D3", -12.1, -77.0);
    const QString guardado = nuevoDispositivo(u, "CER GUARDADO", "PL-D4", -12.1, -77.0);
    // Only one device gets a group, so the result must show its name and still list ungrouped
    // devices, with an empty NGRUPO.
    admin->execute("update dispositivos set GRUPO = :g where ID = :i", {{"g", grupo}, {"i", dentro}});
    ingresar(u);

    MapView *m = For_principal->map;
    // Away from the markers, which stand together at the centre.
    const QPointF c(m->width() / 2.0 + 150, m->height() / 2.0 + 150);
    const GeoPoint p = m->toGeo(c);
    // Gives the latitude a number of kilometres due north on a sphere of radius 6371 km. Along a
    // meridian the distance is just the radius times the angle, so 10 km is about 0.0899 degrees,
    // and 9.9995 and 10.0005 lie half a metre either side of the limit.
    auto norte = [&](double km) { return p.lat + km / 6371.0 * 180.0 / M_PI; };
    // Stored positions: 9.9995 km and 10.0005 km north of the point, 20 km, and the point itself.
    const QList<std::pair<QString, double>> lugares = {
        {dentro, norte(9.9995)}, {borde, norte(10.0005)}, {vivo, norte(20)}, {guardado, p.lat}};
    for (const auto &[id, lat] : lugares)
        admin->execute("update dispositivos set ULAT = :la, ULON = :lo where ID = :i",
                       {{"la", lat}, {"lo", p.lon}, {"i", id}});
    // The live rows say otherwise; they are not read.
    DataSet &r = *Dat_base->VT_registro;
    // VIVO CERCA is live at the point but stored 20 km away; GUARDADO is stored at the point but
    // live 3 degrees north, over 330 km. A search reading the live rows would therefore swap the
    // two in its result.
    for (const auto &[id, lat] : QList<std::pair<QString, double>>{{vivo, p.lat}, {guardado, p.lat + 3}}) {
        ASSERT_TRUE(r.locate("ID", id));
        r.edit();
        r.field("U_LAT").setValue(lat);
        r.field("U_LON").setValue(p.lon);
        r.post();
    }

    // The menu entry only arms the search. The window opens on the map click further down, so the
    // handler is registered between the two.
    abrir("Dispositivoscercanos1");
    bool visto = false;
    enVentanaModal([&](QDialog *d) {
        visto = true;
        ASSERT_EQ(d->objectName(), "for_cercanos");
        auto *w = static_cast<Tfor_cercanos *>(d);
        EXPECT_EQ(w->windowTitle(), "VEHICULOS CERCANOS");
        EXPECT_DOUBLE_EQ(w->te_distancia->value(), 10);
        clic(w->bt_buscar);
        // The list runs by description, not by distance: CER GUARDADO is at the point itself, yet
        // it comes after CER DENTRO at 9.9995 km.
        EXPECT_EQ(columna(w->gr_cercanos, "DESCRIPCION"), QStringList({"CER DENTRO", "CER GUARDADO"}));
        EXPECT_EQ(columna(w->gr_cercanos, "PLACA"), QStringList({"PL-D1", "PL-D4"}));
        EXPECT_EQ(columna(w->gr_cercanos, "NGRUPO"), QStringList({"FLOTA NORTE", ""}));
        EXPECT_EQ(w->gr_cercanos->column("NGRUPO")->title(), "GRUPO VEHICULO");
        // A wider distance takes the one just beyond 10 km in.
        teclear(w->te_distancia, "10.01");
        clic(w->bt_buscar);
        EXPECT_EQ(columna(w->gr_cercanos, "DESCRIPCION"), QStringList({"CER BORDE", "CER DENTRO", "CER GUARDADO"}));
    });
    MapTest::click(m, c);
    EXPECT_TRUE(visto);
    // The click has used up the armed state, so a later click on the map is an ordinary one again.
    EXPECT_FALSE(For_principal->vehiculos_cercanos);
    EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(" | ").toStdString();
}

// Asks for the devices first with no area, then with a triangle clicked on the map, and exports
// the result.
TEST_F(Herramientas, DispositivosEnElAreaDibujada)
{
    ScriptedFileDialogsScope archivos;
    QTemporaryDir dir;
    const Usuario u = nuevoUsuario();
    const QString dentro = nuevoDispositivo(u, "AREA DENTRO", "PL-E1", -12.10, -77.00);
    nuevoDispositivo(u, "AREA FUERA", "PL-E2", -12.30, -77.30);
    ingresar(u);

    abrir("DispositivosenArea1");
    EXPECT_EQ(dialogos->lastText(), "Area no seleccionada");

    abrir("SeleccionarArea1");
    MapView *m = For_principal->map;
    m->setCenter(-12.1, -77.0, 12);
    // At latitude -12.10, halfway down the triangle, it spans longitudes -77.025 to -76.975, so
    // the device at -77.00 is inside and the one at -12.30, -77.30 is outside. The pixels are
    // computed after setCenter because they depend on the view.
    for (const GeoPoint &g : {GeoPoint{-12.05, -77.05}, GeoPoint{-12.05, -76.95}, GeoPoint{-12.15, -77.0}})
        MapTest::click(m, m->toPixel(g));
    // The file name is queued before the window opens, ready for the save dialog that the export
    // click brings up.
    archivos->answer(dir.filePath("area.xls"));
    bool visto = false;
    enVentanaModal([&](QDialog *d) {
        visto = true;
        ASSERT_EQ(d->objectName(), "For_dispositivos_area");
        auto *w = static_cast<TFor_dispositivos_area *>(d);
        EXPECT_EQ(columna(w->gr_dispositivos, "DISPOSITIVO"), QStringList({nombreVivo(dentro)}));
        EXPECT_EQ(w->gr_dispositivos->footerText("DISPOSITIVO"), "1");
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^\\d+\\.\\d\\d  km²$")).match(w->lb_area->text()).hasMatch())
            << w->lb_area->text().toStdString();
        clic(w->bt_exportar);
    });
    abrir("DispositivosenArea1");
    EXPECT_TRUE(visto);
    EXPECT_TRUE(esXls(dir.filePath("area.xls")));
}

// Assigns and removes a layer while another connection changes the same user row, to show that the
// window updates KML without writing back older values of other columns.
TEST_F(Herramientas, CapaPersonalizadaEscribeSoloSuColumna)
{
    const Usuario u = nuevoUsuario();
    ingresar(u);
    bool visto = false;
    enVentanaModal([&](QDialog *d) {
        visto = true;
        ASSERT_EQ(d->objectName(), "For_KML");
        auto *w = static_cast<TFor_KML *>(d);
        EXPECT_EQ(w->windowTitle(), "Capas y mapas personalizados");
        EXPECT_TRUE(w->lb_url_kml->text().isEmpty());
        clic(w->nav_kml, Navigator::Append);
        escribirCelda(w->gr_kml, 0, "URL", "https://capas.example.pe/norte.kml");
        clic(w->nav_kml, Navigator::Post);
        // The layer's key exists only once the row has been posted, so it is read here, inside the
        // handler.
        const qint64 capa = cuenta("select CODIGO from usuarios_kml where USUARIO = :u", {{"u", u.codigo}});
        ASSERT_GT(capa, 0);

        // Another program changes the user's SMS counter meanwhile.
        admin->execute("update usuarios set NRO_SMS = 77 where CODIGO = :c", {{"c", u.codigo}});
        // Makes the new layer the current row, the one the assign action works on.
        clicCelda(w->gr_kml, 0, "URL");
        w->AsignarKML1->trigger();
        EXPECT_EQ(cuenta("select KML from usuarios where CODIGO = :c", {{"c", u.codigo}}), capa);
        // Had the window saved the whole user row as it was loaded, the 77 written a moment ago
        // would be lost.
        EXPECT_EQ(cuenta("select NRO_SMS from usuarios where CODIGO = :c", {{"c", u.codigo}}), 77);
        EXPECT_EQ(w->lb_url_kml->text(), "https://capas.example.pe/norte.kml");

        clic(w->bt_quitar);
        EXPECT_EQ(cuenta("select KML from usuarios where CODIGO = :c", {{"c", u.codigo}}), 0);
        EXPECT_EQ(cuenta("select NRO_SMS from usuarios where CODIGO = :c", {{"c", u.codigo}}), 77);
        EXPECT_TRUE(w->lb_url_kml->text().isEmpty());

        // Deleting a layer asks first.
        dialogos->answerNo();
        clic(w->nav_kml, Navigator::Delete);
        EXPECT_EQ(dialogos->lastText(), QString::fromUtf8("¿DESEA ELIMINAR EL REGISTRO?"));
        // The refused deletion must leave the layer in the database; the same click after a yes
        // removes it.
        EXPECT_EQ(cuenta("select count(*) from usuarios_kml where USUARIO = :u", {{"u", u.codigo}}), 1);
        dialogos->answerYes();
        clic(w->nav_kml, Navigator::Delete);
        EXPECT_EQ(cuenta("select count(*) from usuarios_kml where USUARIO = :u", {{"u", u.codigo}}), 0);
    });
    // Its menu entry stays hidden, as the layout has it; the launcher is the entry's.
    EXPECT_FALSE(accion("Capaspersonalizadas1")->isVisible());
    // The hidden entry cannot be clicked, so its launcher is run by name.
    EXPECT_TRUE(Launcher::run("Capaspersonalizadas1"));
    EXPECT_TRUE(visto);
}

// Tries sizes on both sides of the limit, then replaces the photo and reads it back. The files
// hold filler bytes rather than real images, so what is accepted here is decided by size.
TEST_F(Herramientas, FotoDelDispositivoHastaQuinientosMilBytes)
{
    ScriptedFileDialogsScope archivos;
    QTemporaryDir dir;
    // Writes a file of tam equal bytes and returns its path; the file is closed when the lambda
    // ends, before the window reads it.
    auto archivo = [&](const char *nombre, int tam, char relleno) {
        QFile f(dir.filePath(QString::fromLatin1(nombre)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(tam, relleno));
        return f.fileName();
    };
    const QString grande = archivo("grande.png", 500001, 'g');
    const QString vacia = archivo("vacia.png", 0, 'v');
    const QString justa = archivo("justa.png", 500000, 'j');
    QByteArray otra(500000, 'o');
    // Bytes outside printable text at the first and last positions reveal a text conversion or a
    // cut at either end, while the size stays exactly at the limit.
    otra[0] = '\x89';
    otra[499999] = '\x01';
    const QString otraRuta = dir.filePath("otra.jpg");
    {
        QFile f(otraRuta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(otra);
    }
    const Usuario u = nuevoUsuario();
    const QString id = nuevoDispositivo(u, "FOTO 1", "PL-F1", -12.1, -77.0);
    ingresar(u);
    enfocar(id);
    auto fotos = [&] { return cuenta("select count(*) from dispositivo_foto where ID = :i", {{"i", id}}); };
    auto foto = [&] {
        return admin->scalar("select FOTO from dispositivo_foto where ID = :i", {{"i", id}}).toByteArray();
    };
    const QString mensaje = QString::fromUtf8("EL TAMAÑO DE LA IMAGEN NO DEBE PASAR LOS 500KB");
    bool visto = false;
    enVentanaModal([&](QDialog *d) {
        visto = true;
        ASSERT_EQ(d->objectName(), "For_fotoDispositivo");
        auto *w = static_cast<TFor_fotoDispositivo *>(d);
        EXPECT_EQ(w->windowTitle(), "FOTO DISPOSITIVO");
        // Cancelling the file dialog is not an error: no message may appear.
        archivos->cancelOpen();
        clic(w->bt_seleccionar);
        EXPECT_TRUE(dialogos->texts().isEmpty());
        // One byte too many, an empty file and a path that does not exist all get the same
        // message, and none may leave a row behind.
        for (const QString &ruta : {grande, vacia, dir.filePath("no-existe.png")}) {
            dialogos->clear();
            archivos->answerOpen(ruta);
            clic(w->bt_seleccionar);
            EXPECT_EQ(dialogos->lastText(), mensaje) << ruta.toStdString();
            EXPECT_EQ(fotos(), 0);
        }
        archivos->answerOpen(justa);
        clic(w->bt_seleccionar);
        EXPECT_EQ(fotos(), 1);
        EXPECT_EQ(foto(), QByteArray(500000, 'j'));
        // A second photo replaces the first: the count stays at 1 and the bytes are the new ones.
        archivos->answerOpen(otraRuta);
        clic(w->bt_seleccionar);
        EXPECT_EQ(fotos(), 1);
        EXPECT_EQ(foto(), otra);
    });
    abrir("SubirFoto1");
    EXPECT_TRUE(visto);
    // The user's photo list is read again when the window closes.
    DataSet &lista = *Dat_base->Q_dispositivo_foto;
    ASSERT_TRUE(lista.active());
    ASSERT_TRUE(lista.locate("ID", id));
    // The bytes are compared through the application's own data set too, since a correct database
    // row alone would not show that the list was refreshed.
    EXPECT_EQ(lista.field("FOTO").asBytes(), otra);
}

// Reads the interval from both places after each attempt, the database through intervalo and the
// live row through vivo, so a change that reached only one of them would show.
TEST_F(Herramientas, TiempoDeEsperaBaseDeDatosPrimeroYLuegoLaFilaViva)
{
    const Usuario u = nuevoUsuario();
    const QString id = nuevoDispositivo(u, "ESPERA 1", "PL-W1", -12.1, -77.0);
    const QString marca = nuevoDispositivo(u, "ESPERA MARCACIONES", "PL-W2", -12.1, -77.0);
    admin->execute("update dispositivos set INTERVALO = 15 where ID = :i", {{"i", id}});
    // With insert ignore, a type 22 already present in the sandbox is kept as it is.
    admin->execute("insert ignore into tipos_dispositivos (CODIGO, DESCRIPCION, PRENDER, APAGAR, SEGUROS, SEGUROS2) "
                   "values (22, 'MARCACIONES', '', '', '', '')");
    admin->execute("update dispositivos set TIPO_DISPOSITIVO = 22, INTERVALO = 60 where ID = :i", {{"i", marca}});
    ingresar(u);
    auto intervalo = [&](const QString &i) {
        return cuenta("select INTERVALO from dispositivos where ID = :i", {{"i", i}});
    };
    auto vivo = [&](const QString &i) { return Dat_base->VT_registro->lookup("ID", i, "INTERVALO").toInt(); };

    enfocar(id);
    bool visto = false;
    enVentanaModal([&](QDialog *d) {
        visto = true;
        ASSERT_EQ(d->objectName(), "For_esperaTracker");
        auto *w = static_cast<TFor_esperaTracker *>(d);
        EXPECT_EQ(w->windowTitle(), "TIEMPO DE ESPERA");
        EXPECT_EQ(w->te_minutos->value(), 15);
        // Zero is refused with the window still open, so the same visit can go on to a valid
        // value.
        teclear(w->te_minutos, "0");
        clic(w->bt_cambiar);
        EXPECT_EQ(dialogos->lastText(), "Selecccione un tiempo mayor a 0 minutos");
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(intervalo(id), 15);
        // The column holds at most 32767: the box takes no more.
        teclear(w->te_minutos, "99999");
        // Typing 99999 must leave a value that fits the column, whichever digits the box let
        // through.
        EXPECT_LE(w->te_minutos->value(), 32767);
        teclear(w->te_minutos, "45");
        clic(w->bt_cambiar);
        EXPECT_FALSE(w->isVisible());
    });
    abrir("TiempodeEspera1");
    ASSERT_TRUE(visto);
    EXPECT_EQ(intervalo(id), 45);
    EXPECT_EQ(vivo(id), 45);

    // A clock-in phone keeps its seconds.
    dialogos->clear();
    enfocar(marca);
    visto = false;
    enVentanaModal([&](QDialog *d) {
        visto = true;
        auto *w = static_cast<TFor_esperaTracker *>(d);
        // 30 is a valid time for other devices, so the refusal comes from the device's type and
        // not from the number.
        teclear(w->te_minutos, "30");
        clic(w->bt_cambiar);
        EXPECT_EQ(dialogos->lastText(),
                  "ESTE DISPOSITIVO NO TIENE TIEMPO DE ESPERA: SU INTERVALO ES EL DE LAS MARCACIONES");
        EXPECT_TRUE(w->isVisible());
    });
    abrir("TiempodeEspera1");
    ASSERT_TRUE(visto);
    EXPECT_EQ(intervalo(marca), 60);
    EXPECT_EQ(vivo(marca), 60);

    // A device the user has no row of changes nothing and adds no row.
    const QString ajeno = unico("99");
    // The window object outlives its closing. It is initialised by hand here because an ID without
    // a row cannot be focused in the main window.
    TFor_esperaTracker *w = For_esperaTracker;
    w->inicializar(ajeno);
    visto = false;
    enVentanaModal([&](QDialog *d) {
        visto = true;
        teclear(w->te_minutos, "20");
        clic(w->bt_cambiar);
        // An update that matches no row counts as done and closes the window; the count after exec
        // shows that no row was inserted in its place.
        EXPECT_FALSE(d->isVisible());
    });
    w->exec();
    EXPECT_TRUE(visto);
    EXPECT_EQ(cuenta("select count(*) from dispositivos where ID = :i", {{"i", ajeno}}), 0);
}

TEST_F(Herramientas, RegistroDeComandosDeHoyConUnDispositivoCompartido)
{
    ScriptedFileDialogsScope archivos;
    QTemporaryDir dir;
    const Usuario u = nuevoUsuario();
    const Usuario otro = nuevoUsuario();
    const QString id = nuevoDispositivo(u, "COMANDOS 1", "PL-K1", -12.1, -77.0);
    // The owner's row says TK1 and the shared copy CP9. A query joining the devices by ID alone
    // would list each command twice, once with the wrong protocol.
    admin->execute("update dispositivos set PROTOCOLO = 'TK1' where ID = :i", {{"i", id}});
    // The same tracker shared with another user.
    admin->execute("insert into dispositivos (USUARIO, ID, DESCRIPCION, COPIA, ACTIVO, ACTIVO_RENOVACION, "
                   "TIPO_DISPOSITIVO, PROTOCOLO) values (:u, :i, 'COMPARTIDO', 1, 1, 1, :t, 'CP9')",
                   {{"u", otro.codigo}, {"i", id}, {"t", tipo}});
    const QDate d = hoy();
    // Two commands stand on the first and last second of today and two lie one second outside, so
    // an error at either bound adds or drops a row.
    const QList<std::pair<QString, QDateTime>> comandos = {
        {"CMD AYER", QDateTime(d.addDays(-1), QTime(23, 59, 59))},
        {"CMD INICIO", QDateTime(d, QTime(0, 0, 0))},
        {"CMD FIN", QDateTime(d, QTime(23, 59, 59))},
        {"CMD MANANA", QDateTime(d.addDays(1), QTime(0, 0, 0))},
    };
    for (const auto &[texto, fecha] : comandos)
        admin->execute("insert into comandos_gprs (USUARIO, ID_DISPOSITIVO, COMANDO, ENVIADO, FECHA) "
                       "values ('operador', :i, :c, 1, :f)",
                       {{"i", id}, {"c", texto}, {"f", fecha}});
    admin->execute("insert into resp_dispositivos (ID, TRAMA, FECHA_REGISTRO, FECHA_RESP) values "
                   "(:i, 'RESP HOY', :f1, :f1), (:i, 'RESP AYER', :f2, :f2)",
                   {{"i", id}, {"f1", QDateTime(d, QTime(12, 0))}, {"f2", QDateTime(d.addDays(-1), QTime(12, 0))}});
    ingresar(u);
    enfocar(id);
    // The names are queued in the order of the export clicks: commands first, then replies.
    archivos->answer(dir.filePath("comandos.xls"));
    archivos->answer(dir.filePath("respuestas.xls"));
    bool visto = false;
    enVentanaModal([&](QDialog *dlg) {
        visto = true;
        ASSERT_EQ(dlg->objectName(), "For_registro_comandos");
        auto *w = static_cast<TFor_registro_comandos *>(dlg);
        EXPECT_EQ(w->windowTitle(), "REGISTRO DE COMANDOS GPRS");
        EXPECT_EQ(w->de_desde->dateTime(), QDateTime(d, QTime(0, 0)));
        // The end is 23:59:59.099, so a command at 23:59:59 falls inside the range and one at
        // midnight tomorrow outside it.
        EXPECT_EQ(w->de_hasta->dateTime(), QDateTime(d, QTime(23, 59, 59, 99)));
        // Opening the window runs no query; the grids fill only after bt_consultar.
        EXPECT_FALSE(w->Q_comandos->active());
        clic(w->bt_consultar);
        EXPECT_EQ(columna(w->gr_comandos, "COMANDO"), QStringList({"CMD INICIO", "CMD FIN"}));
        EXPECT_EQ(columna(w->gr_comandos, "PROTOCOLO"), QStringList({"TK1", "TK1"}));
        EXPECT_EQ(columna(w->gr_comandos, "USUARIO"), QStringList({"operador", "operador"}));
        EXPECT_EQ(columna(w->gr_respuestas, "TRAMA"), QStringList({"RESP HOY"}));
        EXPECT_EQ(w->gr_respuestas->column("FECHA_RESP")->title(), "F. RESP");
        clic(w->bt_exportar_comandos);
        clic(w->bt_exportar_respuestas);
    });
    abrir("Registrodecomandos1");
    EXPECT_TRUE(visto);
    EXPECT_TRUE(esXls(dir.filePath("comandos.xls")));
    EXPECT_TRUE(esXls(dir.filePath("respuestas.xls")));
    // Neither the query nor the two exports may have raised a message.
    EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(" | ").toStdString();
}
