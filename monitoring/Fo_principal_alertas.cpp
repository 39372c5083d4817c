// Alert, event and geofence-event lists of the main window's side tabs, their colours, the
// alert sounds and the voice switch.
#include "Fo_principal.h"

#include "Da_base.h"
#include "ListasAlertas.h"
#include "LiveFrame.h"
#include "base/Clock.h"
#include "dTesviCore.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Sound.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The day's alerts, oldest first (they are listed newest first), and the latest ten events of
// the day, newest first: the columns of Dat_base's initial queries with their order.
const QString kPista = QStringLiteral("Doble click para ver detalle de alerta");

// Builds and opens an in-memory table with the columns that the alert and event lists share.
// largoId limits the length of ID, so code that fills the table cuts the id to the same length
// before storing it.
MemTable *lista(const QString &nombre, int largoId, QObject *dueno)
{
    auto *t = new MemTable(nombre, dueno);
    t->addField(QStringLiteral("ID"), FieldType::String, largoId);
    t->addField(QStringLiteral("ALERTA"), FieldType::String, ListasAlertas::kTextoMax);
    t->addField(QStringLiteral("LATITUD"), FieldType::Float);
    t->addField(QStringLiteral("LONGITUD"), FieldType::Float);
    t->addField(QStringLiteral("COLOR"), FieldType::Integer);
    t->open();
    return t;
}

// A read-only list: colour swatch and text, no header, rows as tall as their text.
GridView *rejilla(QWidget *pagina, DataSet *datos, const QList<GridColumn> &columnas, QObject *dueno)
{
    // The model sits between the table and the grid and is created with dueno, while the grid
    // itself is created on the page.
    auto *modelo = new DataSetModel(datos, dueno);
    QStringList campos;
    for (const GridColumn &c : columnas)
        campos << c.field;
    // The model gets just the fields that have a column, in column order. For the alert list that
    // is COLOR and ALERTA; ID, LATITUD and LONGITUD stay in the table without being shown.
    modelo->setColumns(campos);
    auto *g = new GridView(pagina);
    g->setModel(modelo);
    g->setColumns(columnas);
    g->setEditable(false);
    g->setRowAutoHeight(true);
    g->setFitToWidth(true);
    g->tableView()->header()->setVisible(false);
    g->tableView()->header()->setSectionsMovable(false);
    // With sorting off, the rows keep the table's own order. The lists depend on this, because
    // their newest-first order comes from where each row is inserted.
    g->tableView()->setSortingEnabled(false);
    // The page must already have a QVBoxLayout, as the cast does not check it. The stretch of 1
    // gives the grid the height left over by widgets added earlier.
    static_cast<QVBoxLayout *>(pagina->layout())->addWidget(g, 1);
    return g;
}

QList<GridColumn> columnas_lista()
{
    // A narrow colour mark; the text takes the rest of the width.
    GridColumn color(QStringLiteral("COLOR"), QString(), 12);
    // The swatch is painted from the integer in COLOR, so whoever adds a row must set that field
    // as well as the text.
    color.kind = GridColumnKind::ColorSwatch;
    return {color, GridColumn(QStringLiteral("ALERTA"))};
}

// Suspends a list's repaints until the scope ends.
struct SinRepintar {
    // Disabling in the constructor and enabling in the destructor keeps the two calls paired even
    // when an exception leaves the scope. The table must outlive the guard.
    explicit SinRepintar(DataSet *d) : ds(d) { ds->disableControls(); }
    ~SinRepintar() { ds->enableControls(); }
    DataSet *ds;
};

} // namespace

// Creates the three tables first and then a grid for each on its tab page. It has to run before
// anything adds alerts or events, since those methods use the tables and the tab titles directly.
void TFor_principal::construir_listas()
{
    // The id lengths 40 and 15 are matched by the left(40) and left(15) calls that fill these two
    // tables; change them together.
    CD_alertas = lista(QStringLiteral("CD_alertas"), 40, this);
    VT_eventos = lista(QStringLiteral("VT_eventos"), 15, this);
    // This table has its own shape, with no id, position or colour. The grid shows EVENTO, while
    // DECIR is kept beside it without a column.
    VT_geocercas = new MemTable(QStringLiteral("VT_geocercas"), this);
    VT_geocercas->addField(QStringLiteral("EVENTO"), FieldType::String, LiveFrame::kGeofenceTextMax);
    VT_geocercas->addField(QStringLiteral("DECIR"), FieldType::String, LiveFrame::kGeofenceTextMax);
    VT_geocercas->open();

    // The pages are found by object name and their layouts are used straight away, so they must
    // already exist in pc_lateral under exactly these names.
    auto *alertas = pc_lateral->findChild<QWidget *>(QStringLiteral("tab_alertas"));
    auto *eventos = pc_lateral->findChild<QWidget *>(QStringLiteral("tab_eventos"));
    auto *geocercas = pc_lateral->findChild<QWidget *>(QStringLiteral("tab_geocercas"));
    tv_alertas = rejilla(alertas, CD_alertas, columnas_lista(), this);
    tv_alertas->setObjectName(QStringLiteral("tv_alertas"));
    tv_alertas->setToolTip(kPista);
    // A plain title until the first count is known; loading the day's alerts or adding a new one
    // replaces it with one made from the number of rows.
    pc_lateral->setTabText(pc_lateral->indexOf(alertas), QStringLiteral("ALERTAS"));

    auto *cabecera = new QLabel(QStringLiteral("ULTIMOS EVENTOS"), eventos);
    cabecera->setObjectName(QStringLiteral("lb_ultimos_eventos"));
    cabecera->setAlignment(Qt::AlignCenter);
    cabecera->setStyleSheet(QStringLiteral("background:#09478c; color:white; font-weight:bold; padding:3px;"));
    // The heading goes into the layout before the grid, which puts it above the list.
    static_cast<QVBoxLayout *>(eventos->layout())->addWidget(cabecera);
    tv_eventos = rejilla(eventos, VT_eventos, columnas_lista(), this);
    tv_eventos->setObjectName(QStringLiteral("tv_eventos"));
    tv_eventos->setToolTip(kPista);
    pc_lateral->setTabText(pc_lateral->indexOf(eventos), QStringLiteral("   EVENTOS"));

    tv_geocercas = rejilla(geocercas, VT_geocercas, {GridColumn(QStringLiteral("EVENTO"))}, this);
    tv_geocercas->setObjectName(QStringLiteral("tv_geocercas"));

    // toggled is emitted on a change from code as well as on a click, so both ways of switching
    // the voice on are announced.
    connect(CB_voz, &QCheckBox::toggled, this, &TFor_principal::CB_vozPropertiesChange);
    // The sounds are installed in the same folder that the playing code later reads from.
    ListasAlertas::instalar_sonidos(ListasAlertas::carpeta_sonidos());
}

// Fills both lists with what already happened today, before live alerts arrive through
// agregar_alerta_evento. It needs the tables from construir_listas and Q_usuario standing on the
// logged-in user.
void TFor_principal::cargar_alertas_iniciales()
{
    const int usuario = Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).asInteger();
    // Midnight at the start of today: at 14:30 the queries still receive 00:00 of the same date,
    // so the whole day is covered.
    const QDateTime hoy(Clock::today(), QTime(0, 0));
    SqlQuery &qa = *Dat_base->Q_alertas_iniciales;
    SqlQuery &qe = *Dat_base->Q_eventos_iniciales;
    for (SqlQuery *q : {&qa, &qe}) {
        // Both queries are closed before their parameters change, so that opening them below runs
        // them with the new user and date.
        q->close();
        q->param(QStringLiteral("usuario")).setValue(usuario);
        q->param(QStringLiteral("fecha")).setValue(hoy);
    }
    {
        // The guards are taken before the queries open. If one of them fails, both lists are still
        // switched back on when the scope is left.
        SinRepintar a(CD_alertas);
        SinRepintar e(VT_eventos);
        qa.open();
        qe.open();
        MemTable &al = *CD_alertas;
        for (qa.first(); !qa.eof(); qa.next()) {
            // insert() places the row before the current one, and the row just posted becomes
            // current. Alerts read as A, B, C therefore end up as C, B, A, with the newest on top.
            al.insert();
            al.field(QStringLiteral("ID")).setValue(qa.field(QStringLiteral("ID_DISPOSITIVO")).asString().left(40));
            // Alerts loaded at start share this one colour, while live ones get theirs from
            // color_alerta.
            al.field(QStringLiteral("COLOR")).setValue(0x0000FF);
            al.field(QStringLiteral("ALERTA"))
                .setValue(ListasAlertas::texto_alerta_inicial(qa.field(QStringLiteral("ALERTA")).asString(),
                                                              qa.field(QStringLiteral("DESCRIPCION")).asString(),
                                                              qa.field(QStringLiteral("FECHA")).asDateTime()));
            al.field(QStringLiteral("LATITUD")).setValue(qa.field(QStringLiteral("LAT")).asFloat());
            al.field(QStringLiteral("LONGITUD")).setValue(qa.field(QStringLiteral("LON")).asFloat());
            al.post();
        }
        al.first();
        MemTable &ev = *VT_eventos;
        for (qe.first(); !qe.eof(); qe.next()) {
            const QString alerta = qe.field(QStringLiteral("ALERTA")).asString();
            // The events already come newest first, so appending keeps their order; insert() here
            // would turn the list upside down.
            ev.append();
            ev.field(QStringLiteral("ID")).setValue(qe.field(QStringLiteral("ID_DISPOSITIVO")).asString().left(15));
            ev.field(QStringLiteral("LATITUD")).setValue(qe.field(QStringLiteral("LAT")).asFloat());
            ev.field(QStringLiteral("LONGITUD")).setValue(qe.field(QStringLiteral("LON")).asFloat());
            ev.field(QStringLiteral("ALERTA"))
                .setValue(ListasAlertas::texto_evento_inicial(qe.field(QStringLiteral("FECHA")).asDateTime(), alerta,
                                                              qe.field(QStringLiteral("DESCRIPCION")).asString(),
                                                              qe.field(QStringLiteral("ID_MAIL")).asString()));
            ev.field(QStringLiteral("COLOR")).setValue(color_evento(alerta));
            ev.post();
        }
        ev.first();
        pc_lateral->setTabText(pc_lateral->indexOf(pc_lateral->findChild<QWidget *>(QStringLiteral("tab_alertas"))),
                               ListasAlertas::titulo_alertas(al.recordCount()));
    }
}

// Adds one live alert or event for the device in VT_registro's current row, so the caller must
// have moved that table to the right device. Flag "0" adds nothing, "1" goes to the alert list,
// and any other value goes to the event list.
void TFor_principal::agregar_alerta_evento(const QString &flag, const QString &alerta)
{
    if (flag == QLatin1String("0"))
        return;
    DataSet &r = *Dat_base->VT_registro;
    const QString id = r.field(QStringLiteral("ID")).asString();
    const QString dispositivo = r.field(QStringLiteral("DISPOSITIVO")).asString();
    const QDateTime fecha = r.field(QStringLiteral("U_FECHA")).asDateTime();
    const double lat = r.field(QStringLiteral("U_LAT")).asFloat();
    const double lon = r.field(QStringLiteral("U_LON")).asFloat();
    const bool voz = CB_voz->isChecked();
    const bool sonido = accion(QStringLiteral("SonidodeAlertas1"))->isChecked();

    if (flag == QLatin1String("1")) {
        MemTable &al = *CD_alertas;
        // The user may have selected a row further down, and insert() works relative to the
        // current row. Going to the first row keeps the new alert on top.
        al.first();
        al.insert();
        al.field(QStringLiteral("ID")).setValue(id.left(40));
        al.field(QStringLiteral("COLOR")).setValue(color_alerta(alerta));
        al.field(QStringLiteral("ALERTA")).setValue(ListasAlertas::texto_alerta(alerta, dispositivo, fecha));
        al.field(QStringLiteral("LATITUD")).setValue(lat);
        al.field(QStringLiteral("LONGITUD")).setValue(lon);
        al.post();
        // Voice wins over sound: with both on, the alert is spoken and no file is played. With
        // sound alone, the alert's own file is tried first and the SOS file is the fallback. With
        // both off, the alert is silent.
        if (voz) {
            TesviCore->decir(alerta + QStringLiteral(", ") + dispositivo);
        } else if (sonido && !reproducirSonidoAlerta(alerta)) {
            const QString sos = ListasAlertas::archivo_sos(ListasAlertas::carpeta_sonidos());
            QString error;
            // A missing SOS file is passed over quietly, while a file that exists but fails to
            // play is written to the log.
            if (QFileInfo::exists(sos) && !Sound::sink().play(sos, &error))
                TesviCore->registrar_log(sos + QLatin1Char(' ') + error, QStringLiteral("log"));
        }
        pc_lateral->setTabText(pc_lateral->indexOf(pc_lateral->findChild<QWidget *>(QStringLiteral("tab_alertas"))),
                               ListasAlertas::titulo_alertas(al.recordCount()));
        return;
    }

    MemTable &ev = *VT_eventos;
    {
        // The inner scope ends before the sound starts, so the list is switched back on first.
        SinRepintar e(&ev);
        // Makes room before inserting, so the list does not grow past kEventosMax. With a maximum
        // of 10, a list of 10 rows loses its last and oldest one, drops to 9 and returns to 10
        // with the new event.
        if (ev.recordCount() > ListasAlertas::kEventosMax - 1) {
            ev.last();
            ev.remove();
        }
        ev.first();
        ev.insert();
        ev.field(QStringLiteral("ID")).setValue(id.left(15));
        ev.field(QStringLiteral("LATITUD")).setValue(lat);
        ev.field(QStringLiteral("LONGITUD")).setValue(lon);
        ev.field(QStringLiteral("ALERTA"))
            .setValue(ListasAlertas::texto_evento(fecha, alerta, r.field(QStringLiteral("GEOCERCA")).asString(),
                                                  dispositivo));
        ev.field(QStringLiteral("COLOR")).setValue(color_evento(alerta));
        ev.post();
    }
    // An event has no SOS fallback, so the result is ignored: without a playable sound of its own
    // it stays silent.
    if (sonido && !voz)
        reproducirSonidoAlerta(alerta);
}

int TFor_principal::color_alerta(const QString &alerta) { return ListasAlertas::color_alerta(alerta); }

// Looks up the colour configured for this event name in MT_alertaSonido and falls back to 0xFFFFFF
// when there is none to use.
int TFor_principal::color_evento(const QString &evento)
{
    // While editando_sonido is set the table is not consulted, and events that arrive meanwhile
    // get the default colour.
    if (editando_sonido)
        return 0xFFFFFF;
    const QVariant color =
        Dat_base->MT_alertaSonido->lookup(QStringLiteral("ALERTA"), evento, QStringLiteral("COLOR_ALERTA"));
    // Zero and negative values count as no colour, so a stored 0 or -1 gives 0xFFFFFF and not
    // black.
    if (color.isNull() || color.toLongLong() <= 0)
        return 0xFFFFFF;
    return color.toInt();
}

// Plays the file configured for the alert. It returns true if playback was accepted; every other
// path returns false, which is how agregar_alerta_evento knows to try the SOS sound for an alert.
bool TFor_principal::reproducirSonidoAlerta(const QString &alerta)
{
    if (editando_sonido)
        return false;
    const QVariant ruta =
        Dat_base->MT_alertaSonido->lookup(QStringLiteral("ALERTA"), alerta, QStringLiteral("RUTA_SONIDO"));
    // A path made up of spaces counts as no sound at all.
    if (ruta.isNull() || ruta.toString().trimmed().isEmpty())
        return false;
    // A sound whose file is missing (or whose name is not a plain name) has not played: the
    // caller falls back as for an alert without a sound.
    const QString archivo = ListasAlertas::archivo_sonido(ListasAlertas::carpeta_sonidos(), ruta.toString());
    if (archivo.isEmpty() || !QFileInfo::exists(archivo))
        return false;
    QString error;
    if (!Sound::sink().play(archivo, &error)) {
        // The failure is logged here with its file name, because the caller learns nothing beyond
        // the false result.
        TesviCore->registrar_log(archivo + QLatin1Char(' ') + error, QStringLiteral("log"));
        return false;
    }
    return true;
}

void TFor_principal::CB_vozPropertiesChange()
{
    // Switching the voice off is not announced.
    if (CB_voz->isChecked())
        TesviCore->decir(QStringLiteral("VOZ ACTIVADA"));
}
