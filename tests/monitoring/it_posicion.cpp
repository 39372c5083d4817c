// The position windows: the main window's "REGISTRO DE POSICION" with its last-12-hours rule and
// its switch to "SEGUIR", the text box lines with and without a point of interest within 1 km,
// the street-level link, and the detail window with its crossing and address lines.
#include "EntornoRecorrido.h"
#include "Fo_agregar_p_interes.h"
#include "Fo_detalle_posicion.h"
#include "Fo_posicion.h"
#include "RecordingDesktop.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "dataset/SqlQuery.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

using namespace recorrido_it;

namespace {

// Drives two position windows and compares their text lines, marker, follow flag and side effects
// with fixed expectations. A window is reached either through the main window's menu action or by
// calling inicializar and then exec on it directly. Both ways block while the window is open, so
// the checks go into a callback registered beforehand with cuandoModal, and the returned flag
// proves that the callback ran. History rows, points of interest and the application name outlive
// a single test, so TearDown or the test itself removes or resets what was written.
class Posicion : public Entorno {
protected:
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp failed or skipped, so admin may still be null
        // here. The 11 hours cover the row that the first test dates two hours back.
        if (admin)
            admin->execute(QStringLiteral("DELETE FROM historial WHERE ID_DISPOSITIVO = :i AND FECHA > NOW() - INTERVAL "
                                          "11 HOUR"),
                           {{"i", kCamion2}});
        Entorno::TearDown();
    }

    // Opens "REGISTRO DE POSICION" for a device from the device menu and runs `paso` inside.
    std::shared_ptr<bool> registro_posicion(const QString &id, std::function<void(TFor_posicion *)> paso)
    {
        enfocar(id);
        // The callback has to be registered before the trigger: the action opens the window
        // modally, and trigger returns only once that window is gone. For the same reason `paso`
        // must end by closing or leaving the window.
        auto visto = cuandoModal(QStringLiteral("For_posicion"),
                                  [paso](QWidget *w) { paso(static_cast<TFor_posicion *>(w)); });
        QAction *a = For_principal->accion(QStringLiteral("RegistrodePosicion1"));
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
        return visto;
    }

    // split keeps empty parts, so a text ending in a line break yields a last empty entry:
    // "A\nB\n" gives "A", "B" and "".
    QStringList lineas(QPlainTextEdit *e) const { return e->toPlainText().split(QLatin1Char('\n')); }
};

} // namespace

TEST_F(Posicion, UltimaPosicionDeLasDoceHorasYSeguir)
{
    // Near the Ate warehouse (55 m away), reported two hours ago.
    const QDateTime hace = QDateTime::currentDateTime().addSecs(-2 * 3600);
    // Rebuilding the time from hour, minute and second drops the milliseconds: 14:03:27.512
    // becomes 14:03:27. Otherwise a fraction rounded on storage could make the window's text
    // differ from the expected one by a second.
    const QDateTime fecha(hace.date(), QTime(hace.time().hour(), hace.time().minute(), hace.time().second()));
    // Its demo history of the last hours goes; one row of our own takes its place.
    admin->execute(QStringLiteral("DELETE FROM historial WHERE ID_DISPOSITIVO = :i AND FECHA > NOW() - INTERVAL 13 HOUR"),
                   {{"i", kCamion2}});
    admin->execute(QStringLiteral("INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO) VALUES "
                                  "(:i, :f, -12.048, -76.952, 12, '000010000000')"),
                   {{"i", kCamion2}, {"f", fecha}});
    // Fixes the starting mode, so that "SEGUIR" at the end is known to come from the button.
    EXPECT_EQ(For_principal->cxCBmodo->currentText(), "VISUALIZAR");
    const auto visto = registro_posicion(kCamion2, [&](TFor_posicion *w) {
        EXPECT_EQ(w->windowTitle(), "REGISTRO POSICION");
        // The street name in REF1 carries the coordinates, so this line also shows which point was
        // looked up.
        EXPECT_EQ(lineas(w->me_posicion),
                  QStringList({fecha.toString("dd/MM/yyyy HH:mm:ss"), nombre(kCamion2), "REF1: CALLE -12.048 -76.952",
                               QString::fromUtf8(" a 55 mts de ALMACÉN CENTRAL ATE")}));
        // ASSERT leaves the lambda at once, so marker(0) is not read from an empty list.
        ASSERT_EQ(w->map->shapes()->markerCount(), 1);
        EXPECT_DOUBLE_EQ(w->map->shapes()->marker(0)->position().lat, -12.048);
        EXPECT_DOUBLE_EQ(w->map->shapes()->marker(0)->position().lon, -76.952);
        EXPECT_DOUBLE_EQ(w->map->center().lat, -12.048);
        EXPECT_FALSE(w->seguimiento);
        // This one click has to raise the follow request and hide the window; the main window's
        // mode is checked after the trigger has returned.
        QTest::mouseClick(w->bt_ir_dispositivo, Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(*visto);
    EXPECT_EQ(For_principal->cxCBmodo->currentText(), "SEGUIR");
    EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(" | ").toStdString();
}

TEST_F(Posicion, DispositivoSilenciosoMasDeDoceHorasYCerrarSinSeguir)
{
    // The refrigerated van's demo history of the last 12 hours goes; its device row says it last
    // reported yesterday at midnight.
    admin->execute(QStringLiteral("DELETE FROM historial WHERE ID_DISPOSITIVO = :i AND FECHA > NOW() - INTERVAL 12 HOUR"),
                   {{"i", kFrio}});
    // Precondition of the case: with no history row inside 12 hours, the position can only come
    // from the live row edited below.
    ASSERT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM historial WHERE ID_DISPOSITIVO = :i AND FECHA > NOW() - "
                                    "INTERVAL 12 HOUR"),
                     {{"i", kFrio}}),
              0);
    // Its live row, as the live feed left it: yesterday at midnight near the warehouse.
    DataSet *r = Dat_base->VT_registro;
    // edit and field work on the current row, so a failed locate must stop the test before another
    // device's row is changed.
    ASSERT_TRUE(r->locate("ID", kFrio));
    // Midnight of yesterday is outside the 12-hour limit whatever the time of the run: at 00:05 it
    // is just over 24 hours old, at 23:00 about 47.
    const QDateTime ufecha(QDate::currentDate().addDays(-1), QTime(0, 0));
    r->edit();
    r->field("U_LAT").setValue(-12.048);
    r->field("U_LON").setValue(-76.952);
    r->field("U_FECHA").setValue(ufecha);
    r->post();
    const auto visto = registro_posicion(kFrio, [&](TFor_posicion *w) {
        // A time of exactly midnight must still be printed in full, not shortened to the date.
        EXPECT_EQ(lineas(w->me_posicion),
                  QStringList({ufecha.toString("dd/MM/yyyy") + " 00:00:00", nombre(kFrio), "REF1: CALLE -12.048 -76.952",
                               QString::fromUtf8(" a 55 mts de ALMACÉN CENTRAL ATE")}));
        ASSERT_EQ(w->map->shapes()->markerCount(), 1);
        EXPECT_DOUBLE_EQ(w->map->shapes()->marker(0)->position().lon, -76.952);
        // Leaves by closing instead of by the follow button, so the mode must stay "VISUALIZAR".
        w->close();
    });
    EXPECT_TRUE(*visto);
    EXPECT_EQ(For_principal->cxCBmodo->currentText(), "VISUALIZAR");
}

TEST_F(Posicion, SinPuntoDeInteresCercaYVerStreet)
{
    RecordingDesktopScope escritorio;
    TFor_posicion *w = Launcher::window(For_posicion);
    w->inicializar(kCamion1, QStringLiteral("-12.2"), QStringLiteral("-76.8"), QString(), QStringLiteral("BOTON SOS"));
    // The last argument, when given, heads the text in place of the date and device name. With no
    // point of interest in range the text ends in a line break, hence the empty last entry.
    EXPECT_EQ(lineas(w->me_posicion), QStringList({"BOTON SOS", "REF1: CALLE -12.2 -76.8", ""}));
    const auto visto = cuandoModal(QStringLiteral("For_posicion"), [&](QWidget *) {
        QTest::mouseClick(w->bt_ver_street, Qt::LeftButton);
        QTest::mouseClick(w->bt_ver_posicion, Qt::LeftButton);
        EXPECT_TRUE(w->isVisible()) << "VER POSICION does nothing";
        w->close();
    });
    w->exec();
    EXPECT_TRUE(*visto);
    EXPECT_FALSE(w->seguimiento);
    ASSERT_EQ(escritorio->urls.size(), 1);
    // The fully encoded form is compared, in which the comma between latitude and longitude
    // appears as %2C.
    EXPECT_EQ(escritorio->urls.at(0).toString(QUrl::FullyEncoded),
              "https://www.google.com/maps/@?api=1&map_action=pano&viewpoint=-12.2%2C-76.8&heading=-180&pitch=0&fov=90");

    // A second opening starts over: follow flag off, one marker at the new point.
    w->inicializar(kCamion1, QStringLiteral("-12.05"), QStringLiteral("-77.04"), QString(), QString());
    // A count of 1 rather than 2 shows that inicializar removes the marker of the previous
    // opening. In this window the marker is placed by inicializar itself, before exec.
    EXPECT_EQ(w->map->shapes()->markerCount(), 1);
    EXPECT_DOUBLE_EQ(w->map->shapes()->marker(0)->position().lat, -12.05);
}

TEST_F(Posicion, VerStreetSinNavegadorLoDice)
{
    RecordingDesktopScope escritorio;
    // The opening is refused but still recorded, so the test can tell a failed attempt from no
    // attempt.
    escritorio->refuseUrls = true;
    TFor_posicion *w = Launcher::window(For_posicion);
    w->inicializar(kCamion1, QStringLiteral("-12.2"), QStringLiteral("-76.8"), QString(), QStringLiteral("BOTON SOS"));
    // Drops earlier messages, because the whole list is compared below and must hold just the one
    // from this click.
    dialogos->clear();
    const auto visto = cuandoModal(QStringLiteral("For_posicion"), [&](QWidget *) {
        QTest::mouseClick(w->bt_ver_street, Qt::LeftButton);
        w->close();
    });
    w->exec();
    EXPECT_TRUE(*visto);
    EXPECT_EQ(escritorio->urls.size(), 1);
    EXPECT_EQ(dialogos->texts(), QStringList({"NO SE PUDO ABRIR EL NAVEGADOR"}));
}

TEST_F(Posicion, CoordenadaQueNoSeLeeMuestraElMensaje)
{
    TFor_posicion *w = Launcher::window(For_posicion);
    // Guard::run turns the conversion error into a dialog message and returns false. The longitude
    // is valid, so the message has to name 'abc'.
    EXPECT_FALSE(Guard::run([&] { w->inicializar(kCamion1, "abc", "-77.04", QString(), QString()); }));
    ASSERT_EQ(dialogos->texts().size(), 1);
    EXPECT_TRUE(dialogos->lastText().contains("'abc' is not a valid floating point value")) << dialogos->lastText().toStdString();
    // The coordinates are converted before any address lookup, so a bad one costs no geocoder
    // request.
    EXPECT_EQ(geocoder.count(), 0);
}

TEST_F(Posicion, DetalleConCruceDireccionYMarcadorAlMostrarse)
{
    TFor_detalle_posicion *w = Launcher::window(For_detalle_posicion);
    w->inicializar(kCamion1, QStringLiteral("-12.0476"), QStringLiteral("-76.9520"), QString(),
                   QStringLiteral("EXCESO DE VELOCIDAD\nCAMION 1"));
    // `direccion` joins its two references with a carriage return and line feed, while the text
    // box gives them back as separate lines without the carriage return.
    EXPECT_EQ(w->direccion, "REF1: AV. JAVIER PRADO Y AV. LA MOLINA\r\nREF2: AV. JAVIER PRADO ESTE 4200");
    EXPECT_EQ(lineas(w->me_posicion),
              QStringList({"EXCESO DE VELOCIDAD", "CAMION 1", "REF1: AV. JAVIER PRADO Y AV. LA MOLINA",
                           "REF2: AV. JAVIER PRADO ESTE 4200", QString::fromUtf8(" a 33 mts de ALMACÉN CENTRAL ATE")}));
    EXPECT_EQ(w->map->shapes()->markerCount(), 0) << "the marker comes with the window";
    const auto visto = cuandoModal(QStringLiteral("For_detalle_posicion"), [&](QWidget *) {
        EXPECT_EQ(w->windowTitle(), "DETALLE DE POSICION");
        ASSERT_EQ(w->map->shapes()->markerCount(), 1);
        EXPECT_DOUBLE_EQ(w->map->shapes()->marker(0)->position().lat, -12.0476);
        EXPECT_DOUBLE_EQ(w->map->center().lon, -76.952);
        EXPECT_TRUE(w->bt_crear_punto->isVisible());
        QTest::mouseClick(w->bt_ver_posicion, Qt::LeftButton);
        EXPECT_EQ(w->map->shapes()->markerCount(), 1);
        // Nothing else in this callback closes the window, so exec returns only if this button
        // does it.
        QTest::mouseClick(w->bt_ir_dispositivo, Qt::LeftButton);
    });
    w->exec();
    EXPECT_TRUE(*visto);
    EXPECT_TRUE(w->seguimiento);

    // Under "Brastelvin" the window offers no point of interest.
    TesviCore->app = QStringLiteral("Brastelvin");
    // The same window object is reused with its follow flag still true from the first round;
    // inicializar has to reset it.
    w->inicializar(kCamion1, QStringLiteral("-12.05"), QStringLiteral("-77.04"), QString(), QString());
    EXPECT_FALSE(w->seguimiento);
    const auto otra = cuandoModal(QStringLiteral("For_detalle_posicion"), [&](QWidget *) {
        // A child widget counts as visible only while its window is shown, so this check means
        // something only inside the callback.
        EXPECT_FALSE(w->bt_crear_punto->isVisible());
        w->close();
    });
    w->exec();
    EXPECT_TRUE(*otra);
    EXPECT_FALSE(w->seguimiento);
    // The name is shared state that decides whether the button appears, so it is put back for
    // later tests.
    TesviCore->app = QStringLiteral("ZaruruzezA");
}

TEST_F(Posicion, CrearPuntoDeInteresEnLaPosicion)
{
    // The points' statements name the service schema itself (derozezed), so the rows are counted
    // there; the test's own ones go at the end.
    const auto puntos = [&] {
        return contar(QStringLiteral("SELECT COUNT(*) FROM derozezed.p_interes WHERE usuario = :u AND descripcion = "
                                     "'PARADERO NUEVO'"),
                      {{"u", kUsuarioDemo}});
    };
    const auto borrar = [&] {
        admin->execute(QStringLiteral("DELETE FROM derozezed.p_interes WHERE usuario = :u AND descripcion = 'PARADERO NUEVO'"),
                       {{"u", kUsuarioDemo}});
    };
    // Clears rows left by an interrupted run; otherwise the counts of 0 and 1 below would not
    // hold.
    borrar();
    const int filas = Dat_base->Q_p_interes->recordCount();
    TFor_posicion *w = Launcher::window(For_posicion);
    w->inicializar(kCamion1, QStringLiteral("-12.0711"), QStringLiteral("-77.0123"), QString(), QString());

    // Closed unsaved: the point started at the position leaves no row.
    const auto visto = cuandoModal(QStringLiteral("For_posicion"), [&](QWidget *) {
        // A modal window inside a modal window: this callback is registered while the outer one
        // runs, and the click on bt_crear_punto returns only after the editor has closed.
        const auto editor = cuandoModal(QStringLiteral("For_agregar_p_interes"), [&](QWidget *e) {
            DataSet &q = *Dat_base->Q_p_interes;
            EXPECT_EQ(q.state(), DataSetState::Insert);
            EXPECT_DOUBLE_EQ(q.field("lat").asFloat(), -12.0711);
            EXPECT_DOUBLE_EQ(q.field("lon").asFloat(), -77.0123);
            e->close();
        });
        QTest::mouseClick(w->bt_crear_punto, Qt::LeftButton);
        EXPECT_TRUE(*editor);
        // Closing the editor must cancel the pending insert. The data set's state and row count
        // show it in memory, and the query shows that nothing reached the table.
        EXPECT_EQ(Dat_base->Q_p_interes->state(), DataSetState::Browse);
        EXPECT_EQ(Dat_base->Q_p_interes->recordCount(), filas);
        EXPECT_EQ(puntos(), 0);

        // Named and posted: the point is saved where the vehicle was.
        const auto guardado = cuandoModal(QStringLiteral("For_agregar_p_interes"), [&](QWidget *e) {
            Dat_base->Q_p_interes->field("descripcion").setValue(QStringLiteral("PARADERO NUEVO"));
            QToolButton *post = For_agregar_p_interes->nav_puntos->button(Navigator::Post);
            // A click on a disabled or hidden button would do nothing, so both conditions are
            // checked first to make such a failure readable.
            EXPECT_TRUE(post->isEnabled());
            EXPECT_TRUE(post->isVisible());
            QTest::mouseClick(post, Qt::LeftButton);
            EXPECT_EQ(Dat_base->Q_p_interes->state(), DataSetState::Browse) << dialogos->texts().join(" | ").toStdString();
            e->close();
        });
        QTest::mouseClick(w->bt_crear_punto, Qt::LeftButton);
        EXPECT_TRUE(*guardado);
        w->close();
    });
    w->exec();
    EXPECT_TRUE(*visto);
    // The coordinates are compared with a tolerance instead of for equality: for a stored latitude
    // of -12.0711, lat + 12.0711 is 0 apart from rounding.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM derozezed.p_interes WHERE usuario = :u AND descripcion = "
                                    "'PARADERO NUEVO' AND ABS(lat + 12.0711) < 1e-9 AND ABS(lon + 77.0123) < 1e-9"),
                     {{"u", kUsuarioDemo}}),
              1);
    // The checks above are EXPECTs, which do not leave the test on failure, so the saved row is
    // removed even when one of them fails.
    borrar();
    EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(" | ").toStdString();
}
