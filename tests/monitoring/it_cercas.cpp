// The fence and route editor, its device selection and the circular geofences against the
// sandbox, opened from the signed-in main window and driven by clicks and keys: drawing, the
// checks before saving, links, deletes, the main map's fence layer and its switch.
#include "Fo_cercas.h"
#include "Fo_dspCerca.h"
#include "Fo_geocercas.h"
#include "ReglasCercas.h"
#include "Lanzadores_cercas.h"
#include "MapTestSupport.h"
#include "SesionPrincipal.h"
#include "dataset/SqlQuery.h"
#include "map/MapGeometry.h"
#include "map/MapShapes.h"
#include "map/MapView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>

using namespace sesion;

namespace {

// Fixture with one user and three devices, none of them signed in or linked yet. Tests put fences
// and links straight into the database, normally before ingresar so that the editor and the main
// map load them at sign-in, and compare what the windows did with what admin reads back.
class Cercas : public SesionPrincipal {
protected:
    // Chosen in the constructor because the base SetUp runs before the rest of this fixture's
    // SetUp.
    Cercas() { lanzadores = registrar_lanzadores_cercas; }

    Usuario u;
    QString dispositivo1, dispositivo2, dispositivo3;

    void SetUp() override
    {
        SesionPrincipal::SetUp();
        // A failed ASSERT or a skip inside the base SetUp only leaves that function, so this one
        // has to stop by itself before it uses the connection.
        if (HasFatalFailure() || IsSkipped())
            return;
        u = nuevoUsuario();
        // The insertion order, camion, moto, furgon, differs from the alphabetical one, so the
        // grids' ordering by description can be seen.
        dispositivo1 = nuevoDispositivo(u, "camion norte", "ABC-101", -12.05, -77.04);
        dispositivo2 = nuevoDispositivo(u, "moto sur", "XYZ-202", -12.10, -77.00);
        dispositivo3 = nuevoDispositivo(u, "furgon este", "JKL-303", -12.07, -76.95);
    }

    // Stores a fence without going through the editor and returns its number. Names have to differ
    // within one user, since the number is read back by user and name. With no codigo given the
    // column gets null and the database numbers the row.
    qint64 cerca(const QString &nombre, const QString &encoded, bool ruta = false, bool visible = true,
                 double opacidad = 0.5, qint64 color = 255, const QVariant &codigo = {})
    {
        admin->execute("insert into cercas (codigo, usuario, descripcion, color, opacidad, visible, max_velocidad, cerca, "
                       "tipo, tolerancia) values (:c, :u, :d, :col, :o, :v, 40, :g, :t, 20)",
                       {{"c", codigo}, {"u", u.codigo}, {"d", nombre}, {"col", color}, {"o", opacidad}, {"v", visible},
                        {"g", encoded.toLatin1()}, {"t", ruta}});
        return cuenta("select codigo from cercas where usuario = :u and descripcion = :d", {{"u", u.codigo}, {"d", nombre}});
    }
    // Both notices are on unless the test says otherwise, and estado starts at 0.
    void enlace(const QString &id, qint64 cerca, bool entra = true, bool sale = true)
    {
        admin->execute("insert into dispositivo_cerca (id, cerca, sms_entra, sms_sale, estado) values (:i, :c, :e, :s, 0)",
                       {{"i", id}, {"c", cerca}, {"e", entra}, {"s", sale}});
    }
    qint64 cercasDelUsuario() { return cuenta("select count(*) from cercas where usuario = :u", {{"u", u.codigo}}); }

    // Reads the global at each call, so a test never holds the pointer from before sign-in.
    TFor_cercas *w() const { return For_cercas; }
    // Returns only when the modal editor has closed. Queue the steps with enVentanaModal first;
    // checks after this call see the state left by the closed window.
    void abrirEditor() { boton("B_cercas_rutas")->click(); }
    // Clicks the map of the editor at widget pixels; returns the points clicked.
    QList<GeoPoint> dibujar(const QList<QPointF> &pixeles)
    {
        QList<GeoPoint> out;
        for (const QPointF &p : pixeles) {
            // Converted before the click, in the same view the click lands on, so the result is
            // comparable with the vertex the editor stores.
            out << w()->map->toGeo(p);
            MapTest::click(w()->map, p);
        }
        return out;
    }
    int filaDe(const QString &nombre) const
    {
        // Compares the stored spelling, case included, and reads the rows by number instead of
        // going through them with the current row. Gives -1 when no fence has the name.
        DataSet &q = *w()->Q_cercas;
        for (int i = 0; i < q.recordCount(); ++i)
            if (q.valueAt(i, q.field("descripcion")).toString() == nombre)
                return i;
        return -1;
    }
};

// Three points, enough for a polygon, in pixels of the editor's map.
const QList<QPointF> kTriangulo{{150, 120}, {420, 140}, {300, 380}};

} // namespace

TEST_F(Cercas, DrawnFenceIsStoredAsItsEncodedVerticesAndDrawsBackTheSame)
{
    ingresar(u);
    // Created hidden at sign-in; the main map's fence layer reads its rows.
    ASSERT_NE(For_cercas, nullptr);
    EXPECT_FALSE(For_cercas->isVisible());
    // Editor and layer share one dataset, so whatever the editor leaves in it is what the main map
    // draws.
    EXPECT_EQ(For_principal->fuente_cercas, For_cercas->Q_cercas);
    EXPECT_TRUE(boton("B_cercas_rutas")->isEnabled());
    EXPECT_TRUE(For_principal->accion("CercasPoligonales1")->isEnabled());

    // Declared outside the steps, which fill it while abrirEditor blocks; it is used after the
    // editor has closed.
    QList<GeoPoint> clicados;
    enVentanaModal([&](QDialog *d) {
        ASSERT_EQ(d, w());
        EXPECT_EQ(d->windowTitle(), "CERCAS Y RUTAS");
        ASSERT_TRUE(w()->gr_cercas->isEnabled());
        clic(w()->nav_cercas, Navigator::Append);
        EXPECT_EQ(w()->Q_cercas->state(), DataSetState::Insert);
        EXPECT_TRUE(w()->editando);
        // Links need the number of a stored fence, so the device grid and the selection stay off
        // until the row is posted.
        EXPECT_FALSE(w()->gr_dispositivos->isEnabled());
        EXPECT_FALSE(w()->SELECCIONDEDISPOSITIVOS1->isEnabled());
        // The new fence starts on the last position of the current device row (the last one
        // loaded, by description: MOTO SUR).
        EXPECT_NEAR(w()->map->center().lat, -12.10, 1e-6);
        EXPECT_NEAR(w()->map->center().lon, -77.00, 1e-6);
        EXPECT_EQ(w()->map->zoom(), 13);
        clicados = dibujar(kTriangulo);
        ASSERT_TRUE(w()->tcerca);
        EXPECT_EQ(w()->tcerca->pointCount(), 3);
        EXPECT_TRUE(w()->tcerca->isEditable());
        // The user has no other fence, so the new row is row 0.
        escribirCelda(w()->gr_cercas, 0, "descripcion", "zona norte");
        elegirColor(w()->gr_cercas, 0, "color", 12);
        clic(w()->nav_cercas, Navigator::Post);
        // An empty list means that no check objected to the post.
        EXPECT_EQ(dialogos->texts(), QStringList());
        EXPECT_EQ(w()->Q_cercas->state(), DataSetState::Browse);
        EXPECT_FALSE(w()->editando);
        EXPECT_TRUE(w()->gr_dispositivos->isEnabled());
        EXPECT_TRUE(w()->SELECCIONDEDISPOSITIVOS1->isEnabled());
        ASSERT_TRUE(w()->tcerca);
        EXPECT_FALSE(w()->tcerca->isEditable());
    });
    abrirEditor();
    ASSERT_EQ(clicados.size(), 3);

    // Encodes the clicked positions independently of the editor; the stored bytes have to match
    // this text exactly.
    const QString esperado = MapGeometry::encodePolyline(clicados);
    QSqlQuery fila = admin->run("select descripcion, color, cerca, tipo, visible, opacidad, tolerancia, max_velocidad "
                                "from cercas where usuario = ?",
                                {u.codigo}, true);
    ASSERT_TRUE(fila.next());
    // Typed in lower case and stored in upper case.
    EXPECT_EQ(fila.value(0).toString(), "ZONA NORTE");
    // The colour that entry 12 of the list stands for.
    EXPECT_EQ(fila.value(1).toLongLong(), 0xFF0000);
    EXPECT_EQ(fila.value(2).toByteArray(), esperado.toLatin1());
    EXPECT_EQ(fila.value(3).toInt(), 0);
    EXPECT_EQ(fila.value(4).toInt(), 1);
    // The test entered only a name and a colour, so opacity 0.5, tolerance 20 and speed 0 are the
    // values a new fence starts with.
    EXPECT_DOUBLE_EQ(fila.value(5).toDouble(), 0.5);
    EXPECT_EQ(fila.value(6).toInt(), 20);
    EXPECT_EQ(fila.value(7).toInt(), 0);
    // A second row would mean that the fence was posted twice.
    EXPECT_FALSE(fila.next());

    // The main map draws it after the editor closes, hidden until GEOCERCAS is ticked.
    const auto &poligonos = For_principal->map->shapes()->polygons();
    ASSERT_EQ(poligonos.size(), 1);
    EXPECT_EQ(poligonos.first()->encoded(), esperado);
    EXPECT_EQ(poligonos.first()->hint(), "ZONA NORTE");
    EXPECT_FALSE(poligonos.first()->isShown());
    For_principal->chk_geocercas->click();
    EXPECT_TRUE(poligonos.first()->isShown());

    // Reopened, the editor draws the same vertices back.
    enVentanaModal([&](QDialog *) {
        ASSERT_TRUE(w()->tcerca);
        EXPECT_FALSE(w()->editando);
        EXPECT_FALSE(w()->tcerca->isEditable());
        EXPECT_EQ(w()->tcerca->encoded(), esperado);
        ASSERT_EQ(w()->tcerca->pointCount(), 3);
        for (int i = 0; i < 3; ++i) {
            // The encoding rounds to five decimals, so a vertex may move by at most half of the
            // last one: -12.103456 comes back as -12.10346, which is 0.000004 away.
            EXPECT_NEAR(w()->tcerca->points().at(i).lat, clicados.at(i).lat, 0.5e-5);
            EXPECT_NEAR(w()->tcerca->points().at(i).lon, clicados.at(i).lon, 0.5e-5);
        }
        EXPECT_EQ(w()->tcerca->fillColor(), 0xFF0000u);
    });
    abrirEditor();
}

TEST_F(Cercas, ChecksBeforeSavingKeepTheRowAndWriteNothing)
{
    ingresar(u);
    // Each case has a single thing wrong, so the message expected names the check that has to
    // catch it. No colour and black, entry 0, count as the same mistake, and a route without
    // points gets the polygon's message.
    const struct {
        const char *caso;
        bool ruta;
        bool dibujar;
        const char *nombre;
        int color;  // entry of the colour list, -1: none chosen
        QString mensaje;
    } casos[] = {
        {"no name", false, true, "", 12, ReglasCercas::kNombre},
        {"no colour", false, true, "ZONA", -1, ReglasCercas::kColor},
        {"black", false, true, "ZONA", 0, ReglasCercas::kColor},
        {"nothing drawn", false, false, "ZONA", 12, ReglasCercas::kDibujePoligono},
        {"route without points", true, false, "RUTA", 12, ReglasCercas::kDibujePoligono},
    };
    enVentanaModal([&](QDialog *) {
        for (const auto &c : casos) {
            SCOPED_TRACE(c.caso);
            // The list of messages grows from case to case; cleared here, it can be compared with
            // one single message below.
            dialogos->clear();
            clic(w()->nav_cercas, Navigator::Append);
            // A single click on this cell is enough to turn the route mark on.
            if (c.ruta)
                clicCelda(w()->gr_cercas, 0, "tipo");
            if (c.dibujar)
                dibujar(kTriangulo);
            // With an empty name the cell is not touched at all, which leaves the field as the new
            // row had it.
            if (*c.nombre)
                escribirCelda(w()->gr_cercas, 0, "descripcion", QString::fromLatin1(c.nombre));
            if (c.color >= 0)
                elegirColor(w()->gr_cercas, 0, "color", c.color);
            clic(w()->nav_cercas, Navigator::Post);
            EXPECT_EQ(dialogos->texts(), QStringList{c.mensaje});
            // A refused post leaves the row in insertion with its values, so the user can correct
            // it instead of starting again.
            EXPECT_EQ(w()->Q_cercas->state(), DataSetState::Insert);
            EXPECT_TRUE(w()->editando);
            EXPECT_EQ(w()->Q_cercas->field("tipo").asBoolean(), c.ruta);
            EXPECT_EQ(w()->Q_cercas->field("descripcion").asString(), QString::fromLatin1(c.nombre));
            EXPECT_EQ(cercasDelUsuario(), 0);
            // Takes the refused row away, so the next case appends to an empty grid and again
            // finds its fence in row 0.
            clic(w()->nav_cercas, Navigator::Cancel);
            EXPECT_EQ(w()->Q_cercas->state(), DataSetState::Browse);
        }
    });
    abrirEditor();
    EXPECT_EQ(cercasDelUsuario(), 0);
}

TEST_F(Cercas, SwitchingRouteOnDiscardsTheVerticesAndARouteIsSavedAsALine)
{
    ingresar(u);
    QList<GeoPoint> ruta;
    enVentanaModal([&](QDialog *) {
        clic(w()->nav_cercas, Navigator::Append);
        // Two vertices drawn as a polygon first, so that there is something for the switch to
        // discard.
        dibujar({{150, 120}, {420, 140}});
        ASSERT_TRUE(w()->tcerca);
        EXPECT_EQ(w()->tcerca->pointCount(), 2);
        clicCelda(w()->gr_cercas, 0, "tipo");
        EXPECT_TRUE(w()->Q_cercas->field("tipo").asBoolean());
        // The polygon is not converted: its two vertices are gone, and the route starts with none.
        EXPECT_FALSE(w()->tcerca);
        ASSERT_TRUE(w()->truta);
        EXPECT_EQ(w()->truta->pointCount(), 0);
        EXPECT_TRUE(w()->map->shapes()->polygons().isEmpty());
        // Only these four points may reach the database; with the two discarded ones the encoded
        // text would differ.
        ruta = dibujar({{100, 300}, {250, 200}, {500, 220}, {600, 100}});
        EXPECT_EQ(w()->truta->pointCount(), 4);
        escribirCelda(w()->gr_cercas, 0, "descripcion", "RUTA PANAM");
        elegirColor(w()->gr_cercas, 0, "color", 3);
        clic(w()->nav_cercas, Navigator::Post);
        EXPECT_EQ(dialogos->texts(), QStringList());
    });
    abrirEditor();
    ASSERT_EQ(ruta.size(), 4);
    QSqlQuery fila = admin->run("select cerca, tipo from cercas where usuario = ?", {u.codigo}, true);
    ASSERT_TRUE(fila.next());
    EXPECT_EQ(fila.value(0).toByteArray(), MapGeometry::encodePolyline(ruta).toLatin1());
    EXPECT_EQ(fila.value(1).toInt(), 1);
    // The type decides the kind of shape on the main map as well: one line and no polygon.
    const auto &lineas = For_principal->map->shapes()->polylines();
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_EQ(lineas.first()->pointCount(), 4);
    EXPECT_TRUE(For_principal->map->shapes()->polygons().isEmpty());
}

TEST_F(Cercas, AnEditLeftPendingOnCloseIsDroppedAndNotPostedByTheMapWalk)
{
    // Corners with one decimal survive the five-decimal encoding unchanged, -12.1 being held as
    // -1210000, so the editor's text can be compared exactly.
    const QString cuadrado = MapGeometry::encodePolyline({{-12.0, -77.1}, {-12.0, -77.0}, {-12.1, -77.0}, {-12.1, -77.1}});
    cerca("CUADRADO", cuadrado);
    ingresar(u);
    enVentanaModal([&](QDialog *) {
        ASSERT_TRUE(w()->tcerca);
        EXPECT_EQ(w()->tcerca->encoded(), cuadrado);
        clic(w()->nav_cercas, Navigator::Edit);
        EXPECT_TRUE(w()->editando);
        EXPECT_TRUE(w()->tcerca->isEditable());
        // Row 0 is edited and no Post follows: the change exists only in the dataset when the
        // window closes.
        escribirCelda(w()->gr_cercas, 0, "descripcion", "CAMBIADO");
        // Closing with the edit pending drops it.
    });
    abrirEditor();
    EXPECT_EQ(w()->Q_cercas->state(), DataSetState::Browse);
    // Read through the administrator's connection, so it shows what was really written and not
    // what the dataset holds.
    EXPECT_EQ(admin->scalar("select descripcion from cercas where usuario = :u", {{"u", u.codigo}}).toString(), "CUADRADO");
    // The main map's walk posts nothing either.
    For_principal->crear_capa_poligonos();
    EXPECT_EQ(admin->scalar("select descripcion from cercas where usuario = :u", {{"u", u.codigo}}).toString(), "CUADRADO");

    // A new fence left unsaved is not written when the window closes.
    enVentanaModal([&](QDialog *) {
        // The new row comes after CUADRADO, so its cells are in row 1 and not in row 0.
        clic(w()->nav_cercas, Navigator::Append);
        dibujar(kTriangulo);
        escribirCelda(w()->gr_cercas, 1, "descripcion", "SIN GUARDAR");
    });
    abrirEditor();
    EXPECT_EQ(cercasDelUsuario(), 1);
    // The unsaved row has to leave the dataset too, or the main map would still meet it.
    EXPECT_EQ(w()->Q_cercas->recordCount(), 1);
}

TEST_F(Cercas, DeletingAFenceAsksFirstAndTakesOnlyItsOwnLinks)
{
    const qint64 a = cerca("ZONA A", MapGeometry::encodePolyline({{-12.0, -77.1}, {-12.0, -77.0}, {-12.1, -77.0}}));
    const qint64 b = cerca("ZONA B", MapGeometry::encodePolyline({{-12.2, -77.1}, {-12.2, -77.0}, {-12.3, -77.0}}));
    // The first device is linked to both fences, so a delete that went by device instead of by
    // fence would also take the link of ZONA B.
    enlace(dispositivo1, a);
    enlace(dispositivo2, a);
    enlace(dispositivo1, b);
    ingresar(u);
    enVentanaModal([&](QDialog *) {
        const int fila = filaDe("ZONA A");
        ASSERT_GE(fila, 0);
        // Clicking makes the row current, which Delete acts on; the link dataset follows it and
        // shows the two links of ZONA A.
        clicCelda(w()->gr_cercas, fila, "descripcion");
        EXPECT_EQ(w()->Q_cercas->field("codigo").asLargeInt(), a);
        EXPECT_EQ(w()->Q_dispositivos_cerca->recordCount(), 2);
        // Unanswered, the question takes its default: No.
        clic(w()->nav_cercas, Navigator::Delete);
        ASSERT_EQ(dialogos->shown().size(), 1);
        EXPECT_EQ(dialogos->shown().first().text, "¿DESEA ELIMINAR EL REGISTRO?");
        EXPECT_EQ(dialogos->shown().first().defaultAnswer, Dialogs::Answer::No);
        EXPECT_EQ(cercasDelUsuario(), 2);
        // Set before the click, because the question is asked and answered while the click is
        // being handled.
        dialogos->answerYes();
        clic(w()->nav_cercas, Navigator::Delete);
    });
    abrirEditor();
    EXPECT_EQ(cercasDelUsuario(), 1);
    EXPECT_EQ(cuenta("select count(*) from dispositivo_cerca where cerca = :c", {{"c", a}}), 0);
    EXPECT_EQ(cuenta("select count(*) from dispositivo_cerca where cerca = :c", {{"c", b}}), 1);
    // The layer was rebuilt from the remaining rows.
    ASSERT_EQ(For_principal->map->shapes()->polygons().size(), 1);
    EXPECT_EQ(For_principal->map->shapes()->polygons().first()->hint(), "ZONA B");
}

TEST_F(Cercas, DeletingTheLastFenceClearsTheMainMapLayer)
{
    cerca("UNICA", MapGeometry::encodePolyline({{-12.0, -77.1}, {-12.0, -77.0}, {-12.1, -77.0}}));
    ingresar(u);
    // Makes sure the layer had something to lose; otherwise the empty list at the end would prove
    // nothing.
    ASSERT_EQ(For_principal->map->shapes()->polygons().size(), 1);
    dialogos->answerYes();
    enVentanaModal([&](QDialog *) { clic(w()->nav_cercas, Navigator::Delete); });
    abrirEditor();
    EXPECT_EQ(cercasDelUsuario(), 0);
    // With no row left the rebuild has nothing to draw, yet it still has to remove the old
    // polygon.
    EXPECT_TRUE(For_principal->map->shapes()->polygons().isEmpty());
}

TEST_F(Cercas, MainMapLayerFollowsRowsAndTheGeofenceSwitch)
{
    // One row for each outcome: a visible polygon, a visible route and a hidden fence. Each has
    // its own colour or opacity, so a value taken from the wrong row is noticed.
    cerca("POLIGONO", MapGeometry::encodePolyline({{-12.0, -77.1}, {-12.0, -77.0}, {-12.1, -77.0}}), false, true, 0.35,
          0x00FF00);
    cerca("RUTA", MapGeometry::encodePolyline({{-12.0, -77.1}, {-12.2, -77.3}}), true, true, 0.5, 0x800000);
    cerca("OCULTA", MapGeometry::encodePolyline({{-11.0, -77.1}, {-11.0, -77.0}, {-11.1, -77.0}}), false, false);
    ingresar(u);
    MapShapeGroup *g = For_principal->map->shapes();
    // OCULTA is not drawn at all, which is different from being drawn and switched off.
    ASSERT_EQ(g->polygons().size(), 1);
    ASSERT_EQ(g->polylines().size(), 1);
    MapPolygon *p = g->polygons().first();
    EXPECT_EQ(p->hint(), "POLIGONO");
    EXPECT_EQ(p->fillColor(), 0x00FF00u);
    // Stored as a fraction and shown as a percentage: 0.35 becomes 35, and the route's 0.5 becomes
    // 50.
    EXPECT_EQ(p->fillOpacity(), 35);
    // A thin black outline.
    EXPECT_EQ(p->borderColor(), 0u);
    EXPECT_EQ(p->borderWidth(), 1);
    EXPECT_EQ(p->width(), 0);
    MapPolyline *l = g->polylines().first();
    EXPECT_EQ(l->hint(), "RUTA");
    EXPECT_EQ(l->color(), 0x800000u);
    EXPECT_EQ(l->opacity(), 50);
    // The shape carries the fence's number as text.
    EXPECT_EQ(l->name(), QString::number(cuenta("select codigo from cercas where descripcion = 'RUTA' and usuario = :u",
                                                {{"u", u.codigo}})));
    EXPECT_FALSE(p->isShown());
    EXPECT_FALSE(l->isShown());
    // The check box changes the shapes already drawn; no rebuild is needed.
    For_principal->chk_geocercas->click();
    EXPECT_TRUE(p->isShown());
    EXPECT_TRUE(l->isShown());
    // A rebuild keeps the switch's state.
    For_principal->crear_capa_poligonos();
    // The rebuild replaces the shapes, so they are fetched from the group again instead of through
    // p and l.
    ASSERT_EQ(g->polygons().size(), 1);
    EXPECT_TRUE(g->polygons().first()->isShown());
    For_principal->chk_geocercas->click();
    EXPECT_FALSE(g->polygons().first()->isShown());
    EXPECT_FALSE(g->polylines().first()->isShown());
}

TEST_F(Cercas, DeviceSelectionLinksTheChosenDevicesWithTheNotificationChoice)
{
    const qint64 a = cerca("ZONA A", MapGeometry::encodePolyline({{-12.0, -77.1}, {-12.0, -77.0}, {-12.1, -77.0}}));
    ingresar(u);
    enVentanaModal([&](QDialog *) {
        ASSERT_TRUE(w()->SELECCIONDEDISPOSITIVOS1->isEnabled());
        // The same choice is made twice to show two things: the window remembers the notification,
        // and a repeated link is added again.
        for (int vez = 0; vez < 2; ++vez) {
            // Queued inside the editor's own steps: the trigger below opens the second window at
            // once, before the event loop could take the editor for it.
            enVentanaModal([&](QDialog *d) {
                ASSERT_EQ(d, For_disp_cerca);
                EXPECT_EQ(d->windowTitle(), "DISPOSITIVOS");
                EXPECT_EQ(For_disp_cerca->cerca, a);
                // The choice starts on its first item and keeps the user's between openings.
                EXPECT_EQ(For_disp_cerca->cb_notificacion->currentText(), vez == 0 ? "ENTRADA Y SALIDA" : "ENTRADA");
                GridView *g = For_disp_cerca->gr_dispositivos;
                ASSERT_EQ(g->rowCount(), 3);
                // Ordered by description: CAMION NORTE, FURGON ESTE, MOTO SUR.
                clicCelda(g, 0, "DESCRIPCION");
                const QModelIndex moto = celda(g, 2, "DESCRIPCION");
                // Ctrl adds to the selection, so rows 0 and 2 are chosen and FURGON ESTE between
                // them is not.
                QTest::mouseClick(g->tableView()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  g->tableView()->visualRect(moto).center());
                EXPECT_EQ(g->selectedSourceRows().size(), 2);
                For_disp_cerca->cb_notificacion->setCurrentText("ENTRADA");
                clic(For_disp_cerca->btn_aceptar);
                EXPECT_TRUE(d->isVisible()); // it stays open
            });
            w()->SELECCIONDEDISPOSITIVOS1->trigger();
        }
        // The link grid is refreshed once the selection closes.
        EXPECT_EQ(w()->Q_dispositivos_cerca->recordCount(), 4);
    });
    abrirEditor();
    EXPECT_EQ(dialogos->texts(), QStringList());
    // Linking a device twice is the stated rule: two rows each.
    EXPECT_EQ(cuenta("select count(*) from dispositivo_cerca where cerca = :c and id = :i", {{"c", a}, {"i", dispositivo1}}), 2);
    EXPECT_EQ(cuenta("select count(*) from dispositivo_cerca where cerca = :c and id = :i", {{"c", a}, {"i", dispositivo2}}), 2);
    EXPECT_EQ(cuenta("select count(*) from dispositivo_cerca where cerca = :c and id = :i", {{"c", a}, {"i", dispositivo3}}), 0);
    // Counts the rows that break the rule: ENTRADA has to give sms_entra 1, sms_sale 0 and estado
    // 0.
    EXPECT_EQ(cuenta("select count(*) from dispositivo_cerca where cerca = :c and (sms_entra <> 1 or sms_sale <> 0 "
                     "or estado <> 0)",
                     {{"c", a}}),
              0);
}

TEST_F(Cercas, LinksNeedASavedFenceAndDeviceIdsTheLinkColumnHolds)
{
    const qint64 a = cerca("ZONA A", MapGeometry::encodePolyline({{-12.0, -77.1}, {-12.0, -77.0}, {-12.1, -77.0}}));
    // dispositivo_cerca.id holds 16 characters; this device's identifier has 18.
    const QString largo = (QStringLiteral("L") + unico("") + QString(18, QLatin1Char('0'))).left(18);
    // Inserted by hand because nuevoDispositivo chooses its own, shorter identifier.
    admin->execute("insert into dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, ULAT, ULON, UFECHA, UESTADO, ACTIVO, "
                   "ACTIVO_RENOVACION, TIPO_DISPOSITIVO, TIPO_PLAN, GRUPO) values (:u, :id, 'ANTENA', 'A-1', -12.0, "
                   "-77.0, now(), '000000000000', 1, 1, :t, 1, 0)",
                   {{"u", u.codigo}, {"id", largo}, {"t", tipo}});
    ingresar(u);
    enVentanaModal([&](QDialog *) {
        enVentanaModal([&](QDialog *) {
            GridView *g = For_disp_cerca->gr_dispositivos;
            ASSERT_EQ(g->rowCount(), 4);
            // ANTENA first by description, then CAMION NORTE.
            clicCelda(g, 0, "DESCRIPCION");
            // Adds a device whose identifier does fit, to see whether it is linked on its own.
            QTest::mouseClick(g->tableView()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              g->tableView()->visualRect(celda(g, 1, "DESCRIPCION")).center());
            ASSERT_EQ(g->selectedSourceRows().size(), 2);
            clic(For_disp_cerca->btn_aceptar);
        });
        w()->SELECCIONDEDISPOSITIVOS1->trigger();
        // A fence being drawn has no code yet: no selection, no links.
        clic(w()->nav_cercas, Navigator::Append);
        EXPECT_FALSE(w()->SELECCIONDEDISPOSITIVOS1->isEnabled());
        EXPECT_FALSE(w()->nav_dispositivos->isEnabled());
        EXPECT_FALSE(w()->gr_dispositivos->isEnabled());
    });
    abrirEditor();
    // One message naming the device that does not fit; the other is not mentioned.
    EXPECT_EQ(dialogos->texts(),
              QStringList({QStringLiteral("EL DISPOSITIVO %1 NO PUEDE ASIGNARSE: SU IDENTIFICADOR SUPERA LOS 16 CARACTERES")
                               .arg(largo)}));
    // Not even the device that fits was linked.
    EXPECT_EQ(cuenta("select count(*) from dispositivo_cerca where cerca = :c", {{"c", a}}), 0);
}

TEST_F(Cercas, ALinkAddedInTheGridIsSavedWithTheFenceAndNoNotice)
{
    // No links are stored, so the row appended below is row 0 of the link grid.
    const qint64 a = cerca("ZONA A", MapGeometry::encodePolyline({{-12.0, -77.1}, {-12.0, -77.0}, {-12.1, -77.0}}));
    ingresar(u);
    enVentanaModal([&](QDialog *) {
        clic(w()->nav_dispositivos, Navigator::Append);
        ASSERT_EQ(w()->Q_dispositivos_cerca->state(), DataSetState::Insert);
        EXPECT_EQ(w()->Q_dispositivos_cerca->field("cerca").asLargeInt(), a);
        // Without a device the post is refused by name.
        clic(w()->nav_dispositivos, Navigator::Post);
        // The refused post leaves the row in insertion, and the steps below complete that same
        // row.
        EXPECT_EQ(dialogos->texts(), QStringList({"EL CAMPO DISPOSITIVOS ES OBLIGATORIO"}));
        GridView *g = w()->gr_dispositivos;
        clicCelda(g, 0, "id");
        QTest::keyClick(g->tableView(), Qt::Key_F2);
        auto *combo = qobject_cast<QComboBox *>(g->tableView()->indexWidget(celda(g, 0, "id")));
        ASSERT_NE(combo, nullptr);
        // The list shows description and plate together. findText gives -1 when there is no such
        // entry, hence the check that follows.
        const int i = combo->findText("moto sur XYZ-202");
        ASSERT_GE(i, 0);
        combo->setCurrentIndex(i);
        QTest::keyClick(combo, Qt::Key_Return);
        clic(w()->nav_dispositivos, Navigator::Post);
        EXPECT_EQ(w()->Q_dispositivos_cerca->state(), DataSetState::Browse);
        EXPECT_EQ(w()->Q_dispositivos_cerca->recordCount(), 1);
    });
    abrirEditor();
    // A link added by hand starts with both notices off, unlike one made through the device
    // selection.
    EXPECT_EQ(cuenta("select count(*) from dispositivo_cerca where cerca = :c and id = :i and sms_entra = 0 and "
                     "sms_sale = 0 and estado = 0",
                     {{"c", a}, {"i", dispositivo2}}),
              1);
}

TEST_F(Cercas, RouteHandedOverOpensInDrawingModeWithItsLineEditable)
{
    ingresar(u);
    const QList<GeoPoint> puntos{{-12.05, -77.04}, {-12.06, -77.03}, {-12.08, -77.01}};
    // Plays the part of a caller that has a route ready: it fills a new row in the editor's
    // dataset and leaves it unposted. The editor has to open on that pending row instead of
    // discarding it.
    DataSet &q = *For_cercas->Q_cercas;
    q.append();
    q.field("tipo").setValue(true);
    q.field("descripcion").setValue("RUTA_20250101_101010");
    q.field("visible").setValue(false);
    q.field("color").setValue(0x800000);
    q.field("cerca").setValue(MapGeometry::encodePolyline(puntos).toLatin1());
    enVentanaModal([&](QDialog *) {
        EXPECT_TRUE(w()->editando);
        ASSERT_TRUE(w()->truta);
        EXPECT_TRUE(w()->truta->isEditable());
        EXPECT_EQ(w()->truta->pointCount(), 3);
        EXPECT_EQ(w()->truta->color(), 0x800000u);
        // Not set by the caller above, so this is the value that a new row receives.
        EXPECT_EQ(w()->Q_cercas->field("tolerancia").asInteger(), 20);
        clic(w()->nav_cercas, Navigator::Post);
        EXPECT_EQ(dialogos->texts(), QStringList());
    });
    // Opened directly, since the row is already waiting; the call returns once the steps have
    // closed the window.
    For_cercas->exec();
    QSqlQuery fila = admin->run("select descripcion, visible, color, tipo, cerca from cercas where usuario = ?", {u.codigo}, true);
    ASSERT_TRUE(fila.next());
    EXPECT_EQ(fila.value(0).toString(), "RUTA_20250101_101010");
    // The caller's choice of a hidden route is kept.
    EXPECT_EQ(fila.value(1).toInt(), 0);
    EXPECT_EQ(fila.value(2).toLongLong(), 0x800000);
    EXPECT_EQ(fila.value(3).toInt(), 1);
    // Coordinates with two decimals pass through the encoding without loss, so the points can be
    // compared for equality.
    EXPECT_EQ(MapGeometry::decodePolyline(QString::fromLatin1(fila.value(4).toByteArray())), puntos);
}

TEST_F(Cercas, CircularGeofencesFromTheMenuAndFromAMapClick)
{
    // An existing row, so that the one typed below has to go to row 1 and both end up on the map.
    admin->execute("insert into geocercas (usuario, descripcion, c_lat, c_lon, radio) values (:u, 'ALMACEN', -12.0, -77.0, 0.3)",
                   {{"u", u.codigo}});
    ingresar(u);
    ASSERT_TRUE(For_principal->accion("Geocercas1")->isEnabled());
    enVentanaModal([&](QDialog *d) {
        ASSERT_EQ(d, For_geocercas);
        EXPECT_EQ(d->windowTitle(), "Agregar Geocercas");
        GridView *g = For_geocercas->gr_geocercas;
        ASSERT_EQ(g->rowCount(), 1);
        EXPECT_EQ(g->cellText(0, *g->column("descripcion")), "ALMACEN");
        EXPECT_FALSE(g->column("tiempo_max")->visible);
        clic(For_geocercas->nav_geocercas, Navigator::Append);
        // The apostrophe checks that the text reaches the database as data; the query further down
        // doubles it, as SQL literals require.
        escribirCelda(g, 1, "descripcion", "base sur'1");
        escribirCelda(g, 1, "radio", "0.25");
        escribirCelda(g, 1, "c_lat", "-12.2");
        escribirCelda(g, 1, "c_lon", "-77.2");
        clic(For_geocercas->nav_geocercas, Navigator::Post);
        EXPECT_EQ(dialogos->texts(), QStringList());
        // Delete answered by default (No) keeps the row.
        clic(For_geocercas->nav_geocercas, Navigator::Delete);
    });
    For_principal->accion("Geocercas1")->trigger();
    // ALMACEN and the new one: the unanswered delete removed neither.
    EXPECT_EQ(cuenta("select count(*) from geocercas where usuario = :u", {{"u", u.codigo}}), 2);
    EXPECT_EQ(cuenta("select count(*) from geocercas where usuario = :u and descripcion = 'BASE SUR''1' and radio = 0.25",
                     {{"u", u.codigo}}),
              1);
    // The layer is redrawn after the window closes: a 250 m radius is an ellipse of 500 m.
    MapShapeGroup *circular = For_principal->map->findGroup("circular");
    ASSERT_NE(circular, nullptr);
    ASSERT_EQ(circular->ellipses().size(), 2);
    EXPECT_DOUBLE_EQ(circular->ellipses().at(1)->widthMetres(), 500);

    // A map click in geofence mode opens the window on a new row there; left unsaved, it is
    // dropped and "Perímetros virtuales" is enabled again.
    For_principal->geocerca = true;
    MapView *mapa = For_principal->map;
    // Gives the map a known size, so that the pixel 80, 330 used below lies inside it.
    mapa->resize(600, 400);
    // Taken before the click, from the same view, as the position the new row has to carry.
    const GeoPoint punto = mapa->toGeo(QPointF(80, 330));
    enVentanaModal([&](QDialog *) {
        DataSet &q = *Dat_base->Q_geocercas;
        EXPECT_EQ(q.state(), DataSetState::Insert);
        EXPECT_DOUBLE_EQ(q.field("c_lat").asFloat(), punto.lat);
        EXPECT_DOUBLE_EQ(q.field("c_lon").asFloat(), punto.lon);
        // A geofence started from the map begins with a radius of 1, before the user types
        // anything.
        EXPECT_DOUBLE_EQ(q.field("radio").asFloat(), 1.0);
    });
    // The click opens the window and comes back when it has closed, so the checks below see the
    // end state.
    MapTest::click(mapa, QPointF(80, 330));
    // The mode serves one click only; the next one on the map is an ordinary click again.
    EXPECT_FALSE(For_principal->geocerca);
    EXPECT_EQ(Dat_base->Q_geocercas->state(), DataSetState::Browse);
    EXPECT_EQ(cuenta("select count(*) from geocercas where usuario = :u", {{"u", u.codigo}}), 2);
    EXPECT_TRUE(boton("B_cercas_rutas")->isEnabled());
}
