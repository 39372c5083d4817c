// The main window against the sandbox database and the application-server stand-in: sign-in,
// expiry, attempt limit, the post-login set-up and the role gating.
#include "ClientClassesUnit1.h"
#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "Da_reportes_recorrido.h"
#include "Da_zaruruzeza.h"
#include "Fo_principal.h"
#include "SesionPrincipal.h"
#include "TestEnv.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "net/HttpServer.h"
#include "net/MqttClient.h"
#include "print/PageSetup.h"
#include "print/PrintPreview.h"
#include "ui/Launcher.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sesion;

namespace {

// Fixture for signing in through the main window. It adds to SesionPrincipal a flag that records a
// request to end the program and a form of ingresar that takes the user and password directly.
class Principal : public SesionPrincipal {
protected:
    // Set by the hook installed in SetUp. GoogleTest builds a new fixture object for each test, so
    // it starts false every time.
    bool termino = false;

    void SetUp() override
    {
        SesionPrincipal::SetUp();
        // A fatal assertion or a skip only returns from the function it happens in, so the base
        // set-up's outcome has to be checked here before For_principal is touched.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Replaces the window's way of ending with one that only records the call, so a test can
        // assert on it and the test process goes on. The lambda holds this fixture's pointer and
        // is valid only while the fixture lives.
        For_principal->terminar = [this] { termino = true; };
    }

    using SesionPrincipal::ingresar;
    // Declaring this overload would hide the base class's functions of the same name; the
    // using-declaration above keeps them callable.
    void ingresar(const QString &usuario, const QString &clave) { ingresarComo(usuario, clave); }
};

} // namespace

// Checks the state left by one successful sign-in: server name, user and distributor codes, live
// rows, markers, menu gating and the reports' reference query.
TEST_F(Principal, SignsInAndSetsUpTheMonitoringPage)
{
    const Usuario u = nuevoUsuario();
    // One device has a plate and the next has none, so both ways of forming the name and the
    // marker title are covered below.
    nuevoDispositivo(u, "camion norte", "ABC-101", -12.05, -77.04);
    nuevoDispositivo(u, "moto sur", "", -12.10, -77.00);
    admin->execute("insert into p_interes (USUARIO, DESCRIPCION, LAT, LON) values (:u, 'ALMACEN ATE', -12.04, -76.93)",
                   {{"u", u.codigo}});
    // Created before signing in, because the test itself never opens Q_p_interes and expects to
    // find it active afterwards.
    Dat_reportes_recorrido = new TDat_reportes_recorrido(nullptr, Dat_conexion->DI_zavuzuzir);
    // A failed ASSERT returns from the test at once. This guard's destructor still deletes the
    // module and clears the global pointer, so no later test finds a dangling one.
    struct Fin {
        ~Fin()
        {
            delete Dat_reportes_recorrido;
            Dat_reportes_recorrido = nullptr;
        }
    } fin;
    ingresar(u.login, u.clave);
    // Fatal because the checks that follow read data loaded by the sign-in; the dialog texts are
    // printed to show why it was refused.
    ASSERT_TRUE(enPrincipal()) << dialogos->texts().join(" | ").toStdString();
    EXPECT_TRUE(dialogos->shown().isEmpty());
    For_principal->show();
    EXPECT_TRUE(For_principal->mn_principal->isVisible());
    EXPECT_EQ(TesviCore->server, TestEnv::value("DB_HOST"));
    EXPECT_EQ(For_principal->servercanal, TesviCore->server);
    EXPECT_EQ(Dat_base->cod_usuario, u.codigo);
    EXPECT_EQ(Dat_base->cod_distribuidor, distribuidor);
    // One live row and one marker per device, in the same order.
    ASSERT_EQ(Dat_base->VT_registro->recordCount(), 2);
    ASSERT_EQ(For_principal->map->shapes()->markerCount(), 2);
    Dat_base->VT_registro->first();
    // The stored name comes back in upper case, joined to the plate by " - ": "camion norte" with
    // "ABC-101" gives "CAMION NORTE - ABC-101".
    EXPECT_EQ(Dat_base->VT_registro->field("DISPOSITIVO").asString(), "CAMION NORTE - ABC-101");
    EXPECT_EQ(Dat_base->VT_registro->field("GRUPO").asString(), "SIN AGRUPAR");
    // The title is the plate alone when there is one. The second device has an empty plate, so its
    // title falls back to the name, "MOTO SUR".
    EXPECT_EQ(For_principal->map->shapes()->marker(0)->propertyText("titulo"), "ABC-101");
    EXPECT_EQ(For_principal->map->shapes()->marker(1)->propertyText("titulo"), "MOTO SUR");
    EXPECT_TRUE(For_principal->map->shapes()->marker(0)->propertyText("etiqueta").contains("ESTADO MOTOR: ENCENDIDO"));
    // Only user 4558 keeps "Denuncias"; the plain user is not a super-user.
    EXPECT_FALSE(For_principal->accion("DENUNCIAS1")->isVisible());
    EXPECT_FALSE(For_principal->accion("Superusuario1")->isEnabled());
    EXPECT_TRUE(For_principal->T_alertas_mantenimiento->isActive());
    // The reports' reference texts see the user's points of interest.
    ASSERT_TRUE(Dat_reportes_recorrido->Q_p_interes->active());
    EXPECT_EQ(Dat_reportes_recorrido->Q_p_interes->recordCount(), 1);
}

// The limit is three attempts, and attempts with a blank user use it up too: two blank ones leave
// the program running and one wrong password after them ends it.
TEST_F(Principal, BlankClicksCountTowardsTheAttemptLimit)
{
    ingresar("", "x");
    ingresar("  ", "x");
    // Checked between the second and third attempts to pin the exact click on which the limit
    // acts.
    EXPECT_FALSE(termino);
    ingresar("nadie", "mala");
    EXPECT_TRUE(termino);
    const QStringList t = dialogos->texts();
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0], "INGRESE UN USUARIO");
    EXPECT_EQ(t[2], "USUARIO O CLAVE INCORRECTOS");
    EXPECT_FALSE(enPrincipal());
}

// Two failures leave one attempt. The third click reaches the limit, but its password is right, so
// it must sign in and not end the program.
TEST_F(Principal, RightPasswordOnTheThirdClickKeepsRunning)
{
    const Usuario u = nuevoUsuario();
    ingresar(u.login, "");
    ingresar(u.login, "mala");
    ingresar(u.login, u.clave);
    EXPECT_FALSE(termino);
    EXPECT_TRUE(enPrincipal());
    EXPECT_EQ(dialogos->texts(), QStringList({"INGRESE LA CLAVE", "USUARIO O CLAVE INCORRECTOS"}));
}

TEST_F(Principal, ExpiryRule)
{
    // The date is a QVariant so that a user with no expiry date at all can be expressed as a null
    // value.
    struct Case { QVariant caducidad; bool caduco; };
    // Five seconds in the past counts as expired. 12 December 2000 at midnight is also in the
    // past, yet it is expected to let the user in, so the rule is more than a comparison with the
    // current time.
    const Case cases[] = {
        {QDateTime::currentDateTime().addSecs(-5), true},
        {QDateTime(QDate(2000, 12, 12), QTime(0, 0)), false},
        {QVariant(), false},
        {QDateTime::currentDateTime().addDays(3), false},
    };
    for (const Case &c : cases) {
        // Each case gets its own user, so the expiry date is the only thing that differs between
        // attempts.
        const Usuario u = nuevoUsuario({.caducidad = c.caducidad});
        // Without this, a message from the previous case would still be in the list and satisfy
        // contains().
        dialogos->clear();
        ingresar(u.login, u.clave);
        // Compared with the flag and not just tested for presence, so the message must also be
        // absent when the user is not expired.
        EXPECT_EQ(dialogos->texts().contains("EL USUARIO QUE ESTA INTENTANDO INGRESAR CADUCO"), c.caduco)
            << c.caducidad.toString().toStdString();
        EXPECT_EQ(enPrincipal(), !c.caduco);
        if (enPrincipal())
            break; // the sign-in page is gone once signed in
    }
}

TEST_F(Principal, RoleGating)
{
    // The super-user flag and a restricted role are set together on purpose, to show which one
    // wins: the role does.
    const Usuario u = nuevoUsuario({.rol = "MONITOREO", .superusuario = true});
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    EXPECT_FALSE(For_principal->accion("Superusuario1")->isEnabled()); // the role table runs after the flag
    EXPECT_FALSE(For_principal->P_superior->isEnabled());
    EXPECT_FALSE(For_principal->accion("PerfildeUsuario1")->isEnabled());
    EXPECT_FALSE(For_principal->accion("Puntosdeinteres1")->isEnabled());
}

TEST_F(Principal, ViewOnlyRoleLeavesTheMap)
{
    const Usuario u = nuevoUsuario({.rol = "VISTA"});
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    // isHidden reads the widget's own hide state and does not depend on its window being on
    // screen. This test never calls show(), so isVisible would not tell these panels apart from
    // the map.
    EXPECT_TRUE(For_principal->P_barra_izquierda->isHidden());
    EXPECT_TRUE(For_principal->P_barra_derecha->isHidden());
    EXPECT_TRUE(For_principal->P_superior->isHidden());
    EXPECT_FALSE(For_principal->map->isHidden());
    for (const char *n : {"Herramientas1", "Geocercas2", "Ver1", "PARAMETROSYCONFIGURACIONES1", "ManualdeUsuario1"})
        EXPECT_FALSE(For_principal->accion(n)->isEnabled()) << n;
}

TEST_F(Principal, UnreachableServerSaysSo)
{
    // Set before the attempt so that this sign-in meets a failing server. The user must see
    // exactly one message, and not the one that blames the password.
    servidor.mode = AppServerStandIn::Mode::Drop;
    ingresar("alguien", "algo");
    ASSERT_EQ(dialogos->texts().size(), 1);
    EXPECT_NE(dialogos->texts()[0], "USUARIO O CLAVE INCORRECTOS");
    EXPECT_FALSE(enPrincipal());
}

TEST_F(Principal, UserWithoutControlsKeepsTheCommandButtonsOff)
{
    const Usuario u = nuevoUsuario({.controles = false});
    nuevoDispositivo(u, "camion", "X-1", -12.0, -77.0);
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    // The view must be laid out before visualRect can give a usable point for the click below.
    For_principal->show();
    QTreeView *tabla = For_principal->gr_dispositivos->tableView();
    QTest::mouseClick(tabla->viewport(), Qt::LeftButton, {}, tabla->visualRect(tabla->model()->index(0, 0)).center());
    EXPECT_EQ(For_principal->id_celda, Dat_base->VT_registro->field("ID").asString());
    // The buttons are found by object name, so these strings must match the names set on the
    // widgets. With a default user, the same click leaves B_bloqueo enabled, as the group heading
    // test asserts, so it is the missing controls that keep them off here.
    for (const char *n : {"B_bloqueo", "B_desbloqueo", "B_seguros"})
        EXPECT_FALSE(For_principal->findChild<QPushButton *>(n)->isEnabled()) << n;
}

// The row with a course that is not a number sits between two good ones: the third device shows
// that loading went on past it, and the count of three shows that the bad one keeps its row and
// marker too.
TEST_F(Principal, ABadDeviceRowDoesNotStopTheList)
{
    const Usuario u = nuevoUsuario();
    nuevoDispositivo(u, "a bueno", "A-1", -12.0, -77.0);
    nuevoDispositivo(u, "b rumbo raro", "B-2", -12.01, -77.01, {.rumbo = "norte"});
    nuevoDispositivo(u, "c bueno", "C-3", -12.02, -77.02);
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    EXPECT_EQ(Dat_base->VT_registro->recordCount(), 3);
    EXPECT_EQ(For_principal->map->shapes()->markerCount(), 3);
}

TEST_F(Principal, TheFleetsMarkersAreTheOnesTheLayerDrawsFromTheRows)
{
    const Usuario u = nuevoUsuario();
    admin->execute("insert into grupos (usuario, grupo, color) values (:u, 'SUR', 255)", {{"u", u.codigo}});
    // The user was created just above and has a single group, so the highest code among this
    // user's groups is the one just inserted.
    const qint64 g = admin->scalar("select max(codigo) from grupos where usuario = :u", {{"u", u.codigo}}).toLongLong();
    // The coordinates of both devices are multiples of 0.25, which a double holds exactly, so they
    // can be compared below with EXPECT_EQ and no tolerance.
    const QString a = nuevoDispositivo(u, "camion uno", "A-1", -12.25, -77.5, {.rumbo = "45", .grupo = g});
    // An empty course and no group: this device covers the default angle and the default colour.
    const QString b = nuevoDispositivo(u, "moto dos", "", -12.75, -77.25, {.rumbo = ""});
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    MapShapeGroup *m = For_principal->map->shapes();
    // Flattens each marker into one string joined by "|", so that two snapshots of the whole layer
    // compare in a single assertion and a failure prints the differing fields.
    auto marcas = [m] {
        QStringList out;
        for (int i = 0; i < m->markerCount(); ++i) {
            const MapMarker *k = m->marker(i);
            out << QStringList{QString::number(k->position().lat), QString::number(k->position().lon), k->iconFile(),
                               QString::number(k->angle()), k->name(), k->propertyText("titulo"),
                               k->propertyText("etiqueta"), k->propertyText("id"), QString::number(k->color())}
                       .join('|');
        }
        return out;
    };
    // Taken before anything is redrawn; it is the reference for the comparison at the end.
    const QStringList alEntrar = marcas();
    ASSERT_EQ(alEntrar.size(), 2);
    const MapMarker *uno = m->marker(0), *dos = m->marker(1);
    EXPECT_EQ(uno->position().lat, -12.25);
    EXPECT_EQ(uno->position().lon, -77.5);
    EXPECT_EQ(uno->angle(), 45);
    // The group's stored colour, 255, reaches the marker unchanged. The device without a group
    // gets 0x00FF00 instead.
    EXPECT_EQ(uno->color(), 255u);
    EXPECT_EQ(uno->name(), "CAMION UNO - A-1");
    EXPECT_EQ(uno->propertyText("titulo"), "A-1");
    EXPECT_EQ(uno->propertyText("id"), a);
    // "$$" separates the parts of the label: the full name comes first, then the report, and the
    // group further on.
    EXPECT_TRUE(uno->propertyText("etiqueta").startsWith("CAMION UNO - A-1$$REPORTE: "));
    EXPECT_TRUE(uno->propertyText("etiqueta").contains("$$GRUPO: SUR$$"));
    EXPECT_FALSE(uno->iconFile().isEmpty());
    EXPECT_EQ(dos->angle(), 0);  // no course yet
    EXPECT_EQ(dos->color(), 0x00FF00u);
    EXPECT_EQ(dos->propertyText("titulo"), "MOTO DOS");
    EXPECT_EQ(dos->propertyText("id"), b);
    // The rows carry the icon and what their before-post rules set.
    MemTable &r = *Dat_base->VT_registro;
    // locate also moves the table to the row it finds, so the field checks that follow read this
    // device; if it failed they would read some other row.
    ASSERT_TRUE(r.locate("ID", a));
    // The filter text is the device name followed directly by the group name with nothing in
    // between: "CAMION UNO - A-1" + "SUR".
    EXPECT_EQ(r.field("FILTRO").asString(), "CAMION UNO - A-1SUR");
    EXPECT_EQ(r.field("ENCENDIDO").asInteger(), 0x00FF00);
    EXPECT_FALSE(r.field("ICONO").asBytes().isEmpty());
    EXPECT_TRUE(r.field("TESPERA").isNull());
    // Drawn again from the rows, the layer is the same.
    For_principal->redibujar_capa(MapaCapa::Dispositivos);
    EXPECT_EQ(marcas(), alEntrar);
}

// The search must narrow VT_dispositivos, which feeds the grid, while VT_registro and the map keep
// the whole fleet.
TEST_F(Principal, SearchFiltersTheGridOnlyAndGroupsCount)
{
    const Usuario u = nuevoUsuario();
    admin->execute("insert into grupos (usuario, grupo, color) values (:u, 'NORTE', 255)", {{"u", u.codigo}});
    const qint64 g = admin->scalar("select max(codigo) from grupos where usuario = :u", {{"u", u.codigo}}).toLongLong();
    nuevoDispositivo(u, "camion uno", "A-1", -12.0, -77.0, {.rumbo = "0", .grupo = g});
    nuevoDispositivo(u, "moto dos", "B-2", -12.01, -77.01);
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    For_principal->show();
    QTest::keyClicks(For_principal->te_buscar_disp, "NORTE"); // found only in the group name
    // The search is run from its button here and with the Return key further down, so both ways of
    // starting it are covered.
    QTest::mouseClick(For_principal->btn_busq, Qt::LeftButton);
    EXPECT_EQ(Dat_base->VT_dispositivos->recordCount(), 1);
    EXPECT_EQ(Dat_base->VT_dispositivos->field("DISPOSITIVO").asString(), "CAMION UNO - A-1");
    EXPECT_EQ(Dat_base->VT_registro->recordCount(), 2); // live rows and markers untouched
    EXPECT_EQ(For_principal->map->shapes()->markerCount(), 2);
    // Selecting all and deleting empties the box; nothing is filtered again until Return runs the
    // search, which then brings both devices back.
    For_principal->te_buscar_disp->selectAll();
    QTest::keyClick(For_principal->te_buscar_disp, Qt::Key_Delete);
    QTest::keyClick(For_principal->te_buscar_disp, Qt::Key_Return);
    EXPECT_EQ(Dat_base->VT_dispositivos->recordCount(), 2);
}

TEST_F(Principal, PlacesAndCircularFencesLayers)
{
    const Usuario u = nuevoUsuario();
    // The three points cover the stored values of visible: NULL counts as shown, 0 hides, 1 shows.
    // They also cover a NULL colour against an explicit one.
    admin->execute("insert into p_interes (usuario, descripcion, lat, lon, visible, COLOR_PUNTO) values "
                   "(:u, 'almacen', -12.0, -77.0, NULL, NULL), (:u, 'oculto', -12.1, -77.1, 0, NULL), "
                   "(:u, 'rojo', -12.2, -77.2, 1, 255)",
                   {{"u", u.codigo}});
    admin->execute("insert into geocercas (usuario, descripcion, c_lat, c_lon, radio) values (:u, 'g', -12.0, -77.0, 0.25)",
                   {{"u", u.codigo}});
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    MapShapeGroup *poi = For_principal->map->findGroup("poi");
    ASSERT_NE(poi, nullptr);
    ASSERT_EQ(poi->stars().size(), 2); // the hidden point is not drawn
    EXPECT_EQ(poi->stars().at(0)->name(), "ALMACEN");
    // The first point has a NULL colour, so it takes the default; the other drawn point keeps its
    // stored 255.
    EXPECT_EQ(poi->stars().at(0)->color(), 0x835300u);
    EXPECT_EQ(poi->stars().at(1)->color(), 255u);
    EXPECT_FALSE(poi->isVisible()); // "PUNTOS DE INTERES" starts unticked
    MapShapeGroup *circular = For_principal->map->findGroup("circular");
    ASSERT_NE(circular, nullptr);
    ASSERT_EQ(circular->ellipses().size(), 1);
    // The stored radius is in kilometres and the ellipse is measured across in metres: 0.25 × 1000
    // × 2 = 500.
    EXPECT_DOUBLE_EQ(circular->ellipses().at(0)->widthMetres(), 500);
}

TEST_F(Principal, DevicesInTheSelectedArea)
{
    const Usuario u = nuevoUsuario();
    nuevoDispositivo(u, "dentro uno", "A-1", -12.05, -77.05);
    nuevoDispositivo(u, "dentro dos", "B-2", -12.06, -77.04);
    nuevoDispositivo(u, "fuera", "C-3", -11.5, -76.0);
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    QString area;
    // The window reports the size of the area through this signal; the lambda keeps the last text
    // for the final check.
    QObject::connect(For_principal, &TFor_principal::mostrarDispositivosEnArea, [&](const QString &t) { area = t; });
    // Called before an area exists, to check the refusal.
    For_principal->DispositivosenAreaSeleccionada1Click();
    EXPECT_EQ(dialogos->lastText(), "Area no seleccionada");
    For_principal->SeleccionarArea1Click();
    // The three clicks form a triangle. At latitude -12.05 it spans longitudes -77.075 to -77.025,
    // so the first device at -77.05 is inside; at -12.06 it spans -77.07 to -77.03, which holds
    // the second at -77.04. The third device lies far outside.
    For_principal->mapMapClick(-12.0, -77.1);
    For_principal->mapMapClick(-12.0, -77.0);
    For_principal->mapMapClick(-12.1, -77.05);
    For_principal->DispositivosenAreaSeleccionada1Click();
    EXPECT_EQ(Dat_base->VT_dispositivos_area->recordCount(), 2);
    EXPECT_TRUE(area.endsWith("  km²")) << area.toStdString();
}

TEST_F(Principal, RegisteredLaunchersOpenTheirWindowsAndTheRestStayDisabled)
{
    // The registry is shared by the whole process, so entries left from elsewhere would enable
    // buttons that this test expects to be disabled.
    Launcher::clear();
    QStringList abiertas;
    // Registered before signing in, under the object name of the button or action that opens the
    // window. Entries without a launcher, such as bt_alertas_eventos, end up disabled.
    Launcher::add(QStringLiteral("B_reportes_consolidados"), [&] { abiertas << QStringLiteral("reportes"); });
    Launcher::add(QStringLiteral("Multimapa1"), [&] { abiertas << QStringLiteral("multimapa"); });
    const Usuario u = nuevoUsuario();
    nuevoDispositivo(u, "camion norte", "ABC-101", -12.05, -77.04);
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal()) << dialogos->texts().join(" | ").toStdString();
    For_principal->show();
    auto *reportes = For_principal->findChild<QPushButton *>(QStringLiteral("B_reportes_consolidados"));
    auto *alertas = For_principal->findChild<QPushButton *>(QStringLiteral("bt_alertas_eventos"));
    ASSERT_TRUE(reportes && alertas);
    EXPECT_TRUE(reportes->isEnabled());
    EXPECT_FALSE(alertas->isEnabled());
    EXPECT_TRUE(For_principal->accion("Multimapa1")->isEnabled());
    EXPECT_FALSE(For_principal->accion("Bitacora1")->isEnabled());
    QTest::mouseClick(reportes, Qt::LeftButton);
    For_principal->accion("Multimapa1")->trigger();
    // The list also checks that each control ran its own launcher, once and in the order used.
    EXPECT_EQ(abiertas, (QStringList{QStringLiteral("reportes"), QStringLiteral("multimapa")}));
    // The registered lambdas refer to abiertas, a local of this test, so they must be gone before
    // it is destroyed.
    Launcher::clear();
}

TEST_F(Principal, OtherWindowsFocusADeviceAndSwitchToFollow)
{
    const Usuario u = nuevoUsuario();
    nuevoDispositivo(u, "camion norte", "ABC-101", -12.05, -77.04);
    nuevoDispositivo(u, "moto sur", "", -12.10, -77.00);
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    // Other windows reach the main window through this interface; the test uses it the same way to
    // focus a device, change mode and move the map.
    MainWindowOps *ops = Launcher::main();
    ASSERT_EQ(ops, For_principal);
    // The last live row is the device without a plate, so focusing it has to move the grid's table
    // away from the first device.
    Dat_base->VT_registro->last();
    const QString id = Dat_base->VT_registro->field("ID").asString();
    ASSERT_TRUE(ops->enfocar_dispositivo(id));
    EXPECT_EQ(Dat_base->VT_dispositivos->field("DISPOSITIVO").asString(), "MOTO SUR");
    EXPECT_EQ(For_principal->id_celda, id);
    // An unknown id must be reported as false and not accepted silently.
    EXPECT_FALSE(ops->enfocar_dispositivo(QStringLiteral("no-existe")));
    ops->modo_seguir();
    EXPECT_EQ(For_principal->cxCBmodo->currentText(), "SEGUIR");
    ops->centrar_mapa(-12.5, -76.5, 12);
    EXPECT_NEAR(For_principal->map->center().lat, -12.5, 1e-6);
    EXPECT_EQ(For_principal->map->zoom(), 12);
}

TEST_F(Principal, HiddenGpsTabListsDevicesNotReportingOnceActivated)
{
    const Usuario u = nuevoUsuario();
    nuevoDispositivo(u, "al dia", "AAA-1", -12.05, -77.04);
    nuevoDispositivo(u, "callado", "BBB-2", -12.10, -77.00);
    // Puts the last report two hours back, well past the 30 minutes that TE_minutos starts with,
    // while the other device stays recent. It is done before signing in so that the first load
    // already sees it.
    admin->execute("update dispositivos set UFECHA = now() - interval 2 hour where USUARIO = :u and ID_MAIL = 'BBB-2'",
                   {{"u", u.codigo}});
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    For_principal->show();
    EXPECT_EQ(For_principal->TE_minutos->value(), 30);
    // The check is off until the user activates it; the button is what starts the timer.
    EXPECT_FALSE(For_principal->T_sinreportar->isActive());
    QTest::mouseClick(For_principal->bt_sinreportar_activar, Qt::LeftButton);
    EXPECT_TRUE(For_principal->T_sinreportar->isActive());
    GridView *g = For_principal->gr_sinreportar;
    // The list is not expected to be filled at the moment of the click, so the test keeps the
    // event loop running for up to seven seconds until the single silent device appears.
    QTRY_COMPARE_WITH_TIMEOUT(g->rowCount(), 1, 7000);
    const GridColumn *placa = g->column("ID_MAIL");
    ASSERT_TRUE(placa);
    EXPECT_EQ(placa->title(), "PLACA");
    EXPECT_EQ(g->cellText(0, *placa), "BBB-2");
    // SOLICITUDES has its columns and no rows.
    EXPECT_EQ(For_principal->gr_solicitudes->model()->columnCount(), 8);
    EXPECT_EQ(For_principal->gr_solicitudes->model()->headerData(7, Qt::Horizontal).toString(), "TIEMPO_ESPERA");
    EXPECT_EQ(For_principal->gr_solicitudes->rowCount(), 0);
}

TEST_F(Principal, FleetCountersAndStaleIcons)
{
    const Usuario u = nuevoUsuario();
    nuevoDispositivo(u, "al dia", "AAA-1", -12.05, -77.04);
    nuevoDispositivo(u, "callado", "BBB-2", -12.10, -77.00);
    admin->execute("update dispositivos set UFECHA = now() - interval 30 hour where USUARIO = :u and ID_MAIL = 'BBB-2'",
                   {{"u", u.codigo}});
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    MemTable &d = *Dat_base->Mt_dashboard;
    // Closed and opened again so that the counts come only from the six rows added below and not
    // from what the sign-in left.
    d.close();
    d.open();
    // Six rows for five states: MOVIMIENTO appears twice so that its counter differs from the
    // others. DETENIDO is the one that counts as c_encendido, and SIN GPS as c_ssenal.
    for (const char *e : {"MOVIMIENTO", "MOVIMIENTO", "DETENIDO", "APAGADO", "SIN GPS", "RALENTI"})
        d.appendRecord({QString(), QString(), QString::fromLatin1(e)});
    // Leaves the table on a row in the middle, so the check on recNo shows whether counting puts
    // the position back after walking the rows.
    d.setRecNo(3);
    For_principal->verificarEstadisticas();
    EXPECT_EQ(For_principal->c_movimiento, 2);
    EXPECT_EQ(For_principal->c_encendido, 1);
    EXPECT_EQ(For_principal->c_apagado, 1);
    EXPECT_EQ(For_principal->c_ssenal, 1);
    EXPECT_EQ(For_principal->c_ralenti, 1);
    EXPECT_EQ(d.recNo(), 3) << "back on the row that was current";

    // The silent device's marker gets its icon again; the other keeps its own.
    MapShapeGroup *m = For_principal->map->shapes();
    ASSERT_EQ(m->markerCount(), 2);
    // Marker names that no real icon uses here: a marker that still has its "x" name after the
    // timer runs was left alone.
    m->marker(0)->setIconFile("x0");
    m->marker(1)->setIconFile("x1");
    // The handler is called directly, so the test does not depend on the timer's interval.
    For_principal->Timer_listaTimer();
    int cambiados = 0;
    // Adds one for each marker that lost its "x" name; with one silent device out of two, the sum
    // must be 1.
    for (int i = 0; i < 2; ++i)
        cambiados += m->marker(i)->iconFile().startsWith("x") ? 0 : 1;
    EXPECT_EQ(cambiados, 1);
}

TEST_F(Principal, ACommandWithAGroupHeadingHighlightedIsRefused)
{
    const Usuario u = nuevoUsuario();
    nuevoDispositivo(u, "camion norte", "ABC-101", -12.05, -77.04);
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    For_principal->show();
    GridView *g = For_principal->gr_dispositivos;
    // Row 0 is a heading only while the grid is grouped, so this is required before clicking it.
    ASSERT_TRUE(g->grouped());
    QTreeView *tabla = g->tableView();
    const QModelIndex grupo = tabla->model()->index(0, 0);
    ASSERT_TRUE(g->groupModel()->isGroup(grupo));
    QTest::mouseClick(tabla->viewport(), Qt::LeftButton, {}, tabla->visualRect(grupo).center());
    // The button must be enabled, or the click would do nothing and the test would not reach the
    // refusal in its handler.
    ASSERT_TRUE(For_principal->B_bloqueo->isEnabled());
    dialogos->clear();
    QTest::mouseClick(For_principal->B_bloqueo, Qt::LeftButton);
    EXPECT_EQ(dialogos->texts(), QStringList{"SELECCIONE UN DISPOSITIVO"});
    // The refusal must also stop the request itself: the last call the server received may not be
    // a command. The empty list is tested first because last() needs at least one element.
    EXPECT_TRUE(servidor.llamadas().isEmpty() || servidor.llamadas().last().metodo != "enviar_comando");
}

TEST_F(Principal, MapsMenuKeepsItsMarksAndTheMapPrintsWithItsToolBar)
{
    const Usuario u = nuevoUsuario();
    nuevoDispositivo(u, "camion norte", "ABC-101", -12.05, -77.04);
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    For_principal->show();
    // "Mapas": only "Mostrar panoramio" is visible, and each entry only toggles its own mark.
    QMenu *mapas = nullptr;
    // The menu is looked up by its caption, so the test depends on that text and not on its
    // position in the bar.
    for (QAction *a : For_principal->mn_principal->actions())
        if (a->text() == QLatin1String("Mapas"))
            mapas = a->menu();
    ASSERT_NE(mapas, nullptr);
    QStringList visibles;
    for (QAction *a : mapas->actions())
        if (a->isVisible())
            visibles << a->text();
    EXPECT_EQ(visibles, QStringList{QStringLiteral("Mostrar panoramio")});
    // Taken by position among all the entries, hidden ones included, so the visible entry has to
    // be the first in the menu.
    QAction *panoramio = mapas->actions().at(0);
    EXPECT_FALSE(panoramio->isChecked());
    // Kept to show that ticking the entry changes its mark and leaves the map's zoom alone.
    const int zoom = For_principal->map->zoom();
    panoramio->trigger();
    EXPECT_TRUE(panoramio->isChecked());
    EXPECT_EQ(For_principal->map->zoom(), zoom);

    // "&Imprimir mapa": the map panel with its tool bar on A3 landscape, 12.7 mm margins and the
    // 6.35 mm bands; the tool bar's texts stay texts in the document.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("mapa.pdf");
    PageSetup vista;
    // Stands in for the preview: it keeps the requested page set-up and renders the same request
    // to a PDF. The page settings are applied to the printer before rendering, since they must be
    // in place when painting starts.
    PrintPreview::setHandler([&](const PrintPreview::Request &r) {
        vista = r.setup;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        r.setup.apply(printer);
        r.render(printer);
    });
    For_principal->accion("Imprimirmapa1")->trigger();
    // The handler refers to locals of this test, so it is removed as soon as the request has been
    // served; the action must therefore ask for its preview within trigger().
    PrintPreview::setHandler({});
    EXPECT_EQ(vista.paper, PaperSize::A3);
    EXPECT_EQ(vista.orientation, QPageLayout::Landscape);
    EXPECT_EQ(vista.marginsMm, QMarginsF(12.7, 12.7, 12.7, 12.7));
    EXPECT_EQ(vista.headerMm, 6.35);
    EXPECT_EQ(vista.footerMm, 6.35);
    EXPECT_EQ(vista.title, "Ubicacion vehiculos");
    QProcess info;
    // The checks on the file use the external programs pdfinfo and pdftotext, which must be found
    // on the PATH.
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(10000));
    const QString meta = QString::fromUtf8(info.readAllStandardOutput());
    // A3 landscape is 420 × 297 mm; at 72 points per 25.4 mm that is 1190.55 × 841.89, which
    // rounds to 1191 x 842.
    EXPECT_TRUE(meta.contains(QRegularExpression("Page size:\\s+1191 x 842 pts"))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(QRegularExpression("Title:\\s+Ubicacion vehiculos"))) << meta.toStdString();
    QProcess texto;
    // The "-" sends the extracted text to standard output. Captions can be found there only if
    // they were drawn as text; a picture of the tool bar would yield none.
    texto.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(texto.waitForFinished(10000));
    const QString t = QString::fromUtf8(texto.readAllStandardOutput());
    EXPECT_TRUE(t.contains("DIRECCION:")) << t.toStdString();
    EXPECT_TRUE(t.contains("CENTRAR PI")) << t.toStdString();
}

namespace {

// A broker of the test's own, on a fixed port, that the test can stop and start again.
class BrokerPropio {
public:
    // Listening on port 0 makes the system assign a free port. The temporary server closes on
    // leaving the constructor, which frees the number for the broker, and it is kept so that a
    // restarted broker is found at the same address.
    BrokerPropio()
    {
        QTcpServer libre;
        libre.listen(QHostAddress::LocalHost, 0);
        m_puerto = libre.serverPort();
    }
    // Stops the process even when a failed ASSERT leaves the test early.
    ~BrokerPropio() { detener(); }
    int puerto() const { return m_puerto; }
    // Returns true only once the port accepts a connection, because a started process may not be
    // listening yet. A missing executable ends as false through waitForStarted.
    bool iniciar()
    {
        QString exe = QStandardPaths::findExecutable("mosquitto");
        // System daemons are often installed in these directories, which may not be on an ordinary
        // user's PATH.
        if (exe.isEmpty())
            exe = QStandardPaths::findExecutable("mosquitto", {"/usr/sbin", "/usr/local/sbin"});
        m_proceso.start(exe, {"-p", QString::number(m_puerto)});
        if (!m_proceso.waitForStarted(5000))
            return false;
        // Up to 100 tries, each waiting at most 100 ms for the connection and then 50 ms more:
        // about 15 seconds in the worst case.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(m_puerto));
            if (s.waitForConnected(100))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    // Does nothing if the broker is not running, so it can be called by the test and again by the
    // destructor. It waits for the process to end so that the port is released before a restart.
    void detener()
    {
        if (m_proceso.state() == QProcess::NotRunning)
            return;
        m_proceso.terminate();
        m_proceso.waitForFinished(5000);
    }

private:
    QProcess m_proceso;
    int m_puerto = 0;
};

// Returns the text of all matching log files joined together, or an empty string if there are
// none; a file that cannot be opened is left out.
QString leerLogErrores(const QString &carpetaLogs)
{
    // Pending lines have to reach the files before they are read.
    TesviCore->vaciar_log();
    QString todo;
    for (const QFileInfo &f : QDir(carpetaLogs).entryInfoList({"error_*.00.log"}, QDir::Files)) {
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly))
            todo += QString::fromUtf8(file.readAll());
    }
    return todo;
}

} // namespace

TEST_F(Principal, ALostBrokerShowsInTheStatusLineAndIsLoggedOnceUntilItIsBack)
{
    BrokerPropio broker;
    ASSERT_TRUE(broker.iniciar());
    // The broker is up and the settings point to it before the sign-in, so the window connects to
    // this broker from the start.
    Settings::setOverride("mqtt/host", "127.0.0.1");
    Settings::setOverride("mqtt/port", broker.puerto());
    const Usuario u = nuevoUsuario();
    nuevoDispositivo(u, "camion norte", "ABC-101", -12.05, -77.04);
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    For_principal->show();
    QStatusBar *barra = For_principal->statusBar();
    auto *linea = barra->findChild<QLabel *>("L_estado_vivo");
    ASSERT_NE(linea, nullptr);
    // The connection has to be established first; otherwise stopping the broker would not be a
    // lost connection but one never made.
    QTRY_VERIFY_WITH_TIMEOUT(For_principal->mqtt->isConnected(), 10000);
    EXPECT_FALSE(barra->isVisible());

    const QString servidor = QStringLiteral("127.0.0.1:%1").arg(broker.puerto());
    broker.detener();
    QTRY_VERIFY_WITH_TIMEOUT(barra->isVisible(), 10000);
    EXPECT_EQ(linea->text(), "SIN CONEXIÓN CON EL SERVIDOR DE POSICIONES EN VIVO: REINTENTANDO. LOS VEHÍCULOS NO SE "
                             "ACTUALIZAN EN EL MAPA.");
    // Several reconnect attempts fail while it is down; the outage is one error line.
    QTest::qWait(2500);
    const QString carpetaLogs = QDir(carpetaServicios()).filePath("Logs");
    const QString caida = "[ERROR  ] mqtt: conexión perdida con " + servidor + ": ";
    // Counting the start of the line, up to the server's address, finds repeats even if the reason
    // that follows differs between attempts.
    EXPECT_EQ(leerLogErrores(carpetaLogs).count(caida), 1) << leerLogErrores(carpetaLogs).toStdString();

    // Same port as before, so the client's own retries find the broker without any action by the
    // test.
    ASSERT_TRUE(broker.iniciar());
    QTRY_VERIFY_WITH_TIMEOUT(!barra->isVisible(), 15000);
    // The recovery is logged as information, yet it is read from the same error files as the loss.
    EXPECT_TRUE(leerLogErrores(carpetaLogs).contains("[INFO   ] mqtt: conexión restablecida con " + servidor));
}

TEST_F(Principal, AFailedAddressSearchAndATileServerWithoutItsKeySaySo)
{
    // Answers any request with an empty JSON list: the service works but has found nothing, which
    // must give a different message from a service that does not respond.
    HttpServer busqueda([](const HttpServerRequest &) {
        HttpServerResponse r;
        r.body = "[]";
        return r;
    });
    ASSERT_TRUE(busqueda.listen());
    Settings::setOverride("mapas/busqueda_url", busqueda.baseUrl() + "/search");
    Settings::setOverride("mapas/google_key", "");
    const Usuario u = nuevoUsuario();
    nuevoDispositivo(u, "camion norte", "ABC-101", -12.05, -77.04);
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    For_principal->show();
    dialogos->clear();
    MapView *map = For_principal->map;
    // A failed search must leave the map where it was, so the centre is compared afterwards.
    const GeoPoint antes = map->center();

    QTest::keyClicks(For_principal->te_buscar_dir, "calle que no existe");
    QTest::mouseClick(For_principal->bt_buscar_dir, Qt::LeftButton);
    EXPECT_EQ(dialogos->texts(), QStringList{"NO SE ENCONTRÓ LA DIRECCIÓN: calle que no existe"});
    EXPECT_EQ(map->center().lat, antes.lat);
    EXPECT_EQ(map->center().lon, antes.lon);

    dialogos->clear();
    // A local port where no server is expected to answer, so the search fails at the connection.
    Settings::setOverride("mapas/busqueda_url", "http://127.0.0.1:9/search");
    // The text typed earlier is still in the box, so Return repeats the same search, this time
    // through the keyboard.
    QTest::keyClick(For_principal->te_buscar_dir, Qt::Key_Return);
    EXPECT_EQ(dialogos->texts(),
              QStringList{"EL SERVICIO DE BÚSQUEDA DE DIRECCIONES NO RESPONDE. INTÉNTELO MÁS TARDE."});

    // Google without its key: said once, not again when chosen a second time.
    dialogos->clear();
    QComboBox *servidor = For_principal->CB_cambiomapa;
    // Two map servers that share the key are chosen with another between them. The single message
    // names the first, which shows that the second choice adds none.
    servidor->setCurrentIndex(servidor->findText("Google Maps"));
    servidor->setCurrentIndex(servidor->findText("OpenStreetMap"));
    servidor->setCurrentIndex(servidor->findText("Google Satelital"));
    EXPECT_EQ(dialogos->texts(),
              QStringList{"EL SERVIDOR DE MAPAS \"GOOGLE MAPS\" NECESITA UNA CLAVE DE ACCESO Y NO HAY NINGUNA "
                          "CONFIGURADA (mapas/google_key): SUS MOSAICOS NO SE MOSTRARÁN."});
}

TEST_F(Principal, FailedSignInsAndServerTimeOutsAreLoggedWithoutThePassword)
{
    const QString carpetaLogs = QDir(carpetaServicios()).filePath("Logs");
    // The process id makes the password distinctive, so finding it in the log could hardly be a
    // coincidence.
    const QString clave = QStringLiteral("Secreta#%1").arg(QCoreApplication::applicationPid());
    ingresar("nadie", clave);
    EXPECT_TRUE(leerLogErrores(carpetaLogs).contains(
        "[INFO   ] Ingreso fallido del usuario \"nadie\": USUARIO O CLAVE INCORRECTOS"));

    // The first failure is a refusal by a working server, logged as information. From here the
    // server drops the request, which is logged as an error with its address and the call that
    // failed.
    servidor.mode = AppServerStandIn::Mode::Drop;
    ingresar("alguien", clave);
    const QString log = leerLogErrores(carpetaLogs);
    EXPECT_TRUE(log.contains(QStringLiteral("[ERROR  ] Servidor de aplicaciones 127.0.0.1:%1, get_server: ")
                                 .arg(servidor.port())))
        << log.toStdString();
    EXPECT_TRUE(log.contains("[ERROR  ] Ingreso fallido del usuario \"alguien\": NO SE PUDO CONECTAR CON EL SERVIDOR DE "
                             "APLICACIONES"));
    // The text read covers both attempts, since the log files are read whole, so neither may have
    // written the password.
    EXPECT_FALSE(log.contains(clave));
}

TEST_F(Principal, FitsA1366By768ScreenWithEverySideCaptionWhole)
{
    const Usuario u = nuevoUsuario();
    nuevoDispositivo(u, "camion norte", "ABC-101", -12.05, -77.04);
    ingresar(u.login, u.clave);
    ASSERT_TRUE(enPrincipal());
    For_principal->resize(1366, 768);
    For_principal->show();
    // Lets pending layout and resize events run, so the sizes read below are the final ones.
    QApplication::processEvents();
    // A window whose contents need more room than requested would stay larger than the size asked
    // for, so the real size is checked.
    EXPECT_LE(For_principal->width(), 1366);
    EXPECT_LE(For_principal->height(), 768);
    // Every side tab shows its whole caption, without scrolling the tab bar.
    QTabBar *tabs = For_principal->pc_lateral->tabBar();
    int ultimo = -1;
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i))
            continue;
        ultimo = i;
        const QRect r = tabs->tabRect(i);
        // On a vertical tab bar the caption runs along the height and on a horizontal one along
        // the width, so the longer side is compared with the text's width in the bar's own font.
        EXPECT_GE(qMax(r.width(), r.height()), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
            << tabs->tabText(i).toStdString();
    }
    // Guards the next check: with no visible tab there would be no valid index to ask about.
    ASSERT_GE(ultimo, 0);
    // If the last visible tab lies wholly inside the bar, the ones before it fit as well and no
    // scrolling is needed.
    EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(ultimo))) << tabs->tabText(ultimo).toStdString();
}
