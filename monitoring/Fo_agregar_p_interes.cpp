/*
 * Edits the points of interest in a grid placed directly on the shared query `Q_p_interes`, and
 * lists the devices near the focused point in a memory table of its own. The openers first get the
 * query through `puntos()`, then run the dialog modally; the show event resets the controls but
 * leaves the query alone, and `done()` cancels a row still unsaved. Import and delete-all hand
 * their row work to `ReglasPuntosInteres` and take care of the controls, the cursor, the
 * transaction and the messages around it. Since the query is shared, a row left in edit here would
 * stay pending for its other users.
 */
#include "Fo_agregar_p_interes.h"

#include "Da_base.h"
#include "ReglasPuntosInteres.h"
#include "base/Errors.h"
#include "dataset/Connection.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Dialogs.h"
#include "ui/Editors.h"
#include "ui/FileDialogs.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

TFor_agregar_p_interes *For_agregar_p_interes = nullptr;

namespace {

bool editandoFila(const DataSet &d)
{
    // Both unsaved states count: a new row and a stored row being changed.
    return d.state() == DataSetState::Edit || d.state() == DataSetState::Insert;
}

// The point layer reads Q_p_interes as the main window builds it; it is built there when the
// editor is opened before it.
SqlQuery &puntos()
{
    SqlQuery &q = *Dat_base->Q_p_interes;
    if (!q.active()) {
        // With no main window there is nobody to build the query, and it is returned as it stands.
        if (MainWindowOps *m = Launcher::main())
            m->redibujar_capa(MapaCapa::PuntosInteres);
    }
    return q;
}

} // namespace

TFor_agregar_p_interes::TFor_agregar_p_interes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_agregar_p_interes"));
    setWindowTitle(QStringLiteral("Agregar Lugar Favorito"));
    resize(1000, 560);
    // Created before `construir()`, which puts a model on it. The rows live in memory only: a
    // search fills the table, and the next search or show empties it.
    VT_dispositivos_cercanos = new MemTable(QStringLiteral("VT_dispositivos_cercanos"), this);
    VT_dispositivos_cercanos->addField(QStringLiteral("punto"), FieldType::String, 60);
    VT_dispositivos_cercanos->addField(QStringLiteral("dispositivo"), FieldType::String, 60);
    VT_dispositivos_cercanos->addField(QStringLiteral("distancia"), FieldType::Float);
    VT_dispositivos_cercanos->addField(QStringLiteral("bat"), FieldType::Float);
    VT_dispositivos_cercanos->open();
    construir();
}

TFor_agregar_p_interes::~TFor_agregar_p_interes()
{
    // The grids are deleted by hand while their models and the memory table, which are children of
    // this dialog, still exist. Left to Qt, they would go together with the other children, with
    // no guarantee that a grid goes before its model.
    delete gr_puntos;
    delete gr_cercanos;
}

void TFor_agregar_p_interes::construir()
{
    auto *lay = new QVBoxLayout(this);
    pc_puntos = new QTabWidget(this);
    pc_puntos->setObjectName(QStringLiteral("pc_puntos"));
    lay->addWidget(pc_puntos);

    // --- points --------------------------------------------------------------------------------
    auto *tabPuntos = new QWidget;
    auto *lp = new QVBoxLayout(tabPuntos);
    auto *arriba = new QHBoxLayout;
    chk_autoedicion = new QCheckBox(QStringLiteral("AUTOEDICION"), tabPuntos);
    chk_autoedicion->setObjectName(QStringLiteral("chk_autoedicion"));
    arriba->addWidget(chk_autoedicion);
    nav_puntos = new Navigator(Dat_base->Q_p_interes, tabPuntos);
    nav_puntos->setObjectName(QStringLiteral("nav_puntos"));
    arriba->addWidget(nav_puntos);
    arriba->addStretch();
    lp->addLayout(arriba);

    D_p_interes = new DataSetModel(Dat_base->Q_p_interes, this);
    D_p_interes->setEditable(true);
    D_p_interes->setAutoPost(false);
    // Starts off, in step with the unchecked box; `chk_autoedicionChange()` keeps the two together
    // from then on.
    D_p_interes->setAutoEdit(false);
    gr_puntos = new GridView(tabPuntos);
    gr_puntos->setObjectName(QStringLiteral("gr_puntos"));
    gr_puntos->setModel(D_p_interes);
    GridColumn nombre(QStringLiteral("descripcion"), QStringLiteral("PUNTO DE INTERES"), 220);
    nombre.upperCase = true;
    GridColumn visible(QStringLiteral("visible"), QStringLiteral("VISIBLE"), 60);
    visible.kind = GridColumnKind::CheckBox;
    GridColumn color(QStringLiteral("PUNTO_COLOR"), QStringLiteral("COLOR"), 60);
    color.kind = GridColumnKind::ColorSwatch;
    gr_puntos->setColumns({nombre, GridColumn(QStringLiteral("lat"), QStringLiteral("LAT"), 90),
                           GridColumn(QStringLiteral("lon"), QStringLiteral("LON"), 90),
                           GridColumn(QStringLiteral("categoria"), QStringLiteral("CATEGORIA"), 110),
                           GridColumn(QStringLiteral("direccion"), QStringLiteral("DIRECCION"), 160),
                           GridColumn(QStringLiteral("notas"), QStringLiteral("NOTAS"), 140),
                           GridColumn(QStringLiteral("codigo_punto"), QStringLiteral("CODIGO"), 70), visible, color});
    // The same length limit that `nuevo_punto()` applies to a name passed in by an opener.
    gr_puntos->setColumnDelegate(QStringLiteral("descripcion"),
                                 new TextDelegate(TextFilter::names(ReglasPuntosInteres::kDescripcionMax), gr_puntos));
    gr_puntos->setColumnDelegate(QStringLiteral("lat"), new NumberDelegate(-1, gr_puntos));
    gr_puntos->setColumnDelegate(QStringLiteral("lon"), new NumberDelegate(-1, gr_puntos));
    gr_puntos->setColumnDelegate(QStringLiteral("codigo_punto"), new NumberDelegate(0, gr_puntos));
    gr_puntos->setColumnDelegate(QStringLiteral("PUNTO_COLOR"), new ColorDelegate(true, gr_puntos));
    gr_puntos->setFooterSummaries({GridSummary(QStringLiteral("descripcion"), GridSummaryKind::Count)});
    gr_puntos->setFooterVisible(true);
    gr_puntos->setEditable(true);
    gr_puntos->setFollowsCursor(true);
    lp->addWidget(gr_puntos, 1);
    auto *botones = new QHBoxLayout;
    bt_importar = new QPushButton(QStringLiteral("IMPORTAR DE ARCHIVO CSV"), tabPuntos);
    bt_importar->setObjectName(QStringLiteral("bt_importar"));
    bt_eliminar_todos = new QPushButton(QStringLiteral("ELIMINAR TODOS LOS PUNTOS"), tabPuntos);
    bt_eliminar_todos->setObjectName(QStringLiteral("bt_eliminar_todos"));
    bt_exportar = new QPushButton(QStringLiteral("EXPORTAR A EXCEL"), tabPuntos);
    bt_exportar->setObjectName(QStringLiteral("bt_exportar"));
    for (QPushButton *b : {bt_importar, bt_eliminar_todos, bt_exportar}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, so Enter pressed
        // elsewhere in the window could trigger one of these, delete-all included.
        b->setAutoDefault(false);
        botones->addWidget(b);
    }
    botones->addStretch();
    lp->addLayout(botones);
    pc_puntos->addTab(tabPuntos, QStringLiteral("PUNTOS DE INTERES"));

    // --- nearby devices ---------------------------------------------------------------------
    auto *tabCercanos = new QWidget;
    auto *lc = new QVBoxLayout(tabCercanos);
    auto *fila = new QHBoxLayout;
    se_radio = new QSpinBox(tabCercanos);
    se_radio->setObjectName(QStringLiteral("se_radio"));
    // Metres, from 1 up to 1,000,000 (1,000 km); the value goes to `dispositivos_cercanos()`
    // without conversion.
    se_radio->setRange(1, 1000000);
    se_radio->setValue(500);
    fila->addWidget(se_radio);
    fila->addWidget(new QLabel(QStringLiteral("mts."), tabCercanos));
    bt_cercanos = new QPushButton(QStringLiteral("DISPOSITIVOS CERCANOS"), tabCercanos);
    bt_cercanos->setObjectName(QStringLiteral("bt_cercanos"));
    bt_exportar_cercanos = new QPushButton(QStringLiteral("EXPORTAR A EXCEL"), tabCercanos);
    bt_exportar_cercanos->setObjectName(QStringLiteral("bt_exportar_cercanos"));
    for (QPushButton *b : {bt_cercanos, bt_exportar_cercanos}) {
        b->setAutoDefault(false);
        fila->addWidget(b);
    }
    fila->addStretch();
    lc->addLayout(fila);
    D_dispositivos_cercanos = new DataSetModel(VT_dispositivos_cercanos, this);
    gr_cercanos = new GridView(tabCercanos);
    gr_cercanos->setObjectName(QStringLiteral("gr_cercanos"));
    gr_cercanos->setModel(D_dispositivos_cercanos);
    gr_cercanos->setColumns({GridColumn(QStringLiteral("punto"), QStringLiteral("PUNTO")),
                             GridColumn(QStringLiteral("dispositivo"), QStringLiteral("DISPOSITIVO"), 300),
                             GridColumn(QStringLiteral("bat"), QStringLiteral("V. DISP."), 80),
                             GridColumn(QStringLiteral("distancia"), QStringLiteral("(mts)"), 80)});
    gr_cercanos->setGroupBy({QStringLiteral("punto")});
    // Within a point's group the nearest device comes first.
    gr_cercanos->sortBy(QStringLiteral("distancia"), Qt::AscendingOrder);
    gr_cercanos->setFooterSummaries({GridSummary(QStringLiteral("dispositivo"), GridSummaryKind::Count)});
    gr_cercanos->setFooterVisible(true);
    gr_cercanos->setEditable(false);
    lc->addWidget(gr_cercanos, 1);
    pc_puntos->addTab(tabCercanos, QStringLiteral("VEHICULOS CERCANOS"));

    // Some of these handlers throw `UserError`, and Qt does not support exceptions leaving a slot,
    // so the connections go through `Guard` instead of a plain connect.
    Guard::connect(chk_autoedicion, &QCheckBox::toggled, this, [this] { chk_autoedicionChange(); });
    Guard::connect(bt_importar, &QPushButton::clicked, this, [this] { bt_importarClick(); });
    Guard::connect(bt_eliminar_todos, &QPushButton::clicked, this, [this] { bt_eliminar_todosClick(); });
    Guard::connect(bt_exportar, &QPushButton::clicked, this, [this] { bt_exportarClick(); });
    Guard::connect(bt_cercanos, &QPushButton::clicked, this, [this] { bt_cercanosClick(); });
    Guard::connect(bt_exportar_cercanos, &QPushButton::clicked, this, [this] { bt_exportar_cercanosClick(); });
}

int TFor_agregar_p_interes::mostrar()
{
    // Called for its side effect: the query gets built, if it was closed, before the grid is shown
    // over it.
    puntos();
    return exec();
}

int TFor_agregar_p_interes::nuevo_punto(double lat, double lon, const QString &descripcion)
{
    // The new row is begun and given its position before the window opens, so the user finds it
    // pending in the grid. It reaches the database only when posted; closing the window without
    // that drops it through `done()`.
    SqlQuery &q = puntos();
    // A row left unsaved earlier is dropped first, so that it does not get mixed up with the new
    // point.
    cancelar_pendiente();
    q.append();
    q.field(QStringLiteral("lat")).setValue(lat);
    q.field(QStringLiteral("lon")).setValue(lon);
    // Without a name the field stays unset for the user to fill in; a longer one is cut to the
    // limit.
    if (!descripcion.isEmpty())
        q.field(QStringLiteral("descripcion")).setValue(descripcion.left(ReglasPuntosInteres::kDescripcionMax));
    return exec();
}

void TFor_agregar_p_interes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt calls this from its event dispatch, where an exception must not pass, hence the guard.
    Guard::run([this] { inicializar(); });
}

void TFor_agregar_p_interes::inicializar()
{
    // Resets the window's own controls and list but not `Q_p_interes`: `nuevo_punto()` has already
    // started its row when the show event arrives, and cancelling here would lose it.
    VT_dispositivos_cercanos->emptyTable();
    se_radio->setValue(500);
    chk_autoedicion->setChecked(false);
    // `setChecked(false)` emits `toggled` only when the box was checked, so the model's flag is
    // set directly as well.
    D_p_interes->setAutoEdit(false);
}

void TFor_agregar_p_interes::keyPressEvent(QKeyEvent *event)
{
    // Returning after the click keeps QDialog from closing the window, which is what it does with
    // a plain Esc. Esc with a modifier key goes on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        bt_eliminar_todos->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFor_agregar_p_interes::done(int r)
{
    // Accepting, rejecting and closing a QDialog all pass through `done()`, so this one place
    // covers every way out. The row is cancelled before `QDialog::done()` hides the window and
    // ends `exec()`.
    Guard::run([this] { cancelar_pendiente(); });
    QDialog::done(r);
}

void TFor_agregar_p_interes::cancelar_pendiente()
{
    DataSet &q = *Dat_base->Q_p_interes;
    // Does nothing on a closed query or on a row that is not being edited, so callers need no
    // check of their own.
    if (q.active() && editandoFila(q))
        q.cancel();
}

void TFor_agregar_p_interes::chk_autoedicionChange() { D_p_interes->setAutoEdit(chk_autoedicion->isChecked()); }

QString TFor_agregar_p_interes::abrir_archivo()
{
    FileDialogs::OpenRequest r;
    r.title = QStringLiteral("IMPORTAR PUNTOS DE INTERES");
    r.filter = QStringLiteral("Archivos CSV (*.csv);;Todos los archivos (*)");
    return FileDialogs::openFileName(r);
}

void TFor_agregar_p_interes::bt_importarClick()
{
    SqlQuery &q = puntos();
    // The import adds its rows through this same query, so it cannot run over a half-entered
    // point. Where `nuevo_punto()` and delete-all drop such a row, the import refuses and leaves
    // the choice to the user.
    if (editandoFila(q))
        throw UserError(ReglasPuntosInteres::kImportarEnEdicion);
    const QString ruta = abrir_archivo();
    // An empty path means that no file was chosen, which is not an error.
    if (ruta.isEmpty())
        return;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("NO SE PUDO LEER EL ARCHIVO: ") + ruta);
    // The whole file is read into lines first, so it is already closed when the first row is
    // written.
    const QStringList lineas = ReglasPuntosInteres::lineas_archivo(f.readAll());
    f.close();
    const QVariant usuario = Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).value();
    ReglasPuntosInteres::Importacion r;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Keeps the attached views still while the rows go in. Both the failing and the normal path
    // must undo this and the wait cursor, or the grid would stay frozen and the cursor busy.
    q.disableControls();
    try {
        r = ReglasPuntosInteres::importar(q, lineas, usuario);
    } catch (...) {
        q.enableControls();
        QApplication::restoreOverrideCursor();
        throw;
    }
    q.enableControls();
    QApplication::restoreOverrideCursor();
    // With no point added the map layer is already right, so the redraw is skipped.
    if (r.importados > 0) {
        if (MainWindowOps *m = Launcher::main())
            m->redibujar_capa(MapaCapa::PuntosInteres);
    }
    // Shown after the cursor and controls are back, and whatever the number of points imported.
    if (!r.mensaje.isEmpty())
        Dialogs::warning(r.mensaje);
}

void TFor_agregar_p_interes::bt_eliminar_todosClick()
{
    // Nothing is touched before the user agrees, not even a row being edited.
    if (!Dialogs::question(QStringLiteral("ELIMINACION DE PUNTOS DE INTERES"),
                           QStringLiteral("¿ESTA SEGURO DE ELIMINAR TODOS LOS PUNTOS DE INTERES?"), Dialogs::Answer::No))
        return;
    SqlQuery &q = puntos();
    cancelar_pendiente();
    // All the user's points or none.
    Connection &db = *q.connection();
    db.startTransaction();
    try {
        ReglasPuntosInteres::eliminar_todos(q, Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).asLargeInt());
        db.commit();
    } catch (...) {
        db.rollback();
        // The rollback restores the database but not the rows held by the query, so they are read
        // again to make the grid show what is still stored.
        q.refresh();
        throw;
    }
}

void TFor_agregar_p_interes::bt_exportarClick() { Devexpress->aExcelnew(gr_puntos); }

void TFor_agregar_p_interes::bt_cercanosClick()
{
    // Emptied before the check, so that with no focused point the list ends up blank instead of
    // keeping the devices of an earlier one.
    VT_dispositivos_cercanos->emptyTable();
    DataSet &q = *Dat_base->Q_p_interes;
    if (!q.active() || q.isEmpty())
        return;
    // The search starts from the row the grid's cursor is on, with the coordinates as they stand
    // in the query.
    ReglasPuntosInteres::dispositivos_cercanos(q.field(QStringLiteral("descripcion")).asString(),
                                               q.field(QStringLiteral("lat")).asFloat(),
                                               q.field(QStringLiteral("lon")).asFloat(), se_radio->value(),
                                               *Dat_base->VT_registro, *VT_dispositivos_cercanos);
}

void TFor_agregar_p_interes::bt_exportar_cercanosClick() { Devexpress->aExcelnew(gr_cercanos); }
