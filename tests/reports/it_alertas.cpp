// The alert history and the alert priorities against the sandbox, opened from the main window's
// entries: the period and its rows with their "SUMA", the .xlsx export read back, the print page,
// batch addresses, "Ver posición" and its follow request; the sound and colour table saved to the
// user's file on every post and delete, deletes asked first, and the main window's flag.
#include "EntornoAlertas.h"
#include "Fo_alertas.h"
#include "Fo_posicion.h"
#include "Fo_priAlertas.h"
#include "Fo_sonidosAlerta.h"
#include "Lanzadores_alertas.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridPrinter.h"
#include "ui/EditorWidgets.h"
#include "ui/Navigator.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QLineEdit>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace alertas_it;

namespace {

// Prints the active sheet as an array of rows. Date cells get the prefix `D:`, which tells a true
// date from a text that looks like one; other values JSON cannot hold are turned to text.
const char *kLeerXlsx = R"PY(
import json, sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([[('D:' + c.value.isoformat()) if isinstance(c.value, datetime.datetime) else c.value for c in row]
                  for row in ws.iter_rows()], default=str))
)PY";

// Needs Python 3 with openpyxl at the given path and waits up to 60 s. When the script fails, its
// error text is reported and the output parses to an empty array, so callers check the size before
// indexing.
QJsonArray leer_xlsx(const QString &archivo)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kLeerXlsx), archivo});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// Adds the alert launchers and a captured print preview to the common setup, and opens each modal
// window with a callback that runs inside it.
class Alertas : public Entorno {
protected:
    void SetUp() override
    {
        Entorno::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Has to follow the base SetUp, which clears the launcher.
        registrar_lanzadores_alertas();
        // Replaces the preview window: the grid's name and the page options are stored for the
        // test to compare.
        GridPrinter::setPreviewHandler([this](const GridView &g, const GridPrintOptions &o) {
            impresiones << g.objectName();
            pagina = o;
        });
    }
    void TearDown() override
    {
        // The handler captures `this`, so it is removed before the fixture goes away.
        GridPrinter::setPreviewHandler({});
        Entorno::TearDown();
    }

    // Opens the alert history of the focused device from its button and runs `paso` inside.
    void historial(const std::function<void(TFor_alertas *)> &paso)
    {
        // The callback is set up before the launch because the launch blocks while the window is
        // open. `corrio` tells afterwards whether the window appeared at all.
        auto corrio = cuandoModal(QStringLiteral("For_alertas"),
                                   [paso](QWidget *w) { paso(static_cast<TFor_alertas *>(w)); });
        ASSERT_TRUE(Launcher::run(QStringLiteral("bt_alertas_eventos")));
        EXPECT_TRUE(*corrio);
    }

    // PRIORIDAD ALERTAS from the "Alertas" menu entry.
    void prioridades(const std::function<void(TFor_priAlertas *)> &paso)
    {
        // Same scheme as in `historial`: the callback waits for the window by its object name,
        // which is what makes the static cast valid.
        auto corrio = cuandoModal(QStringLiteral("For_priAlertas"),
                                   [paso](QWidget *w) { paso(static_cast<TFor_priAlertas *>(w)); });
        Launcher::run(QStringLiteral("Alertas1"));
        EXPECT_TRUE(*corrio);
    }

    static bool direcciones_listas(TFor_alertas *w)
    {
        // Both signs are required, the button enabled again and the bar hidden, within 8 s; events
        // keep running meanwhile.
        return esperar([w] { return w->bt_direcciones->isEnabled() && !w->pb_direcciones->isVisible(); }, 8000);
    }

    QStringList impresiones;
    GridPrintOptions pagina;
};

TEST_F(Alertas, PeriodoDelDispositivoConSumaExportacionEImpresion)
{
    alerta(id, hoy(8), "BOTON SOS", -12.05, -77.04);
    alerta(id, hoy(9, 30), "MOTOR ENCENDIDO", -12.06, -77.05, 2);
    alerta(id, hoy(11), "EXCESO DE VELOCIDAD", -12.07, -77.06, 3);
    // Yesterday's alert and the other device's are decoys: of the five rows stored, three belong
    // to this device and to the default period.
    alerta(id, kAhora.addDays(-1), "AYER", -12.08, -77.07);
    alerta(otro, hoy(10), "DE OTRO", -12.09, -77.08);
    const QString archivo = carpeta.filePath(QStringLiteral("alertas.xlsx"));

    historial([&](TFor_alertas *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("ALERTAS Y EVENTOS DE: CAMION 7-NORTE"));
        // The period opens as midnight to the fixed now, 00:00 to 12:00, so the alerts at 8:00,
        // 9:30 and 11:00 fall inside it without touching the dates.
        EXPECT_EQ(w->cxDateEdit1->dateTime(), hoy(0));
        EXPECT_EQ(w->cxDateEdit2->dateTime(), kAhora);
        EXPECT_EQ(w->id, id);
        EXPECT_EQ(w->size(), QSize(841, 492));
        QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
        // Rows come oldest first; the checks on the exported sheet below rely on the same order.
        EXPECT_EQ(columna(w->cxGrid1, QStringLiteral("ALERTA")),
                  (QStringList{QStringLiteral("BOTON SOS"), QStringLiteral("MOTOR ENCENDIDO"),
                               QStringLiteral("EXCESO DE VELOCIDAD")}));
        EXPECT_EQ(columna(w->cxGrid1, QStringLiteral("NTIPO")),
                  (QStringList{QStringLiteral("ALERTA"), QStringLiteral("EVENTO"), QStringLiteral("INFRACCION")}));
        // Despite its label the footer is a count: three rows, over a text column.
        EXPECT_EQ(w->cxGrid1->footerText(QStringLiteral("ALERTA")), QStringLiteral("SUMA = 3"));
        EXPECT_EQ(w->cxGrid1->columnWidth(QStringLiteral("GEOCODE")), 300);
        EXPECT_EQ(w->cxGrid1->column(QStringLiteral("GEOCODE"))->title(), QStringLiteral("DIRECCION"));

        // The file name is queued before the click, because the dialog is asked for while the
        // click is being handled.
        archivos->answer(archivo);
        QTest::mouseClick(w->bt_exportar, Qt::LeftButton);

        QTest::mouseClick(w->bt_imprimir, Qt::LeftButton);
    });
    EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();

    const QJsonArray filas = leer_xlsx(archivo);
    // One title row plus three alerts; more rows are allowed. Since row 0 holds the titles,
    // `filas[n]` is the nth alert.
    ASSERT_GE(filas.size(), 4);
    const QJsonArray cabecera = filas[0].toArray();
    QStringList titulos;
    for (const QJsonValue &v : cabecera)
        titulos << v.toString();
    EXPECT_EQ(titulos.mid(0, 7), (QStringList{QStringLiteral("FECHA"), QStringLiteral("TIPO"), QStringLiteral("ALERTA"),
                                              QStringLiteral("LAT"), QStringLiteral("LON"), QStringLiteral("VEL"),
                                              QStringLiteral("DIRECCION")}));
    // Cell positions follow the titles checked above: 0 is the date, 1 the kind, 2 the alert and 3
    // the latitude.
    EXPECT_EQ(filas[1].toArray()[2].toString(), QStringLiteral("BOTON SOS"));
    EXPECT_EQ(filas[2].toArray()[1].toString(), QStringLiteral("EVENTO"));
    EXPECT_DOUBLE_EQ(filas[3].toArray()[3].toDouble(), -12.07);
    // The `D:` comes from the reading script and shows that the date was exported as a date cell,
    // not as text.
    EXPECT_EQ(filas[1].toArray()[0].toString(), QStringLiteral("D:2025-03-20T08:00:00"));

    ASSERT_EQ(impresiones, QStringList{QStringLiteral("cxGrid1")});
    EXPECT_EQ(pagina.page.paper, PaperSize::A4);
    EXPECT_EQ(pagina.page.orientation, QPageLayout::Landscape);
    // Millimetres for half an inch; the header and footer distances are a quarter of an inch.
    EXPECT_EQ(pagina.page.marginsMm, QMarginsF(12.7, 12.7, 12.7, 12.7));
    EXPECT_DOUBLE_EQ(pagina.page.headerMm, 6.35);
    EXPECT_DOUBLE_EQ(pagina.page.footerMm, 6.35);
    EXPECT_EQ(pagina.page.pageNumbers, PageNumbers::Numeral);
}

TEST_F(Alertas, DireccionesPorLote)
{
    // `conocidas` are the positions put in the cache beforehand and `direcciones` the addresses
    // expected, in row order. `maximo` is the progress bar's maximum, with -1 for not checked.
    struct Caso {
        const char *nombre;
        QList<std::pair<double, double>> posiciones;
        QList<std::pair<double, double>> conocidas;
        bool falla;
        int consultas_esperadas; // -1: asked at least once
        int maximo;
        QStringList direcciones;
    };
    // In "dos sin direccion" one of four positions is cached and one is 0,0, which is never looked
    // up. That leaves two requests and a maximum of 2, and the addresses return to their own rows
    // with the 0,0 row empty.
    const QList<Caso> casos = {
        {"sin filas", {}, {}, false, 0, -1, {}},
        {"filas en 0,0", {{0, 0}, {0, 0}}, {}, false, 0, 0, {QString(), QString()}},
        {"todas en la cache", {{-12.1, -77.1}, {-12.2, -77.2}}, {{-12.1, -77.1}, {-12.2, -77.2}}, false, 0, 0,
         {QStringLiteral("CONOCIDA"), QStringLiteral("CONOCIDA")}},
        {"dos sin direccion", {{-12.1, -77.1}, {-12.3, -77.3}, {0, 0}, {-12.4, -77.4}}, {{-12.1, -77.1}}, false, 2, 2,
         {QStringLiteral("CONOCIDA"), QStringLiteral("AV. LAT -12.3"), QString(), QStringLiteral("AV. LAT -12.4")}},
        {"el geocodificador falla", {{-12.5, -77.5}}, {}, true, -1, 1, {QString()}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // All cases share one fixture, so the alerts and the cache of the previous case are
        // removed first.
        m.admin->execute(QStringLiteral("DELETE FROM alertas WHERE ID_DISPOSITIVO = :i"), {{QStringLiteral("i"), id}});
        Rastreo->GeoCache_Clear();
        for (const auto &[la, lo] : c.conocidas)
            Rastreo->GeoCache_Set(TRastreo::GeoKey(la, lo), QStringLiteral("CONOCIDA"));
        // Alerts are one minute apart, 08:01, 08:02 and so on, so the grid lists them in the order
        // of `posiciones`.
        int minuto = 0;
        for (const auto &[la, lo] : c.posiciones)
            alerta(id, hoy(8, ++minuto), "BOTON SOS", la, lo);
        // Set before the window opens, since the server's handler reads both as soon as requests
        // arrive.
        geocoder_falla = c.falla;
        consultas = 0;
        historial([&](TFor_alertas *w) {
            QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
            EXPECT_EQ(columna(w->cxGrid1, QStringLiteral("GEOCODE")).size(), c.posiciones.size());
            QTest::mouseClick(w->bt_direcciones, Qt::LeftButton);
            // With nothing to ask, the batch may be over by the time the click returns, so the
            // running state is checked just for cases that reach the server.
            if (c.consultas_esperadas != 0) {
                // The batch runs off the window's thread: its progress shows meanwhile.
                EXPECT_FALSE(w->bt_direcciones->isEnabled());
                EXPECT_TRUE(w->pb_direcciones->isVisible());
                EXPECT_EQ(w->pb_direcciones->maximum(), c.maximo);
            }
            // The addresses are written by the batch, so the column cannot be compared until it
            // has ended.
            ASSERT_TRUE(direcciones_listas(w));
            if (c.maximo >= 0) {
                EXPECT_EQ(w->pb_direcciones->maximum(), c.maximo);
            }
            // A failed lookup leaves its address empty; the check after the window closes confirms
            // that it raises no dialog either.
            EXPECT_EQ(columna(w->cxGrid1, QStringLiteral("GEOCODE")), c.direcciones);
        });
        // In the failing case the number of attempts is left open; it is enough that the server
        // was asked.
        if (c.consultas_esperadas >= 0)
            EXPECT_EQ(consultas.load(), c.consultas_esperadas);
        else
            EXPECT_GT(consultas.load(), 0); // asked, and failed
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();
    }
}

TEST_F(Alertas, VerPosicionYSeguirAlDispositivo)
{
    alerta(id, hoy(8), "BOTON SOS", -12.0464, -77.0428);
    alerta(id, hoy(9), "MOTOR APAGADO", -12.1, -77.03);

    // Opens the grid's menu on a row and picks "Ver posición"; `paso` runs in the position window.
    auto ver_posicion = [](TFor_alertas *w, int fila, std::function<void(TFor_posicion *)> paso) {
        // Selects the row first, because the menu entry acts on the current alert.
        clic(w->cxGrid1, fila, QStringLiteral("ALERTA"));
        QTreeView *v = w->cxGrid1->tableView();
        const QPoint centro = v->visualRect(indice(w->cxGrid1, fila, QStringLiteral("ALERTA"))).center();
        auto corrio = cuandoModal(QStringLiteral("For_posicion"),
                                   [paso](QWidget *p) { paso(static_cast<TFor_posicion *>(p)); });
        // Simulated mouse clicks from QTest do not produce a context menu event, so it is built by
        // hand with the position both in the viewport and on the screen.
        QContextMenuEvent ev(QContextMenuEvent::Mouse, centro, v->viewport()->mapToGlobal(centro));
        QApplication::sendEvent(v->viewport(), &ev);
        ASSERT_TRUE(w->pm_alertas->isVisible());
        // The entry is clicked at its own rectangle in the menu, which exists only while the menu
        // is visible; hence the assertion before it.
        QTest::mouseClick(w->pm_alertas, Qt::LeftButton, {}, w->pm_alertas->actionGeometry(w->Verposicion1).center());
        // The position window may open after the click has returned, so its step is awaited for up
        // to 10 s.
        EXPECT_TRUE(esperar([corrio] { return *corrio; }, 10000));
    };

    // Kept outside the callback, so the result can be checked after the window is gone.
    bool sigue_abierta = false;
    historial([&](TFor_alertas *w) {
        QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
        EXPECT_EQ(w->Verposicion1->text(), QStringLiteral("Ver posición"));
        // Closed without following: the alerts stay.
        ver_posicion(w, 1, [](TFor_posicion *p) {
            // Row 1 is the 09:00 alert and row 0 the 08:00 one, so the two visits must show
            // different positions. Coordinates arrive as text, with no trailing zeros.
            EXPECT_EQ(p->latitud, QStringLiteral("-12.1"));
            EXPECT_EQ(p->longitud, QStringLiteral("-77.03"));
            EXPECT_EQ(p->alerta, QString());
        });
        sigue_abierta = w->isVisible();
        // Following the device focuses it in the main list and closes the alerts.
        ver_posicion(w, 0, [](TFor_posicion *p) {
            EXPECT_EQ(p->latitud, QStringLiteral("-12.0464"));
            EXPECT_EQ(p->longitud, QStringLiteral("-77.0428"));
            QTest::mouseClick(p->bt_ir_dispositivo, Qt::LeftButton);
        });
        // Checked inside the callback, while `w` is still valid.
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(sigue_abierta);
    // A single entry: looking at the position without following focused nothing.
    EXPECT_EQ(principal->enfocados, QStringList{id});
}

// --- PRIORIDAD ALERTAS ----------------------------------------------------------------------------

// The rows of the user's sound file: "ALERTA|SONIDO|COLOR".
QStringList archivo_sonidos()
{
    // Loads the file into a table of its own, so the result shows what is on disk and not what the
    // window holds in memory.
    MemTable t(QStringLiteral("leido"));
    const QString ruta = Dat_base->archivo_sonidos();
    // A marker instead of an empty list, which tells a file never written from one saved with no
    // rows.
    if (!QFileInfo::exists(ruta))
        return {QStringLiteral("<sin archivo>")};
    t.loadFromFile(ruta);
    QStringList filas;
    // The colour is written in hexadecimal without padding, so zero reads as "0".
    for (t.first(); !t.eof(); t.next())
        filas << t.field(QStringLiteral("ALERTA")).asString() + QLatin1Char('|')
                     + t.field(QStringLiteral("RUTA_SONIDO")).asString() + QLatin1Char('|')
                     + QString::number(t.field(QStringLiteral("COLOR_ALERTA")).asLargeInt(), 16);
    return filas;
}

// Opens the cell editor of a row's field with a click and F2.
QWidget *editor(GridView *g, int fila, const QString &campo)
{
    // The click makes the cell current and F2 opens its editor. The result is null when the cell
    // has none, so callers check the cast before using it.
    QTreeView *v = g->tableView();
    const QModelIndex i = indice(g, fila, campo);
    v->scrollTo(i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
    QTest::keyClick(v, Qt::Key_F2);
    return v->indexWidget(i);
}

// Picks the swatch number `n` of a colour picker's list.
void muestra(ColorPicker *p, int n)
{
    // F4 opens the list, and the swatch is clicked by its position in it, counted from 0.
    p->setFocus();
    QTest::keyClick(p, Qt::Key_F4);
    QAbstractItemView *lista = p->view();
    const QPoint en = lista->visualRect(lista->model()->index(n, 0)).center();
    QTest::mousePress(lista->viewport(), Qt::LeftButton, {}, en);
    QTest::mouseRelease(lista->viewport(), Qt::LeftButton, {}, en);
    QApplication::processEvents();
}

void pulsar(Navigator *nav, Navigator::Button b)
{
    // A click on a disabled button does nothing and would go unnoticed; the button's number is
    // printed to tell which one it was.
    ASSERT_TRUE(nav->button(b)->isEnabled()) << int(b);
    QTest::mouseClick(nav->button(b), Qt::LeftButton);
}

TEST_F(Alertas, PrioridadesGuardanElArchivoEnCadaGuardadoYBorrado)
{
    Launcher::window(For_priAlertas); // the flag goes up only while the window is open
    prioridades([&](TFor_priAlertas *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("PRIORIDAD ALERTAS"));
        // Exactly one `true`: opening the window raises the flag once, and nothing lowers it
        // before the close.
        EXPECT_EQ(principal->editando_sonidos, QList<bool>{true});
        for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last})
            EXPECT_FALSE(w->nav->isButtonVisible(b));
        for (Navigator::Button b : {Navigator::Insert, Navigator::Delete, Navigator::Edit, Navigator::Post,
                                    Navigator::Cancel, Navigator::Refresh})
            EXPECT_TRUE(w->nav->isButtonVisible(b));

        // The row is filled cell by cell. Opening the next editor moves the focus and so commits
        // the previous cell, and posting commits the last one.
        pulsar(w->nav, Navigator::Insert);
        auto *alerta = qobject_cast<QComboBox *>(editor(w->cxGrid1, 0, QStringLiteral("ALERTA")));
        ASSERT_NE(alerta, nullptr);
        EXPECT_EQ(alerta->count(), 9);
        ASSERT_TRUE(elegir_entrada(alerta, QStringLiteral("SEÑAL GPS")));
        auto *sonido = qobject_cast<QComboBox *>(editor(w->cxGrid1, 0, QStringLiteral("RUTA_SONIDO")));
        ASSERT_NE(sonido, nullptr);
        ASSERT_TRUE(elegir_entrada(sonido, QStringLiteral("alarm_2")));
        auto *color = qobject_cast<ColorPicker *>(editor(w->cxGrid1, 0, QStringLiteral("COLOR_ALERTA")));
        ASSERT_NE(color, nullptr);
        // Swatch 12 is stored as ff0000. The red part sits in the lowest byte, so this value is
        // blue, not red.
        muestra(color, 12); // blue
        EXPECT_EQ(archivo_sonidos(), QStringList{QStringLiteral("<sin archivo>")}); // nothing saved before the post
        pulsar(w->nav, Navigator::Post);
        EXPECT_EQ(archivo_sonidos(), QStringList{QStringLiteral("SEÑAL GPS|alarm_2|ff0000")});

        // A typed sound name is taken too, and the colour changes.
        pulsar(w->nav, Navigator::Insert);
        // The new row takes the place above the first one, as the file's order below confirms, so
        // the editors address row 0 again.
        auto *otra = qobject_cast<QComboBox *>(editor(w->cxGrid1, 0, QStringLiteral("ALERTA")));
        ASSERT_NE(otra, nullptr);
        ASSERT_TRUE(elegir_entrada(otra, QStringLiteral("BOTON SOS")));
        auto *escrito = qobject_cast<QComboBox *>(editor(w->cxGrid1, 0, QStringLiteral("RUTA_SONIDO")));
        ASSERT_NE(escrito, nullptr);
        // The present text is selected so that typing replaces it; Return then commits the name,
        // which is not in the list.
        escrito->lineEdit()->selectAll();
        QTest::keyClicks(escrito->lineEdit(), QStringLiteral("sirena"));
        QTest::keyClick(escrito, Qt::Key_Return);
        QApplication::processEvents();
        pulsar(w->nav, Navigator::Post);
        // The colour was never touched in this row and is saved as 0.
        EXPECT_EQ(archivo_sonidos(), (QStringList{QStringLiteral("BOTON SOS|sirena|0"), QStringLiteral("SEÑAL GPS|alarm_2|ff0000")}));

        // Deleting asks first: No keeps the row and the file, Yes removes both.
        clic(w->cxGrid1, 1, QStringLiteral("ALERTA"));
        // The click must also move the table's current record, since that is the one the delete
        // button removes.
        EXPECT_EQ(Dat_base->MT_alertaSonido->field(QStringLiteral("ALERTA")).asString(), QStringLiteral("SEÑAL GPS"));
        // Answers are queued before the press, because the question is asked while the press is
        // being handled.
        dialogos->answerNo();
        pulsar(w->nav, Navigator::Delete);
        EXPECT_EQ(dialogos->lastText(), QStringLiteral("¿DESEA ELIMINAR EL REGISTRO?"));
        EXPECT_EQ(Dat_base->MT_alertaSonido->recordCount(), 2);
        EXPECT_EQ(archivo_sonidos().size(), 2);
        dialogos->answerYes();
        pulsar(w->nav, Navigator::Delete);
        // The file is written again on the delete itself, with no post in between.
        EXPECT_EQ(archivo_sonidos(), QStringList{QStringLiteral("BOTON SOS|sirena|0")});
        EXPECT_EQ(columna(w->cxGrid1, QStringLiteral("ALERTA")), QStringList{QStringLiteral("BOTON SOS")});
    });
    // Closing adds one `false`, and neither the saves nor the deletes changed the flag.
    EXPECT_EQ(principal->editando_sonidos, (QList<bool>{true, false}));
}

TEST_F(Alertas, LaBanderaBajaAunqueFalleElGuardado)
{
    // The user's sound folder cannot be made: a plain file stands in its way.
    const QString estorbo = carpeta.filePath(QStringLiteral("Recursos"));
    QFile f(estorbo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // `Recursos` is a file, so no folder can be made below it and saving the table has to fail.
    Dat_zaruruzeza->ruta_sonidos = estorbo + QStringLiteral("/sonidos");
    prioridades([&](TFor_priAlertas *w) {
        pulsar(w->nav, Navigator::Insert);
        auto *alerta = qobject_cast<QComboBox *>(editor(w->cxGrid1, 0, QStringLiteral("ALERTA")));
        ASSERT_NE(alerta, nullptr);
        ASSERT_TRUE(elegir_entrada(alerta, QStringLiteral("BATERIA BAJA")));
        QTest::mouseClick(w->nav->button(Navigator::Post), Qt::LeftButton);
        // Makes sure there is a dialog before `last()` is used; its icon shows that the failure
        // reached the user.
        ASSERT_FALSE(dialogos->shown().isEmpty());
        EXPECT_EQ(dialogos->shown().last().icon, Dialogs::Icon::Error);
        // The row may or may not still be in edit after the failed post. Cancelling when possible
        // lets the window close with no change pending.
        if (w->nav->button(Navigator::Cancel)->isEnabled())
            QTest::mouseClick(w->nav->button(Navigator::Cancel), Qt::LeftButton);
    });
    // The same pair as after a normal session: the failed save does not leave the flag raised.
    EXPECT_EQ(principal->editando_sonidos, (QList<bool>{true, false}));
}

TEST_F(Alertas, SelectorDeSonidoGuardaLaRutaCompleta)
{
    const QString wav = carpeta.filePath(QStringLiteral("sirena.wav"));
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Four bytes will do, as the test compares the stored path and not the sound.
    f.write("RIFF");
    f.close();
    // Shown without a modal loop, so the steps run in line and need no callback.
    TFor_sonidosAlerta *w = Launcher::window(For_sonidosAlerta);
    w->inicializar(QStringLiteral("MOTOR APAGADO"));
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Seleccionar sonido"));
    // A cancelled file dialog must not leave a half-made row behind, which is why the table is
    // checked for emptiness before a file is chosen.
    archivos->cancelOpen();
    QTest::mouseClick(w->bt_elegir, Qt::LeftButton);
    EXPECT_TRUE(Dat_base->MT_alertaSonido->isEmpty());
    archivos->answerOpen(wav);
    QTest::mouseClick(w->bt_elegir, Qt::LeftButton);
    // Choosing a file saves at once: the alert named in `inicializar`, the full path of the file
    // and colour 0.
    EXPECT_EQ(archivo_sonidos(), QStringList{QStringLiteral("MOTOR APAGADO|") + wav + QStringLiteral("|0")});
    w->close();
}

} // namespace

