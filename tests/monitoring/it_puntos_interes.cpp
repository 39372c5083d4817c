// The points-of-interest editor against the sandbox, opened from the signed-in main window and
// driven by clicks and keys: the file import with its encodings and bad lines, delete-all for a
// super-user, the nearby search at its radius, the map click that starts a point, and the export.
#include "Fo_agregar_p_interes.h"
#include "ReglasPuntosInteres.h"
#include "ScriptedFileDialogs.h"
#include "Lanzadores_cercas.h"
#include "SesionPrincipal.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "map/MapShapes.h"
#include "map/MapView.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSpinBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeView>

using namespace sesion;

namespace {

// Fixture for the tests below. SetUp leaves a fresh user in u; a test writes its points straight
// into the database, signs in, and hands the steps for the editor to enVentanaModal before it
// triggers whatever opens the window. That order matters: the steps run while the window is up,
// and the code after the trigger checks what the editor left in the database and on the main map.
class Puntos : public SesionPrincipal {
protected:
    // Set in the constructor because the test framework calls SetUp only after construction, so
    // the value is in place before SesionPrincipal::SetUp runs.
    Puntos() { lanzadores = registrar_lanzadores_cercas; }

    ScriptedFileDialogsScope archivos;
    // Holds the import and export files; the directory and its contents are removed when the
    // fixture is destroyed.
    QTemporaryDir dir;
    Usuario u;

    void SetUp() override
    {
        SesionPrincipal::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so without
        // this check the user would be created on a session that was never set up.
        if (HasFatalFailure() || IsSkipped())
            return;
        u = nuevoUsuario();
    }

    // Writes the row through the admin connection, bypassing the editor and its rules. The tests
    // call it before signing in.
    void punto(const Usuario &dueno, const QString &nombre, double lat, double lon)
    {
        admin->execute("insert into p_interes (usuario, descripcion, lat, lon, visible) values (:u, :d, :la, :lo, 1)",
                       {{"u", dueno.codigo}, {"d", nombre}, {"la", lat}, {"lo", lon}});
    }
    // Names of the user's points in the database, in the order they were written.
    QStringList nombres(const Usuario &dueno)
    {
        QStringList out;
        // Ordering by codigo makes the list comparable with the order of an import file. It reads
        // the table and not the editor's dataset, so an edit that was never posted does not show
        // up here.
        QSqlQuery q = admin->run("select descripcion from p_interes where usuario = ? order by codigo", {dueno.codigo}, true);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Writes the bytes exactly as given: the file is opened without text mode, so CRLF, NUL and
    // byte order marks survive. The counter gives each call its own name, and the file is closed
    // when f goes out of scope, before the path is used.
    QString archivo(const QByteArray &contenido)
    {
        static int n = 0;
        const QString ruta = dir.filePath(QStringLiteral("puntos%1.csv").arg(++n));
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        return ruta;
    }
    // Reads the global at each call instead of keeping a copy, so steps handed over in advance
    // find the window that exists when they run.
    TFor_agregar_p_interes *w() const { return For_agregar_p_interes; }
    void abrirDesdeMenu() { For_principal->accion("Puntosdeinteres1")->trigger(); }
    // Row index in the dataset's record order, which the tests pass on as the grid row to click.
    // The first match wins when a name is repeated, and -1 means the name is absent.
    int filaDe(const QString &nombre) const
    {
        DataSet &q = *Dat_base->Q_p_interes;
        for (int i = 0; i < q.recordCount(); ++i)
            if (q.valueAt(i, q.field("descripcion")).toString() == nombre)
                return i;
        return -1;
    }
};

} // namespace

// Each case imports one file and compares three results: the names stored, the message shown and
// the stars on the main map. Lines before a bad one stay imported and those after it are not read,
// so "1;2;A", "abc;2.5;X", "3;4;B" leaves only A.
TEST_F(Puntos, ImportReadsEachEncodingAndStopsAtTheFirstBadLine)
{
    ingresar(u);
    ASSERT_TRUE(For_principal->accion("Puntosdeinteres1")->isEnabled());
    const QString formato = ReglasPuntosInteres::kFormatoNoValido;
    const struct {
        const char *caso;
        // Raw bytes, since the encoding is what is tested. Some literals are split because a digit
        // right after an escape would become part of it, as in "\xBF" "1". The UTF-16 case gives
        // its length because it holds NULs: a 2-byte mark plus five 2-byte characters make 12.
        QByteArray contenido;
        // Only the first two separators split a line, so "TIENDA;NORTE" is one name. A name of 75
        // letters is cut to 60 without a message.
        QStringList nombres;
        // Empty when no dialog may appear. Otherwise it is the format text followed by what the
        // bad line holds after its separators: "X" for "abc;2.5;X", "2.5" for "1.5;2.5", and
        // nothing for an empty line.
        QString mensaje;
    } casos[] = {
        {"UTF-8", "-0.180653;-78.467834;OFICINA CENTRAL\r\n-12.1;-77.0;TIENDA;NORTE\r\n",
         {"OFICINA CENTRAL", "TIENDA;NORTE"}, {}},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" "1;2;ÑANDÚ CALLE", {"ÑANDÚ CALLE"}, {}},
        {"Windows-1252", "1;2;CAMI\xD3N \x80\n", {QString::fromUtf8("CAMIÓN €")}, {}},
        {"UTF-16 LE", QByteArray("\xFF\xFE" "1\0;\0" "2\0;\0\xD1\0", 12), {"Ñ"}, {}},
        {"bad number in the middle", "1;2;A\nabc;2.5;X\n3;4;B\n", {"A"}, formato + "X"},
        {"no second separator", "1;2;A\n1.5;2.5\n", {"A"}, formato + "2.5"},
        {"comma decimals", "1,5;2,5;X", {}, formato + "X"},
        {"latitude out of range", "95;0;FUERA", {}, formato + "FUERA"},
        {"longitude out of range", "0;-180.5;FUERA", {}, formato + "FUERA"},
        {"header line", "LAT;LON;NOMBRE\n1;2;A", {}, formato + "NOMBRE"},
        {"empty line", "1;2;A\n\n3;4;B", {"A"}, formato},
        {"long name", "1;2;" + QByteArray(75, 'N'), {QString(60, QLatin1Char('N'))}, {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Points and messages would pile up from case to case, and each comparison expects only
        // those of its own file.
        admin->execute("delete from p_interes where usuario = :u", {{"u", u.codigo}});
        dialogos->clear();
        archivos->answerOpen(archivo(c.contenido));
        enVentanaModal([&](QDialog *) { clic(w()->bt_importar); });
        abrirDesdeMenu();
        EXPECT_EQ(nombres(u), c.nombres);
        EXPECT_EQ(dialogos->texts(), c.mensaje.isEmpty() ? QStringList() : QStringList{c.mensaje});
        // The main map's layer shows what was imported.
        EXPECT_EQ(For_principal->map->findGroup("poi")->stars().size(), c.nombres.size());
    }
    // Must be fatal: first() on an empty list is not allowed.
    ASSERT_FALSE(archivos->openRequests().isEmpty());
    EXPECT_TRUE(archivos->openRequests().first().filter.contains("*.csv"));

    // The coordinates are stored as read.
    admin->execute("delete from p_interes where usuario = :u", {{"u", u.codigo}});
    archivos->answerOpen(archivo("-0.180653;-78.467834;OFICINA CENTRAL"));
    enVentanaModal([&](QDialog *) { clic(w()->bt_importar); });
    abrirDesdeMenu();
    // Read back from the table and compared as doubles, so a column or parser that kept only
    // single precision would fail on -78.467834.
    QSqlQuery q = admin->run("select lat, lon from p_interes where usuario = ?", {u.codigo}, true);
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), -0.180653);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), -78.467834);

    // A cancelled dialog imports nothing.
    archivos->cancelOpen();
    // The point of the previous import is still there, so the check after it also shows that
    // cancelling removes nothing.
    enVentanaModal([&](QDialog *) { clic(w()->bt_importar); });
    abrirDesdeMenu();
    EXPECT_EQ(nombres(u), QStringList({"OFICINA CENTRAL"}));
}

TEST_F(Puntos, ImportIsRefusedWhileAPointIsBeingEdited)
{
    punto(u, "ALMACEN", -12.0, -77.0);
    ingresar(u);
    enVentanaModal([&](QDialog *) {
        clic(w()->nav_puntos, Navigator::Edit);
        escribirCelda(w()->gr_puntos, 0, "descripcion", "ALMACEN NUEVO");
        // A failed ASSERT inside a lambda leaves only the lambda; the test body goes on after the
        // window.
        ASSERT_EQ(Dat_base->Q_p_interes->state(), DataSetState::Edit);
        clic(w()->bt_importar);
        EXPECT_EQ(dialogos->texts(), QStringList{ReglasPuntosInteres::kImportarEnEdicion});
        // No file answer was scripted, and none is asked for: the refusal comes before the file
        // dialog opens.
        EXPECT_TRUE(archivos->openRequests().isEmpty());
        // The edit is the user's: neither posted nor lost.
        EXPECT_EQ(Dat_base->Q_p_interes->state(), DataSetState::Edit);
        EXPECT_EQ(Dat_base->Q_p_interes->field("descripcion").asString(), "ALMACEN NUEVO");
        clic(w()->nav_puntos, Navigator::Post);
    });
    abrirDesdeMenu();
    EXPECT_EQ(nombres(u), QStringList({"ALMACEN NUEVO"}));
}

TEST_F(Puntos, DeleteAllAsksFirstAndLeavesTheSubUsersPoints)
{
    // The user from SetUp plays no part here. This test needs a pair linked through superior, so
    // that the editor shows points of two owners.
    const Usuario jefe = nuevoUsuario({.superusuario = true});
    const Usuario hijo = nuevoUsuario({.superior = jefe.codigo});
    punto(jefe, "BASE 1", -12.0, -77.0);
    punto(jefe, "BASE 2", -12.1, -77.1);
    punto(hijo, "DEL HIJO", -12.2, -77.2);
    ingresar(jefe);
    enVentanaModal([&](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Agregar Lugar Favorito");
        // A super-user's editor also holds the sub-users' points.
        ASSERT_EQ(w()->gr_puntos->rowCount(), 3);
        EXPECT_EQ(w()->gr_puntos->footerText("descripcion"), "3");
        // Esc presses the delete-all button; unanswered, the question takes its default: No.
        QTest::keyClick(d, Qt::Key_Escape);
        ASSERT_EQ(dialogos->shown().size(), 1);
        const Dialogs::Request pregunta = dialogos->shown().first();
        EXPECT_EQ(pregunta.title, "ELIMINACION DE PUNTOS DE INTERES");
        EXPECT_EQ(pregunta.text, "¿ESTA SEGURO DE ELIMINAR TODOS LOS PUNTOS DE INTERES?");
        EXPECT_EQ(pregunta.buttons, Dialogs::Buttons::YesNo);
        EXPECT_EQ(pregunta.defaultAnswer, Dialogs::Answer::No);
        // Esc normally closes a dialog, so a window still visible shows that the key went to the
        // button instead.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(w()->gr_puntos->rowCount(), 3);
        // The answer is queued before the click because the question is asked during it. Of three
        // rows the two of jefe go and the one of hijo stays.
        dialogos->answerYes();
        clic(w()->bt_eliminar_todos);
        EXPECT_EQ(w()->gr_puntos->rowCount(), 1);
    });
    abrirDesdeMenu();
    EXPECT_EQ(nombres(jefe), QStringList());
    EXPECT_EQ(nombres(hijo), QStringList({"DEL HIJO"}));
    ASSERT_EQ(For_principal->map->findGroup("poi")->stars().size(), 1);
    EXPECT_EQ(For_principal->map->findGroup("poi")->stars().first()->name(), "DEL HIJO");
}

TEST_F(Puntos, NearbyDevicesOfTheFocusedPointAtTheRadiusInWholeMetres)
{
    // Along a meridian one metre is 1 / 111194.93 degrees (radius 6371 km).
    const double grado = 6371.0 * 3.14159265358979323846 / 180.0 * 1000;
    punto(u, "ALMACEN", -12.0, -77.0);
    punto(u, "LEJANO", -13.0, -78.0);
    // Offsets run due north, so the distance is the number written: 500.6 m and 501.2 m. In whole
    // metres they become 500 and 501, so a radius of 500 takes the first and not the second.
    nuevoDispositivo(u, "a borde", "A-1", -12.0 + 500.6 / grado, -77.0, {.voltaje = 12.5});
    nuevoDispositivo(u, "b fuera", "B-2", -12.0 + 501.2 / grado, -77.0, {.voltaje = 11.0});
    // Inserted last but nearest, so the expected order cannot come from insertion order.
    nuevoDispositivo(u, "c encima", "C-3", -12.0, -77.0, {.voltaje = 13.0});
    ingresar(u);
    enVentanaModal([&](QDialog *) {
        EXPECT_EQ(w()->se_radio->value(), 500);
        const int almacen = filaDe("ALMACEN");
        ASSERT_GE(almacen, 0);
        // The search takes its centre from the focused row, so the click has to come before the
        // change of tab.
        clicCelda(w()->gr_puntos, almacen, "descripcion");
        w()->pc_puntos->setCurrentIndex(1);
        clic(w()->bt_cercanos);
        GridView *g = w()->gr_cercanos;
        QStringList filas;
        // Rows are taken in the order the grid shows them, which makes the comparison below a
        // check of the sorting too.
        for (int r : g->shownSourceRows())
            filas << g->cellText(r, *g->column("punto")) + "|" + g->cellText(r, *g->column("dispositivo")) + "|" +
                         g->cellText(r, *g->column("distancia")) + "|" + g->cellText(r, *g->column("bat"));
        // Nearest first: 0 m, then 500.6 m counted as 500.
        EXPECT_EQ(filas, QStringList({"ALMACEN|C ENCIMA - C-3|0|13", "ALMACEN|A BORDE - A-1|500|12.5"}));
        EXPECT_EQ(g->footerText("dispositivo"), "2");
        // One more metre takes the device at 501.2 m.
        w()->se_radio->setValue(501);
        clic(w()->bt_cercanos);
        EXPECT_EQ(w()->VT_dispositivos_cercanos->recordCount(), 3);
        // Only the focused point counts.
        w()->pc_puntos->setCurrentIndex(0);
        // LEJANO lies a whole degree of latitude away, over 111 km, so nothing is in range. A
        // count of 0 also shows that a new search replaces the old list.
        clicCelda(w()->gr_puntos, filaDe("LEJANO"), "descripcion");
        w()->pc_puntos->setCurrentIndex(1);
        clic(w()->bt_cercanos);
        EXPECT_EQ(w()->VT_dispositivos_cercanos->recordCount(), 0);
    });
    abrirDesdeMenu();
    // Every show starts again: empty list, 500 m.
    enVentanaModal([&](QDialog *) {
        EXPECT_EQ(w()->VT_dispositivos_cercanos->recordCount(), 0);
        EXPECT_EQ(w()->se_radio->value(), 500);
    });
    abrirDesdeMenu();
}

TEST_F(Puntos, AMapClickInPointModeStartsAPointThere)
{
    ingresar(u);
    QPushButton *b = boton("bt_punto_interes");
    ASSERT_TRUE(b->isEnabled());
    b->click();
    EXPECT_TRUE(For_principal->punto_interes);
    EXPECT_FALSE(b->isEnabled());
    MapView *mapa = For_principal->map;
    // The size is fixed before the pixel is turned into coordinates, because the conversion
    // depends on it. The click further down uses the same pixel and must give the same position.
    mapa->resize(600, 400);
    const GeoPoint p = mapa->toGeo(QPointF(80, 330));
    // Here the map click opens the editor, not the menu, so the steps are registered before that
    // click.
    enVentanaModal([&](QDialog *) {
        DataSet &q = *Dat_base->Q_p_interes;
        ASSERT_EQ(q.state(), DataSetState::Insert);
        EXPECT_DOUBLE_EQ(q.field("lat").asFloat(), p.lat);
        EXPECT_DOUBLE_EQ(q.field("lon").asFloat(), p.lon);
        EXPECT_EQ(q.field("usuario").asLargeInt(), u.codigo);
        // Lower case and an apostrophe on purpose: the name must come back in capitals, and the
        // quote must survive being written to the database.
        escribirCelda(w()->gr_puntos, 0, "descripcion", "porton d'oro");
        clic(w()->nav_puntos, Navigator::Post);
        EXPECT_EQ(dialogos->texts(), QStringList());
    });
    MapTest::click(mapa, QPointF(80, 330));
    // Point mode lasts for one click; the button is available again afterwards.
    EXPECT_FALSE(For_principal->punto_interes);
    EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(nombres(u), QStringList({"PORTON D'ORO"}));
    ASSERT_EQ(mapa->findGroup("poi")->stars().size(), 1);
    EXPECT_EQ(mapa->findGroup("poi")->stars().first()->name(), "PORTON D'ORO");

    // Left unsaved, a point started by a click is dropped when the editor closes.
    b->click();
    enVentanaModal([&](QDialog *) {
        // Row 0 is the point saved above, so the new one is row 1. It is typed but never posted.
        escribirCelda(w()->gr_puntos, 1, "descripcion", "SIN GUARDAR");
    });
    MapTest::click(mapa, QPointF(90, 300));
    EXPECT_EQ(Dat_base->Q_p_interes->state(), DataSetState::Browse);
    EXPECT_EQ(nombres(u), QStringList({"PORTON D'ORO"}));
}

TEST_F(Puntos, TypingEditsOnlyAfterEditOrWithAutoEdition)
{
    punto(u, "ALMACEN", -12.0, -77.0);
    ingresar(u);
    enVentanaModal([&](QDialog *) {
        EXPECT_FALSE(w()->chk_autoedicion->isChecked());
        // The cell has the focus, so the key does reach the grid; staying in Browse means it was
        // ignored.
        clicCelda(w()->gr_puntos, 0, "descripcion");
        QTest::keyClicks(w()->gr_puntos->tableView(), "X");
        EXPECT_EQ(Dat_base->Q_p_interes->state(), DataSetState::Browse);
        w()->chk_autoedicion->click();
        // No Edit button is pressed here: typing alone must start the edit. The note is stored as
        // typed, unlike the name, which is turned into capitals.
        escribirCelda(w()->gr_puntos, 0, "notas", "porton azul");
        EXPECT_EQ(Dat_base->Q_p_interes->state(), DataSetState::Edit);
        clic(w()->nav_puntos, Navigator::Post);
    });
    abrirDesdeMenu();
    EXPECT_EQ(admin->scalar("select notas from p_interes where usuario = :u", {{"u", u.codigo}}).toString(), "porton azul");
    // The next show starts with AUTOEDICION off again.
    enVentanaModal([&](QDialog *) { EXPECT_FALSE(w()->chk_autoedicion->isChecked()); });
    abrirDesdeMenu();
}

TEST_F(Puntos, ExportWritesTheGridAsXlsx)
{
    punto(u, "ALMACEN", -12.0, -77.0);
    punto(u, "TIENDA", -12.5, -77.5);
    ingresar(u);
    const QString ruta = dir.filePath("puntos.xlsx");
    archivos->answer(ruta);
    enVentanaModal([&](QDialog *) { clic(w()->bt_exportar); });
    abrirDesdeMenu();
    ASSERT_TRUE(QFile::exists(ruta));
    // Reads the workbook with a separate library, so the export is not checked by its own code.
    // Only the first two columns of each row are printed, as JSON.
    const char *lector = R"PY(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([[c for c in row[:2]] for row in ws.iter_rows(values_only=True)]))
)PY";
    QProcess p;
    // The system's Python, where the Debian reader packages live.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                              : QStringLiteral("python3");
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(lector), ruta});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QJsonArray filas = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // If the script fails, its output is empty, the array has no rows and the error text is shown
    // here. The minimum of 3 is the heading plus two points; extra rows are accepted.
    ASSERT_GE(filas.size(), 3) << p.readAllStandardError().toStdString();
    EXPECT_EQ(filas.at(0).toArray().at(0).toString(), "PUNTO DE INTERES");
    EXPECT_EQ(filas.at(0).toArray().at(1).toString(), "LAT");
    QStringList nombresExportados;
    for (int i = 1; i < filas.size(); ++i)
        nombresExportados << filas.at(i).toArray().at(0).toString();
    EXPECT_TRUE(nombresExportados.contains("ALMACEN"));
    EXPECT_TRUE(nombresExportados.contains("TIENDA"));
}

TEST_F(Puntos, TheGridOpensWithItsFirstColumnInSight)
{
    // Nineteen long names widen the first column so that the grid has something to scroll.
    for (int i = 1; i <= 19; ++i)
        punto(u, QStringLiteral("CLIENTE - PUNTO DE ENTREGA NUMERO %1").arg(i), -12.0 - i / 100.0, -77.0);
    ingresar(u);
    // Starting at -1 makes the checks at the end fail if the steps never ran.
    int desplazado = -1, maximo = -1;
    QString primera;
    enVentanaModal([&](QDialog *) {
        QTreeView *v = w()->gr_puntos->tableView();
        desplazado = v->horizontalScrollBar()->value();
        maximo = v->horizontalScrollBar()->maximum();
        // Asks which column lies at the left edge of the view, so both a scrolled grid and a moved
        // column would be noticed.
        primera = v->model()->headerData(v->header()->logicalIndexAt(0), Qt::Horizontal).toString();
        w()->reject();
    });
    abrirDesdeMenu();
    // Without a scroll range, a position of 0 would prove nothing.
    EXPECT_GT(maximo, 0);
    EXPECT_EQ(desplazado, 0);
    EXPECT_EQ(primera, "PUNTO DE INTERES");
}
