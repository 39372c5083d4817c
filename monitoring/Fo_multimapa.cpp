/*
 * Gives each device marked in a grid a small map of its own. bt_iniciarClick copies the marked
 * rows into the shared table MT_multimapa, and dibujar turns that table into rows of panels, each
 * map named after its device id. posicion later finds a map by that name and moves its marker.
 * FormShow reloads the device list and FormClose empties the table. dibujar handles events between
 * maps, so m_dibujo numbers the drawings and a changed number stops an older one.
 */
#include "Fo_multimapa.h"

#include "Da_base.h"
#include "MapasRecorrido.h"
#include "ReglasMapas.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "ui/Guard.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

TFor_mutimapa *For_mutimapa = nullptr;

namespace {
// The scroll box holds three maps a row with room for its scroll bar.
constexpr int kAnchoScroll = 944;
} // namespace

TFor_mutimapa::TFor_mutimapa(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_mutimapa"));
    setWindowTitle(QStringLiteral("MULTIMAPA"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    pc_multimapa = new QTabWidget(this);
    pc_multimapa->setObjectName(QStringLiteral("pc_multimapa"));
    lay->addWidget(pc_multimapa);

    tab_dispositivos = new QWidget;
    tab_dispositivos->setObjectName(QStringLiteral("tab_dispositivos"));
    auto *ld = new QVBoxLayout(tab_dispositivos);
    bt_iniciar = new QPushButton(QStringLiteral("INICIAR MAPAS"), tab_dispositivos);
    bt_iniciar->setObjectName(QStringLiteral("bt_iniciar"));
    bt_iniciar->setAutoDefault(false);
    ld->addWidget(bt_iniciar, 0, Qt::AlignLeft);
    // The model sits on a dataset owned by Dat_base, which must therefore exist before this window
    // is created.
    D_dispositivosMultimapa = new DataSetModel(Dat_base->Q_dispositivosMultimapa, this);
    gr_dispositivos = new GridView(tab_dispositivos);
    gr_dispositivos->setObjectName(QStringLiteral("gr_dispositivos"));
    gr_dispositivos->setModel(D_dispositivosMultimapa);
    gr_dispositivos->setColumns({GridColumn(QStringLiteral("DESCRIPCION"), QStringLiteral("DESCRIPCION"), 380),
                                 GridColumn(QStringLiteral("UFECHA"), QStringLiteral("UFECHA"), 160,
                                            QStringLiteral("dd/mm/yyyy hh:nn:ss")),
                                 GridColumn(QStringLiteral("ID_MAIL"), QStringLiteral("ID_MAIL"), 140)});
    gr_dispositivos->setMultiSelect(true);
    gr_dispositivos->setEditable(false);
    ld->addWidget(gr_dispositivos, 1);
    pc_multimapa->addTab(tab_dispositivos, QStringLiteral("DISPOSITIVOS"));

    tab_mapas = new QWidget;
    tab_mapas->setObjectName(QStringLiteral("tab_mapas"));
    auto *lm = new QVBoxLayout(tab_mapas);
    lm->setContentsMargins(0, 0, 0, 0);
    sb_mapas = new QScrollArea(tab_mapas);
    sb_mapas->setObjectName(QStringLiteral("sb_mapas"));
    sb_mapas->setFixedWidth(kAnchoScroll);
    sb_mapas->setWidgetResizable(true);
    sb_mapas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Direct parent of the row panels; dibujar looks up old rows among its direct children and
    // posicion searches below it for maps.
    m_contenido = new QWidget;
    m_contenido->setObjectName(QStringLiteral("sb_mapas_contenido"));
    m_filas = new QVBoxLayout(m_contenido);
    m_filas->setContentsMargins(0, 0, 0, 0);
    m_filas->setSpacing(0);
    // Keeps a few rows packed at the top; otherwise the layout could spread them over the height
    // of the scroll box.
    m_filas->setAlignment(Qt::AlignTop);
    sb_mapas->setWidget(m_contenido);
    lm->addWidget(sb_mapas);
    pc_multimapa->addTab(tab_mapas, QStringLiteral("MAPAS DE SEGUIMIENTO"));

    map_plantilla = new MapView(this);
    map_plantilla->setObjectName(QStringLiteral("plantilla_mapa"));
    MapasRecorrido::preparar(map_plantilla);
    map_plantilla->setZoom(15);
    // Stays hidden and outside the layouts, since it only serves as the source for
    // copySettingsFrom in dibujar.
    map_plantilla->setVisible(false);

    // The width comes to 944 + 30 = 974 pixels; the two 6-pixel margins leave 962 for the tab
    // widget around the 944-pixel scroll box.
    setFixedSize(kAnchoScroll + 30, 700);
    Guard::connect(bt_iniciar, &QPushButton::clicked, this, [this] { bt_iniciarClick(); });
}

TFor_mutimapa::~TFor_mutimapa()
{
    ++m_dibujo;
    // The grid goes first, while the model it displays still exists; the model is a child of the
    // window and is destroyed only after this body.
    delete gr_dispositivos;
}

void TFor_mutimapa::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimized window.
    // Running FormShow for them would throw the user back to the device page in the middle of
    // watching the maps.
    if (!event->spontaneous())
        Guard::run([this] { FormShow(); });
}

void TFor_mutimapa::FormShow()
{
    // The device page is made visible and current before the map page is hidden, so the current
    // tab is not the one being hidden. bt_iniciarClick does the same in the other direction.
    pc_multimapa->setTabVisible(pc_multimapa->indexOf(tab_dispositivos), true);
    pc_multimapa->setCurrentWidget(tab_dispositivos);
    pc_multimapa->setTabVisible(pc_multimapa->indexOf(tab_mapas), false);
    SqlQuery &q = *Dat_base->Q_dispositivosMultimapa;
    // Closing and reopening on each show reads the list again for the user signed in now, instead
    // of keeping rows from an earlier showing.
    q.close();
    q.param(QStringLiteral("usuario")).setValue(Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).asInteger());
    q.open();
    // Set last, so the window does not count as open for live positions if the query fails to
    // open.
    multicapa = true;
}

void TFor_mutimapa::done(int r)
{
    // The clean-up runs before the dialog hides, and under Guard so that it is separate from the
    // closing itself.
    Guard::run([this] { FormClose(); });
    QDialog::done(r);
}

void TFor_mutimapa::FormClose()
{
    // A drawing still running stops at its next map.
    ++m_dibujo;
    multicapa = false;
    MemTable &mt = *Dat_base->MT_multimapa;
    if (mt.active()) {
        mt.first();
        mt.emptyTable();
        mt.close();
    }
}

void TFor_mutimapa::bt_iniciarClick()
{
    MemTable &mt = *Dat_base->MT_multimapa;
    if (!mt.active())
        mt.open();
    // Starting again replaces the previous choice of devices instead of adding to it.
    mt.emptyTable();
    DataSet &q = *Dat_base->Q_dispositivosMultimapa;
    if (q.active()) {
        const QList<int> marcadas = gr_dispositivos->selectedSourceRows();
        const QSet<int> elegidas(marcadas.begin(), marcadas.end());
        const Field &id = q.field(QStringLiteral("ID"));
        const Field &lat = q.field(QStringLiteral("ULAT"));
        const Field &lon = q.field(QStringLiteral("ULON"));
        const Field &fecha = q.field(QStringLiteral("UFECHA"));
        const Field &placa = q.field(QStringLiteral("ID_MAIL"));
        const Field &rumbo = q.field(QStringLiteral("UDIRECCION"));
        const Field &nombre = q.field(QStringLiteral("DESCRIPCION"));
        // Walking the shown rows and testing each against the marked set makes the maps follow the
        // grid's order, not the order of marking. With rows 5, 2, 9 shown and 2 and 5 marked, the
        // maps are 5, then 2.
        for (int fila : gr_dispositivos->shownSourceRows()) {
            if (!elegidas.contains(fila))
                continue;
            mt.append();
            mt.field(QStringLiteral("ID")).setValue(q.valueAt(fila, id).toString());
            mt.field(QStringLiteral("LATITUD")).setValue(q.valueAt(fila, lat));
            mt.field(QStringLiteral("LONGITUD")).setValue(q.valueAt(fila, lon));
            mt.field(QStringLiteral("FECHA_ACTUALIZACION")).setValue(q.valueAt(fila, fecha));
            // A starting value only; posicion sets the real icon on the marker and does not write
            // it back to this table.
            mt.field(QStringLiteral("NICONO")).setValue(0);
            mt.field(QStringLiteral("PLACA")).setValue(q.valueAt(fila, placa).toString());
            mt.field(QStringLiteral("ANGULO")).setValue(ReglasMapas::rumbo_guardado(q.valueAt(fila, rumbo).toString()));
            mt.field(QStringLiteral("NOMBRE")).setValue(q.valueAt(fila, nombre).toString());
            mt.post();
        }
    }
    pc_multimapa->setTabVisible(pc_multimapa->indexOf(tab_mapas), true);
    pc_multimapa->setCurrentWidget(tab_mapas);
    pc_multimapa->setTabVisible(pc_multimapa->indexOf(tab_dispositivos), false);
    dibujar();
}

void TFor_mutimapa::dibujar()
{
    // Taking a new number ends a drawing that is still waiting in processEvents further up the
    // call stack.
    const int dibujo = ++m_dibujo;
    // Deleting a row panel also deletes the device panels and maps inside it. A name that is not
    // found yields null, and deleting null does nothing.
    for (int i = 1; i <= c_pprincipal; ++i)
        delete m_contenido->findChild<QWidget *>(ReglasMapas::nombre_fila(i), Qt::FindDirectChildrenOnly);
    c_pprincipal = 0;

    MemTable &mt = *Dat_base->MT_multimapa;
    const int b = ReglasMapas::mapas_por_fila(sb_mapas->width());
    const int r = mt.active() ? ReglasMapas::filas_mapas(mt.recordCount(), b) : 0;
    // Recorded before the panels are built, so the next drawing can remove them even if this one
    // is stopped halfway.
    c_pprincipal = r;
    QList<QWidget *> filas;
    for (int i = 1; i <= r; ++i) {
        auto *fila = new QWidget(m_contenido);
        fila->setObjectName(ReglasMapas::nombre_fila(i));
        fila->setFixedHeight(ReglasMapas::kLadoMapa);
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->setAlignment(Qt::AlignLeft);
        m_filas->addWidget(fila);
        filas << fila;
    }
    if (r == 0)
        return;

    const QPointer<TFor_mutimapa> yo(this);
    int columna = 1;
    int fila = 1;
    // The rows are read by number: the live feed may move the table's cursor between two maps.
    for (int n = 1; n <= mt.recordCount(); ++n) {
        mt.setRecNo(n);
        // With three maps a row, the fourth device arrives with columna at 4, which wraps to
        // column 1 of row 2.
        if (columna > b) {
            columna = 1;
            ++fila;
        }
        const QString id = mt.field(QStringLiteral("ID")).asString();
        const double lat = mt.field(QStringLiteral("LATITUD")).asFloat();
        const double lon = mt.field(QStringLiteral("LONGITUD")).asFloat();
        const int icono = mt.field(QStringLiteral("NICONO")).asInteger();
        // Drops the fraction, so 87.9 becomes 87, in line with the whole degrees that posicion
        // receives.
        const double angulo = std::trunc(mt.field(QStringLiteral("ANGULO")).asFloat());
        // fila counts from 1 and the list from 0.
        QWidget *contenedor = filas.value(fila - 1);

        auto *panel = new QWidget(contenedor);
        panel->setObjectName(ReglasMapas::nombre_panel(id));
        panel->setFixedWidth(ReglasMapas::kLadoMapa);
        auto *v = new QVBoxLayout(panel);
        v->setContentsMargins(1, 1, 1, 1);
        v->setSpacing(0);
        auto *titulo = new QLabel(mt.field(QStringLiteral("NOMBRE")).asString(), panel);
        titulo->setObjectName(QStringLiteral("lb_nombre"));
        titulo->setAlignment(Qt::AlignCenter);
        v->addWidget(titulo);
        auto *m = new MapView(panel);
        // posicion searches for exactly this name, so both must build it from the same id text.
        m->setObjectName(ReglasMapas::nombre_mapa(id));
        m->copySettingsFrom(*map_plantilla);
        v->addWidget(m, 1);
        contenedor->layout()->addWidget(panel);

        m->beginUpdate();
        MarkerLabels etiquetas;
        etiquetas.property = QStringLiteral("titulo");
        etiquetas.style = MarkerLabels::Style::RoundRect;
        etiquetas.minZoom = 0;
        etiquetas.visible = true;
        m->shapes()->setLabels(etiquetas);
        // With the markers cleared first, the one added next has index 0, which is the index
        // posicion asks for.
        m->shapes()->clearMarkers();
        MapMarker *marcador = m->shapes()->addMarker(lat, lon);
        marcador->setIconIndex(icono);
        marcador->setWaitAnimation(true);
        marcador->setAngle(angulo);
        m->setCenter(lat, lon);
        m->endUpdate();

        // The maps appear one by one; a close (or the program's end) meanwhile stops here.
        QCoreApplication::processEvents();
        // yo is tested first because m_dibujo cannot be read once the window is destroyed.
        if (!yo || m_dibujo != dibujo)
            return;
        ++columna;
    }
}

void TFor_mutimapa::posicion(double lat, double lng, const QString &id, int icono, int angulo)
{
    // The search is recursive, as each map lies two levels down, in a panel inside a row.
    auto *m = m_contenido->findChild<MapView *>(ReglasMapas::nombre_mapa(id));
    if (!m)
        return;
    m->beginUpdate();
    if (MapMarker *marcador = m->shapes()->marker(0)) {
        marcador->setIconIndex(icono);
        marcador->setWaitAnimation(true);
        marcador->setAngle(angulo);
        marcador->moveTo({lat, lng});
    }
    m->endUpdate();
    // The map follows the device even if it has no marker to move.
    m->panTo(lat, lng);
}
