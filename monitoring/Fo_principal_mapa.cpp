// Main map of the main window: the four layers, layer switches, tile servers, clicks, area
// selection, searches and printing.
#include "Fo_principal.h"

#include "Da_base.h"
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "Da_zaruruzeza.h"
#include "MapaPrincipal.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "dTesviCore.h"
#include "dataset/SqlQuery.h"
#include "base/Numbers.h"
#include "dataset/FieldCache.h"
#include "dataset/MemTable.h"
#include "map/MapGeometry.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "net/HttpClient.h"
#include "print/PanelPrinter.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QUrlQuery>
#include <QVBoxLayout>

// Builds the map panel and runs what happens on it. Device markers, points of interest, fences and
// circular geofences are each rebuilt whole from their dataset, inside a beginUpdate/endUpdate
// pair, and the check boxes then only show or hide what was drawn. Map clicks go to whichever
// one-shot or drawing mode is armed, with signals asking other windows for the actual work. Zoom
// is kept in step between slider, map and the limit of the chosen tile server. The builder has to
// run before the rest, because it creates the map and the controls they read.
void TFor_principal::construir_mapa()
{
    auto *lay = static_cast<QVBoxLayout *>(P_mapas->layout());
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    auto *barra = new QWidget(P_mapas);
    barra->setObjectName(QStringLiteral("pn_buscar_dir"));
    auto *filas = new QVBoxLayout(barra);
    filas->setContentsMargins(4, 2, 4, 2);
    filas->setSpacing(2);
    auto *h = new QHBoxLayout;
    filas->addLayout(h);
    // Captures h by reference, so each box lands in the row h points to at the time of the call;
    // the calls must stay before h is reassigned to the second row.
    auto check = [&](const char *nombre, const char *texto, bool marcado) {
        auto *c = new QCheckBox(QString::fromUtf8(texto), barra);
        c->setObjectName(QString::fromLatin1(nombre));
        c->setChecked(marcado);
        h->addWidget(c);
        return c;
    };
    chk_pinteres = check("chk_pinteres", "PUNTOS DE INTERES", false);
    chk_etiquetas = check("chk_etiquetas", "ETIQUETAS", true);
    chk_geocercas = check("chk_geocercas", "GEOCERCAS", false);
    chk_earth = check("chk_earth", "STREET VIEW", false);
    chk_earth->setVisible(false);
    CB_cambiomapa = new QComboBox(barra);
    CB_cambiomapa->setObjectName(QStringLiteral("CB_cambiomapa"));
    // Items are added in the order of servidores(), and cxComboBox1PropertiesChange uses the combo
    // index directly on that list. Sorting or filtering the combo would select the wrong server.
    for (const TileSource &s : MapaPrincipal::servidores())
        CB_cambiomapa->addItem(s.name);
    h->addWidget(CB_cambiomapa);
    h->addStretch();
    h = new QHBoxLayout;
    filas->addLayout(h);
    h->addWidget(new QLabel(QStringLiteral("DIRECCION:"), barra));
    te_buscar_dir = new QLineEdit(barra);
    te_buscar_dir->setObjectName(QStringLiteral("te_buscar_dir"));
    h->addWidget(te_buscar_dir, 1);
    bt_buscar_dir = new QPushButton(QStringLiteral("BUSCAR"), barra);
    bt_buscar_dir->setObjectName(QStringLiteral("bt_buscar_dir"));
    h->addWidget(bt_buscar_dir);
    LCB_pinteres = new QComboBox(barra);
    LCB_pinteres->setObjectName(QStringLiteral("LCB_pinteres"));
    // Must come before the completer lines: a combo that is not editable has no completer, and
    // completer() would return null.
    LCB_pinteres->setEditable(true);
    LCB_pinteres->setInsertPolicy(QComboBox::NoInsert);
    LCB_pinteres->completer()->setFilterMode(Qt::MatchContains);
    LCB_pinteres->completer()->setCompletionMode(QCompleter::PopupCompletion);
    LCB_pinteres->setMinimumWidth(160);
    h->addWidget(LCB_pinteres, 1);
    BTN_centrarpi = new QPushButton(QStringLiteral("CENTRAR PI"), barra);
    BTN_centrarpi->setObjectName(QStringLiteral("BTN_centrarpi"));
    h->addWidget(BTN_centrarpi);
    lay->addWidget(barra);

    auto *zonaMapa = new QWidget(P_mapas);
    auto *hz = new QHBoxLayout(zonaMapa);
    hz->setContentsMargins(0, 0, 0, 0);
    map = new MapView(zonaMapa);
    map->setObjectName(QStringLiteral("map"));
    map->setReticleVisible(true);
    map->setReticleColor(0x000000);
    map->setCenter(43.232951, 0.078082, 14);
    hz->addWidget(map, 1);
    auto *zoomCol = new QVBoxLayout;
    zoomCol->addWidget(new QLabel(QStringLiteral("ZOOM")), 0, Qt::AlignHCenter);
    TB_zoom = new QSlider(Qt::Vertical, zonaMapa);
    TB_zoom->setObjectName(QStringLiteral("TB_zoom"));
    // Only the starting range; mapChangeMapZoom replaces the upper end with the limit of the
    // current server.
    TB_zoom->setRange(2, 19);
    TB_zoom->setValue(14);
    zoomCol->addWidget(TB_zoom, 1);
    hz->addLayout(zoomCol);
    lay->addWidget(zonaMapa, 1);

    MapView::setTileCacheFolder(Dat_zaruruzeza->ruta_cache);
    map->setTileSource(MapaPrincipal::servidores().first());

    // Signals are connected after the controls have their first values, so filling the combo or
    // setting the slider does not run these handlers on a half-built panel.
    connect(map, &MapView::zoomChanged, this, [this](int) { mapChangeMapZoom(); });
    connect(map, &MapView::mapClicked, this, &TFor_principal::mapMapClick);
    connect(map, &MapView::shapeClicked, this, &TFor_principal::mapShapeClick);
    connect(TB_zoom, &QSlider::valueChanged, this, [this](int z) {
        // Breaks the echo between the two controls: when the slider moves because the map did, the
        // values already agree and the map is not set again.
        if (map->zoom() != z)
            map->setZoom(z);
    });
    connect(chk_pinteres, &QCheckBox::toggled, this, [this](bool on) { map->group(QStringLiteral("poi"))->setVisible(on); });
    connect(chk_etiquetas, &QCheckBox::toggled, this, [this](bool on) { MapaPrincipal::mostrar_etiquetas(map, on); });
    // One box governs two layers, the fences among the base shapes and the circular group.
    connect(chk_geocercas, &QCheckBox::toggled, this, [this](bool on) {
        MapaPrincipal::mostrar_cercas(map, on);
        map->group(QStringLiteral("circular"))->setVisible(on);
    });
    connect(chk_earth, &QCheckBox::toggled, this, [this](bool on) { stview = on; });
    connect(CB_cambiomapa, &QComboBox::currentIndexChanged, this, &TFor_principal::cxComboBox1PropertiesChange);
    connect(bt_buscar_dir, &QPushButton::clicked, this, &TFor_principal::bt_buscar_dirClick);
    connect(te_buscar_dir, &QLineEdit::returnPressed, this, &TFor_principal::bt_buscar_dirClick);
    connect(BTN_centrarpi, &QPushButton::clicked, this, &TFor_principal::BTN_centrarpiClick);
}

namespace {
// Read for every device of the fleet and every live frame: fields found by name once.
FieldCache campos;
// Kept apart from campos because it is read against Q_usuario, while campos is read against
// VT_registro.
FieldCache campos_usuario;
} // namespace

// Reads the row VT_registro stands on, so the caller must position the cursor first.
QString TFor_principal::etiqueta_dispositivo() const
{
    DataSet &r = *Dat_base->VT_registro;
    return MapaPrincipal::etiqueta(campos.field(r, "DISPOSITIVO").asString(),
                                   campos.field(r, "U_FECHA").asDateTime(),
                                   campos.field(r, "GRUPO").asString(),
                                   campos.field(r, "CONDUCTOR").asString(),
                                   campos.field(r, "U_ESTADO").asString(),
                                   campos.field(r, "U_VELOCIDAD").asFloat());
}

// Icon file and angle of the current VT_registro row's marker; also leaves the bitmap in ICONO
// when `guardar` (the row must be in edit).
QString TFor_principal::icono_fila(double &angulo, QImage *bitmap)
{
    DataSet &r = *Dat_base->VT_registro;
    return icono_de(campos.field(r, "GRUPO").asString(), campos.field(r, "U_DIR").asInteger(),
                    campos.field(r, "U_ESTADO").asString(), campos.field(r, "U_FECHA").asDateTime(),
                    campos.field(r, "DORMIDO").asBoolean(), campos.field(r, "U_VELOCIDAD").asFloat(),
                    campos.field(r, "ACC").asBoolean(), angulo, bitmap);
}

// Takes plain values instead of a row, so an icon can be worked out without moving a cursor. A
// custom icon for the user and group wins over the one chosen from state, date and speed, and
// grupos records which kind was used last.
QString TFor_principal::icono_de(const QString &grupo, int rumbo, const QString &estado, const QDateTime &fecha,
                                 bool dormido, double velocidad, bool acc, double &angulo, QImage *bitmap)
{
    const int codUsuario = campos_usuario.field(*Dat_base->Q_usuario, "CODIGO").asInteger();
    if (Dat_iconosPersonalizados->icono(codUsuario, grupo)) {
        grupos = true;
        // Custom icons are drawn unrotated, whatever the heading; the standard ones below turn
        // with rumbo.
        angulo = 0;
        if (bitmap)
            *bitmap = Dat_iconosPersonalizados->I_ACTUAL;
        return Dat_iconosPersonalizados->L_A;
    }
    grupos = false;
    angulo = rumbo;
    const QString archivo = Dat_iconos->asignar_icono_url(estado, fecha, dormido, velocidad, acc);
    // With no current image the caller's bitmap stays as it was, so it should be passed in a state
    // that is acceptable as a result.
    if (bitmap && Dat_iconos->I_ACTUAL)
        *bitmap = *Dat_iconos->I_ACTUAL;
    return archivo;
}

// Rebuilds the markers in one of two ways: from marcas_carga, the list prepared during the load,
// or by walking VT_registro and working out label and icon for each row. Both end in the same
// helper, so a marker property added there applies to both.
void TFor_principal::crear_capa_dispositivos()
{
    MapShapeGroup *marcadores = map->shapes();
    map->beginUpdate();
    try {
        marcadores->clearMarkers();
        DataSet &r = *Dat_base->VT_registro;
        const Bookmark marca = r.bookmark();
        MapMarker *ultimo = nullptr;
        auto poner = [&](MapMarker *m, const QString &icono, double angulo, const QString &nombre, const QString &placa,
                         const QString &etiqueta, const QString &id, quint32 color) {
            m->setIconFile(icono);
            m->setAngle(angulo);
            m->setName(nombre);
            // A device without a plate shows its name as the title.
            m->setPropertyText(QStringLiteral("titulo"), placa.isEmpty() ? nombre : placa);
            m->setPropertyText(QStringLiteral("etiqueta"), etiqueta);
            m->setPropertyText(QStringLiteral("id"), id);
            m->setColor(color);
            ultimo = m;
        };
        // The prepared list is used only if nothing has changed since: same change stamp, no
        // filter and equal size. With 120 prepared markers and 119 rows, for instance, the rows
        // are walked instead.
        if (!marcas_carga.isEmpty() && sello_carga == r.changeStamp() && !r.filtered()
            && marcas_carga.size() == r.recordCount()) {
            // The rows are as the load left them: its markers, made from the same values.
            for (const MarcaCarga &c : std::as_const(marcas_carga)) {
                if (c.marcacion)
                    agregar_marcador(c.id, c.intervalo, c.fecha);
                poner(marcadores->addMarker(c.lat, c.lon), c.icono, c.angulo, c.nombre, c.titulo, c.etiqueta, c.id,
                      c.color);
            }
        } else {
            // Lives until the end of this branch, so it spans every icono_fila call of the walk.
            const TDat_iconosPersonalizados::Lote lote(Dat_iconosPersonalizados);
            for (r.first(); !r.eof(); r.next()) {
                if (campos.field(r, "TIPO").asInteger() == 22)
                    agregar_marcador(campos.field(r, "ID").asString(), campos.field(r, "INTERVALO").asInteger(),
                                     campos.field(r, "U_FECHA").asDateTime());
                MapMarker *m = marcadores->addMarker(campos.field(r, "U_LAT").asFloat(),
                                                     campos.field(r, "U_LON").asFloat());
                double angulo = 0;
                // No bitmap is requested, so ICONO is not written and the row need not be in edit.
                const QString icono = icono_fila(angulo, nullptr);
                poner(m, icono, angulo, campos.field(r, "DISPOSITIVO").asString(), campos.field(r, "PLACA").asString(),
                      etiqueta_dispositivo(), campos.field(r, "ID").asString(),
                      quint32(campos.field(r, "GRUPOCOLOR").asInteger()));
            }
        }
        // The prepared list serves once. The next redraw walks the rows unless a new load has
        // filled it again; the catch clears it too, so a failed attempt is not repeated from it.
        marcas_carga.clear();
        if (marca.isValid())
            r.gotoBookmark(marca);
        // The markers are new and know nothing of the check box, so its state is applied again.
        MapaPrincipal::mostrar_etiquetas(map, chk_etiquetas->isChecked());
        // The view moves to the last marker added; with no rows it stays where it was.
        if (ultimo)
            map->panTo(ultimo->position().lat, ultimo->position().lon);
    } catch (const std::exception &e) {
        marcas_carga.clear();
        TesviCore->registrar_error_debug(QStringLiteral("crear_capa_dispositivos: "), e);
    }
    map->endUpdate();
}

// Reloads the points and fills both the stars on the map and the search combo from the same rows.
// An error is logged, and the update and the controls are still released at the end.
void TFor_principal::crear_capa_puntos_interes()
{
    MapShapeGroup *poi = map->group(QStringLiteral("poi"));
    map->beginUpdate();
    poi->clear();
    // Hidden until the query has succeeded, so a failure leaves no partly filled layer on view.
    poi->setVisible(false);
    SqlQuery &q = *Dat_base->Q_p_interes;
    q.disableControls();
    try {
        DataSet &u = *Dat_base->Q_usuario;
        // The list starts with the user's own code, so it is never empty in the SQL. A superuser 5
        // whose query returns 8 and 9 gets the points of 5, 8 and 9.
        QVariantList duenos{u.field(QStringLiteral("CODIGO")).asInteger()};
        if (u.field(QStringLiteral("SUPERUSUARIO")).asBoolean()) {
            SqlQuery &s = *Dat_base->Q_superusuario;
            s.close();
            s.param(QStringLiteral("super")).setValue(u.field(QStringLiteral("CODIGO")).asInteger());
            s.open();
            for (s.first(); !s.eof(); s.next())
                duenos << s.field(QStringLiteral("CODIGO")).asInteger();
        }
        q.close();
        q.setSql(QStringLiteral(
            "select p.codigo, p.usuario, p.descripcion, p.lat, p.lon, p.categoria, p.direccion, p.notas, "
            "p.codigo_punto, p.visible, p.color_punto as PUNTO_COLOR, u.COLOR_POI "
            "from p_interes p join usuarios u on p.usuario = u.CODIGO where p.usuario in (:usuarios)"));
        q.param(QStringLiteral("usuarios")).setList(duenos);
        q.open();
        LCB_pinteres->clear();
        for (q.first(); !q.eof(); q.next()) {
            // Added before the visibility test, so a hidden point has no star but can still be
            // found and centred through the combo.
            LCB_pinteres->addItem(q.field(QStringLiteral("descripcion")).asString());
            const QVariant visible = q.field(QStringLiteral("visible")).value();
            // Only an explicit false hides a point; a null counts as visible.
            if (!visible.isNull() && !q.field(QStringLiteral("visible")).asBoolean())
                continue;
            // Upper case is for the map alone. The combo keeps the stored text, because
            // BTN_centrarpiClick looks the point up by it.
            const QString nombre = q.field(QStringLiteral("descripcion")).asString().toUpper();
            MapStar *estrella = poi->addStar(q.field(QStringLiteral("lat")).asFloat(),
                                             q.field(QStringLiteral("lon")).asFloat(), 12, 12);
            estrella->setName(nombre);
            estrella->setHint(nombre);
            estrella->setColor(MapaPrincipal::color_punto(q.field(QStringLiteral("PUNTO_COLOR")).value(),
                                                          q.field(QStringLiteral("COLOR_POI")).value()));
            estrella->sendToBack();
        }
        // Leaves the combo with no choice and empty text, which BTN_centrarpiClick takes as
        // nothing to do.
        LCB_pinteres->setCurrentIndex(-1);
        if (!q.isEmpty())
            poi->setVisible(chk_pinteres->isChecked());
    } catch (const std::exception &e) {
        TesviCore->registrar_error_debug(QStringLiteral("crear_capa_puntos_interes"), e);
    }
    map->endUpdate();
    q.enableControls();
}

void TFor_principal::crear_capa_poligonos()
{
    // The fence layer is drawn from the fence editor's rows; without the editor there is none.
    if (!fuente_cercas)
        return;
    DataSet &c = *fuente_cercas;
    if (!c.active())
        return;
    // A row the editor left unsaved is dropped, never posted by this walk.
    if (c.state() == DataSetState::Edit || c.state() == DataSetState::Insert)
        c.cancel();
    map->beginUpdate();
    MapShapeGroup *base = map->shapes();
    // Cleared also when no fence is left, so a deleted last fence does not stay drawn.
    base->clearPolygons();
    base->clearPolylines();
    MapaPrincipal::mostrar_cercas(map, chk_geocercas->isChecked());
    if (c.isEmpty()) {
        // This early return has to close the update itself, since it skips the one at the end.
        map->endUpdate();
        return;
    }
    c.disableControls();
    const Bookmark marca = c.bookmark();
    for (c.first(); !c.eof(); c.next()) {
        // The try is inside the loop, so a fence that cannot be read or drawn is logged and the
        // others still appear.
        try {
            if (!c.field(QStringLiteral("visible")).asBoolean())
                continue;
            // The stored fraction becomes a rounded percentage: 0.35 gives 35.
            const int opacidad = int(Numbers::roundInt(c.field(QStringLiteral("opacidad")).asFloat() * 100));
            const QString camino = QString::fromLatin1(c.field(QStringLiteral("cerca")).asBytes());
            const bool ruta = c.field(QStringLiteral("tipo")).asBoolean();
            const quint32 color = quint32(c.field(QStringLiteral("color")).asLargeInt());
            MapPath *p = nullptr;
            // A true tipo is drawn as an open line with its own colour and opacity; otherwise the
            // same path text becomes a filled, closed shape.
            if (ruta) {
                p = base->addPolyline(camino);
                p->setColor(color);
                p->setOpacity(opacidad);
            } else {
                MapPolygon *poligono = base->addPolygon(camino);
                poligono->setFillColor(color);
                poligono->setFillOpacity(opacidad);
                // The outline is the black border alone (no stroke of the polygon's own colour).
                poligono->setWidth(0);
                poligono->setBorderColor(0x000000);
                p = poligono;
            }
            p->setName(c.field(QStringLiteral("codigo")).asString());
            p->setHint(c.field(QStringLiteral("descripcion")).asString());
            p->setBorderWidth(1);
        } catch (const std::exception &e) {
            TesviCore->registrar_error_debug(QStringLiteral("For_principal.crear_capa_poligonos"), e);
        }
    }
    if (marca.isValid())
        c.gotoBookmark(marca);
    c.enableControls();
    map->endUpdate();
}

// Requeries the user's circles and redraws them. The group is hidden first and follows the check
// box again only when all rows were drawn.
void TFor_principal::crear_capa_geocercas()
{
    MapShapeGroup *circular = map->group(QStringLiteral("circular"));
    map->beginUpdate();
    circular->clear();
    circular->setVisible(false);
    SqlQuery &g = *Dat_base->Q_geocercas;
    g.disableControls();
    try {
        g.close();
        g.param(QStringLiteral("usuario")).setValue(Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).asInteger());
        g.open();
        for (g.first(); !g.eof(); g.next()) {
            // The radius is scaled to whole units and then doubled, because the ellipse takes
            // width and height: 0.25 gives 250 and then 500. The fraction is cut before doubling,
            // so 0.2509 also gives 500.
            const int metros = 2 * int(g.field(QStringLiteral("radio")).asFloat() * 1000);
            MapEllipse *e = circular->addEllipse(g.field(QStringLiteral("c_lat")).asFloat(),
                                                 g.field(QStringLiteral("c_lon")).asFloat(), metros, metros);
            e->setFillOpacity(8);
            e->setColor(0xF0CAA6);
            e->sendToBack();
        }
        // The query was reopened, so the cursor is left on the first row instead of a saved
        // position.
        g.first();
        circular->setVisible(chk_geocercas->isChecked());
    } catch (const std::exception &e) {
        TesviCore->registrar_error_debug(QStringLiteral("crear_capa_geocercas"), e);
    }
    g.enableControls();
    map->endUpdate();
}

void TFor_principal::crear_capas_personalizadas() {}

// Switches the tile server. Traffic is turned off before the change and on again only for servers
// that support it, so it does not carry over from the previous one.
void TFor_principal::cxComboBox1PropertiesChange()
{
    const QList<TileSource> servidores = MapaPrincipal::servidores();
    const int i = CB_cambiomapa->currentIndex();
    // An empty combo reports index -1, which must not reach the list.
    if (i < 0 || i >= servidores.size())
        return;
    if (map->trafficLayer())
        map->setTrafficLayer(false);
    map->setTileSource(servidores.at(i));
    if (MapaPrincipal::con_trafico(i))
        map->setTrafficLayer(true);
    // The new server may allow less zoom than the current one, so the limit is applied at once
    // instead of at the next zoom.
    mapChangeMapZoom();
    // A server without its key says so once a session.
    const QString sinClave = MapaPrincipal::mensaje_sin_clave(servidores.at(i));
    // Remembered by key setting, not by server, so servers that share a key give a single notice.
    if (!sinClave.isEmpty() && !avisados_sin_clave.contains(servidores.at(i).keySetting)) {
        avisados_sin_clave.insert(servidores.at(i).keySetting);
        Dialogs::information(sinClave);
    }
}

void TFor_principal::mapChangeMapZoom()
{
    const int limite = MapaPrincipal::zoom_maximo(CB_cambiomapa->currentIndex());
    const int z = MapaPrincipal::zoom_permitido(map->zoom(), limite);
    // The map is set only when its zoom is outside the limit, so the zoomChanged that follows does
    // not keep calling back.
    if (z != map->zoom())
        map->setZoom(z);
    // Narrowing the range can change the slider value by itself, for example from 19 to 17, and
    // without the blocker that would be sent to the map as a user's move.
    const QSignalBlocker bloqueo(TB_zoom);
    TB_zoom->setRange(2, limite);
    TB_zoom->setValue(map->zoom());
}

// The modes are tested in a fixed order and a click serves just one. If two flags are set, the
// earlier one takes the click and the other waits for the next.
void TFor_principal::mapMapClick(double lat, double lon)
{
    if (geocerca) {
        // Cleared before the signal, so a further click while a connected slot is still running is
        // not taken as another geofence. The redraw follows the signal to pick up what a direct
        // slot has stored.
        geocerca = false;
        Q_EMIT pedirGeocercaCircular(lat, lon);
        crear_capa_geocercas();
        if (QWidget *b = findChild<QWidget *>(QStringLiteral("B_cercas_rutas")))
            b->setEnabled(true);
        return;
    }
    if (punto_interes) {
        punto_interes = false;
        Q_EMIT pedirPuntoInteres(lat, lon);
        crear_capa_puntos_interes();
        if (QWidget *b = findChild<QWidget *>(QStringLiteral("bt_punto_interes")))
            b->setEnabled(true);
        return;
    }
    // Unlike the other modes this one stays on: each click adds a corner until
    // QuitarSeleccion1Click ends it. The polygon is created at the first corner.
    if (dibujar_area) {
        if (!FSelectedShape) {
            FSelectedShape = map->group(QStringLiteral("area"))->addPolygon();
            FSelectedShape->setVisible(true);
            FSelectedShape->setColor(0x008000);
            FSelectedShape->setFillColor(0x00FFFF);
            FSelectedShape->setBorderColor(0x008000);
            FSelectedShape->setHoverColor(0x008000);
            FSelectedShape->setHoverBorderColor(0x008000);
        }
        FSelectedShape->appendPoint(lat, lon);
        return;
    }
    if (vehiculos_cercanos) {
        vehiculos_cercanos = false;
        Q_EMIT pedirVehiculosCercanos(lat, lon);
    }
}

void TFor_principal::mapShapeClick(MapShape *shape)
{
    // Fences, stars and circles fail the cast and are ignored; only markers carry a label to show.
    auto *m = qobject_cast<MapMarker *>(shape);
    if (!m)
        return;
    QString texto = m->propertyText(QStringLiteral("etiqueta"));
    // The label uses $$ as its line separator, so "A$$B" is shown on two lines.
    texto.replace(QLatin1String("$$"), QLatin1String("\n"));
    Dialogs::information(texto);
}

void TFor_principal::SeleccionarArea1Click()
{
    dibujar_area = true;
    // With no current polygon, the next map click starts a new one instead of extending the last.
    FSelectedShape = nullptr;
}

void TFor_principal::QuitarSeleccion1Click()
{
    // The polygon is hidden, not removed from its group; only the pointer to it is dropped.
    if (FSelectedShape)
        FSelectedShape->setVisible(false);
    FSelectedShape = nullptr;
    dibujar_area = false;
}

// Copies the devices inside the drawn polygon to VT_dispositivos_area and then signals for the
// window that shows them, passing the area as text. The table is emptied first, so results of an
// earlier selection do not mix in.
void TFor_principal::DispositivosenAreaSeleccionada1Click()
{
    if (!FSelectedShape) {
        Dialogs::information(QStringLiteral("Area no seleccionada"));
        return;
    }
    const QList<GeoPoint> poligono = FSelectedShape->points();
    DataSet &area = *Dat_base->VT_dispositivos_area;
    DataSet &r = *Dat_base->VT_registro;
    area.disableControls();
    // The cast is not checked at run time, so VT_dispositivos_area has to be a MemTable.
    static_cast<MemTable &>(area).emptyTable();
    const Bookmark marca = r.bookmark();
    for (r.first(); !r.eof(); r.next()) {
        const GeoPoint p{r.field(QStringLiteral("U_LAT")).asFloat(), r.field(QStringLiteral("U_LON")).asFloat()};
        if (!MapGeometry::contains(poligono, p))
            continue;
        area.append();
        area.field(QStringLiteral("DISPOSITIVO")).setValue(r.field(QStringLiteral("DISPOSITIVO")).value());
        // The group of the device is what goes into the USUARIO column.
        area.field(QStringLiteral("USUARIO")).setValue(r.field(QStringLiteral("GRUPO")).value());
        area.field(QStringLiteral("UPOSICION")).setValue(r.field(QStringLiteral("U_FECHA")).value());
        area.post();
    }
    if (marca.isValid())
        r.gotoBookmark(marca);
    area.enableControls();
    Q_EMIT mostrarDispositivosEnArea(MapaPrincipal::texto_area(MapGeometry::areaKm2(poligono)));
}

void TFor_principal::bt_buscar_dirClick()
{
    // Blank text ends here without a search or a message. Any outcome other than found leaves the
    // map alone and is explained to the user.
    const QString texto = te_buscar_dir->text().trimmed();
    if (texto.isEmpty())
        return;
    GeoPoint p;
    const MapaPrincipal::Busqueda r = MapaPrincipal::buscar_direccion(texto, p);
    if (r == MapaPrincipal::Busqueda::Encontrada)
        map->setCenter(p.lat, p.lon, 17);
    else
        Dialogs::information(MapaPrincipal::mensaje_busqueda(r, texto));
}

void TFor_principal::BTN_centrarpiClick()
{
    const QString nombre = LCB_pinteres->currentText().trimmed();
    if (nombre.isEmpty())
        return;
    DataSet &q = *Dat_base->Q_p_interes;
    // Two result fields come back as one list, latitude first, and null means no point has that
    // description. The rows are those crear_capa_puntos_interes last loaded.
    const QVariant fila = q.lookup(QStringLiteral("descripcion"), nombre, QStringLiteral("lat;lon"));
    if (fila.isNull())
        return;
    const QVariantList v = fila.toList();
    map->setCenter(v.value(0).toDouble(), v.value(1).toDouble(), 17);
}

void TFor_principal::Imprimirmapa1Click()
{
    // The map panel with its tool bar, on A3 landscape with the classic bands.
    PageSetup pagina;
    pagina.paper = PaperSize::A3;
    pagina.orientation = QPageLayout::Landscape;
    pagina.marginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    // Header and footer sit at half the 12.7 mm margin, so they stay clear of the printed panel.
    pagina.headerMm = 6.35;
    pagina.footerMm = 6.35;
    pagina.pageNumbers = PageNumbers::None;
    pagina.title = QStringLiteral("Ubicacion vehiculos");
    pagina.creator = QStringLiteral("ZaruruzezA");
    PanelPrinter::preview(P_mapas, pagina, true, this);
}
