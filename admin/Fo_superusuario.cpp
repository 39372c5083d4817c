/*
 * Shows the users created by one super-user in an editable grid, coloured and counted by account
 * state, and opens the device assignment of the selected user. The grid, the navigator and the
 * counters work on the shared query Dat_consultasSUP->Q_usuarios_creados, so they have one cursor
 * and one edit state in common. inicializar has to run before the window is used: it sets the
 * super-user's code and opens the query, which the constructor does not do. Row colours and
 * counters both get the account state from ReglasSuperusuario::estado_cuenta, so they follow the
 * same rule.
 */
#include "Fo_superusuario.h"

#include "Da_consultasSUP.h"
#include "Fo_dispositivosSUP.h"
#include "Fo_horarios_usuarios.h"
#include "ReglasSuperusuario.h"
#include "base/Clock.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Editors.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"
#include "ui/RegisterStatus.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFor_superusuario *For_superusuario = nullptr;

using ReglasSuperusuario::EstadoCuenta;

TFor_superusuario::TFor_superusuario(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_superusuario"));
    setWindowTitle(QStringLiteral("Administración de usuarios (SuperUsuario)"));
    resize(1180, 560);

    SqlQuery *q = Dat_consultasSUP->Q_usuarios_creados;
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    gb_asignacion = new QGroupBox(QStringLiteral("ASIGNACION DE DISPOSITIVOS A USUARIOS CREADOS"), this);
    gb_asignacion->setObjectName(QStringLiteral("gb_asignacion"));
    gb_asignacion->setAutoFillBackground(true);
    QPalette pal = gb_asignacion->palette();
    pal.setColor(QPalette::Window, colorFromBgr(0xFFEFE3));
    gb_asignacion->setPalette(pal);
    raiz->addWidget(gb_asignacion, 1);

    auto *caja = new QVBoxLayout(gb_asignacion);
    auto *barra = new QHBoxLayout;
    nav_usuarios = new Navigator(q, gb_asignacion);
    nav_usuarios->setObjectName(QStringLiteral("nav_usuarios"));
    // Without Delete and Append this navigator neither removes nor adds users; moving between rows
    // is left to the grid.
    for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last,
                                Navigator::Delete, Navigator::Append})
        nav_usuarios->setButtonVisible(b, false);
    barra->addWidget(nav_usuarios);
    barra->addStretch(1);
    B_asignardispositivos = new QPushButton(QStringLiteral("Asignar dispositivos"), gb_asignacion);
    B_asignardispositivos->setObjectName(QStringLiteral("B_asignardispositivos"));
    barra->addWidget(B_asignardispositivos);
    caja->addLayout(barra);

    modelo = new DataSetModel(q, this);
    modelo->setEditable(true);
    // An edited row stays pending in the query until something posts it, which is why done and
    // B_asignardispositivosClick deal with an open edit first. With automatic editing off, the
    // edit has to be started explicitly.
    modelo->setAutoPost(false);
    modelo->setAutoEdit(false);
    cxGrid2 = new GridView(gb_asignacion);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setModel(modelo);
    auto columna = [](const char *campo, const char *titulo, int ancho, const QString &hint) {
        GridColumn c(QString::fromLatin1(campo), QString::fromUtf8(titulo), ancho);
        c.hint = hint;
        return c;
    };
    GridColumn clave = columna("CLAVE", "CLAVE", 90, QStringLiteral("Clave de ingreso del usuario"));
    GridColumn controles = columna("ACTIVAR_CONTROLES", "ACT. CONTROLES", 95,
                                   QStringLiteral("Permite enviar comandos de bloqueo y seguros"));
    controles.kind = GridColumnKind::CheckBox;
    GridColumn color = columna("COLOR_POI", "COLOR", 70, QStringLiteral("Color de los puntos del usuario"));
    color.kind = GridColumnKind::ColorSwatch;
    GridColumn caducidad = columna("CADUCIDAD", "CADUCIDAD", 100,
                                   QStringLiteral("Fecha de caducidad de la cuenta. Rojo = caducada, amarillo = caduca "
                                                  "en 30 dias o menos"));
    caducidad.format = QStringLiteral("dd/mm/yyyy");
    // Hidden from the user, but the row-colour hook below needs its value.
    GridColumn activo = columna("ACTIVO", "ACTIVO", 50, QStringLiteral("Cuenta activa"));
    activo.visible = false;
    cxGrid2->setColumns({
        columna("DESCRIPCION", "DESCRIPCION DE USUARIO", 200, QStringLiteral("Nombre o descripción del usuario")),
        columna("USUARIO", "USUARIO", 110, QStringLiteral("Nombre con el que el usuario ingresa al sistema")),
        clave,
        columna("ROL_USUARIO", "ROL DE USUARIO", 130, ReglasSuperusuario::hint_roles()),
        controles,
        columna("CI_RUC", "CEDULA O RUC", 100, QStringLiteral("Cédula de identidad o RUC del usuario")),
        columna("EMAIL", "EMAIL", 150, QStringLiteral("Correo electrónico del usuario")),
        color,
        caducidad,
        columna("NOMBRE_ENTIDAD", "LUGAR TRABAJO", 130, QStringLiteral("Entidad o lugar de trabajo del usuario")),
        columna("TELEFONO_ENTIDAD", "TELEFONO", 90, QStringLiteral("Teléfono del lugar de trabajo")),
        columna("DIRECCION_ENTIDAD", "DIRECCION", 150, QStringLiteral("Dirección del lugar de trabajo")),
        columna("CORREO_ENTIDAD", "EMAIL TRABAJO", 140, QStringLiteral("Correo electrónico del lugar de trabajo")),
        activo,
    });
    // Each delegate has the grid as its parent and is destroyed with it.
    cxGrid2->setColumnDelegate(QStringLiteral("CLAVE"), new PasswordDelegate(cxGrid2));
    auto *roles = new PickListDelegate(ReglasSuperusuario::roles(), PickListDelegate::Open, cxGrid2);
    cxGrid2->setColumnDelegate(QStringLiteral("ROL_USUARIO"), roles);
    cxGrid2->setColumnDelegate(QStringLiteral("COLOR_POI"), new ColorDelegate(true, cxGrid2));
    cxGrid2->setColumnDelegate(QStringLiteral("CADUCIDAD"), new DateTimeDelegate(DateTimeDelegate::Date, cxGrid2));
    cxGrid2->setEditable(true);
    cxGrid2->setFollowsCursor(true);
    cxGrid2->setSearchPanelVisible(true);
    // Row colours by account state, then the darker look of the selected cells.
    cxGrid2->setCellStyleHook([this](const GridCell &cell, GridCellStyle &style) {
        // The positions are looked up again for each cell, so they still hold after the columns
        // are set anew. If either field is missing, the cell keeps its default look.
        const int activo = cxGrid2->sourceColumn(QStringLiteral("ACTIVO"));
        const int caducidad = cxGrid2->sourceColumn(QStringLiteral("CADUCIDAD"));
        if (activo < 0 || caducidad < 0)
            return;
        const QVariant a = modelo->index(cell.sourceRow, activo).data(DataSetModel::ValueRole);
        const QVariant c = modelo->index(cell.sourceRow, caducidad).data(DataSetModel::ValueRole);
        style.background = colorFromBgr(
            ReglasSuperusuario::color_cuenta(ReglasSuperusuario::estado_cuenta(a, c, Clock::today())));
        // The account colour goes in as the base, so a selected cell still tells the state of the
        // account.
        RegisterColors::paintSelection(cell, style, style.background);
    });
    pm_usuarios = new QMenu(this);
    QAction *horarios = pm_usuarios->addAction(QStringLiteral("Horarios de entrada"));
    horarios->setObjectName(QStringLiteral("HORARIOSDEENTRADA1"));
    cxGrid2->setContextMenu(pm_usuarios);
    caja->addWidget(cxGrid2, 1);

    barra_estado = new RegisterStatusBar({{RegisterColors::Green, QStringLiteral("Al dia")},
                                          {RegisterColors::Yellow, QStringLiteral("Por caducar")},
                                          {RegisterColors::Red, QStringLiteral("Caducado")},
                                          {RegisterColors::Grey, QStringLiteral("Inactivo")}},
                                         this);
    barra_estado->setObjectName(QStringLiteral("barra_estado"));
    raiz->addWidget(barra_estado);
    // Needs barra_estado to exist already; while the query is closed it shows zeros.
    ActualizarEstado();

    Guard::connect(B_asignardispositivos, &QPushButton::clicked, this, [this] { B_asignardispositivosClick(); });
    Guard::connect(horarios, &QAction::triggered, this, [this] { HORARIOSDEENTRADA1Click(); });
}

TFor_superusuario::~TFor_superusuario()
{
    delete cxGrid2; // before the models it shows
}

// QDialog sends accept, reject and the close button of a visible window through done, so this one
// check covers them together. checkBrowseMode throws when the pending edit is refused; Guard::run
// then returns false and QDialog::done is not reached.
void TFor_superusuario::done(int result)
{
    if (Guard::run([] { Dat_consultasSUP->Q_usuarios_creados->checkBrowseMode(); }))
        QDialog::done(result);
}

// The code is kept because the device window needs it later. The columns are fitted and the rows
// counted after the query is opened, since both depend on its rows.
void TFor_superusuario::inicializar(qint64 codigo)
{
    usuario = codigo;
    Dat_consultasSUP->abrir_usuarios_creados(codigo);
    cxGrid2->fitColumns();
    ActualizarEstado();
}

// Counting moves the query's own cursor over the whole list. The user's row is therefore
// bookmarked first, and the controls are switched off so that the grid and navigator do not follow
// each step. enableControls has to match disableControls on the error path too, or the grid would
// stay frozen.
void TFor_superusuario::ActualizarEstado()
{
    ReglasSuperusuario::Contadores c;
    DataSet &q = *Dat_consultasSUP->Q_usuarios_creados;
    if (q.active()) {
        const Bookmark marca = q.bookmark();
        q.disableControls();
        try {
            // Both references are taken once and give the value of the current row at each step of
            // the loop.
            const Field &activo = q.field(QStringLiteral("ACTIVO"));
            const Field &caducidad = q.field(QStringLiteral("CADUCIDAD"));
            // One date for the whole count, so rows are not judged by different days if midnight
            // passes meanwhile.
            const QDate hoy = Clock::today();
            for (q.first(); !q.eof(); q.next())
                ReglasSuperusuario::contar(c, ReglasSuperusuario::estado_cuenta(activo.value(), caducidad.value(), hoy));
            if (marca.isValid())
                q.gotoBookmark(marca);
        } catch (...) {
            q.enableControls();
            throw;
        }
        q.enableControls();
    }
    barra_estado->setCounters(ReglasSuperusuario::texto_contadores(c));
}

void TFor_superusuario::B_asignardispositivosClick()
{
    DataSet &q = *Dat_consultasSUP->Q_usuarios_creados;
    // An empty list has no user to assign devices to, except while its first row is being
    // inserted: that row can still be posted below.
    if (!q.active() || (q.isEmpty() && q.state() != DataSetState::Insert))
        return;
    // The row is stored before its CODIGO is read, so the device window works on a saved user. A
    // refused post throws here and that window does not open.
    if (q.state() == DataSetState::Edit || q.state() == DataSetState::Insert)
        q.post();
    TFor_dispositivosSUP *w = Launcher::window(For_dispositivosSUP);
    w->inicializar(usuario, q.field(QStringLiteral("CODIGO")).asLargeInt());
    w->exec();
}

void TFor_superusuario::HORARIOSDEENTRADA1Click()
{
    Launcher::window(For_horarios_usuarios)->exec();
}
