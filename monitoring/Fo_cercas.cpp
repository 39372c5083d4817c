/*
 * Draws and edits one fence at a time, a closed polygon or an open route, with its row in
 * `Q_cercas`, its shape on the map and its device links in `Q_dispositivos_cerca`. The dataset
 * hooks set in `enlazar_eventos()` keep the three together: scrolling reloads the links and the
 * shape, editing opens the shape to map clicks, and posting encodes it back into the row.
 * `editando` is the shared switch: while it is on, clicks add points and scrolling does not
 * redraw. Links need a stored fence code, so they stay out of reach until a new fence has been
 * posted.
 */
#include "Fo_cercas.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "Fo_dspCerca.h"
#include "ReglasCercas.h"
#include "base/Errors.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "map/TileSource.h"
#include "ui/Editors.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

TFor_cercas *For_cercas = nullptr;

namespace {

// The fences' query: deleting a fence runs `antesDeBorrar` (its links) in the same transaction,
// so a delete that fails leaves the links in place.
class ConsultaCercas : public SqlQuery {
public:
    using SqlQuery::SqlQuery;
    // Runs before the fence's own DELETE, inside the same transaction; with none set, a delete is
    // written like any other change.
    std::function<void()> antesDeBorrar;
    // Runs when that delete has failed, after the rollback if the transaction was started here.
    std::function<void()> trasDeshacer;

protected:
    void writeRow(WriteKind kind, std::vector<QVariant> &values, const QVariant *oldValues,
                  const std::vector<bool> &assigned) override
    {
        // Inserts and updates take the ordinary path; only a delete has links to deal with.
        if (kind != WriteKind::Delete || !antesDeBorrar) {
            SqlQuery::writeRow(kind, values, oldValues, assigned);
            return;
        }
        Connection &c = *connection();
        // A transaction that was already open belongs to whoever began it. Just the one started
        // here is committed or rolled back here, so an outer caller keeps control of its own.
        const bool propia = !c.inTransaction();
        if (propia)
            c.startTransaction();
        try {
            // The links carry the fence's code, so they go before the row they point to.
            // `borrar_enlaces()` finds them through the current fence, which is still in the query
            // at this moment.
            antesDeBorrar();
            SqlQuery::writeRow(kind, values, oldValues, assigned);
            if (propia)
                c.commit();
        } catch (...) {
            if (propia)
                c.rollback();
            // The rollback returns the links to the database, but the open links query has already
            // dropped them; running this reads them again.
            if (trasDeshacer)
                trasDeshacer();
            // The error must travel on, or the caller would take the fence as deleted.
            throw;
        }
    }
};

// A polygon's outline: a thin black line, not a stroke of its own colour.
void contorno_negro(MapPolygon *p)
{
    p->setWidth(0);
    p->setBorderColor(0x000000);
    p->setBorderWidth(1);
}

bool editandoFila(const DataSet &d)
{
    // Both unsaved states count: a new row and a stored row being changed.
    return d.state() == DataSetState::Edit || d.state() == DataSetState::Insert;
}

} // namespace

TFor_cercas::TFor_cercas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_cercas"));
    setWindowTitle(QStringLiteral("CERCAS Y RUTAS"));
    // The order matters: `construir()` hands the queries to navigators and models, and
    // `enlazar_eventos()` needs the map and the menu action as well as the queries. The fences are
    // opened last, when the hooks are in place.
    crear_consultas();
    construir();
    enlazar_eventos();
    try {
        // `gr_cercas` is still disabled, so a scroll caused by this open draws no shape;
        // `inicializar()` does that when the window is shown.
        abrir_cercas();
        editando = false;
    } catch (const std::exception &e) {
        // A failed opening is logged instead of thrown, so the constructor completes and the
        // window exists without its rows.
        TesviCore->registrar_error_debug(QStringLiteral("For_cercas.FormCreate"), e);
    }
}

TFor_cercas::~TFor_cercas()
{
    // The grids go first: their models read the queries.
    delete gr_cercas;
    delete gr_dispositivos;
}

void TFor_cercas::crear_consultas()
{
    Connection *db = Dat_conexion ? Dat_conexion->DI_zavuzuzir : nullptr;
    auto *cercas = new ConsultaCercas(db, QStringLiteral("Q_cercas"), this);
    Q_cercas = cercas;
    Q_cercas->setSql(QStringLiteral("SELECT codigo, usuario, descripcion, puntos, color, opacidad, visible, "
                                    "max_velocidad, cerca, tipo, tolerancia FROM cercas WHERE usuario = :usuario"));
    Q_cercas->addField(QStringLiteral("descripcion"), FieldType::String, ReglasCercas::kDescripcionMax);
    Q_cercas->addField(QStringLiteral("puntos"), FieldType::String, 60);
    Q_cercas->addField(QStringLiteral("color"), FieldType::LargeInt);
    Q_cercas->addField(QStringLiteral("visible"), FieldType::Boolean);
    Q_cercas->addField(QStringLiteral("cerca"), FieldType::Blob);
    Q_cercas->addField(QStringLiteral("tipo"), FieldType::Boolean);
    Q_cercas->setKeyFields(QStringLiteral("codigo"));
    // `codigo` is not among the inserted columns, so the database has to supply it. That is why
    // `Q_cercasAfterPost()` refreshes the query before it uses the code.
    Q_cercas->setSqlInsert(QStringLiteral(
        "INSERT INTO cercas (usuario, descripcion, puntos, color, opacidad, visible, max_velocidad, cerca, tipo, "
        "tolerancia) VALUES (:usuario, :descripcion, :puntos, :color, :opacidad, :visible, :max_velocidad, :cerca, "
        ":tipo, :tolerancia)"));
    Q_cercas->setSqlUpdate(QStringLiteral(
        "UPDATE cercas SET usuario = :usuario, descripcion = :descripcion, puntos = :puntos, color = :color, "
        "opacidad = :opacidad, visible = :visible, max_velocidad = :max_velocidad, cerca = :cerca, tipo = :tipo, "
        "tolerancia = :tolerancia WHERE codigo = :Old_codigo"));
    Q_cercas->setSqlDelete(QStringLiteral("DELETE FROM cercas WHERE codigo = :Old_codigo"));
    // The two hooks belong together: the first removes the links ahead of the fence, the second
    // reloads them when the delete did not go through.
    cercas->antesDeBorrar = [this] { borrar_enlaces(); };
    cercas->trasDeshacer = [this] { abrir_enlaces(); };

    Q_dispositivos_cerca = new SqlQuery(db, QStringLiteral("Q_dispositivos_cerca"), this);
    Q_dispositivos_cerca->setSql(QStringLiteral(
        "SELECT codigo, id, cerca, sms_entra, sms_sale, estado FROM dispositivo_cerca WHERE cerca = :cerca"));
    Q_dispositivos_cerca->addField(QStringLiteral("id"), FieldType::String, ReglasCercas::kIdMax)
        .setDisplayLabel(QStringLiteral("DISPOSITIVOS"));
    Q_dispositivos_cerca->addField(QStringLiteral("sms_entra"), FieldType::Boolean);
    Q_dispositivos_cerca->addField(QStringLiteral("sms_sale"), FieldType::Boolean);
    Q_dispositivos_cerca->addField(QStringLiteral("estado"), FieldType::Boolean);
    Q_dispositivos_cerca->field(QStringLiteral("id")).setRequired(true);
    Q_dispositivos_cerca->setKeyFields(QStringLiteral("codigo"));
    Q_dispositivos_cerca->setUpdatingTable(QStringLiteral("dispositivo_cerca"));
}

void TFor_cercas::construir()
{
    resize(1150, 680);
    auto *lay = new QHBoxLayout(this);
    auto *split = new QSplitter(Qt::Horizontal, this);
    lay->addWidget(split);

    auto *izquierda = new QWidget(split);
    auto *col = new QVBoxLayout(izquierda);
    col->setContentsMargins(0, 0, 0, 0);

    nav_cercas = new Navigator(Q_cercas, izquierda);
    nav_cercas->setObjectName(QStringLiteral("nav_cercas"));
    // Moving between fences is left to the grid, and this navigator offers no way to start a new
    // one.
    for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Insert})
        nav_cercas->setButtonVisible(b, false);
    col->addWidget(nav_cercas);

    D_cercas = new DataSetModel(Q_cercas, this);
    D_cercas->setEditable(true);
    D_cercas->setAutoPost(false);
    D_cercas->setAutoEdit(false);
    gr_cercas = new GridView(izquierda);
    gr_cercas->setObjectName(QStringLiteral("gr_cercas"));
    gr_cercas->setModel(D_cercas);
    GridColumn ruta(QStringLiteral("tipo"), QStringLiteral("RUTA"), 42);
    ruta.kind = GridColumnKind::CheckBox;
    GridColumn nombre(QStringLiteral("descripcion"), QStringLiteral("POLIGONO"), 170);
    nombre.upperCase = true;
    GridColumn velocidad(QStringLiteral("max_velocidad"), QStringLiteral("MAX. VEL."), 70);
    velocidad.hint = QStringLiteral("VELOCIDAD MAXIMA");
    GridColumn color(QStringLiteral("color"), QStringLiteral("COLOR"), 60);
    color.kind = GridColumnKind::ColorSwatch;
    color.hint = QStringLiteral("COLOR DE CERCA");
    GridColumn visible(QStringLiteral("visible"), QStringLiteral("V"), 30);
    visible.kind = GridColumnKind::CheckBox;
    visible.hint = QStringLiteral("VISIBLE");
    GridColumn tolerancia(QStringLiteral("tolerancia"), QStringLiteral("TOLERANCIA (m)"), 100);
    gr_cercas->setColumns({ruta, nombre, velocidad, color, visible, tolerancia});
    gr_cercas->setColumnDelegate(QStringLiteral("descripcion"),
                                 new TextDelegate(TextFilter::names(ReglasCercas::kDescripcionMax), gr_cercas));
    gr_cercas->setColumnDelegate(QStringLiteral("max_velocidad"), new SpinDelegate(0, 200, 0, gr_cercas));
    gr_cercas->setColumnDelegate(QStringLiteral("color"), new ColorDelegate(false, gr_cercas));
    // In metres, as the heading says; a new fence starts at 20.
    gr_cercas->setColumnDelegate(QStringLiteral("tolerancia"), new SpinDelegate(0, 100000, 0, gr_cercas));
    gr_cercas->setEditable(true);
    gr_cercas->setFollowsCursor(true);
    // Stays off until `inicializar()`. `Q_cercasAfterScroll()` also reads this state and draws no
    // shape while the grid is disabled, so enabling it earlier would change when the map is first
    // drawn.
    gr_cercas->setEnabled(false);
    pm_cercas = new QMenu(this);
    pm_cercas->setObjectName(QStringLiteral("pm_cercas"));
    SELECCIONDEDISPOSITIVOS1 = pm_cercas->addAction(QStringLiteral("SELECCION DE DISPOSITIVOS"));
    SELECCIONDEDISPOSITIVOS1->setObjectName(QStringLiteral("SELECCIONDEDISPOSITIVOS1"));
    gr_cercas->setContextMenu(pm_cercas);
    col->addWidget(gr_cercas, 3);

    nav_dispositivos = new Navigator(Q_dispositivos_cerca, izquierda);
    nav_dispositivos->setObjectName(QStringLiteral("nav_dispositivos"));
    // Insert is hidden here too; devices are chosen through the SELECCION DE DISPOSITIVOS menu
    // entry.
    for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Insert})
        nav_dispositivos->setButtonVisible(b, false);
    col->addWidget(nav_dispositivos);
    D_dispositivos_cerca = new DataSetModel(Q_dispositivos_cerca, this);
    D_dispositivos_cerca->setEditable(true);
    D_dispositivos_cerca->setAutoPost(false);
    gr_dispositivos = new GridView(izquierda);
    gr_dispositivos->setObjectName(QStringLiteral("gr_dispositivos"));
    gr_dispositivos->setModel(D_dispositivos_cerca);
    GridColumn dispositivo(QStringLiteral("id"), QStringLiteral("DISPOSITIVOS"), 220);
    GridColumn entra(QStringLiteral("sms_entra"), QStringLiteral("E"), 30);
    entra.kind = GridColumnKind::CheckBox;
    entra.hint = QStringLiteral("SMS/EMAIL AL ENTRAR");
    GridColumn sale(QStringLiteral("sms_sale"), QStringLiteral("S"), 30);
    sale.kind = GridColumnKind::CheckBox;
    sale.hint = QStringLiteral("SMS/EMAIL AL SALIR");
    gr_dispositivos->setColumns({dispositivo, entra, sale});
    gr_dispositivos->setColumnDelegate(
        QStringLiteral("id"),
        new LookupDelegate(Dat_base->Q_dispositivos, QStringLiteral("ID"), QStringLiteral("NDISPOSITIVO"), gr_dispositivos));
    gr_dispositivos->setEditable(true);
    gr_dispositivos->setFollowsCursor(true);
    col->addWidget(gr_dispositivos, 2);
    split->addWidget(izquierda);

    map = new MapView(split);
    map->setObjectName(QStringLiteral("map"));
    map->setTileSource(TileSources::mainMap().first());
    // Just a starting view: the first fence with points moves it, and so does a new fence when
    // there is a device row to centre on.
    map->setCenter(43.232951, 0.078082, 14);
    split->addWidget(map);
    // With factors 0 and 1, extra width goes to the map and the left column keeps its size.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({470, 680});
}

void TFor_cercas::enlazar_eventos()
{
    Q_cercas->onNewRecord = [this](DataSet &) { Q_cercasNewRecord(); };
    Q_cercas->beforePost = [this](DataSet &) { Q_cercasBeforePost(); };
    Q_cercas->afterPost = [this](DataSet &) { Q_cercasAfterPost(); };
    Q_cercas->afterEdit = [this](DataSet &) { Q_cercasAfterEdit(); };
    Q_cercas->afterCancel = [this](DataSet &) { Q_cercasAfterCancel(); };
    Q_cercas->afterDelete = [this](DataSet &) { Q_cercasAfterDelete(); };
    Q_cercas->afterScroll = [this](DataSet &) { Q_cercasAfterScroll(); };
    // Polygon and route are different shape objects, so a change of `tipo` has to replace the
    // shape. Changes to other fields cause no redraw from here.
    Q_cercas->onFieldChange = [this](Field &f) {
        if (f.name().compare(QLatin1String("tipo"), Qt::CaseInsensitive) == 0)
            Q_cercastipoChange();
    };
    // The menu entry depends on the query being in browse state, so it is checked again on every
    // change of state.
    connect(Q_cercas, &DataSet::stateChanged, this, [this] { actualizar_menu(); });
    Q_dispositivos_cerca->beforeInsert = [this](DataSet &) { Q_dispositivos_cercaBeforeInsert(); };
    Q_dispositivos_cerca->onNewRecord = [this](DataSet &) { Q_dispositivos_cercaNewRecord(); };
    Q_dispositivos_cerca->beforePost = [this](DataSet &) { Q_dispositivos_cercaBeforePost(); };
    Q_dispositivos_cerca->afterPost = [this](DataSet &) { Q_dispositivos_cercaAfterPost(); };
    connect(map, &MapView::mapClicked, this, [this](double lat, double lon) { mapMapClick(lat, lon); });
    Guard::connect(SELECCIONDEDISPOSITIVOS1, &QAction::triggered, this, [this] { SELECCIONDEDISPOSITIVOS1Click(); });
}

void TFor_cercas::abrir_cercas()
{
    // A fence left unsaved is given up before the query is closed and reopened for the current
    // user.
    if (Q_cercas->active() && editandoFila(*Q_cercas))
        Q_cercas->cancel();
    Q_cercas->close();
    Q_cercas->param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    Q_cercas->open();
}

void TFor_cercas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Guard::run([this] { inicializar(); });
}

void TFor_cercas::done(int r)
{
    // A fence or link left unsaved is dropped when the window closes.
    Guard::run([this] {
        // Links first: cancelling the fence runs `Q_cercasAfterCancel()`, which reopens the links
        // query.
        if (Q_dispositivos_cerca->active() && editandoFila(*Q_dispositivos_cerca))
            Q_dispositivos_cerca->cancel();
        if (Q_cercas->active() && editandoFila(*Q_cercas))
            Q_cercas->cancel();
    });
    QDialog::done(r);
}

void TFor_cercas::inicializar()
{
    // Brings links, shape and menu in line with the current fence at each show. `editando` goes
    // off first, so that map clicks add nothing until a fence is edited or inserted.
    editando = false;
    abrir_enlaces();
    gr_cercas->setEnabled(true);
    asignar_poligono();
    actualizar_menu();
}

QVariant TFor_cercas::codigo_actual() const
{
    // A closed or empty query and a fence being inserted have no code to link to. The callers test
    // the result with `isNull()`.
    if (!Q_cercas->active() || Q_cercas->isEmpty() || Q_cercas->state() == DataSetState::Insert)
        return {};
    const QVariant c = Q_cercas->field(QStringLiteral("codigo")).value();
    // A stored 0 counts as no code: 7 gives 7, while 0 and null both give a null value.
    return c.isNull() || c.toLongLong() == 0 ? QVariant() : c;
}

void TFor_cercas::abrir_enlaces()
{
    SqlQuery &d = *Q_dispositivos_cerca;
    // A link still being edited is dropped before the list changes to another fence.
    if (d.active() && editandoFila(d))
        d.cancel();
    d.close();
    // For an unsaved fence this binds NULL, and `cerca = NULL` matches no row in SQL, so the query
    // is open but empty.
    d.param(QStringLiteral("cerca")).setValue(codigo_actual());
    d.open();
}

void TFor_cercas::habilitar_enlaces(bool habilitar)
{
    // Switched off while a new fence has no code, and on again after it is posted or cancelled.
    nav_dispositivos->setEnabled(habilitar);
    gr_dispositivos->setEnabled(habilitar);
}

void TFor_cercas::actualizar_menu()
{
    // Links need the fence's code: none while it is unsaved.
    SELECCIONDEDISPOSITIVOS1->setEnabled(!codigo_actual().isNull() && Q_cercas->state() == DataSetState::Browse);
}

MapPath *TFor_cercas::forma_actual() const
{
    // Chosen by the row's `tipo`, not by which shape happens to exist, so the result is null when
    // no shape of that type is on the map. Callers must check for that.
    if (Q_cercas->field(QStringLiteral("tipo")).asBoolean())
        return truta.data();
    return tcerca.data();
}

void TFor_cercas::asignar_poligono()
{
    // Errors are caught inside, so `endUpdate()` below is reached and the map does not stay held.
    map->beginUpdate();
    try {
        map->clearShapes();
        // The shapes these two referred to have just been removed, so they must be reset along
        // with the map.
        truta = nullptr;
        tcerca = nullptr;
        const bool insertando = Q_cercas->state() == DataSetState::Insert;
        // A new row counts even when the query has no others. A fence with no stored path leaves
        // the map blank.
        if (Q_cercas->active() && (!Q_cercas->isEmpty() || insertando)
            && !Q_cercas->field(QStringLiteral("cerca")).isNull()) {
            // A new fence that already carries a path is drawn ready to be continued: `editando`
            // lets map clicks add points, and the shape is made editable below.
            if (insertando)
                editando = true;
            const QString camino = ReglasCercas::texto_cerca(Q_cercas->field(QStringLiteral("cerca")).asBytes());
            const quint32 color = quint32(Q_cercas->field(QStringLiteral("color")).asLargeInt());
            MapPath *forma = nullptr;
            // True means a route, drawn as an open line with no border; false means a fence, drawn
            // as a filled polygon with a black outline.
            if (Q_cercas->field(QStringLiteral("tipo")).asBoolean()) {
                truta = map->shapes()->addPolyline(camino);
                truta->setColor(color);
                truta->setBorderWidth(0);
                forma = truta;
            } else {
                tcerca = map->shapes()->addPolygon(camino);
                tcerca->setFillColor(color);
                contorno_negro(tcerca);
                forma = tcerca;
            }
            // A path that yields no points leaves the view where it was.
            if (forma->pointCount() > 0) {
                map->setCenter(forma->bounds().center());
                map->fitBounds(forma->points());
            }
            if (insertando)
                forma->setEditable(true);
        }
    } catch (const std::exception &e) {
        TesviCore->registrar_error_debug(QStringLiteral("For_cercas.asignar_poligono"), e);
    }
    map->endUpdate();
}

void TFor_cercas::mapMapClick(double lat, double lon)
{
    // Outside an edit or insert a click must not alter the drawn fence.
    if (!editando)
        return;
    map->beginUpdate();
    try {
        MapShapeGroup *g = map->shapes();
        MapPath *forma = nullptr;
        if (Q_cercas->field(QStringLiteral("tipo")).asBoolean()) {
            // The first click on a map without a route creates one, and later clicks extend it:
            // three clicks give one line of three points, not three lines. Polygons below work the
            // same way.
            if (g->polylines().isEmpty()) {
                truta = g->addPolyline();
                truta->setVisible(true);
                truta->setEditable(true);
            } else if (!truta) {
                // A route is on the map but not yet held here, so it is taken over instead of
                // adding a second; a fence has one shape.
                truta = g->polylines().first();
            }
            forma = truta;
        } else {
            if (g->polygons().isEmpty()) {
                tcerca = g->addPolygon();
                contorno_negro(tcerca);
                tcerca->setVisible(true);
                tcerca->setEditable(true);
            } else if (!tcerca) {
                tcerca = g->polygons().first();
            }
            forma = tcerca;
        }
        forma->appendPoint(lat, lon);
    } catch (const std::exception &e) {
        // The coordinates go into the log text with six decimals, so the failed click can be
        // located.
        TesviCore->registrar_error_debug(QString::asprintf("Error agregando punto (%.6f, %.6f)", lat, lon), e);
    }
    map->endUpdate();
}

void TFor_cercas::Q_cercastipoChange()
{
    map->beginUpdate();
    try {
        // The points drawn so far are not carried over to the other type. An empty, editable shape
        // takes their place, so the next map click starts it afresh.
        map->clearShapes();
        truta = nullptr;
        tcerca = nullptr;
        const Field &color = Q_cercas->field(QStringLiteral("color"));
        if (Q_cercas->field(QStringLiteral("tipo")).asBoolean()) {
            truta = map->shapes()->addPolyline();
            truta->setEditable(true);
            // A new fence may have no colour yet; the shape then keeps the one it was created
            // with.
            if (!color.isNull())
                truta->setColor(quint32(color.asLargeInt()));
        } else {
            tcerca = map->shapes()->addPolygon();
            contorno_negro(tcerca);
            tcerca->setEditable(true);
            if (!color.isNull())
                tcerca->setFillColor(quint32(color.asLargeInt()));
        }
    } catch (const std::exception &e) {
        TesviCore->registrar_error_debug(QStringLiteral("For_cercas.Q_cercastipoChange"), e);
    }
    map->endUpdate();
}

void TFor_cercas::Q_cercascolorChange()
{
    map->beginUpdate();
    try {
        const quint32 color = quint32(Q_cercas->field(QStringLiteral("color")).asLargeInt());
        if (Q_cercas->field(QStringLiteral("tipo")).asBoolean()) {
            if (truta)
                truta->setColor(color);
        } else if (tcerca) {
            tcerca->setFillColor(color);
        }
    } catch (const std::exception &e) {
        TesviCore->registrar_error_debug(QStringLiteral("For_cercas.Q_cercascolorChange"), e);
    }
    map->endUpdate();
}

void TFor_cercas::Q_cercasNewRecord()
{
    // Switched on first, so that a scroll during the insert does not redraw a stored fence over
    // the new one.
    editando = true;
    DataSet &q = *Q_cercas;
    q.field(QStringLiteral("max_velocidad")).setValue(0);
    q.field(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    q.field(QStringLiteral("opacidad")).setValue(0.5);
    q.field(QStringLiteral("tolerancia")).setValue(20);
    q.field(QStringLiteral("visible")).setValue(true);
    map->clearShapes();
    truta = nullptr;
    tcerca = nullptr;
    DataSet &d = *Dat_base->Q_dispositivos;
    // Centres on the current device's last position; without a device row the view stays where it
    // is.
    if (d.active() && !d.isEmpty())
        map->setCenter(d.field(QStringLiteral("ULAT")).asFloat(), d.field(QStringLiteral("ULON")).asFloat(), 13);
    // The new fence has no code for a link to point to; posting or cancelling it switches the
    // links on again.
    habilitar_enlaces(false);
    // Must stay last. This change runs `Q_cercastipoChange()`, which puts an empty, editable
    // polygon on the map; clearing the shapes after it would remove that polygon again.
    q.field(QStringLiteral("tipo")).setValue(false);
}

void TFor_cercas::Q_cercasBeforePost()
{
    // Until this moment the new points exist only on the map. The shape is encoded as text here
    // and handed to the rules, with a flag that tells a missing shape from an empty one.
    MapPath *forma = forma_actual();
    ReglasCercas::antes_de_grabar(*Q_cercas, forma != nullptr, forma ? forma->encoded() : QString());
}

void TFor_cercas::Q_cercasAfterPost()
{
    // Has to come before the refresh: if that scrolls the query, `Q_cercasAfterScroll()` redraws
    // the fence only when `editando` is off.
    editando = false;
    if (MapPath *forma = forma_actual())
        forma->setEditable(false);
    habilitar_enlaces(true);
    // Reads back the code given to a new fence. The links and the menu entry depend on it, so both
    // are updated after this line.
    Q_cercas->refresh();
    abrir_enlaces();
    actualizar_menu();
}

void TFor_cercas::Q_cercasAfterEdit()
{
    editando = true;
    // There may be no shape, when the fence has no stored path; the first map click then creates
    // one.
    if (MapPath *forma = forma_actual())
        forma->setEditable(true);
}

void TFor_cercas::Q_cercasAfterCancel()
{
    editando = false;
    // Redraws from the stored path, which discards the points added or moved since the edit began.
    asignar_poligono();
    habilitar_enlaces(true);
    abrir_enlaces();
}

void TFor_cercas::borrar_enlaces()
{
    // Reopened first, so that the rows removed below are those of the current fence and no link is
    // left in edit.
    abrir_enlaces();
    SqlQuery &d = *Q_dispositivos_cerca;
    if (d.isEmpty())
        return;
    d.disableControls();
    try {
        d.first();
        // Removing a row leaves another one current, so the loop needs no step forward and ends
        // when the list is empty: three links take three passes.
        while (!d.isEmpty())
            d.remove();
    } catch (...) {
        // The controls are released before the error goes on to `writeRow()`, which rolls back and
        // reloads the links.
        d.enableControls();
        throw;
    }
    d.enableControls();
}

void TFor_cercas::Q_cercasAfterDelete()
{
    // The links went with the fence in `writeRow()`, so what remains is to draw the fence that is
    // now current, or to blank the map when none is left.
    editando = false;
    asignar_poligono();
}

void TFor_cercas::Q_cercasAfterScroll()
{
    // The main map's fence layer walks these rows with the controls held: nothing follows it.
    if (Q_cercas->controlsDisabled())
        return;
    // A fence being inserted has no links to load, and `Q_cercasNewRecord()` has already disabled
    // their controls.
    if (Q_cercas->state() != DataSetState::Insert) {
        abrir_enlaces();
        actualizar_menu();
    }
    // Redrawing during an edit would replace the points on the map with the stored path and lose
    // the unsaved ones.
    if (!editando && gr_cercas->isEnabled())
        asignar_poligono();
}

void TFor_cercas::Q_dispositivos_cercaBeforeInsert()
{
    // With no stored fence to attach to, the insert is called off without a message text of its
    // own; the rule below can refuse it with one.
    if (Q_cercas->isEmpty() || codigo_actual().isNull())
        throw AbortOperation{};
    // No device has been chosen yet, so an empty id is passed here;
    // `Q_dispositivos_cercaBeforePost()` checks again with the real one.
    const QString problema = ReglasCercas::revisar_enlace(codigo_actual(), QString());
    if (!problema.isEmpty())
        throw UserError(problema);
}

void TFor_cercas::Q_dispositivos_cercaNewRecord()
{
    DataSet &d = *Q_dispositivos_cerca;
    // Ties the link to the current fence. The `BeforeInsert` hook has already made sure that this
    // code is not null.
    d.field(QStringLiteral("cerca")).setValue(codigo_actual());
    d.field(QStringLiteral("sms_entra")).setValue(false);
    d.field(QStringLiteral("sms_sale")).setValue(false);
    d.field(QStringLiteral("estado")).setValue(false);
}

void TFor_cercas::Q_dispositivos_cercaBeforePost()
{
    DataSet &d = *Q_dispositivos_cerca;
    // Checks the values held by the link itself, as the device may have been picked or changed
    // since the row was begun.
    const QString problema =
        ReglasCercas::revisar_enlace(d.field(QStringLiteral("cerca")).value(), d.field(QStringLiteral("id")).asString());
    if (!problema.isEmpty())
        throw UserError(problema);
}

// Reads the list again so that it shows the links as the database now holds them.
void TFor_cercas::Q_dispositivos_cercaAfterPost() { abrir_enlaces(); }

void TFor_cercas::SELECCIONDEDISPOSITIVOS1Click()
{
    // Taken once, before the other window opens, and checked with an empty id because the devices
    // are chosen there.
    const QVariant codigo = codigo_actual();
    const QString problema = ReglasCercas::revisar_enlace(codigo, QString());
    if (!problema.isEmpty())
        throw UserError(problema);
    SqlQuery &q = *Dat_base->Q_dispositivosAddCerca;
    // Closed and reopened on each use, so the window offers the current user's devices as they are
    // now.
    q.close();
    q.param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    q.open();
    TFor_disp_cerca *w = Launcher::window(For_disp_cerca);
    w->inicializar(codigo.toInt());
    w->exec();
    // `exec()` returns when the modal window closes; the links are then read again to show what
    // was changed there.
    Q_dispositivos_cerca->refresh();
}
