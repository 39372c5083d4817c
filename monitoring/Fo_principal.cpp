/*
 * Builds the main window as a stack of two pages, sign-in and monitoring, and runs the session
 * from sign-in to closing. The constructor creates pages, menus, timers and the live parts once;
 * B_ingresarClick then checks the credentials and the expiry date, and iniciar_sesion loads the
 * user's data, applies rights and role, and switches the page as one of its last steps. Signals
 * emitted at fixed points let the rest of the program join in. Menus and buttons are found by
 * object name, so those names must match between the tables and the role lists. The file also
 * holds a TCP port test and the list of device markers.
 */
#include "Fo_principal.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_reportes_recorrido.h"
#include "Da_zaruruzeza.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/SqlQuery.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TFor_principal *For_principal = nullptr;

namespace {

// Menus of the main menu and the device menu: object name, caption, parent menu (empty: top level).
struct EntradaMenu {
    // Becomes the object name by which accion and deshabilitar find the entry; a changed name has
    // to be changed in those calls too.
    const char *nombre;
    const char *texto;
    // Must name an entry that stands earlier in the table, because construir_menus looks the
    // parent up among the menus made so far.
    const char *padre;
    // Read only for main-menu entries that have a parent and no children; elsewhere it has no
    // effect.
    bool checkable = false;
};

// The order of the table is the order on screen within each menu.
const EntradaMenu kMenuPrincipal[] = {
    {"Herramientas1", "&Herramientas", ""},
    {"Multimapa1", "Multimapa", "Herramientas1"},
    {"Regla1", "Regla", "Herramientas1"},
    {"Medir1", "Medir", "Regla1"},
    {"Dispositivoscercanos1", "Dispositivos cercanos", "Herramientas1"},
    {"SeleccionarArea1", "Selección", "Herramientas1"},
    {"DispositivosenArea1", "Dispositivos en área", "Herramientas1"},
    {"QuitarSeleccion1", "Quitar selección", "Herramientas1"},
    {"Imprimirmapa1", "&Imprimir mapa", "Herramientas1"},
    {"Linkgrupal1", "Link grupal", "Herramientas1"},
    {"Ordenesdemovilizacion1", "Ordenes de movilización", "Herramientas1"},
    {"DashboardKPIS1", "Dashboard (KPIS)", "Herramientas1"},
    {"Bitacora1", "Bitácora", "Herramientas1"},
    {"DENUNCIAS1", "Denuncias", "Herramientas1"},
    {"Geocercas2", "&Georeferencias", ""},
    {"CercasPoligonales1", "&Geocercas y rutas virtuales", "Geocercas2"},
    {"Geocercas1", "Geocercas circulares", "Geocercas2"},
    {"Puntosdeinteres1", "&Puntos de interés", "Geocercas2"},
    {"Capaspersonalizadas1", "Capas personalizadas", "Geocercas2"},
    {"Ver1", "&Ver", ""},
    {"Alertas1", "Alertas", "Ver1"},
    {"DISPOSITIVOS1", "Filtrar dispositivos", "Ver1"},
    {"Ocultarbarras1", "Ocultar barras", "Ver1", true},
    {"Mapas1", "Mapas", ""},
    {"Mostrarpanoramio1", "Mostrar panoramio", "Mapas1", true},
    {"Mostrartrafico1", "Mostrar tráfico", "Mapas1", true},
    {"Mostrarclima1", "Mostrar clima", "Mapas1", true},
    {"PARAMETROSYCONFIGURACIONES1", "&Parámetros", ""},
    {"SonidodeAlertas1", "Sonido de eventos", "PARAMETROSYCONFIGURACIONES1", true},
    {"Beepdeposicin1", "Beep de posición", "PARAMETROSYCONFIGURACIONES1", true},
    {"PerfildeUsuario1", "P&erfil de usuario", "PARAMETROSYCONFIGURACIONES1"},
    {"Subirlogo1", "Cambiar logotipo", "PARAMETROSYCONFIGURACIONES1"},
    {"Agrupaciondedispositivos1", "Agrupación de dispositivos", "PARAMETROSYCONFIGURACIONES1"},
    {"Superusuario1", "Administración de usuarios", "PARAMETROSYCONFIGURACIONES1"},
    {"Registrodeactividad1", "Registros de ingreso al sistema", "PARAMETROSYCONFIGURACIONES1"},
    {"ManualdeUsuario1", "&Manual de usuario", ""},
    {"Salir1", "&Salir", ""},
};

// These actions share one set of names with the main menu, since both are searched from the
// window; a repeated name would make accion return only one of the two.
const EntradaMenu kMenuDispositivo[] = {
    {"RegistrodePosicion1", "REGISTRO DE POSICION", ""},
    {"LinkdeSeguimiento1", "LINK DE SEGUIMIENTO", ""},
    {"NotificacionesSMS1", "CALENDARIZACION DE REPORTES EMAIL/WHATSAPP", ""},
    {"DatosdeConductor1", "DESCRIPCION DEL VEHICULO Y CONDUCTOR", ""},
    {"Documentosvehiculo1", "DOCUMENTOS VEHICULO", ""},
    {"ModificarOdometro1", "ODOMETRO", ""},
    {"TiempodeEspera1", "TIEMPO DE ESPERA", ""},
    {"Registrodecomandos1", "REGISTRO DE COMANDOS", ""},
    {"SubirFoto1", "SUBIR FOTO DEL VEHICULO", ""},
    {"Marcaciones1", "MARCACIONES", ""},
    {"DatosOBD1", "DATOS OBD VEHICULO", ""},
    {"TanquedeCombustible1", "TANQUE DE COMBUSTILE", ""},
    {"Detalletcnico1", "DETALLE TECNICO", ""},
    {"ReiniciarDispositivo1", "REINICIAR DISPOSITIVO", ""},
    {"Pedirposicin1", "ACTUALIZAR POSICION", ""},
};

} // namespace

TFor_principal::TFor_principal(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("For_principal"));
    // Creation: formats, version texts, caption, login page first.
    TesviCore->Formatos();
    // version and app have to be set before the next lines, which join them into the version text
    // and the window title.
    TesviCore->version = TTesviCore::version_proyecto();
    // A starting name; iniciar_sesion replaces it when the user's record carries a PRODUCTO.
    TesviCore->app = QStringLiteral("ZaruruzezA");
    Dat_base->version_software = TesviCore->app + QLatin1Char(' ') + TesviCore->version;
    const QString aviso = Settings::text(QStringLiteral("principal/aviso_derechos"),
                                         QStringLiteral("Todos los derechos reservados"));
    setWindowTitle(Dat_base->version_software + QStringLiteral(" - ") + aviso);

    PC_principal = new QStackedWidget(this);
    PC_principal->setObjectName(QStringLiteral("PC_principal"));
    setCentralWidget(PC_principal);
    construir_login();
    construir_principal();
    construir_menus();
    construir_mapa();
    construir_lista();
    construir_panel_lateral();
    // Only prepared here: the :cod parameter still has to be set before the query is opened.
    Q_odometro = new SqlQuery(Dat_conexion->DI_zavuzuzir, QStringLiteral("Q_odometro"), this);
    Q_odometro->setSql(QStringLiteral("select CODIGO, ID, odometro from dispositivos where codigo = :cod"));
    PC_principal->setCurrentWidget(Tab_login);
    // The menu is attached at the end of the post-login set-up.
    setMenuBar(mn_principal);
    // Hidden while the sign-in page is up; iniciar_sesion shows it, and a failed set-up hides it
    // again.
    mn_principal->setVisible(false);

    // These lines only set the periods: one minute here, five seconds for T_sinreportar and one
    // hour for Timer_lista. T_alertas_mantenimiento starts in iniciar_sesion, once there is a user
    // to check for.
    T_alertas_mantenimiento = new QTimer(this);
    T_alertas_mantenimiento->setObjectName(QStringLiteral("T_alertas_mantenimiento"));
    T_alertas_mantenimiento->setInterval(60000);
    T_sinreportar = new QTimer(this);
    T_sinreportar->setObjectName(QStringLiteral("T_sinreportar"));
    T_sinreportar->setInterval(5000);
    Timer_lista = new QTimer(this);
    Timer_lista->setObjectName(QStringLiteral("Timer_lista"));
    Timer_lista->setInterval(3600000);
    construir_sin_reportar();
    // As large as the screen allows, up to 1280 × 800.
    QSize tamano(1280, 800);
    // boundedTo takes the smaller value of each dimension: an available area of 1366 × 728 gives
    // 1280 × 728.
    if (QScreen *pantalla = screen())
        tamano = tamano.boundedTo(pantalla->availableGeometry().size());
    resize(tamano);
    // close comes first so that closeEvent runs FormClose and the rest of the program hears
    // cerrando before the event loop ends. It is kept as a callable member, which B_ingresarClick
    // tests before calling.
    terminar = [this] {
        close();
        QCoreApplication::exit(0);
    };
    construir_vivo();
    conectar_lanzadores();
    Launcher::setMain(this);
}

TFor_principal::~TFor_principal()
{
    // Only the window that is still registered removes itself, so a newer main window keeps its
    // registration.
    if (Launcher::main() == this)
        Launcher::setMain(nullptr);
}

QAction *TFor_principal::accion(const QString &nombre) const
{
    // A remembered action is used only if it is not null and still carries the name asked for;
    // otherwise the window's children are searched again. Misses are not stored, so a name asked
    // for too early can still be found later.
    const auto it = acciones_vistas.constFind(nombre);
    if (it != acciones_vistas.constEnd() && *it && (*it)->objectName() == nombre)
        return *it;
    QAction *a = findChild<QAction *>(nombre);
    if (a)
        acciones_vistas.insert(nombre, a);
    return a;
}

QAction *TFor_principal::nueva_accion(QMenu *menu, const QString &nombre, const QString &texto)
{
    // The window is the parent, and the menu merely lists the action, so deleting the menu would
    // not delete it.
    auto *a = new QAction(texto, this);
    a->setObjectName(nombre);
    menu->addAction(a);
    return a;
}

void TFor_principal::construir_login()
{
    Tab_login = new QWidget;
    Tab_login->setObjectName(QStringLiteral("Tab_login"));
    Tab_login->setStyleSheet(QStringLiteral("#Tab_login { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                            "stop:0 #0f2741, stop:1 #2b5f8f); }"));
    auto *centro = new QGridLayout(Tab_login);
    P_login = new QFrame(Tab_login);
    centro->addWidget(P_login, 0, 0, Qt::AlignCenter);
    P_login->setObjectName(QStringLiteral("P_login"));
    P_login->setFixedSize(329, 329);
    // Colour 9193225 = 0x8C4709 as blue, green, red.
    P_login->setStyleSheet(QStringLiteral("#P_login { background-color: #09478c; border-radius: 6px; }"
                                          "QLabel { color: white; font-weight: bold; }"));
    auto *lay = new QVBoxLayout(P_login);
    lay->setContentsMargins(24, 12, 24, 24);
    B_testear = new QPushButton(QStringLiteral("⚙"), P_login);
    B_testear->setObjectName(QStringLiteral("B_testear"));
    B_testear->setToolTip(QStringLiteral("Test de Permisos - PUERTOS TCP"));
    B_testear->setFixedSize(24, 24);
    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(B_testear);
    lay->addLayout(top);
    im_login_logo = new QLabel(P_login);
    im_login_logo->setObjectName(QStringLiteral("im_login_logo"));
    im_login_logo->setAlignment(Qt::AlignCenter);
    im_login_logo->setText(QStringLiteral("<span style='font-size:26px'>Quernavis</span>"));
    lay->addWidget(im_login_logo, 1);
    lay->addWidget(new QLabel(QStringLiteral("USUARIO:"), P_login));
    TE_user = new QLineEdit(P_login);
    TE_user->setObjectName(QStringLiteral("TE_user"));
    lay->addWidget(TE_user);
    lay->addWidget(new QLabel(QStringLiteral("CLAVE:"), P_login));
    TE_pass = new QLineEdit(P_login);
    TE_pass->setObjectName(QStringLiteral("TE_pass"));
    TE_pass->setEchoMode(QLineEdit::Password);
    lay->addWidget(TE_pass);
    lay->addSpacing(10);
    B_ingresar = new QPushButton(QStringLiteral("INGRESAR"), P_login);
    B_ingresar->setObjectName(QStringLiteral("B_ingresar"));
    B_ingresar->setMinimumHeight(34);
    lay->addWidget(B_ingresar);
    connect(B_ingresar, &QPushButton::clicked, this, &TFor_principal::B_ingresarClick);
    // Enter in the password field takes the same path as the button, so both count as attempts.
    connect(TE_pass, &QLineEdit::returnPressed, this, &TFor_principal::B_ingresarClick);
    connect(B_testear, &QPushButton::clicked, this, &TFor_principal::testear_puertos);
    PC_principal->addWidget(Tab_login);
}

void TFor_principal::construir_principal()
{
    Tab_principal = new QWidget;
    Tab_principal->setObjectName(QStringLiteral("Tab_principal"));
    auto *split = new QSplitter(Qt::Horizontal, Tab_principal);
    auto *outer = new QHBoxLayout(Tab_principal);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(split);

    P_barra_izquierda = new QWidget;
    P_barra_izquierda->setObjectName(QStringLiteral("P_barra_izquierda"));
    auto *izq = new QVBoxLayout(P_barra_izquierda);
    img_logo = new QLabel;
    img_logo->setObjectName(QStringLiteral("img_logo"));
    img_logo->setAlignment(Qt::AlignCenter);
    img_logo->setFixedHeight(70);
    izq->addWidget(img_logo);
    IMG_DISPOSITIVO = new QLabel;
    IMG_DISPOSITIVO->setObjectName(QStringLiteral("IMG_DISPOSITIVO"));
    IMG_DISPOSITIVO->setAlignment(Qt::AlignCenter);
    IMG_DISPOSITIVO->setFixedHeight(110);
    izq->addStretch();
    izq->addWidget(IMG_DISPOSITIVO);
    split->addWidget(P_barra_izquierda);

    P_central = new QWidget;
    P_central->setObjectName(QStringLiteral("P_central"));
    auto *central = new QVBoxLayout(P_central);
    central->setContentsMargins(0, 0, 0, 0);
    P_superior = new QWidget;
    P_superior->setObjectName(QStringLiteral("P_superior"));
    auto *barra = new QHBoxLayout(P_superior);
    barra->setContentsMargins(4, 4, 4, 4);
    auto *botones = new QGridLayout;
    botones->setSpacing(3);
    barra->addLayout(botones);
    // The first text is the object name that the rights and role lists use to disable a button;
    // the second is its caption and tooltip.
    const std::pair<const char *, const char *> kBotones[] = {
        {"B_bloqueo", "Bloquear Motor"},
        {"B_desbloqueo", "Desbloquear Motor"},
        {"B_seguros", "Abrir Seguros"},
        {"B_consultar_recorridos", "Reportes del dispositivo activo"},
        {"B_reportes_consolidados", "Reportes Consolidados"},
        {"bt_alertas_eventos", "Alertas y Eventos del dispositivo"},
        {"bt_mantenimientos", "Mantenimientos"},
        {"B_cercas_rutas", "Perímetros virtuales"},
        {"bt_punto_interes", "Puntos de interés"},
    };
    int n = 0;
    for (const auto &b : kBotones) {
        auto *w = new QPushButton(QString::fromUtf8(b.second), P_superior);
        w->setObjectName(QString::fromLatin1(b.first));
        w->setToolTip(w->text());
        // Fills three columns row by row: the fifth button has n = 4 and lands in row 1, column 1,
        // counting from 0.
        botones->addWidget(w, n / 3, n % 3);
        // These three also get a member; the other buttons are reached through their object names.
        if (w->objectName() == QLatin1String("B_bloqueo"))
            B_bloqueo = w;
        else if (w->objectName() == QLatin1String("B_desbloqueo"))
            B_desbloqueo = w;
        else if (w->objectName() == QLatin1String("B_seguros"))
            B_seguros = w;
        w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        ++n;
    }
    auto *modo = new QVBoxLayout;
    cxCBmodo = new QComboBox(P_superior);
    cxCBmodo->setObjectName(QStringLiteral("cxCBmodo"));
    cxCBmodo->addItems({QStringLiteral("VISUALIZAR"), QStringLiteral("SEGUIR")});
    modo->addWidget(cxCBmodo);
    CB_voz = new QCheckBox(QStringLiteral("Voz"), P_superior);
    CB_voz->setObjectName(QStringLiteral("CB_voz"));
    CB_voz->setToolTip(QStringLiteral("Seguimiento por voz"));
    modo->addWidget(CB_voz);
    barra->addLayout(modo);
    auto *memos = new QVBoxLayout;
    me_ultimo_evento = new QPlainTextEdit(P_superior);
    me_ultimo_evento->setObjectName(QStringLiteral("me_ultimo_evento"));
    me_ultimo_evento->setReadOnly(true);
    me_ultimo_evento->setFixedHeight(26);
    me_ultimo_evento->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memos->addWidget(me_ultimo_evento);
    me_info_dispositivo = new QPlainTextEdit(P_superior);
    me_info_dispositivo->setObjectName(QStringLiteral("me_info_dispositivo"));
    me_info_dispositivo->setReadOnly(true);
    me_info_dispositivo->setFixedHeight(56);
    me_info_dispositivo->setMinimumWidth(160);
    me_info_dispositivo->setLineWrapMode(QPlainTextEdit::NoWrap);
    me_info_dispositivo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memos->addWidget(me_info_dispositivo);
    barra->addLayout(memos, 1);
    central->addWidget(P_superior);
    P_mapas = new QWidget;
    P_mapas->setObjectName(QStringLiteral("P_mapas"));
    // The layout installs itself on P_mapas, so content can be added later through
    // P_mapas->layout().
    new QVBoxLayout(P_mapas);
    central->addWidget(P_mapas, 1);
    split->addWidget(P_central);

    P_barra_derecha = new QWidget;
    P_barra_derecha->setObjectName(QStringLiteral("P_barra_derecha"));
    auto *der = new QVBoxLayout(P_barra_derecha);
    der->setContentsMargins(0, 0, 0, 0);
    pc_lateral = new QTabWidget;
    pc_lateral->setObjectName(QStringLiteral("pc_lateral"));
    // Captions down the side: all eight stay readable in a narrow panel.
    pc_lateral->setTabPosition(QTabWidget::West);
    pc_lateral->setUsesScrollButtons(true);
    pc_lateral->setMinimumWidth(220);
    for (const char *t : {"LEYENDA", "ALERTAS", "EVENTOS", "GEOCERCAS", "MANTENIMIENTOS", "SENSORES", "GPS",
                          "SOLICITUDES"}) {
        auto *page = new QWidget;
        // The page name comes from the caption in lower case: "ALERTAS" gives tab_alertas.
        // Changing a caption therefore changes the name too.
        page->setObjectName(QStringLiteral("tab_") + QString::fromLatin1(t).toLower());
        new QVBoxLayout(page);
        pc_lateral->addTab(page, QString::fromLatin1(t));
    }
    der->addWidget(pc_lateral);
    split->addWidget(P_barra_derecha);
    // Only the centre has a stretch factor, so extra width goes to the map while the side panels
    // keep theirs.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({250, 800, 260});
    // Dragging a splitter handle cannot squeeze a panel down to nothing; hiding a bar is left to
    // the menu and to the role rules.
    split->setChildrenCollapsible(false);
    PC_principal->addWidget(Tab_principal);
}

void TFor_principal::construir_menus()
{
    mn_principal = new QMenuBar(this);
    mn_principal->setObjectName(QStringLiteral("mn_principal"));
    QHash<QString, QMenu *> menus;
    for (const EntradaMenu &e : kMenuPrincipal) {
        const QString nombre = QString::fromLatin1(e.nombre);
        const QString texto = QString::fromUtf8(e.texto);
        const QString padre = QString::fromLatin1(e.padre);
        // An entry with children becomes a sub-menu.
        bool tieneHijos = false;
        // The whole table is searched for an entry that names this one as parent. Salir1 has none
        // and becomes a plain action on the bar, while Regla1 has Medir1 and becomes a sub-menu of
        // Herramientas1.
        for (const EntradaMenu &h : kMenuPrincipal)
            if (nombre == QLatin1String(h.padre))
                tieneHijos = true;
        if (tieneHijos) {
            QMenu *m = padre.isEmpty() ? mn_principal->addMenu(texto) : menus.value(padre)->addMenu(texto);
            // Naming the menu's own action lets accion and deshabilitar treat a whole menu like a
            // single entry, as aplicar_rol_vista does with Herramientas1.
            m->menuAction()->setObjectName(nombre);
            menus.insert(nombre, m);
        } else if (padre.isEmpty()) {
            auto *a = new QAction(texto, this);
            a->setObjectName(nombre);
            mn_principal->addAction(a);
        } else {
            QAction *a = nueva_accion(menus.value(padre), nombre, texto);
            a->setCheckable(e.checkable);
        }
    }
    // accion returns null for an unknown name and the result is used directly here and below, so
    // each of these names must stay in the tables.
    accion(QStringLiteral("SonidodeAlertas1"))->setChecked(true);
    accion(QStringLiteral("Capaspersonalizadas1"))->setVisible(false);
    // The "Mapas" entries only keep their own check mark.
    accion(QStringLiteral("Mostrartrafico1"))->setVisible(false);
    accion(QStringLiteral("Mostrarclima1"))->setVisible(false);
    // Leaving by the menu goes through close, and so through the same clean-up as the window's
    // close box.
    connect(accion(QStringLiteral("Salir1")), &QAction::triggered, this, &QWidget::close);
    connect(accion(QStringLiteral("SeleccionarArea1")), &QAction::triggered, this, &TFor_principal::SeleccionarArea1Click);
    connect(accion(QStringLiteral("QuitarSeleccion1")), &QAction::triggered, this, &TFor_principal::QuitarSeleccion1Click);
    connect(accion(QStringLiteral("Imprimirmapa1")), &QAction::triggered, this, &TFor_principal::Imprimirmapa1Click);
    // The check mark means hidden, hence the negation. The menu bar itself stays, so the bars can
    // be brought back from the same entry.
    connect(accion(QStringLiteral("Ocultarbarras1")), &QAction::toggled, this, [this](bool oculto) {
        P_barra_izquierda->setVisible(!oculto);
        P_barra_derecha->setVisible(!oculto);
        P_superior->setVisible(!oculto);
    });

    pm_dispositivo = new QMenu(this);
    pm_dispositivo->setObjectName(QStringLiteral("pm_dispositivo"));
    for (const EntradaMenu &e : kMenuDispositivo)
        nueva_accion(pm_dispositivo, QString::fromLatin1(e.nombre), QString::fromUtf8(e.texto));
    // Both start disabled. iniciar_sesion enables ReiniciarDispositivo1 only for users whose
    // record has MENSAJE_REINICIO set.
    accion(QStringLiteral("Detalletcnico1"))->setEnabled(false);
    accion(QStringLiteral("ReiniciarDispositivo1"))->setEnabled(false);
    accion(QStringLiteral("TanquedeCombustible1"))->setVisible(false);
}

void TFor_principal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events can come more than once, for example after minimizing; FormShow does its work on
    // the first only.
    FormShow();
}

void TFor_principal::FormShow()
{
    if (Fversion_chequeada)
        return;
    // Set before the check is queued, so another show event in between does not queue a second
    // one.
    Fversion_chequeada = true;
    // The check runs once the window is on screen, so the window paints before any network wait.
    QTimer::singleShot(0, this, [] {
        // A failed version check is logged and the sign-in goes on. Letting the exception out
        // would send it into Qt's event loop, which does not support that.
        try {
            Dat_zaruruzeza->control_version();
        } catch (const std::exception &e) {
            TesviCore->registrar_error_debug(QStringLiteral("control_version "), e);
        }
    });
}

void TFor_principal::B_ingresarClick()
{
    // Counts each press, even one with an empty field: two presses without a password and then a
    // rejected one make three, and terminar is called.
    ++cont_intentos;
    if (TE_user->text().trimmed().isEmpty()) {
        Dialogs::information(QStringLiteral("INGRESE UN USUARIO"));
        TE_user->setFocus();
        return;
    }
    // Trimming serves only this test for emptiness; the lookup receives both texts exactly as
    // typed.
    if (TE_pass->text().trimmed().isEmpty()) {
        Dialogs::information(QStringLiteral("INGRESE LA CLAVE"));
        TE_pass->setFocus();
        return;
    }
    // The lookup blocks the window, so the wait cursor and the disabled button show that it is
    // running until the result is in.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    B_ingresar->setEnabled(false);
    const TDat_base::ResultadoIngreso r = Dat_base->buscar_usuario_servidor_detalle(TE_user->text(), TE_pass->text());
    B_ingresar->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (r != TDat_base::ResultadoIngreso::Correcto) {
        Dialogs::information(TDat_base::mensaje_ingreso(r));
        // From the third counted press on, a rejected sign-in ends the program after its message
        // has been read.
        if (cont_intentos >= 3 && terminar)
            terminar();
        return;
    }
    // Sits here because Q_usuario is only relied on after a correct sign-in.
    const QDateTime caducidad = Dat_base->Q_usuario->field(QStringLiteral("caducidad")).asDateTime();
    const QDateTime limite(QDate(2000, 12, 12), QTime(0, 0));
    // A missing date, or one up to 12 December 2000, means that the user does not expire. A date
    // of 1 January 2001 counts as real and, being in the past, refuses the sign-in.
    if (caducidad.isValid() && caducidad > limite && caducidad < Clock::now()) {
        Dialogs::information(QStringLiteral("EL USUARIO QUE ESTA INTENTANDO INGRESAR CADUCO"));
        return;
    }
    // iniciar_sesion has many steps that can throw, and one failing partway would leave a
    // half-built session, so the whole set-up is undone together.
    try {
        iniciar_sesion();
    } catch (const std::exception &e) {
        // The set-up stopped: nothing of the session stays, the sign-in page is shown again.
        Dat_base->cerrar_sesion();
        PC_principal->setCurrentWidget(Tab_login);
        mn_principal->setVisible(false);
        // Shown last, so the window is already back on the sign-in page while the message waits
        // for an answer.
        Dialogs::error(exceptionMessage(e));
    }
}

// Runs while the sign-in page is still showing. The order matters: user codes are stored first,
// general rights come before the role, and the page changes near the end. The user row must
// already be loaded in Q_usuario.
void TFor_principal::iniciar_sesion()
{
    DataSet &u = *Dat_base->Q_usuario;
    TesviCore->server = Dat_conexion->DI_zavuzuzir->server();
    servercanal = TesviCore->server;
    Dat_base->cod_distribuidor = u.field(QStringLiteral("DISTRIBUIDOR")).asInteger();
    Dat_base->cod_usuario = u.field(QStringLiteral("CODIGO")).asInteger();
    const QString producto = u.field(QStringLiteral("PRODUCTO")).asString();
    // An empty PRODUCTO keeps the name set by the constructor.
    if (!producto.isEmpty())
        TesviCore->app = producto;
    Dat_base->conexion(TesviCore->version);
    Dat_base->cargar_sonidos_alerta();
    // Slots connected directly run inside this call, so the lists are loaded before the next line;
    // the same holds for the other signals emitted here.
    Q_EMIT cargarListas();
    Dat_base->abrir_catalogos();
    // The user's points of interest for the reference texts of the reports.
    if (Dat_reportes_recorrido)
        Dat_reportes_recorrido->iniciar_p_interes();
    cargar_dispositivos();
    Q_EMIT crearVentanasOcultas();
    Q_EMIT actualizarMantenimientos();
    // Users without this right lose the three buttons that act on the vehicle: seals, unlock and
    // lock.
    if (!u.field(QStringLiteral("ACTIVAR_CONTROLES")).asBoolean())
        deshabilitar({QStringLiteral("B_seguros"), QStringLiteral("B_desbloqueo"), QStringLiteral("B_bloqueo")});
    QByteArray logo = u.field(QStringLiteral("LOGO")).asBytes();
    // LOGOTIPO is the fallback for an empty LOGO only. A LOGO that holds bytes but cannot be
    // decoded does not lead to it, and the label then stays as it was.
    if (logo.isEmpty())
        logo = u.field(QStringLiteral("LOGOTIPO")).asBytes();
    QPixmap pm;
    if (!logo.isEmpty() && pm.loadFromData(logo))
        img_logo->setPixmap(pm.scaled(img_logo->width(), img_logo->height(), Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation));
    // Puts the device table on its first row, so a device is current when the layers are built.
    if (Dat_base->VT_dispositivos->active())
        Dat_base->VT_dispositivos->first();
    // Must come before the role rules: run after them, it could enable again what
    // aplicar_rol_monitoreo disables.
    accion(QStringLiteral("Superusuario1"))->setEnabled(u.field(QStringLiteral("SUPERUSUARIO")).asBoolean());
    if (u.field(QStringLiteral("MENSAJE_REINICIO")).asBoolean())
        accion(QStringLiteral("ReiniciarDispositivo1"))->setEnabled(true);
    const QString rol = u.field(QStringLiteral("ROL_USUARIO")).asString();
    // The role is one text, so at most one of these two tests matches; with another value, no role
    // restriction is applied.
    if (rol == QLatin1String("MONITOREO"))
        aplicar_rol_monitoreo();
    if (rol == QLatin1String("VISTA"))
        aplicar_rol_vista();
    crear_capa_dispositivos();
    crear_capa_puntos_interes();
    crear_capa_poligonos();
    crear_capa_geocercas();
    Q_EMIT conectarMqtt();
    T_alertas_mantenimiento->start();
    // The entry stays visible only for the user whose CODIGO is 4558.
    if (u.field(QStringLiteral("CODIGO")).asInteger() != 4558)
        accion(QStringLiteral("DENUNCIAS1"))->setVisible(false);
    // Comes after the rights and role steps, so an entry enabled by them is still switched off if
    // sin_ventana names it.
    deshabilitar(sin_ventana());
    // The page changes only after the steps above have succeeded, so an exception in them leaves
    // the sign-in page in view.
    PC_principal->setCurrentWidget(Tab_principal);
    mn_principal->setVisible(true);
    // Listeners find the user's data loaded, the role applied and the monitoring page already
    // current.
    Q_EMIT sesionIniciada();
}

// Tries each name as an action first and then as a widget, so one list can mix menu entries and
// buttons. Names that match neither are skipped without notice, so a misspelt one goes unnoticed.
// It only disables and does not enable anything again.
void TFor_principal::deshabilitar(const QStringList &nombres)
{
    for (const QString &n : nombres) {
        if (QAction *a = findChild<QAction *>(n))
            a->setEnabled(false);
        else if (QWidget *w = findChild<QWidget *>(n))
            w->setEnabled(false);
    }
}

void TFor_principal::aplicar_rol_monitoreo()
{
    // Disabling P_superior already blocks the buttons inside it, but those named here are also
    // disabled one by one, so enabling the bar alone would not bring them back.
    deshabilitar({QStringLiteral("P_superior"), QStringLiteral("Subirlogo1"), QStringLiteral("Imprimirmapa1"),
                  QStringLiteral("Geocercas1"), QStringLiteral("Capaspersonalizadas1"),
                  QStringLiteral("CercasPoligonales1"), QStringLiteral("Registrodeactividad1"),
                  QStringLiteral("PerfildeUsuario1"), QStringLiteral("Superusuario1"),
                  QStringLiteral("B_reportes_consolidados"), QStringLiteral("bt_alertas_eventos"),
                  QStringLiteral("bt_mantenimientos"), QStringLiteral("NotificacionesSMS1"),
                  QStringLiteral("DatosdeConductor1"), QStringLiteral("ModificarOdometro1"),
                  QStringLiteral("Registrodecomandos1"), QStringLiteral("Documentosvehiculo1"),
                  QStringLiteral("B_cercas_rutas"), QStringLiteral("bt_punto_interes"), QStringLiteral("B_bloqueo"),
                  QStringLiteral("B_desbloqueo"), QStringLiteral("B_seguros"),
                  QStringLiteral("B_consultar_recorridos"), QStringLiteral("Puntosdeinteres1")});
}

void TFor_principal::aplicar_rol_vista()
{
    // With Ver1 disabled below, the user cannot reach Ocultarbarras1 to bring these bars back. Of
    // the top-level entries, Mapas1 and Salir1 are not in the list.
    P_barra_izquierda->setVisible(false);
    P_barra_derecha->setVisible(false);
    P_superior->setVisible(false);
    deshabilitar({QStringLiteral("Herramientas1"), QStringLiteral("Geocercas2"), QStringLiteral("Ver1"),
                  QStringLiteral("PARAMETROSYCONFIGURACIONES1"), QStringLiteral("ManualdeUsuario1")});
}

void TFor_principal::closeEvent(QCloseEvent *event)
{
    FormClose();
    QMainWindow::closeEvent(event);
}

void TFor_principal::FormClose()
{
    // An exception raised by a cerrando listener is logged and the window still closes.
    try {
        // Emitted before the timers stop, so listeners are told first.
        Q_EMIT cerrando();
        T_sinreportar->stop();
        T_alertas_mantenimiento->stop();
    } catch (const std::exception &e) {
        TesviCore->registrar_error_debug(QStringLiteral("Cerre de aplicacion "), e);
    }
}

void TFor_principal::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TFor_principal::FormResize()
{
    // Centres the box while the sign-in page is current: in an area of 1280 × 800 the box of 329 ×
    // 329 goes to 475, 235. On the monitoring page a resize moves nothing.
    if (PC_principal && PC_principal->currentWidget() == Tab_login && P_login) {
        const QSize area = Tab_login->size();
        P_login->move((area.width() - P_login->width()) / 2, (area.height() - P_login->height()) / 2);
    }
}

QList<TFor_principal::Endpoint> TFor_principal::endpoints()
{
    // Pairs a label with the settings key that holds the host and the port used when the setting
    // names none.
    struct D { const char *etiqueta; const char *clave; int puerto; };
    static const D tabla[] = {
        {"WebService", "conectividad/servidor_aplicaciones", 443},
        {"Base de conocimiento:", "conectividad/base1", 2895},
        {"Base de conocimiento:", "conectividad/base2", 2895},
        {"Base de conocimiento:", "conectividad/base3", 2895},
        {"Base de conocimiento:", "conectividad/base4", 2895},
        {"Geocodificación inversa:", "conectividad/geocodificador1", 443},
        {"Geocodificación inversa:", "conectividad/geocodificador2", 443},
        {"IOT MQTT:", "conectividad/mqtt", 1883},
        {"Servidor de actualizaciones:", "conectividad/actualizaciones", 443},
    };
    QList<Endpoint> out;
    for (const D &d : tabla) {
        // A setting may carry its own port ("host:port"); otherwise the service's usual one.
        QString host = Settings::text(QString::fromLatin1(d.clave)).trimmed();
        int puerto = d.puerto;
        // Only a number from 1 to 65535 after the last colon counts as a port. "srv:8443" gives
        // host "srv" and port 8443; "srv:abc" and "srv:99999" stay whole as the host, with the
        // usual port. A colon in first place is ignored, as no host would remain.
        const qsizetype dos = host.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int p = dos > 0 ? host.mid(dos + 1).toInt(&ok) : 0;
        if (ok && p > 0 && p <= 65535) {
            puerto = p;
            host.truncate(dos);
        }
        // A service without a setting stays in the list with an empty host, so the test still
        // reports it.
        out.append({QString::fromUtf8(d.etiqueta), host, puerto});
    }
    return out;
}

QStringList TFor_principal::testear_endpoints(const QList<Endpoint> &lista,
                                              const std::function<void(const QString &)> &linea)
{
    QStringList out;
    // Each line goes into the returned list and, if a callback was given, straight to it, so the
    // result can be read live or afterwards.
    auto escribir = [&](const QString &t) {
        out << t;
        if (linea)
            linea(t);
    };
    escribir(QStringLiteral("TEST DE CONECTIVIDAD - PUERTOS TCP"));
    escribir(Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    escribir(QString());
    for (const Endpoint &e : lista) {
        // Written before the attempt, so a slow connection shows which service is being waited
        // for.
        escribir(QStringLiteral("⏳ Testeando %1 (%2:%3)...").arg(e.etiqueta, e.host).arg(e.puerto));
        QElapsedTimer t;
        t.start();
        // An empty host counts as blocked without trying the network.
        const bool ok = !e.host.trimmed().isEmpty() && TTesviCore::PuertoAlcanzable(e.host, e.puerto);
        const qint64 ms = t.elapsed();
        escribir(ok ? QStringLiteral("[✓] %1 - OK (%2ms)").arg(e.etiqueta).arg(ms)
                    : QStringLiteral("[✗] %1 - BLOQUEADO (%2ms)").arg(e.etiqueta).arg(ms));
        escribir(QString());
    }
    escribir(QStringLiteral("Test completado - ") + Clock::now().toString(QStringLiteral("HH:mm:ss")));
    return out;
}

void TFor_principal::testear_puertos()
{
    QDialog ventana(this);
    ventana.setWindowTitle(QStringLiteral("Test de Permisos - PUERTOS TCP"));
    ventana.resize(700, 600);
    auto *memo = new QPlainTextEdit(&ventana);
    memo->setReadOnly(true);
    memo->setFont(QFont(QStringLiteral("Courier New"), 10));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *lay = new QVBoxLayout(&ventana);
    lay->addWidget(memo);
    // Shown without exec so the lines can appear while the test runs in this call.
    ventana.show();
    testear_endpoints(endpoints(), [memo](const QString &t) {
        memo->appendPlainText(t);
        // Lets the window repaint after each line; without it, the text would appear only when the
        // whole test had ended.
        QCoreApplication::processEvents();
    });
    // Keeps the result open until the user closes it, and shows the window again if it was closed
    // during the test.
    ventana.exec();
}

void TFor_principal::agregar_marcador(const QString &id, int segundos, const QDateTime &u_marcacion)
{
    // Ids are not checked for duplicates. The two methods below stop at the first match, so a
    // second entry with the same id would not be updated.
    marcadores.append({id, u_marcacion, segundos, true, false});
    // Has to be kept equal to the size of the list wherever entries are added.
    cont_marcadores = int(marcadores.size());
}

void TFor_principal::asignar_intervalo_marcador(const QString &id, int segundos)
{
    for (Tmarcador &m : marcadores) {
        // An id that is not in the list changes nothing; no marker is created for it.
        if (m.id == id) {
            m.segundos = segundos;
            return;
        }
    }
}

void TFor_principal::registrar_marcacion(const QString &id, const QDateTime &fecha)
{
    for (Tmarcador &m : marcadores) {
        if (m.id == id) {
            m.u_marcacion = fecha;
            m.marcado = true;
            // Raises aviso only for a mark younger than the marker's interval: with 600 seconds,
            // one made 200 seconds ago sets it and one made 700 seconds ago leaves it as it was. A
            // time in the future gives a negative age and also sets it. Nothing here clears aviso.
            if (fecha.secsTo(Clock::now()) < m.segundos)
                m.aviso = true;
            return;
        }
    }
}
