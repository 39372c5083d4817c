// The maintenance window against the sandbox, driven through its widgets: the first tab after
// inicializar, the pending query with its colours and counters, the legend following the tab,
// the done check box, the quick guide, the document pictures and the export.
#include "EntornoMantenimiento.h"
#include "PruebaVentanas.h"
#include "Fo_ayudaMantenimientos.h"
#include "Fo_mantenimientos.h"
#include "ScriptedFileDialogs.h"
#include "ui/EditorWidgets.h"
#include "ui/Navigator.h"
#include "ddevexpress.h"
#include "dataset/DataSetModel.h"
#include "grid/GridView.h"
#include "ui/RegisterStatus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace entorno;
using namespace prueba;

namespace {

// Fixture that builds one window per test over a prepared sandbox. SetUp creates the test's
// device, one kind of event and the shown window; TearDown destroys the window and closes the
// environment. The tests press real buttons and tabs, then compare three views of the result: what
// the widgets show, the state of the window's datasets, and the rows in the database read through
// e.valor.
class Ventana : public ::testing::Test {
protected:
    EntornoMantenimiento e;
    ScriptedFileDialogsScope archivos;
    // Raw pointer owned by the fixture. It stays null when SetUp stops early, and deleting null is
    // harmless.
    TFor_mantenimientos *w = nullptr;
    QString id;
    qint64 ev = 0;

    void SetUp() override
    {
        // Must come before anything touches the database. TearDown tests the same condition,
        // because Google Test also runs it when SetUp ends early.
        ZRZ_REQUIRE_SANDBOX();
        ASSERT_TRUE(e.iniciar());
        // The global is created only when null and TearDown leaves it in place, so later tests in
        // the same process share one instance.
        if (!Devexpress)
            Devexpress = new TDevexpress;
        // ID_MAIL and the name are what the grid later joins into "ABC-101 CAMION NORTE", and the
        // odometer value is the source of km_inicio in the new order test.
        id = e.dispositivo("CAMION NORTE", {{"ID_MAIL", "ABC-101"}, {"ODOMETRO", 12500}});
        ev = e.evento("CAMBIO DE ACEITE");
        // The window is created after the device and the event exist, and is shown because the
        // tests send it mouse clicks at real widget positions.
        w = new TFor_mantenimientos;
        w->resize(1300, 700);
        w->show();
    }
    void TearDown() override
    {
        if (!TestEnv::available())
            return;
        // The window goes first, while the environment its datasets were opened in is still up.
        delete w;
        e.terminar();
    }

    QString linea() const { return w->L_contadores->text(); }
    // The four legend swatches as a string, one digit each from left to right: "1110" means the
    // first three are shown and the fourth is hidden.
    QString leyenda() const
    {
        QString s;
        for (int i = 0; i < 4; ++i)
            s += w->pn_estado->swatchShown(i) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    // Switches tabs with a click on the tab itself, so the window reacts through the same signals
    // as for a user. The index is the position in the tab bar, from 0.
    void pestana(int i)
    {
        QTabBar *bar = w->pc_mantenimientos->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    }
    // Background colour (0x00BBGGRR) of a cell as the grid draws it.
    static int fondo(GridView *g, int fila, const QString &campo, bool seleccionada = false)
    {
        GridCell c;
        c.sourceRow = fila;
        c.field = campo;
        c.sourceColumn = g->sourceColumn(campo);
        c.sourceIndex = g->model()->index(fila, c.sourceColumn);
        c.selected = seleccionada;
        const GridCellStyle s = g->cellStyle(c);
        return s.background.isValid() ? int(bgrFromColor(s.background)) : 0;
    }
    // Finds the model row by its displayed text, so the tests don't depend on sort order. Returns
    // -1 when no row matches, and the first row when several do.
    int filaDe(GridView *g, const QString &campo, const QString &texto)
    {
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (g->cellText(r, *g->column(campo)) == texto)
                return r;
        return -1;
    }
};

} // namespace

TEST_F(Ventana, InicializarConsultarColoresYContadores)
{
    // One base time for the three orders, a day overdue, 10 days ahead and 60 days ahead, so that
    // each falls into a different state and every counter ends at 1.
    const QDateTime ahora = QDateTime::currentDateTime();
    e.orden(id, ev, {{"fecha_fin", ahora.addDays(-1)}, {"observacion", "VENCIDA"}});
    e.orden(id, ev, {{"fecha_fin", ahora.addDays(10)}, {"observacion", "DIEZ"}});
    e.orden(id, ev, {{"fecha_fin", ahora.addDays(60)}, {"observacion", "SESENTA"}});
    w->inicializar(id, 0);
    EXPECT_EQ(w->pc_mantenimientos->currentWidget(), w->tab_registro);
    // inicializar prepares the window but loads no orders: the counters stay at zero and the grid
    // is disabled until the query button is pressed.
    EXPECT_EQ(linea(), "Pendientes: 0     Vencidos: 0     Por vencer: 0     Al dia: 0");
    EXPECT_EQ(leyenda(), "1110");
    EXPECT_FALSE(w->tv_pendientes->isEnabled());
    QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
    EXPECT_TRUE(w->tv_pendientes->isEnabled());
    EXPECT_EQ(linea(), "Pendientes: 3     Vencidos: 1     Por vencer: 1     Al dia: 1");
    GridView *g = w->tv_pendientes;
    const int vencida = filaDe(g, "observacion", "VENCIDA");
    ASSERT_GE(vencida, 0);
    // Colours are in blue, green, red order, so 0xC0C0FF is light red for overdue, 0xC0FFFF light
    // yellow for due soon and 0xC0FFC0 light green for up to date. Each check uses a different
    // column, which shows the colour covers more than one cell of the row.
    EXPECT_EQ(fondo(g, vencida, "observacion"), 0xC0C0FF);
    EXPECT_EQ(fondo(g, filaDe(g, "observacion", "DIEZ"), "evento"), 0xC0FFFF);
    EXPECT_EQ(fondo(g, filaDe(g, "observacion", "SESENTA"), "DESCRIPCION"), 0xC0FFC0);
    // A selected cell: 60 darker in each channel (red 0xFF, green and blue 0xC0).
    EXPECT_EQ(fondo(g, vencida, "observacion", true), 0x8484C3);
    EXPECT_EQ(g->cellText(vencida, *g->column("id")), "ABC-101 CAMION NORTE");
    EXPECT_EQ(g->cellText(vencida, *g->column("evento")), "CAMBIO DE ACEITE");
}

TEST_F(Ventana, LaLeyendaYLaLineaSiguenALaPestana)
{
    w->inicializar(id, 0);
    pestana(1);
    EXPECT_EQ(linea(), "Registros en rango: 0     A tiempo: 0     Tarde: 0");
    EXPECT_EQ(leyenda(), "1100");
    pestana(2);
    // The total is read from the dataset because the catalogue also lists global kinds, whose
    // number depends on the database. For the same reason only the start of the line is compared.
    const int total = w->Q_eventos->recordCount();
    EXPECT_TRUE(linea().startsWith(QStringLiteral("Eventos: %1     Propios: ").arg(total)));
    EXPECT_EQ(leyenda(), "0001");
    pestana(3);
    EXPECT_EQ(linea(), "Documentos: 0     Costo total: $ 0.00");
    EXPECT_EQ(leyenda(), "0000");
    pestana(4);
    EXPECT_EQ(linea(), "Docs: 0     Vigentes: 0     Por vencer: 0     Vencidos: 0");
    EXPECT_EQ(leyenda(), "1110");
    pestana(6);
    EXPECT_TRUE(linea().startsWith("Tipos: "));
    EXPECT_EQ(leyenda(), "1001");
    // The history range and the day's vouchers are set by inicializar.
    EXPECT_EQ(w->de_hist_desde->date(), QDate::currentDate().addDays(-30));
    EXPECT_EQ(w->dt_docs_inicio->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(w->dt_docs_fin->dateTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
}

TEST_F(Ventana, LaGuiaRapidaSeCreaUnaVezYSeCierraConEntendido)
{
    w->inicializar(id, 0);
    EXPECT_EQ(w->bt_ayuda->text(), "? Guia rapida");
    QString titulo;
    // The handler has to be set before the click, since the click opens a modal dialog and returns
    // only once it is closed. An ASSERT inside the lambda leaves only the lambda, not the test.
    enModal([&](QWidget *m) {
        titulo = m->windowTitle();
        auto *b = m->findChild<QPushButton *>("bt_entendido");
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    });
    QTest::mouseClick(w->bt_ayuda, Qt::LeftButton);
    EXPECT_EQ(titulo, "Mantenimientos — Guía rápida");
    ASSERT_NE(w->For_ayudaMantenimientos, nullptr);
    // Accepted shows that the button closed the dialog by accepting it, not by rejecting it.
    EXPECT_EQ(w->For_ayudaMantenimientos->result(), QDialog::Accepted);
    TFor_ayudaMantenimientos *primera = w->For_ayudaMantenimientos;
    enModal([](QWidget *m) { QTest::mouseClick(m->findChild<QPushButton *>("bt_entendido"), Qt::LeftButton); });
    QTest::mouseClick(w->bt_ayuda, Qt::LeftButton);
    // The second click must reuse the same dialog object. Its parent is the window, so Qt deletes
    // it together with the window.
    EXPECT_EQ(w->For_ayudaMantenimientos, primera);
    EXPECT_EQ(primera->parent(), w);
}

TEST_F(Ventana, LaCasillaRealizadoPreguntaYGuardaAlInstante)
{
    const qint64 codigo = e.orden(id, ev, {{"fecha_fin", QDateTime::currentDateTime().addDays(30)}});
    w->inicializar(id, 0);
    QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
    GridView *g = w->tv_pendientes;
    QTreeView *v = g->tableView();
    QModelIndex idx;
    // View columns can be placed differently from dataset columns, so each view index is mapped
    // back to its source until the one showing "realizado" is found.
    for (int c = 0; c < v->model()->columnCount(); ++c)
        if (g->sourceIndex(v->model()->index(0, c)).column() == g->sourceColumn("realizado"))
            idx = v->model()->index(0, c);
    ASSERT_TRUE(idx.isValid());
    // Scrolling comes before visualRect: for a column outside the visible area the rectangle would
    // lie beyond the viewport and the click would miss the check box.
    v->scrollTo(idx);
    const QPoint p = v->visualRect(idx).center();
    // No: nothing saved, the row stays in editing until the navigator cancels it.
    e.dialogos->answerNo();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QApplication::processEvents();
    ASSERT_EQ(e.dialogos->shown().size(), 1);
    EXPECT_EQ(e.dialogos->lastText(), "¿SE REALIZO EL MANTENIMIENTO?");
    EXPECT_EQ(e.valor("SELECT realizado FROM mantenimientos WHERE codigo = :c", {{"c", codigo}}).toInt(), 0);
    EXPECT_EQ(w->Q_mantenimientos->state(), DataSetState::Edit);
    // Cancel takes the dataset out of editing and restores the unchecked value, so the next click
    // starts again from an unticked box.
    QTest::mouseClick(w->nav_pendientes->button(Navigator::Cancel), Qt::LeftButton);
    EXPECT_EQ(w->Q_mantenimientos->state(), DataSetState::Browse);
    EXPECT_FALSE(w->Q_mantenimientos->field("realizado").asBoolean());
    // Yes: saved at once, the order leaves the list.
    e.dialogos->answerYes();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QApplication::processEvents();
    EXPECT_EQ(e.dialogos->shown().size(), 2);
    // Here no navigator button is pressed: the Yes alone posts the row, and the pending list drops
    // to 0 records.
    EXPECT_EQ(e.valor("SELECT realizado FROM mantenimientos WHERE codigo = :c", {{"c", codigo}}).toInt(), 1);
    EXPECT_EQ(w->Q_mantenimientos->recordCount(), 0);
    pestana(1);
    QTest::mouseClick(w->bt_consultar_hist, Qt::LeftButton);
    EXPECT_EQ(w->Q_historico_mantenimientos->recordCount(), 1);
    // It counts as on time because the order was closed today and its end date is 30 days ahead.
    EXPECT_EQ(linea(), "Registros en rango: 1     A tiempo: 1     Tarde: 0");
}

TEST_F(Ventana, CargarYQuitarLaImagenDeUnDocumento)
{
    // Inserted directly with an expiry one day before the server's clock, so after the query it
    // counts as expired and is drawn light red.
    e.m.admin->execute("INSERT INTO documentos_dispositivo (ID_DISPOSITIVO, TITULO_DOCUMENTO, FECHA_EXPIRACION, usuario) "
                       "VALUES (:i, 'SOAT', NOW() - INTERVAL 1 DAY, :u)",
                       {{"i", id}, {"u", e.cuenta.codigo}});
    w->inicializar(id, 0);
    pestana(4);
    // Emptied so that lastText can only come from the click that follows.
    e.dialogos->clear();
    QTest::mouseClick(w->bt_cargar_doc_v, Qt::LeftButton);
    EXPECT_EQ(e.dialogos->lastText(), "PRIMERO CONSULTE LOS DOCUMENTOS.");
    QTest::mouseClick(w->bt_consultar_docs_v, Qt::LeftButton);
    EXPECT_EQ(linea(), "Docs: 1     Vigentes: 0     Por vencer: 0     Vencidos: 1");
    EXPECT_EQ(fondo(w->tv_docs_vehiculo, 0, "TITULO_DOCUMENTO"), 0xC0C0FF);

    QTemporaryDir dir;
    const QString grande = dir.filePath("grande.jpg");
    {
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over 5,000,000. The refusal shows that the limit is counted in decimal
        // megabytes: 5 * 1024 * 1024 = 5,242,880 would have let this file through.
        f.write(QByteArray(5000001, '\0'));
    }
    const QString png = dir.filePath("scan.png");
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    archivos->answerOpen(grande);
    QTest::mouseClick(w->bt_cargar_doc_v, Qt::LeftButton);
    EXPECT_EQ(e.dialogos->lastText(), "LA IMAGEN NO DEBE SUPERAR LOS 5 MB.");
    ASSERT_FALSE(archivos->openRequests().isEmpty());
    EXPECT_EQ(archivos->openRequests().last().title, "Seleccionar imagen del documento");
    EXPECT_TRUE(w->img_doc_v->imageData().isEmpty());
    archivos->answerOpen(png);
    QTest::mouseClick(w->bt_cargar_doc_v, Qt::LeftButton);
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The stored value must equal the file byte for byte, so the picture is saved as read and not
    // encoded again.
    EXPECT_EQ(e.valor("SELECT DOCUMENTO FROM documentos_dispositivo WHERE usuario = :u", {{"u", e.cuenta.codigo}}).toByteArray(),
              f.readAll());
    EXPECT_FALSE(w->img_doc_v->imageData().isEmpty());
    // Cancelling the file dialog changes nothing.
    archivos->cancelOpen();
    QTest::mouseClick(w->bt_cargar_doc_v, Qt::LeftButton);
    EXPECT_FALSE(w->img_doc_v->imageData().isEmpty());

    e.dialogos->answerNo();
    QTest::mouseClick(w->bt_quitar_doc_v, Qt::LeftButton);
    EXPECT_EQ(e.dialogos->lastText(), "¿DESEA QUITAR LA IMAGEN DEL DOCUMENTO?");
    EXPECT_FALSE(w->img_doc_v->imageData().isEmpty());
    e.dialogos->answerYes();
    QTest::mouseClick(w->bt_quitar_doc_v, Qt::LeftButton);
    EXPECT_TRUE(w->img_doc_v->imageData().isEmpty());
    // Removing the picture leaves NULL in the column, while the document's row stays.
    EXPECT_TRUE(e.valor("SELECT DOCUMENTO FROM documentos_dispositivo WHERE usuario = :u", {{"u", e.cuenta.codigo}}).isNull());
}

TEST_F(Ventana, ExportarLosPendientesAExcel)
{
    e.orden(id, ev, {{"fecha_fin", QDateTime::currentDateTime().addDays(30)}, {"observacion", "PARA EXCEL"}});
    w->inicializar(id, 0);
    QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
    QTemporaryDir dir;
    const QString file = dir.filePath("pendientes.xlsx");
    // The file name is set beforehand, as the save dialog is answered during the click on export.
    archivos->answer(file);
    QTest::mouseClick(w->bt_exportar_pendientes, Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(file));
    // Reads the workbook back with a separate library and prints its rows as JSON. Numbers,
    // strings and empty cells pass as they are; other values, such as dates, are turned into text
    // because JSON has no type for them.
    const char *script = "import sys, json, openpyxl\n"
                         "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                         "print(json.dumps([[c.value if c.value is None or isinstance(c.value, (int, float, str)) "
                         "else str(c.value) for c in r] for r in ws.iter_rows()]))\n";
    QProcess p;
    // With -c, Python puts the first extra argument in sys.argv[1], which is where the script
    // looks for the workbook path. The machine needs openpyxl installed for this interpreter.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonArray filas = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // One heading row plus the single pending order.
    ASSERT_EQ(filas.size(), 2);
    const QJsonArray cabecera = filas.at(0).toArray();
    EXPECT_EQ(cabecera.at(0).toString(), "DESCRIPCION");
    EXPECT_EQ(cabecera.at(1).toString(), "TIEMPO APROX");
    QStringList datos;
    for (const auto &v : filas.at(1).toArray())
        datos << v.toVariant().toString();
    // Data cells are searched by value and not by position, so moving a column other than the
    // first two doesn't break the test. The joined row is printed on failure.
    EXPECT_TRUE(datos.contains("PARA EXCEL")) << datos.join("|").toStdString();
    EXPECT_TRUE(datos.contains("ABC-101 CAMION NORTE")) << datos.join("|").toStdString();
    EXPECT_TRUE(datos.contains("CAMBIO DE ACEITE")) << datos.join("|").toStdString();
}

TEST_F(Ventana, UnaOrdenNuevaSeAgregaConElNavegador)
{
    w->inicializar(id, 0);
    EXPECT_FALSE(w->nav_pendientes->isEnabled());
    QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
    // New orders are added only through Append; the navigator hides Insert.
    EXPECT_FALSE(w->nav_pendientes->isButtonVisible(Navigator::Insert));
    ASSERT_TRUE(w->nav_pendientes->isButtonVisible(Navigator::Append));
    QTest::mouseClick(w->nav_pendientes->button(Navigator::Append), Qt::LeftButton);
    ASSERT_EQ(w->Q_mantenimientos->state(), DataSetState::Insert);
    GridView *g = w->tv_pendientes;
    // The row being added is not in the table yet, so its position is asked from the model.
    const int fila = qobject_cast<DataSetModel *>(g->model())->insertRow();
    ASSERT_GE(fila, 0);
    // The window's device by its name, the defaults of a new order.
    EXPECT_EQ(g->cellText(fila, *g->column("id")), "ABC-101 CAMION NORTE");
    EXPECT_EQ(g->cellText(fila, *g->column("notificacion")), "SIEMPRE");
    EXPECT_EQ(g->cellText(fila, *g->column("estado_aprobacion")), "BORRADOR");
    // The event is the one value the test supplies; the rest of the order comes from the defaults.
    ASSERT_TRUE(elegir(g, fila, "evento", "CAMBIO DE ACEITE"));
    QTest::mouseClick(w->nav_pendientes->button(Navigator::Post), Qt::LeftButton);
    EXPECT_EQ(w->Q_mantenimientos->state(), DataSetState::Browse);
    const SqlParams p = {{"u", e.cuenta.codigo}};
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM mantenimientos WHERE usuario = :u", p).toInt(), 1);
    EXPECT_EQ(e.valor("SELECT evento FROM mantenimientos WHERE usuario = :u", p).toLongLong(), ev);
    // Derived from the device's odometer set in SetUp: 12500 / 1000 = 12.5, stored as 12.
    EXPECT_EQ(e.valor("SELECT km_inicio FROM mantenimientos WHERE usuario = :u", p).toInt(), 12);
    // Posting a new order also writes an entry to the user log.
    EXPECT_EQ(e.valor("SELECT DESCRIPCION FROM bitacora_usuarios WHERE USUARIO = :u", p).toString(), "CREA ORDEN DE TRABAJO");
    EXPECT_EQ(w->Q_mantenimientos->recordCount(), 1);
}

TEST_F(Ventana, ElEstadoDeAprobacionEsDelSuperusuario)
{
    e.orden(id, ev, {{"fecha_fin", QDateTime::currentDateTime().addDays(30)}, {"estado_aprobacion", "BORRADOR"}});
    w->inicializar(id, 0);
    QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
    GridView *g = w->tv_pendientes;
    // For an ordinary user only the approval column is locked here; the note in the same row can
    // still be edited.
    EXPECT_TRUE(g->cellReadOnly(0, g->sourceColumn("estado_aprobacion")));
    EXPECT_FALSE(g->cellReadOnly(0, g->sourceColumn("observacion")));

    e.m.admin->execute("UPDATE usuarios SET SUPERUSUARIO = 1 WHERE CODIGO = :u", {{"u", e.cuenta.codigo}});
    // The account was changed behind the application's back, so the user dataset is refreshed
    // first and the window initialised again afterwards. In the other order the window would start
    // with the old rights.
    Dat_base->Q_usuario->refresh();
    w->inicializar(id, 0);
    QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
    EXPECT_FALSE(g->cellReadOnly(0, g->sourceColumn("estado_aprobacion")));
    // Straight from BORRADOR to CANCELADO.
    ASSERT_TRUE(elegir(g, 0, "estado_aprobacion", "CANCELADO"));
    QTest::mouseClick(w->nav_pendientes->button(Navigator::Post), Qt::LeftButton);
    EXPECT_EQ(e.valor("SELECT estado_aprobacion FROM mantenimientos WHERE usuario = :u", {{"u", e.cuenta.codigo}}).toString(),
              "CANCELADO");
}

TEST_F(Ventana, LosEventosGlobalesSonGrisesYNoSeCambian)
{
    // A global kind is created next to the user's own one so that both can be compared in the same
    // grid. The test deletes it itself at the end.
    const qint64 global = e.evento("GLOBAL VENTANA", -1, -1);
    // This order uses the user's own event, which is what makes the later deletion refused.
    e.orden(id, ev, {{"fecha_fin", QDateTime::currentDateTime().addDays(30)}});
    w->inicializar(id, 0);
    pestana(2);
    GridView *g = w->tv_cat_eventos;
    const int fg = filaDe(g, "evento", "GLOBAL VENTANA");
    const int fp = filaDe(g, "evento", "CAMBIO DE ACEITE");
    ASSERT_GE(fg, 0);
    ASSERT_GE(fp, 0);
    EXPECT_EQ(fondo(g, fg, "evento"), 0xD0D0D0);
    EXPECT_EQ(fondo(g, fp, "evento"), 0);
    EXPECT_TRUE(g->cellReadOnly(fg, g->sourceColumn("evento")));
    EXPECT_FALSE(g->cellReadOnly(fp, g->sourceColumn("evento")));
    // The navigator's edit on a global kind says why nothing happens.
    clicCelda(g, fg, "evento");
    e.dialogos->clear();
    QTest::mouseClick(w->nav_eventos->button(Navigator::Edit), Qt::LeftButton);
    EXPECT_EQ(e.dialogos->lastText(), "LOS EVENTOS GLOBALES NO SE PUEDEN MODIFICAR.");
    EXPECT_EQ(w->Q_eventos->state(), DataSetState::Browse);
    // A kind in use is not deleted.
    clicCelda(g, fp, "evento");
    // Confirms that the click moved the dataset to the intended record, as the navigator's Delete
    // acts on the current one.
    EXPECT_EQ(w->Q_eventos->field("codigo").asLargeInt(), ev);
    // Yes is given in advance to the delete confirmation, so the last message seen is the refusal
    // that follows it, and the row count proves the event is still there.
    e.dialogos->answerYes();
    QTest::mouseClick(w->nav_eventos->button(Navigator::Delete), Qt::LeftButton);
    EXPECT_EQ(e.dialogos->lastText(), "Primero debe eliminar los mantenimientos que contengan este evento.");
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM mantenimiento_eventos WHERE codigo = :c", {{"c", ev}}).toInt(), 1);
    e.m.admin->execute("DELETE FROM mantenimiento_eventos WHERE codigo = :c", {{"c", global}});
}
