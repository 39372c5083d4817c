// The remote clock-in window against the sandbox, opened from "MARCACIONES" for the focused
// phone: the day's default range with its last 99 ms, the clock-ins grouped by date and hour with
// the photo and the map marker, a point of interest made from a long description, the planned
// visits drawn in their start order with the rules before saving, and the interval saved between
// 30 and 32 767 seconds and handed back to the main window.
#include "EntornoMarcaciones.h"
#include "Fo_agregar_p_interes.h"
#include "Fo_reprutas.h"
#include "Fo_vyq_tracker.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "ui/EditorWidgets.h"
#include "ui/Navigator.h"

#include <QAction>
#include <QBuffer>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace marcaciones_it;

namespace {

// The label and group texts expected below spell this date out, weekday included, so changing it
// means changing them too.
const QDate kDia(2025, 3, 10); // a Monday

QString telefono()
{
    // The counter separates calls within one process and the process id separates parallel runs.
    // For process 1234567 the first call gives "77" + "234567" + "1", that is 772345671.
    static int n = 0;
    return QStringLiteral("77%1%2").arg(QCoreApplication::applicationPid() % 1000000).arg(++n);
}

// Encodes a plain picture in memory. Its size is what the photo check compares later, so finding
// 64 x 48 in the window shows that the bytes were stored, read and decoded.
QByteArray png(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// Texts of the rows the user sees at the top level of a grid, and below one of them.
QStringList textos(GridView *g, const QModelIndex &padre = {})
{
    QStringList t;
    // This is the view's model, where the groups are the top-level rows and the data sits below
    // them. An invalid padre, the default, stands for the top level.
    QAbstractItemModel *mo = g->tableView()->model();
    for (int i = 0; i < mo->rowCount(padre); ++i)
        t << mo->index(i, 0, padre).data().toString();
    return t;
}

// Clicks the middle of the tab as a user would, instead of setting the index. It returns void
// because ASSERT needs that; a failure leaves only this helper and the caller goes on.
void clic_pestana(QTabWidget *tabs, int indice)
{
    QTabBar *barra = tabs->tabBar();
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(indice).center());
    ASSERT_EQ(tabs->currentIndex(), indice);
}

class Marcaciones : public Entorno {
protected:
    void SetUp() override
    {
        Entorno::SetUp();
        // Without the sandbox there is no database to write to, so neither the clock nor the
        // device is prepared.
        if (!TestEnv::available())
            return;
        // Fixed before a window opens, because the windows take their default dates from the
        // current day and the tests expect kDia.
        Clock::setFixed(QDateTime(kDia, QTime(12, 0)));
        id = telefono();
        dispositivo(id, QStringLiteral("CELULAR VENDEDOR"));
    }

    // Writes the row directly for the phone in id, so SetUp must have run. An empty photo is bound
    // as a typed null, which stores NULL and not a blob of zero length.
    void marcacion(const QDateTime &f, double lat, double lon, const QString &descripcion, const QByteArray &foto = {})
    {
        marcas->execute(QStringLiteral("INSERT INTO vyq_tracker (ID, FECHA, LATITUD, LONGITUD, FOTO, DESCRIPCION) "
                                       "VALUES (:id, :f, :la, :lo, :foto, :d)"),
                        {{QStringLiteral("id"), id}, {QStringLiteral("f"), f}, {QStringLiteral("la"), lat},
                         {QStringLiteral("lo"), lon},
                         {QStringLiteral("foto"), foto.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(foto)},
                         {QStringLiteral("d"), descripcion}});
    }

    void visita(const QDate &dia, const QTime &h1, const QTime &h2, qint64 p)
    {
        marcas->execute(QStringLiteral("INSERT INTO vyq_tracker_rutas (ID, FECHA, HORA1, HORA2, PUNTO) "
                                       "VALUES (:id, :f, :h1, :h2, :p)"),
                        {{QStringLiteral("id"), id}, {QStringLiteral("f"), dia}, {QStringLiteral("h1"), h1},
                         {QStringLiteral("h2"), h2}, {QStringLiteral("p"), p}});
    }

    // Opens the window from "MARCACIONES" and runs `paso` in it.
    void abrir(std::function<void(TFor_vyq_tracker *)> paso)
    {
        // The step is registered before the launch, since Launcher::run does not return until the
        // modal window is closed. The flag behind visto then tells whether the window really
        // appeared; without it, a step that never ran would pass. The cast relies on the name
        // given here matching the class.
        const auto visto = cuandoModal(QStringLiteral("For_vyq_tracker"),
                                    [paso](QWidget *w) { paso(static_cast<TFor_vyq_tracker *>(w)); });
        ASSERT_TRUE(Launcher::run(QStringLiteral("Marcaciones1")));
        EXPECT_TRUE(*visto);
    }

    QString id;
};

TEST_F(Marcaciones, RangoDelDiaGruposFotoMapaYPuntoDeInteres)
{
    const QString larga = QStringLiteral("ingreso al cliente ") + QString(81, QLatin1Char('x')); // 100 characters
    // Five rows probe the limits of the day: 23:59:59 of the day before and 00:00 of the day after
    // must stay out, while 00:00 and 23:59:59 of kDia itself must come in. That leaves three.
    marcacion(QDateTime(kDia.addDays(-1), QTime(23, 59, 59)), -12.0, -77.0, QStringLiteral("AYER"));
    marcacion(QDateTime(kDia, QTime(0, 0)), -12.01, -77.01, QStringLiteral("MEDIANOCHE"));
    marcacion(QDateTime(kDia, QTime(8, 15, 30)), -12.0463, -77.0428, larga, png(64, 48));
    marcacion(QDateTime(kDia, QTime(23, 59, 59)), -12.02, -77.02, QStringLiteral("ULTIMA"));
    marcacion(QDateTime(kDia.addDays(1), QTime(0, 0)), -12.03, -77.03, QStringLiteral("MANANA"));
    abrir_puntos();

    abrir([&](TFor_vyq_tracker *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Marcaciones remotas de: CELULAR VENDEDOR"));
        EXPECT_EQ(w->pc_marcaciones->currentIndex(), 0);
        EXPECT_EQ(w->dt_desde->dateTime(), QDateTime(kDia, QTime(0, 0)));
        EXPECT_EQ(w->dt_hasta->dateTime(), QDateTime(kDia, QTime(23, 59, 59, 99)));

        // Read before the click, so the comparison measures only the connections opened by this
        // query and not those made while the window was opening.
        const int aperturas = Dat_vyq_tracker->DB_DazezIziza->opens();
        QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(QStringLiteral(" | ")).toStdString();
        // One connection for the reading, closed after it.
        EXPECT_EQ(Dat_vyq_tracker->DB_DazezIziza->opens(), aperturas + 1);
        EXPECT_FALSE(Dat_vyq_tracker->DB_DazezIziza->isOpen());
        EXPECT_EQ(w->lb_desde->text(), QStringLiteral("DESDE: lunes 10 de marzo del 2025 00:00:00"));
        EXPECT_EQ(w->lb_hasta->text(), QStringLiteral("HASTA: lunes 10 de marzo del 2025 23:59:59"));

        // One date group, an hour group per clock-in, each with its row.
        ASSERT_EQ(textos(w->gr_marcaciones), QStringList{QStringLiteral("FECHA : marzo 10, 2025")});
        // A model index is good only until the view's model is rebuilt. The collapse and expand
        // checks reuse this one, which works because no query runs in between.
        const QModelIndex dia = w->gr_marcaciones->tableView()->model()->index(0, 0);
        EXPECT_EQ(textos(w->gr_marcaciones, dia),
                  (QStringList{QStringLiteral("HORA : 00:00:00"), QStringLiteral("HORA : 08:15:30"),
                               QStringLiteral("HORA : 23:59:59")}));
        // Counts data rows and leaves out the group rows: the three clock-ins inside the day.
        EXPECT_EQ(w->gr_marcaciones->rowCount(), 3);

        // The clock-in with the photo, focused.
        SqlQuery *q = Dat_vyq_tracker->Q_vyq_tracker;
        ASSERT_TRUE(q->locate(QStringLiteral("DESCRIPCION"), larga));
        // recNo() counts from 1 and grid source rows from 0, so record 2 is row 1.
        w->gr_marcaciones->setCurrentSourceRow(q->recNo() - 1);
        // The map shows only the focused clock-in, not one marker per row. The ASSERT also
        // protects the marker(0) access that follows.
        ASSERT_EQ(w->map_marcaciones->shapes()->markerCount(), 1);
        const MapMarker *mk = w->map_marcaciones->shapes()->marker(0);
        EXPECT_DOUBLE_EQ(mk->position().lat, -12.0463);
        EXPECT_DOUBLE_EQ(mk->position().lon, -77.0428);
        EXPECT_EQ(mk->propertyText(QStringLiteral("titulo")),
                  QStringLiteral("Fecha : 10/03/2025 08:15:30 Celular : ") + id);
        EXPECT_DOUBLE_EQ(w->map_marcaciones->center().lat, -12.0463);
        EXPECT_EQ(w->im_foto->image().size(), QSize(64, 48));

        // CONTRAER LISTA and EXPANDIR LISTA.
        w->ContraerLista1->trigger();
        EXPECT_FALSE(w->gr_marcaciones->tableView()->isExpanded(dia));
        w->ExpandirLista1->trigger();
        EXPECT_TRUE(w->gr_marcaciones->tableView()->isExpanded(dia));

        // The point of interest takes the description in upper case, cut to its 60 characters.
        const auto editor = cuandoModal(QStringLiteral("For_agregar_p_interes"), [&](QWidget *) {
            SqlQuery *p = Dat_base->Q_p_interes;
            // The editor has to open on a new record already filled from the focused clock-in; the
            // latitude shows which one was used.
            EXPECT_EQ(p->state(), DataSetState::Insert);
            EXPECT_DOUBLE_EQ(p->field(QStringLiteral("lat")).asFloat(), -12.0463);
            QTest::mouseClick(For_agregar_p_interes->nav_puntos->button(Navigator::Post), Qt::LeftButton);
            // Leaving Insert for Browse is the sign that the post was accepted. A refused one
            // would stay in Insert, and the dialog texts are printed to say why.
            EXPECT_EQ(p->state(), DataSetState::Browse) << dialogos->texts().join(QStringLiteral(" | ")).toStdString();
        });
        w->CrearPuntodeInteres1->trigger();
        EXPECT_TRUE(*editor);
        // Set once a point was saved; after the window closes, the main window is expected to have
        // been asked for the points layer.
        EXPECT_TRUE(w->actualizar_punto);
    });

    // The 19 characters of the opening words plus 41 of the 81 x's make 60.
    const QString esperado = QStringLiteral("INGRESO AL CLIENTE ") + QString(41, QLatin1Char('X'));
    EXPECT_EQ(m.admin->scalar(QStringLiteral("SELECT descripcion FROM p_interes WHERE usuario = :u"),
                              {{QStringLiteral("u"), cuenta.codigo}})
                  .toString(),
              esperado);
    // The main window redraws its points; no interval was saved.
    EXPECT_EQ(principal.capas, QList<MapaCapa>{MapaCapa::PuntosInteres});
    EXPECT_TRUE(principal.intervalos.isEmpty());
}

TEST_F(Marcaciones, RangoSinMarcaciones)
{
    // This test inserts no clock-in, so the query runs over an empty day.
    abrir([&](TFor_vyq_tracker *w) {
        QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
        EXPECT_EQ(dialogos->texts(), QStringList{QStringLiteral("NO EXISTEN DATOS EN ESTE RANGO DE TIEMPO")});
        EXPECT_EQ(w->lb_desde->text(), QStringLiteral("Sin datos"));
        EXPECT_EQ(w->lb_hasta->text(), QStringLiteral("Sin datos"));
        EXPECT_EQ(w->map_marcaciones->shapes()->markerCount(), 0);
        // Cleared so that the texts of the empty query do not mix with whatever the next action
        // shows.
        dialogos->clear();
        w->CrearPuntodeInteres1->trigger(); // nothing to make a point from
        EXPECT_FALSE(w->actualizar_punto);
    });
    EXPECT_TRUE(principal.capas.isEmpty());
}

TEST_F(Marcaciones, RutaDelDiaEnOrdenDeInicioYReglasDeLaVisita)
{
    const qint64 a = punto(QStringLiteral("ALMACEN"), -12.10, -77.10);
    const qint64 b = punto(QStringLiteral("TIENDA NORTE"), -12.20, -77.20);
    const qint64 c = punto(QStringLiteral("TIENDA SUR"), -12.30, -77.30);
    // Inserted as 10:00, 08:00, 09:00, so the insertion order (b, a, c) differs from the start
    // order (a, c, b) and only sorting by HORA1 gives the expected line. The visit at 07:00 of the
    // next day would come first if the date filter were lost.
    visita(kDia, QTime(10, 0), QTime(11, 0), b);
    visita(kDia, QTime(8, 0), QTime(9, 0), a);
    visita(kDia, QTime(9, 0), QTime(10, 0), c);
    visita(kDia.addDays(1), QTime(7, 0), QTime(8, 0), c);
    abrir_puntos();

    // Joins the points of every polyline on the map, so it cannot tell one line from several; the
    // count of polylines is checked separately.
    auto linea = [](TFor_vyq_tracker *w) {
        QList<GeoPoint> puntos;
        for (MapPolyline *l : w->map_rutas->shapes()->polylines())
            puntos << l->points();
        return puntos;
    };

    abrir([&](TFor_vyq_tracker *w) {
        clic_pestana(w->pc_marcaciones, 1);
        EXPECT_EQ(w->de_dia->date(), kDia);
        EXPECT_EQ(w->gr_rutas->rowCount(), 3);
        ASSERT_EQ(w->map_rutas->shapes()->polylines().size(), 1);
        EXPECT_EQ(linea(w), (QList<GeoPoint>{{-12.10, -77.10}, {-12.30, -77.30}, {-12.20, -77.20}}));
        EXPECT_EQ(w->map_rutas->shapes()->markerCount(), 3);
        EXPECT_DOUBLE_EQ(w->map_rutas->center().lat, -12.10);
        EXPECT_EQ(w->gr_rutas->cellText(0, *w->gr_rutas->column(QStringLiteral("PUNTO"))), QStringLiteral("ALMACEN"));

        // A day without visits: an empty map without a line.
        w->de_dia->setDate(kDia.addDays(2));
        EXPECT_EQ(w->gr_rutas->rowCount(), 0);
        EXPECT_TRUE(w->map_rutas->shapes()->polylines().isEmpty());
        EXPECT_EQ(w->map_rutas->shapes()->markerCount(), 0);
        w->de_dia->setDate(kDia);

        // A new visit: its window starts 01:00 to 01:01; the end before the start, then no point,
        // are refused and the row stays in insert.
        SqlQuery *r = Dat_vyq_tracker->Q_rutas;
        QTest::mouseClick(w->nav_rutas->button(Navigator::Append), Qt::LeftButton);
        ASSERT_EQ(r->state(), DataSetState::Insert);
        EXPECT_EQ(r->field(QStringLiteral("HORA1")).asTime(), QTime(1, 0));
        EXPECT_EQ(r->field(QStringLiteral("HORA2")).asTime(), QTime(1, 1));
        // Edits go through the grid's own model, addressed by field name, and not through the
        // view's. The appended visit is the last row there, so fila is worked out after the Append
        // click.
        QAbstractItemModel *mo = w->gr_rutas->model();
        const int fila = mo->rowCount() - 1;
        auto celda = [&](const char *campo) { return mo->index(fila, w->gr_rutas->sourceColumn(QString::fromLatin1(campo))); };
        // A punto of 0 means no point chosen and is written as a null value.
        struct Caso {
            QTime h1, h2;
            qint64 punto;
            const char *mensaje;
        };
        // The first case breaks both rules and expects the message about the hours, which fixes
        // the order: hours first, then the point. The second shows that a valid point does not
        // excuse the hours. The third has equal hours, which pass, so only the missing point is
        // left to refuse.
        const Caso casos[] = {
            {QTime(12, 0), QTime(11, 0), 0, "HORA FINAL NO PUEDE SER MAYOR A HORA INICIAL"},
            {QTime(12, 0), QTime(11, 0), c, "HORA FINAL NO PUEDE SER MAYOR A HORA INICIAL"},
            {QTime(12, 0), QTime(12, 0), 0, "SELECCIONE UN PUNTO"},
        };
        // The refused row stays in Insert, so the same row serves all the cases. Each pass
        // overwrites its three cells, and the dialogs are cleared so the list holds only the
        // message of that click.
        for (const Caso &k : casos) {
            mo->setData(celda("HORA1"), k.h1);
            mo->setData(celda("HORA2"), k.h2);
            mo->setData(celda("PUNTO"), k.punto == 0 ? QVariant() : QVariant(k.punto));
            dialogos->clear();
            QTest::mouseClick(w->nav_rutas->button(Navigator::Post), Qt::LeftButton);
            EXPECT_EQ(dialogos->texts(), QStringList{QString::fromLatin1(k.mensaje)});
            EXPECT_EQ(r->state(), DataSetState::Insert);
        }
        // Equal times pass; the route is drawn again with the new visit last.
        mo->setData(celda("PUNTO"), c);
        dialogos->clear();
        QTest::mouseClick(w->nav_rutas->button(Navigator::Post), Qt::LeftButton);
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(r->state(), DataSetState::Browse);
        EXPECT_FALSE(Dat_vyq_tracker->DB_DazezIziza->isOpen()) << "closed after the write and the reading";
        // The 12:00 visit starts after the 10:00 one, so it closes the line. It goes back to a
        // point already visited, and there are still four markers: one per visit, not one per
        // distinct point.
        EXPECT_EQ(linea(w), (QList<GeoPoint>{{-12.10, -77.10}, {-12.30, -77.30}, {-12.20, -77.20}, {-12.30, -77.30}}));
        EXPECT_EQ(w->map_rutas->shapes()->markerCount(), 4);

        // Deleting the first visit draws the route again from the next one.
        w->gr_rutas->setCurrentSourceRow(0);
        // The answer is set before the click, because the delete asks for confirmation while the
        // click is still being handled.
        dialogos->answerYes();
        QTest::mouseClick(w->nav_rutas->button(Navigator::Delete), Qt::LeftButton);
        EXPECT_EQ(linea(w), (QList<GeoPoint>{{-12.30, -77.30}, {-12.20, -77.20}, {-12.30, -77.30}}));
        EXPECT_DOUBLE_EQ(w->map_rutas->center().lat, -12.30);

        // The route report over both days.
        const auto reporte = cuandoModal(QStringLiteral("For_reprutas"), [&](QWidget *) {
            TFor_reprutas *rp = For_reprutas;
            EXPECT_EQ(rp->de_desde->date(), kDia);
            EXPECT_EQ(rp->gr_registro->rowCount(), 0);
            rp->de_hasta->setDate(kDia.addDays(1));
            QTest::mouseClick(rp->bt_consultar, Qt::LeftButton);
            // kDia has its three first visits plus the new one minus the deleted one, that is 3;
            // the visit of the next day makes 4.
            EXPECT_EQ(rp->gr_registro->rowCount(), 4);
        });
        QTest::mouseClick(w->bt_reporte, Qt::LeftButton);
        EXPECT_TRUE(*reporte);
    });

    // Checks the table itself, so the visit was really written and not only shown in the grid.
    EXPECT_EQ(marcas->scalar(QStringLiteral("SELECT COUNT(*) FROM vyq_tracker_rutas WHERE ID = :id AND FECHA = :f "
                                            "AND HORA1 = '12:00:00' AND HORA2 = '12:00:00' AND PUNTO = :p"),
                             {{QStringLiteral("id"), id}, {QStringLiteral("f"), kDia}, {QStringLiteral("p"), c}})
                  .toInt(),
              1);
    // Counts visits to the deleted point on any date for this phone; the only one was the deleted
    // visit.
    EXPECT_EQ(marcas->scalar(QStringLiteral("SELECT COUNT(*) FROM vyq_tracker_rutas WHERE ID = :id AND PUNTO = :p"),
                             {{QStringLiteral("id"), id}, {QStringLiteral("p"), a}})
                  .toInt(),
              0);
}

TEST_F(Marcaciones, IntervaloEntreTreintaY32767DevueltoAlPrincipal)
{
    // Queries the table again on each call, so it reads what was saved and not what the window
    // holds.
    auto intervalo = [&] {
        return m.admin->scalar(QStringLiteral("SELECT INTERVALO FROM dispositivos WHERE ID = :id"), {{QStringLiteral("id"), id}})
            .toInt();
    };
    abrir([&](TFor_vyq_tracker *w) {
        clic_pestana(w->pc_marcaciones, 2);
        EXPECT_EQ(w->se_intervalo->value(), 60);
        EXPECT_FALSE(w->nav_intervalo->button(Navigator::Delete)->isVisible());
        // The record has to be in edit before the value changes, or Post would have nothing to
        // save.
        QTest::mouseClick(w->nav_intervalo->button(Navigator::Edit), Qt::LeftButton);
        w->se_intervalo->setFocus();
        // With the old text selected, typing replaces it; otherwise the digits would be added to
        // the 60.
        w->se_intervalo->selectAll();
        QTest::keyClicks(w->se_intervalo, QStringLiteral("10"));
        QTest::keyClick(w->se_intervalo, Qt::Key_Return);
        // Return commits the text, and 10 is raised to the minimum of 30 instead of going back to
        // the earlier 60.
        EXPECT_EQ(w->se_intervalo->value(), 30) << "below 30 is not possible";
        // Setting the value from code is limited too: 40000 becomes 32767, the largest signed
        // 16-bit number.
        w->se_intervalo->setValue(40000);
        EXPECT_EQ(w->se_intervalo->value(), 32767);
        QTest::mouseClick(w->nav_intervalo->button(Navigator::Post), Qt::LeftButton);
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(QStringLiteral(" | ")).toStdString();
    });
    EXPECT_EQ(intervalo(), 32767);
    // Must hold before at(0) is read, which needs at least one element.
    ASSERT_EQ(principal.intervalos.size(), 1);
    EXPECT_EQ(principal.intervalos.at(0), qMakePair(id, 32767));

    // Opened again and closed without saving: the watch is not touched.
    abrir([&](TFor_vyq_tracker *w) {
        clic_pestana(w->pc_marcaciones, 2);
        EXPECT_EQ(w->se_intervalo->value(), 32767);
        // The saved interval appears in the editor, but this field stays 0 when nothing is posted,
        // so the list in principal does not grow.
        EXPECT_EQ(w->intervalo, 0);
    });
    EXPECT_EQ(principal.intervalos.size(), 1);
}

} // namespace
