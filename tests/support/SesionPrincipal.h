#pragma once
// The program as the tests need it against the sandbox: the process-wide services, the data
// modules and the main window created and freed in the program's order, the application-server
// stand-in that answers get_server from `logins`, an administrator connection, users and devices
// unique to the run, sign-in through the real widgets, and the helpers that drive modal windows,
// buttons and grid cells.
//
// `Programa` is the plain object (benchmarks use it too); `SesionPrincipal` is the gtest fixture
// of the signed-in main window built on it.
#include "AppServerStandIn.h"
#include "ClientClassesUnit1.h"
#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "Da_zaruruzeza.h"
#include "Fo_principal.h"
#include "MapTestSupport.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/DataSet.h"
#include "grid/GridView.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QModelIndex>
#include <QPushButton>
#include <QStackedWidget>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVariant>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

struct mosquitto;

// Texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace sesion {

// A text unique to this run, for rows of the shared database.
QString unico(const char *prefijo);
// Runs the event loop until `listo` holds or `ms` pass.
inline bool esperar(const std::function<bool()> &listo, int ms = 10000) { return MapTest::waitUntil(listo, ms); }
// The client account of the sandbox on `database`.
inline Connection::Settings sandbox(const QString &database = QStringLiteral("derozezed"))
{
    return TestDatabase::sandboxSettings(database);
}
// The live feed's settings pointed at the sandbox broker.
void brokerSandbox();
// The folder of the process-wide services, kept for the whole run.
QString carpetaServicios();

// Modal windows. Each runs `pasos` inside the next modal window that shows (not the one that is
// modal when it is called, so a step may open another the same way), then closes that window if
// the step left it open (a step that fails still closes it, so the test goes on).
void enVentanaModal(std::function<void(QDialog *)> pasos);  // the next modal dialog
void enModal(std::function<void(QWidget *)> pasos);          // the next modal window of any kind
// Runs `paso` once the window named `nombre` is the active modal window (checked every 20 ms for
// at most 20 s). The flag tells whether the step ran; olvidarModales drops the checks pending.
std::shared_ptr<bool> cuandoModal(const QString &nombre, std::function<void(QWidget *)> paso);
void olvidarModales();

// Clicks and cells.
void clic(QAbstractButton *b);
inline void clic(Navigator *nav, Navigator::Button b) { clic(nav->button(b)); }
// The view index of a source row's cell, by field (inside its group when the grid is grouped);
// invalid when the row is filtered out or the field is not the grid's.
QModelIndex celda(GridView *g, int fila, const QString &campo);
void clicCelda(GridView *g, int fila, const QString &campo);
// Types a text into a cell and ends the cell with Return.
void escribirCelda(GridView *g, int fila, const QString &campo, const QString &texto);
// Picks the entry `indice` of the colour list of a cell.
void elegirColor(GridView *g, int fila, const QString &campo, int indice);
// Ctrl-clicks the rows of a grid whose `campo` cell shows one of `textos`.
void seleccionar(GridView *g, const QString &campo, const QStringList &textos);

// A blocking publisher on the sandbox broker, as the service's own clients are.
class Publicador {
public:
    Publicador();
    ~Publicador();
    Publicador(const Publicador &) = delete;
    Publicador &operator=(const Publicador &) = delete;
    bool ok() const { return m_ok; }
    bool publicar(const QString &topico, const QByteArray &carga);

private:
    mosquitto *m_m = nullptr;
    bool m_ok = false;
};

struct Usuario {
    qint64 codigo = 0;
    QString login;
    QString clave = QStringLiteral("Clave#2025");
};

struct OpcionesUsuario {
    QString rol;              // ROL_USUARIO; empty: none
    bool superusuario = false;
    qint64 superior = 0;      // cod_superusuario; 0: none
    QVariant caducidad;       // CADUCIDAD; null: none
    bool controles = true;    // ACTIVAR_CONTROLES
};

struct OpcionesDispositivo {
    QString rumbo = QStringLiteral("90"); // UDIRECCION
    qint64 grupo = 0;
    double voltaje = 12.0;                // UVOLT_EQUIPO
    qint64 tipo = 0;                      // TIPO_DISPOSITIVO; 0: the run's own type
};

// Modules beyond the services and the first five (Dat_zaruruzeza, Dat_conexion, Dat_base, and
// the two icon modules when asked), each created in its place in the program's order.
enum Modulo : unsigned {
    Iconos = 1u << 0,            // Dat_iconosPersonalizados, Dat_iconos
    VyqTracker = 1u << 1,
    ReportesRecorrido = 1u << 2,
    RepObd2 = 1u << 3,
    ConsultasSUP = 1u << 4,
    RepDiario = 1u << 5,
    Kpi = 1u << 6,
    Ventana = 1u << 7,           // For_principal
};

class Programa {
public:
    Programa() = default;
    Programa(const Programa &) = delete;
    Programa &operator=(const Programa &) = delete;
    virtual ~Programa() = default;

    QTemporaryDir dir;
    AppServerStandIn servidor;
    QHash<QString, QString> logins; // "usuario\nclave" -> database host
    std::unique_ptr<Connection> admin;
    qint64 distribuidor = 0;        // made by crearCatalogo()
    qint64 tipo = 0;

    // Read by iniciar.
    unsigned modulos = 0;
    QString baseDatos;              // the main database; empty: the sandbox's shared one
    QString claveApi = QStringLiteral("clave-api-de-prueba");
    int esperaServidorMs = 4000;    // the stand-in's stall
    int timeoutServidorMs = 1000;   // the module's time-out on the stand-in

    // `conSandbox`: point the connection at the sandbox database (first at an address where
    // nothing listens, so only sign-in gives the real host) and start the stand-in.
    void iniciar(bool conSandbox);
    // The windows, the modules in reverse order, the settings.
    void terminar();

    TDSRestConnection conexionServidor() const;
    qint64 insertar(const QString &sql, const SqlParams &params = {});
    qint64 cuenta(const QString &sql, const SqlParams &p = {}) { return admin->scalar(sql, p).toLongLong(); }

    // A distributor and a device type of the run's own.
    void crearCatalogo();
    Usuario nuevoUsuario(const OpcionesUsuario &o = {});
    // A device of `u` at a place, reported now; its ID.
    QString nuevoDispositivo(const Usuario &u, const QString &descripcion, const QString &placa, double lat,
                             double lon, const OpcionesDispositivo &o = {});

    // Types the credentials into the main window and clicks INGRESAR (with the mouse when
    // `mostrar`, after showing the window); whether the monitoring page is shown.
    bool ingresarComo(const QString &login, const QString &clave, bool mostrar = false);
    bool enPrincipal() const;
    QPushButton *boton(const char *nombre) const;
    QAction *accion(const char *nombre) const;
    // The user's live-feed topic.
    static QString topico(qint64 codigoUsuario);
};

// A distributor of its own and one user of it (signed in through the data module by the tests
// of windows without the main window), removed with everything the tests wrote for them.
struct Cuenta {
    qint64 distribuidor = 0;
    qint64 codigo = 0;
    QString usuario;
    QString clave;
    QString descripcion;

    void crear(Programa &m, const QString &numeroCorto = QStringLiteral("5050"), bool candados = false);
    void borrar(Programa &m);
};

// The demo user of db/demo.sql.
inline const QString kLoginDemo = QStringLiteral("demo");
inline const QString kClaveDemo = QStringLiteral("Demo2025!");

// The main window's fixture: the program with the icon modules and the main window, a
// distributor and a device type of its own, scripted dialogs, and the launchers the hook
// `lanzadores` registers (set the options in the test's constructor). With `demo`, the demo data
// is in the database (loaded into the shared one when missing) and the demo user's login is
// known to the stand-in; with `ingresoDemo` as well, SetUp signs in as the demo user through the
// real widgets. `configurar` runs after the modules and before sign-in, for settings of the
// test's own.
class SesionPrincipal : public ::testing::Test, public Programa {
protected:
    std::shared_ptr<ScriptedDialogs> dialogos = ScriptedDialogs::install();
    std::function<void()> lanzadores;
    bool demo = false;
    bool ingresoDemo = false;
    bool sinServicios = false; // the geocoders and the public-address service at a closed port
    bool conBroker = false;  // the live feed on the sandbox broker, its subscriptions counted
    int suscripciones = 0;

    SesionPrincipal();
    void SetUp() override;
    void TearDown() override;

    virtual void configurar() {}
    void ingresar(const Usuario &u);
    // Triggers a main-window entry that must be enabled.
    void abrir(const char *nombre);
    void enfocar(const QString &id);
    QString topico(const Usuario &u) const { return Programa::topico(u.codigo); }
};

} // namespace sesion
