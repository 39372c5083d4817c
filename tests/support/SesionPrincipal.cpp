/*
 * Runs the program's modules and main window inside a test process, against the sandbox database
 * and a local fake server. Programa::iniciar sets the overrides and builds the global modules, the
 * catalogue and user helpers insert rows through the `admin` connection, and Programa::terminar
 * deletes the modules again. SesionPrincipal wraps this in a test fixture that can also sign in.
 * The free functions drive windows and grids with real mouse and key events; those for modal
 * windows must be called before the action that opens the window, because exec() blocks the
 * caller.
 */
#include "SesionPrincipal.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_consultasSUP.h"
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "Da_kpi.h"
#include "Da_rep_diario.h"
#include "Da_rep_obd2.h"
#include "Da_reportes_recorrido.h"
#include "Da_vyq_tracker.h"
#include "Da_zaruruzeza.h"
#include "FakeHttpServer.h"
#include "Fo_principal.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "grid/GridFilterModel.h"
#include "grid/GridGroupModel.h"
#include "grid/GridView.h"
#include "net/MqttClient.h"
#include "ddevexpress.h"
#include "ui/Dialogs.h"
#include "ui/Launcher.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>

#include <mosquitto.h>

namespace sesion {

// The process number keeps parallel runs apart and the counter, shared by all prefixes, keeps
// calls apart: with process 123456 the first call for "usr" gives "usr23456x1".
QString unico(const char *prefijo)
{
    static int n = 0;
    return QStringLiteral("%1%2x%3")
        .arg(QLatin1String(prefijo))
        .arg(QCoreApplication::applicationPid() % 100000)
        .arg(++n);
}

// Has to follow Programa::iniciar, which clears the overrides.
void brokerSandbox()
{
    Settings::setOverride(QStringLiteral("mqtt/host"), TestEnv::value(QStringLiteral("MQTT_HOST")));
    Settings::setOverride(QStringLiteral("mqtt/port"), TestEnv::port(QStringLiteral("MQTT_PORT")));
    Settings::setOverride(QStringLiteral("mqtt/user"), TestEnv::value(QStringLiteral("MQTT_USER")));
    Settings::setOverride(QStringLiteral("mqtt/password"), TestEnv::value(QStringLiteral("MQTT_PASSWORD")));
}

// One folder for the whole process, removed at exit. TesviCore is created on it once and outlives
// the single tests, so a folder per test would vanish under it.
QString carpetaServicios()
{
    static QTemporaryDir dir;
    return dir.path();
}

// ---- modal windows

namespace {

// Polls from a timer, because the caller will be blocked inside the window's exec() while that
// nested loop still delivers timeouts. The steps run once, on the first visible modal window that
// is not the one already open at the call.
void enLaSiguienteModal(bool soloDialogos, std::function<void(QWidget *)> pasos)
{
    const QPointer<QWidget> antes = QApplication::activeModalWidget();
    auto *t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [t, antes, soloDialogos, pasos] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == antes || !w->isVisible())
            return;
        if (soloDialogos && !qobject_cast<QDialog *>(w))
            return;
        // Stopped before the steps run: they turn the event loop themselves, and another timeout
        // would start them a second time.
        t->stop();
        t->deleteLater();
        QApplication::setActiveWindow(w);
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        // The steps may close and destroy the window, so it is tracked by a guarded pointer and
        // not touched through `w` afterwards.
        const QPointer<QWidget> ventana(w);
        // An exception must not travel through Qt's event loop, so it is turned into a test
        // failure here.
        try {
            pasos(w);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "exception inside the modal window: " << e.what();
        }
        // Ends the exec() of a dialog the steps left open, or the test would hang. A modal window
        // that is not a QDialog has to be closed by the steps.
        if (auto *d = qobject_cast<QDialog *>(ventana.data()); d && d->isVisible())
            d->reject();
    });
    t->start();
}

} // namespace

void enVentanaModal(std::function<void(QDialog *)> pasos)
{
    enLaSiguienteModal(true, [pasos](QWidget *w) { pasos(qobject_cast<QDialog *>(w)); });
}

void enModal(std::function<void(QWidget *)> pasos) { enLaSiguienteModal(false, std::move(pasos)); }

// Waits for the modal window with this object name and ignores others, so several can be queued
// for windows that open in turn. The returned flag turns true just before the step runs, and lets
// the test check that the window came up.
std::shared_ptr<bool> cuandoModal(const QString &nombre, std::function<void(QWidget *)> paso)
{
    auto corrio = std::make_shared<bool>(false);
    // The parent and the object name are what olvidarModales searches by.
    auto *t = new QTimer(qApp);
    t->setObjectName(QStringLiteral("cuandoModal"));
    auto intentos = std::make_shared<int>(0);
    QObject::connect(t, &QTimer::timeout, [t, nombre, paso = std::move(paso), intentos, corrio] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == nombre && w->isVisible()) {
            t->stop();
            t->deleteLater();
            *corrio = true;
            const QPointer<QWidget> ventana(w);
            paso(w);
            // A step that stopped early (a failed ASSERT) still ends the window's exec().
            if (ventana && ventana->isVisible())
                ventana->close();
            return;
        }
        // At 20 ms a tick this gives up after about 20 seconds. It then closes whatever modal
        // window is open, so that a test blocked in its exec() can go on and report the failure.
        if (++*intentos > 1000) {
            t->stop();
            t->deleteLater();
            ADD_FAILURE() << "window " << nombre.toStdString() << " never became modal";
            if (QWidget *m = QApplication::activeModalWidget())
                m->close();
        }
    });
    t->start(20);
    return corrio;
}

// Drops the waits whose window never came, so that they do not fire in a later test.
void olvidarModales()
{
    for (QTimer *t : qApp->findChildren<QTimer *>(QStringLiteral("cuandoModal"), Qt::FindDirectChildrenOnly))
        delete t;
}

// ---- clicks and cells

void clic(QAbstractButton *b)
{
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
}

// `fila` is a row of the source model, whatever the sorting or filtering. The index goes through
// the filter, and through the grouping only when the view shows that model, since a view accepts
// only indexes of its own model. Invalid for an unknown field or a row that is filtered out.
QModelIndex celda(GridView *g, int fila, const QString &campo)
{
    const int columna = g->sourceColumn(campo);
    if (columna < 0)
        return {};
    const QModelIndex filtrada = g->filterModel()->mapFromSource(g->model()->index(fila, columna));
    if (g->tableView()->model() == g->groupModel())
        return g->groupModel()->mapFromSource(filtrada);
    return filtrada;
}

void clicCelda(GridView *g, int fila, const QString &campo)
{
    // A closed pop-up list leaves no active window offscreen: the grid's window takes it back.
    QApplication::setActiveWindow(g->window());
    QTreeView *v = g->tableView();
    const QModelIndex idx = celda(g, fila, campo);
    ASSERT_TRUE(idx.isValid()) << campo.toStdString();
    // Scrolled into sight first, because a click outside the viewport's area would not reach the
    // cell.
    v->scrollTo(idx);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(idx).center());
    QApplication::processEvents();
}

// Edits as a user does: click, F2, select everything so the typing replaces the old text, and
// Return to commit.
void escribirCelda(GridView *g, int fila, const QString &campo, const QString &texto)
{
    clicCelda(g, fila, campo);
    QTest::keyClick(g->tableView(), Qt::Key_F2);
    // The index is looked up again, as the click and the key may have changed the models and a
    // plain QModelIndex does not follow such changes.
    QWidget *editor = g->tableView()->indexWidget(celda(g, fila, campo));
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

// `indice` counts from 0 at the top of the list: 2 means Home, Down, Down, Return.
void elegirColor(GridView *g, int fila, const QString &campo, int indice)
{
    clicCelda(g, fila, campo);
    QTreeView *v = g->tableView();
    QTest::keyClick(v, Qt::Key_F2);
    auto *combo = qobject_cast<QComboBox *>(v->indexWidget(celda(g, fila, campo)));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_F4);
    QAbstractItemView *lista = combo->view();
    ASSERT_TRUE(lista->isVisible());
    // Down the list to the entry, then Return, as on the keyboard.
    QTest::keyClick(lista, Qt::Key_Home);
    for (int i = 0; i < indice; ++i)
        QTest::keyClick(lista, Qt::Key_Down);
    QTest::keyClick(lista, Qt::Key_Return);
    QApplication::processEvents();
}

// Selects the shown rows whose text in `campo` is one of `textos`. The clicks hold Ctrl so that
// each adds to the selection; on a row already selected, Ctrl would take it out. A text that
// matches no row is passed over without a failure.
void seleccionar(GridView *g, const QString &campo, const QStringList &textos)
{
    QTreeView *v = g->tableView();
    QApplication::setActiveWindow(g->window());
    const GridColumn *col = g->column(campo);
    ASSERT_NE(col, nullptr);
    for (int fila : g->shownSourceRows()) {
        if (!textos.contains(g->cellText(fila, *col)))
            continue;
        const QModelIndex idx = celda(g, fila, campo);
        v->scrollTo(idx);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, v->visualRect(idx).center());
    }
    QApplication::processEvents();
}

// ---- broker

Publicador::Publicador()
{
    mosquitto_lib_init();
    // With a null id and a clean session the library makes up a client id, so several publishers
    // do not push each other off the broker.
    m_m = mosquitto_new(nullptr, true, nullptr);
    // The protocol version must be set before connecting.
    mosquitto_int_option(m_m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_username_pw_set(m_m, TestEnv::value(QStringLiteral("MQTT_USER")).toUtf8().constData(),
                              TestEnv::value(QStringLiteral("MQTT_PASSWORD")).toUtf8().constData());
    // `m_ok` says that the connection was opened and the network thread started. The broker's
    // answer to the credentials arrives later on that thread and is not part of it.
    m_ok = mosquitto_connect(m_m, TestEnv::value(QStringLiteral("MQTT_HOST")).toUtf8().constData(),
                             TestEnv::port(QStringLiteral("MQTT_PORT")), 30)
               == MOSQ_ERR_SUCCESS
           && mosquitto_loop_start(m_m) == MOSQ_ERR_SUCCESS;
}

Publicador::~Publicador()
{
    // Disconnects first: loop_stop without force waits for the thread to end, and it ends only
    // after a disconnect. The client is destroyed once no thread uses it.
    mosquitto_disconnect(m_m);
    mosquitto_loop_stop(m_m, false);
    mosquitto_destroy(m_m);
}

// Sent with QoS 0 and not retained: true means the library took the message, not that a subscriber
// got it, so subscribe before publishing.
bool Publicador::publicar(const QString &topico, const QByteArray &carga)
{
    return mosquitto_publish(m_m, nullptr, topico.toUtf8().constData(), int(carga.size()), carga.constData(), 0, false)
           == MOSQ_ERR_SUCCESS;
}

// ---- the program

namespace {
// Takes the pointer by reference so that the global itself becomes null; a second call is then
// harmless.
template <class T> void liberar(T *&p)
{
    delete p;
    p = nullptr;
}
} // namespace

// The order matters: overrides first, then the modules that may read them, and the window last.
// The three core objects are created once per process and terminar leaves them alive.
void Programa::iniciar(bool conSandbox)
{
    if (!TesviCore)
        TesviCore = new TTesviCore(nullptr, carpetaServicios());
    if (!Rastreo)
        Rastreo = new TRastreo;
    if (!Devexpress)
        Devexpress = new TDevexpress;
    Settings::clearOverrides();
    if (conSandbox) {
        const Connection::Settings s = sandbox(baseDatos.isEmpty() ? QStringLiteral("derozezed") : baseDatos);
        // These values are for the program's own connection; `admin` below takes the sandbox
        // settings `s` directly.
        Settings::setOverride(QStringLiteral("db/host"), QStringLiteral("127.0.0.2"));
        Settings::setOverride(QStringLiteral("db/port"), s.port);
        if (!baseDatos.isEmpty())
            Settings::setOverride(QStringLiteral("db/name"), baseDatos);
        Settings::setOverride(QStringLiteral("db/user"), s.user);
        Settings::setOverride(QStringLiteral("db/password"), s.password);
        Settings::setOverride(QStringLiteral("db/ca"), s.caFile);
        // Kept for the life of this object, so a second iniciar goes on with the same connection.
        if (!admin) {
            // A name of its own that leaves the run's unique texts alone.
            static int conexiones = 0;
            admin = std::make_unique<Connection>(QStringLiteral("sesion_admin_%1").arg(++conexiones));
            admin->setSettings(s);
        }
        servidor.apiPassword = claveApi;
        servidor.stallMs = esperaServidorMs;
        // Looks up user and password joined by a line break, the key under which nuevoUsuario and
        // crear store a login. An unknown pair gives an empty text.
        servidor.resolver = [this](const QString &u, const QString &c) { return logins.value(u + QLatin1Char('\n') + c); };
        // Port 0 means it is not listening yet. This must come before conexionServidor(), which
        // copies the port.
        if (servidor.port() == 0) {
            EXPECT_TRUE(servidor.listen());
        }
    }
    Dat_zaruruzeza = new TDat_zaruruzeza(nullptr, dir.path());
    if (modulos & Iconos) {
        Dat_iconosPersonalizados = new TDat_iconosPersonalizados(nullptr, dir.path());
        Dat_iconos = new TDat_iconos(nullptr, dir.path());
    }
    // Created before the report modules, which are given its DI_zavuzuzir.
    Dat_conexion = new TDat_conexion(nullptr, dir.path());
    Dat_base = new TDat_base;
    if (conSandbox)
        Dat_base->setConexionServidor(conexionServidor());
    if (modulos & VyqTracker)
        Dat_vyq_tracker = new TDat_vyq_tracker;
    if (modulos & ReportesRecorrido)
        Dat_reportes_recorrido = new TDat_reportes_recorrido(nullptr, Dat_conexion->DI_zavuzuzir);
    if (modulos & RepObd2)
        Dat_rep_obd2 = new TDat_rep_obd2(Dat_conexion->DI_zavuzuzir);
    if (modulos & ConsultasSUP)
        Dat_consultasSUP = new TDat_consultasSUP;
    if (modulos & RepDiario)
        Dat_rep_diario = new TDat_rep_diario;
    if (modulos & Kpi)
        Dat_kpi = new TDat_kpi;
    if (modulos & Ventana) {
        For_principal = new TFor_principal;
        // Replaced by an empty function, so that a call to it from the window does nothing in the
        // test process.
        For_principal->terminar = [] {};
    }
}

// Takes down in roughly the reverse order of iniciar: windows first, then the modules, with
// Dat_conexion after the reports that were given its member. Modules that were not asked for are
// null, and deleting null does nothing.
void Programa::terminar()
{
    Launcher::freeWindows();
    Launcher::clear();
    if (For_principal) {
        liberar(For_principal);
        // The sign-in record finishes on the main thread.
        esperar([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 10000);
    }
    liberar(Dat_kpi);
    liberar(Dat_rep_diario);
    liberar(Dat_consultasSUP);
    liberar(Dat_rep_obd2);
    liberar(Dat_reportes_recorrido);
    liberar(Dat_vyq_tracker);
    liberar(Dat_base);
    liberar(Dat_conexion);
    liberar(Dat_iconos);
    liberar(Dat_iconosPersonalizados);
    liberar(Dat_zaruruzeza);
    Settings::clearOverrides();
}

TDSRestConnection Programa::conexionServidor() const
{
    TDSRestConnection c;
    c.Protocol = QStringLiteral("http");
    c.Host = QStringLiteral("127.0.0.1");
    c.Port = servidor.port();
    c.Password = servidor.apiPassword;
    c.timeoutMs = timeoutServidorMs;
    return c;
}

// LAST_INSERT_ID() belongs to the connection, so both statements go through `admin` with nothing
// in between. The table needs an automatic key.
qint64 Programa::insertar(const QString &sql, const SqlParams &params)
{
    admin->execute(sql, params);
    return admin->scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toLongLong();
}

// Creates the distributor and device type that nuevoUsuario and nuevoDispositivo refer to, so it
// has to run before them.
void Programa::crearCatalogo()
{
    distribuidor = insertar(QStringLiteral("insert into distribuidores (DESCRIPCION, ZANDRIVO, NUMERO_CORTO, PAIS, PRODUCTO) "
                                           "values (:d, 1, '5050', 'PE', '')"),
                            {{QStringLiteral("d"), unico("dist")}});
    tipo = insertar(QStringLiteral("insert into tipos_dispositivos (DESCRIPCION, PRENDER, APAGAR, SEGUROS, SEGUROS2) "
                                   "values (:t, 'ON#', 'OFF#', 'OPEN#', 'CLOSE#')"),
                    {{QStringLiteral("t"), unico("tipo")}});
}

Usuario Programa::nuevoUsuario(const OpcionesUsuario &o)
{
    Usuario u;
    u.login = unico("usr");
    // A `superior` of 0 and an empty `rol` are stored as NULL, not as 0 or an empty text.
    u.codigo = insertar(
        QStringLiteral("insert into usuarios (USUARIO, CLAVE, DESCRIPCION, DISTRIBUIDOR, ACTIVO, VADAVOVARUDU, "
                       "ACTIVAR_CONTROLES, SUPERUSUARIO, cod_superusuario, ROL_USUARIO, CADUCIDAD) "
                       "values (:u, :c, 'Prueba', :d, 1, 1, :ctl, :s, :sup, :r, :cad)"),
        {{QStringLiteral("u"), u.login}, {QStringLiteral("c"), u.clave}, {QStringLiteral("d"), distribuidor},
         {QStringLiteral("ctl"), o.controles}, {QStringLiteral("s"), o.superusuario},
         {QStringLiteral("sup"), o.superior ? QVariant(o.superior) : QVariant()},
         {QStringLiteral("r"), o.rol.isEmpty() ? QVariant() : QVariant(o.rol)}, {QStringLiteral("cad"), o.caducidad}});
    // The row alone is not enough to sign in through the fake server: its resolver finds the
    // database host for this user and password here.
    logins.insert(u.login + QLatin1Char('\n') + u.clave, TestEnv::value(QStringLiteral("DB_HOST")));
    return u;
}

QString Programa::nuevoDispositivo(const Usuario &u, const QString &descripcion, const QString &placa, double lat,
                                   double lon, const OpcionesDispositivo &o)
{
    // The id is a text with an "x" in it, such as "8623456x7", not a plain number.
    const QString id = unico("86");
    admin->execute(
        QStringLiteral("insert into dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, ULAT, ULON, UVEL, UFECHA, UESTADO, "
                       "UDIRECCION, ACTIVO, ACTIVO_RENOVACION, TIPO_DISPOSITIVO, TIPO_PLAN, BLOQUEO, GRUPO, UVOLT_EQUIPO) "
                       "values (:u, :id, :d, :p, :lat, :lon, 0, now(), '000010000000', :r, 1, 1, :t, 1, 1, :g, :v)"),
        {{QStringLiteral("u"), u.codigo}, {QStringLiteral("id"), id}, {QStringLiteral("d"), descripcion},
         {QStringLiteral("p"), placa}, {QStringLiteral("lat"), lat}, {QStringLiteral("lon"), lon},
         {QStringLiteral("r"), o.rumbo}, {QStringLiteral("t"), o.tipo ? o.tipo : tipo}, {QStringLiteral("g"), o.grupo},
         {QStringLiteral("v"), o.voltaje}});
    return id;
}

// With `mostrar` the window is shown and gets a real mouse click; otherwise click() presses the
// button of a window that may stay hidden. The result is read as soon as the click returns, so
// sign-in must have finished by then.
bool Programa::ingresarComo(const QString &login, const QString &clave, bool mostrar)
{
    For_principal->TE_user->setText(login);
    For_principal->TE_pass->setText(clave);
    if (mostrar) {
        For_principal->show();
        QTest::mouseClick(For_principal->B_ingresar, Qt::LeftButton);
    } else {
        For_principal->B_ingresar->click();
    }
    return enPrincipal();
}

bool Programa::enPrincipal() const
{
    return For_principal->PC_principal->currentWidget() == For_principal->Tab_principal;
}

// Null when no button has that object name; clic() checks for it.
QPushButton *Programa::boton(const char *nombre) const
{
    return For_principal->findChild<QPushButton *>(QString::fromLatin1(nombre));
}

QAction *Programa::accion(const char *nombre) const { return For_principal->accion(QString::fromLatin1(nombre)); }

// User 42 gives the main window's `servercanal` followed by "/usr/42".
QString Programa::topico(qint64 codigoUsuario)
{
    return For_principal->servercanal + QStringLiteral("/usr/") + QString::number(codigoUsuario);
}

// An account with a distributor of its own, independent of crearCatalogo. It needs the `admin`
// connection, so iniciar with the sandbox must come first.
void Cuenta::crear(Programa &m, const QString &numeroCorto, bool candados)
{
    usuario = unico("itb");
    clave = QStringLiteral("Clave1");
    descripcion = QStringLiteral("CUENTA ") + usuario.toUpper();
    distribuidor =
        m.insertar(QStringLiteral("INSERT INTO distribuidores (DESCRIPCION, ZANDRIVO, NUMERO_CORTO, PRODUCTO, PAIS) "
                                  "VALUES (:d, 1, :n, 'PRUEBA', 'PE')"),
                   {{QStringLiteral("d"), QStringLiteral("DIST ") + usuario}, {QStringLiteral("n"), numeroCorto}});
    codigo = m.insertar(
        QStringLiteral("INSERT INTO usuarios (DESCRIPCION, USUARIO, CLAVE, NRO_SMS, DISTRIBUIDOR, ACTIVO, "
                       "VADAVOVARUDU, CANDADOS) VALUES (:d, :u, :c, 20, :dist, 1, 1, :cand)"),
        {{QStringLiteral("d"), descripcion}, {QStringLiteral("u"), usuario}, {QStringLiteral("c"), clave},
         {QStringLiteral("dist"), distribuidor}, {QStringLiteral("cand"), candados}});
    m.logins.insert(usuario + QLatin1Char('\n') + clave, QStringLiteral("127.0.0.1"));
}

// Does nothing when there is no connection or the account was never created (`codigo` 0).
void Cuenta::borrar(Programa &m)
{
    if (!m.admin || codigo == 0)
        return;
    const SqlParams p = {{QStringLiteral("u"), codigo}};
    // Order is essential: rows found through a subselect go before the table it reads. Once
    // `dispositivos` is emptied for the user, its alerts and history could no longer be found; the
    // same holds for `candados_registro` and `candados_clientes`. The user goes last.
    const char *porUsuario[] = {
        "DELETE FROM alertas WHERE ID_DISPOSITIVO IN (SELECT ID FROM dispositivos WHERE USUARIO = :u)",
        "DELETE FROM historial WHERE ID_DISPOSITIVO IN (SELECT ID FROM dispositivos WHERE USUARIO = :u)",
        "DELETE FROM rfid WHERE ID IN (SELECT ID FROM dispositivos WHERE USUARIO = :u)",
        "DELETE FROM jornadas WHERE id IN (SELECT ID FROM dispositivos WHERE USUARIO = :u)",
        "DELETE FROM dispositivos WHERE USUARIO = :u",
        "DELETE FROM grupos WHERE usuario = :u",
        "DELETE FROM p_interes WHERE usuario = :u",
        "DELETE FROM geocercas WHERE usuario = :u",
        "DELETE FROM conexiones WHERE C_USUARIO = :u",
        "DELETE FROM candados_reg_veh WHERE registro IN (SELECT codigo FROM candados_registro WHERE usuario = :u)",
        "DELETE FROM candados_registro WHERE usuario = :u",
        "DELETE FROM candados_registro WHERE cliente IN (SELECT codigo FROM candados_clientes WHERE usuario = :u)",
        "DELETE FROM candados_clientes WHERE usuario = :u",
        "DELETE FROM candados_vehiculos WHERE usuario = :u",
        "DELETE FROM candados_puertos WHERE usuario = :u",
        "DELETE FROM usuarios WHERE CODIGO = :u",
    };
    for (const char *sql : porUsuario)
        m.admin->execute(QString::fromLatin1(sql), p);
    m.admin->execute(QStringLiteral("DELETE FROM distribuidores WHERE CODIGO = :d"),
                     {{QStringLiteral("d"), distribuidor}});
}

// ---- the signed-in main window

SesionPrincipal::SesionPrincipal()
{
    modulos = Iconos | Ventana;
    claveApi = QStringLiteral("clave-api");
    // Longer than the client's 1500 ms timeout, so a reply held back for the full 8000 ms comes
    // after the client has given up.
    esperaServidorMs = 8000;
    timeoutServidorMs = 1500;
}

void SesionPrincipal::SetUp()
{
    ZRZ_REQUIRE_SANDBOX();
    Programa::iniciar(true);
    // HasFailure also counts non-fatal failures, such as the EXPECT on listen() inside iniciar.
    if (HasFailure())
        return;
    Settings::setOverride(QStringLiteral("servicios/ip_publica"), QStringLiteral("http://127.0.0.1:9/"));
    // Replaces the public-address override set just above as well, and sends the geocoders to a
    // closed URL.
    if (sinServicios) {
        for (const char *k : {"geocodificacion/cruce_url", "geocodificacion/geocoder1_url",
                              "geocodificacion/geocoder2_url", "geocodificacion/nominatim_url", "servicios/ip_publica"})
            Settings::setOverride(QString::fromLatin1(k), FakeHttpServer::closedUrl());
    }
    if (conBroker) {
        brokerSandbox();
        QObject::connect(For_principal->mqtt, &MqttClient::subscribed, For_principal, [this] { ++suscripciones; });
    }
    // The demo login is always registered, but the demo rows are only ensured in the default
    // database: a test that names its own must fill it.
    if (demo) {
        logins.insert(kLoginDemo + QLatin1Char('\n') + kClaveDemo, TestEnv::value(QStringLiteral("DB_HOST")));
        if (baseDatos.isEmpty()) {
            const QString error = TestDatabase::ensureDemo(*admin);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }
    // The test's own setup runs once the modules exist, but before the catalogue and the sign-in.
    // It may fail or skip, and then nothing more is done.
    configurar();
    if (HasFatalFailure() || IsSkipped())
        return;
    if (lanzadores)
        lanzadores();
    crearCatalogo();
    if (demo && ingresoDemo) {
        ASSERT_TRUE(ingresarComo(kLoginDemo, kClaveDemo)) << dialogos->texts().join(QStringLiteral(" | ")).toStdString();
        // Forgets the messages of the sign-in, so that the test sees only its own.
        dialogos->clear();
    }
}

void SesionPrincipal::TearDown()
{
    if (!TestEnv::available())
        return;
    // Pending waits go first, so that none fires on a window being torn down. The broker is
    // disconnected while For_principal, which holds the client, still exists.
    olvidarModales();
    if (conBroker && For_principal && For_principal->mqtt && For_principal->mqtt->isRunning())
        For_principal->mqtt->disconnectFromBroker(5000);
    Programa::terminar();
    Dialogs::setProvider(nullptr);
}

void SesionPrincipal::ingresar(const Usuario &u)
{
    ASSERT_TRUE(ingresarComo(u.login, u.clave)) << dialogos->texts().join(QStringLiteral(" | ")).toStdString();
    dialogos->clear();
}

// The enabled state is checked because trigger() on a disabled action does nothing, and the test
// would go on without its window. If the action opens a modal window, trigger() returns only when
// that closes, so its steps must be queued beforehand.
void SesionPrincipal::abrir(const char *nombre)
{
    QAction *a = accion(nombre);
    ASSERT_NE(a, nullptr) << nombre;
    ASSERT_TRUE(a->isEnabled()) << nombre;
    a->trigger();
    QApplication::processEvents();
}

void SesionPrincipal::enfocar(const QString &id)
{
    ASSERT_TRUE(Launcher::main()->enfocar_dispositivo(id)) << id.toStdString();
}

} // namespace sesion
