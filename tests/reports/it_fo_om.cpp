// The mobilization orders window against the sandbox, opened from its menu entry: an order
// entered in its editor (the close refused while it is pending, a missing value refused), the
// printed one-page Letter form whose QR code decodes to the order's text, and the window's QR
// refresh shown in the QR window, its failures logged.
#include "SesionPrincipal.h"
#include "Da_om.h"
#include "Fo_insertarOM.h"
#include "Fo_om.h"
#include "Fo_qr.h"
#include "Lanzadores_om.h"
#include "ScriptedDialogs.h"
#include "base/Clock.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "print/PrintPreview.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace sesion;

namespace {

// Fixed time of the program's clock; the year and month in the log file name read by the second
// test follow from it.
const QDateTime kAhora(QDate(2025, 3, 14), QTime(17, 45, 10));

// Runs an external tool, waits up to two minutes and returns its standard output. A bad exit is
// recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
QString correr(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << programa.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Texts in the order shown. An unknown field gives an empty list, so the comparison fails instead
// of the test crashing.
QStringList columna(GridView *g, const QString &campo)
{
    QStringList textos;
    const GridColumn *c = g->column(campo);
    if (!c)
        return textos;
    for (int fila : g->shownSourceRows())
        textos << g->cellText(fila, *c);
    return textos;
}

// The editor of one row of the vertical grid, opened as a user does (click, F2).
QWidget *fila(GridView *g, const QString &campo)
{
    // The record view turns columns into rows, so a field's row is its position among the visible
    // columns; hidden ones do not count. An unknown field leaves an invalid index and a null
    // editor, which the callers test for.
    QTableView *rec = g->recordView();
    const QList<GridColumn> vis = g->visibleColumns();
    int n = -1;
    for (int i = 0; i < vis.size(); ++i)
        if (vis[i].field == campo)
            n = i;
    EXPECT_GE(n, 0) << campo.toStdString();
    const QModelIndex i = rec->model()->index(n, 0);
    // The click uses the row's rectangle, which must lie inside the viewport.
    rec->scrollTo(i);
    QTest::mouseClick(rec->viewport(), Qt::LeftButton, {}, rec->visualRect(i).center());
    QTest::keyClick(rec, Qt::Key_F2);
    return rec->indexWidget(i);
}

// Types into a row as a user would and confirms with Return. An editable combo receives the keys
// in its line edit. A spin box is selected whole first, so that 3 replaces the old number and is
// not added to its digits. The final event round lets the editor finish committing before the next
// field is opened.
void escribir(GridView *g, const QString &campo, const QString &texto)
{
    QWidget *e = fila(g, campo);
    ASSERT_NE(e, nullptr) << campo.toStdString();
    QWidget *destino = e;
    if (auto *c = qobject_cast<QComboBox *>(e); c && c->lineEdit())
        destino = c->lineEdit();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(e))
        s->selectAll();
    QTest::keyClicks(destino, texto);
    QTest::keyClick(destino, Qt::Key_Return);
    QApplication::processEvents();
}

// The value is set on the editor directly, which avoids typing through its date sections; Return
// still commits it by the normal way.
void fecha(GridView *g, const QString &campo, const QDateTime &valor)
{
    auto *e = qobject_cast<QDateTimeEdit *>(fila(g, campo));
    ASSERT_NE(e, nullptr) << campo.toStdString();
    e->setDateTime(valor);
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
}

class VentanaOrdenes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        m.iniciar(true);
        cuenta.crear(m);
        ASSERT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
        Clock::setFixed(kAhora);
        Dat_om = new TDat_om;
        Launcher::clear();
        registrar_lanzadores_om();
        // Device A is the one picked in the editor; B owns the order stored below.
        for (const auto &[s, d, p] : {std::tuple{"A", "HILUX GERENCIA", "ABC-1234"}, std::tuple{"B", "CAMRY LOGISTICA", "XYZ-987"}})
            m.admin->execute("INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, ACTIVO, ACTIVO_RENOVACION) "
                             "VALUES (:u, :id, :d, :p, 1, 1)",
                             {{"u", cuenta.codigo}, {"id", id(s)}, {"d", d}, {"p", p}});
        // The order that exists beforehand, saved without any QR data, so the second test can
        // start from an empty picture field.
        m.admin->execute("INSERT INTO om_ordenesmovilizacion (ID_DISPOSITIVO, MODELO_VEHICULO, FECHA_CREACION, FECHA_INICIO, "
                         "FECHA_FIN, NUMERO_OCUPANTES, PLACA, NOMBRE_SOLICITANTE, CARGO_SOLICITANTE, USUARIO, ESTADO, "
                         "DESCRIPCION_VEHICULO, NUMERO_ORDEN) VALUES (:id, 'CAMRY', '2025-03-01 10:00:00', "
                         "'2025-03-02 07:00:00', '2025-03-02 18:00:00', 2, 'XYZ-987', 'LUIS', 'JEFE', :u, 'ACEPTADA', "
                         "'CAMRY LOGISTICA', '2025-0007')",
                         {{"id", id("B")}, {"u", cuenta.codigo}});
    }

    void TearDown() override
    {
        if (!TestEnv::available())
            return;
        // The handler holds references to locals of a test that has already returned, so it goes
        // first.
        PrintPreview::setHandler({});
        // The windows are freed before the data module whose datasets they show.
        Launcher::freeWindows();
        Launcher::clear();
        delete Dat_om;
        Dat_om = nullptr;
        Clock::reset();
        m.admin->execute("DELETE FROM om_ordenesmovilizacion WHERE USUARIO = :u", {{"u", cuenta.codigo}});
        cuenta.borrar(m);
        m.terminar();
    }

    QString id(const char *s) const { return QStringLiteral("OMV%1%2").arg(cuenta.codigo).arg(QLatin1String(s)); }

    // Opens the orders from the menu entry and runs `escenario` inside its modal loop.
    void abrir(const std::function<void(Tfor_om *)> &escenario)
    {
        bool corrio = false;
        // Launcher::run blocks until the window closes, so the steps are queued before it. A
        // failed ASSERT leaves only `escenario`, and the close that follows still ends the modal
        // loop.
        QTimer::singleShot(0, [&] {
            corrio = true;
            escenario(for_om);
            for_om->close();
        });
        ASSERT_TRUE(Launcher::run(QStringLiteral("Ordenesdemovilizacion1")));
        EXPECT_TRUE(corrio);
    }

    Programa m;
    Cuenta cuenta;
    ScriptedDialogsScope dialogos;
    QTemporaryDir carpeta;
};

} // namespace

TEST_F(VentanaOrdenes, UnaOrdenIngresadaSeImprimeEnUnaCartaConSuCodigoQr)
{
    // The request is copied out of the handler because it is rendered later, after the orders
    // window has closed.
    PrintPreview::Request pedido;
    bool impreso = false;
    PrintPreview::setHandler([&](const PrintPreview::Request &r) {
        pedido = r;
        impreso = true;
    });
    abrir([&](Tfor_om *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("ORDENES DE MOVILIZACION"));
        EXPECT_EQ(columna(w->cxGrid1, "NUMERO_ORDEN"), QStringList{QStringLiteral("2025-0007")});
        EXPECT_EQ(w->cxGrid1->column("FECHA_INICIO")->title(), QStringLiteral("FECHA  NICIO"));

        bool editado = false;
        // The click on btn_registro blocks while the editor is open, so the editor's steps are
        // queued beforehand. `editado` is set at their very end: an early return leaves it false
        // and fails the check after the click.
        QTimer::singleShot(0, [&] {
            Tfor_insertarOM *e = for_insertarOM;
            if (!e)
                return;
            // Whatever happens below, the editor closes so the test goes on.
            struct Cerrar {
                Tfor_insertarOM *e;
                // Runs on every way out, a failed ASSERT included. The pending record is cancelled
                // first, because the editor refuses to close while one is being entered, and the
                // test would then hang.
                ~Cerrar()
                {
                    if (Dat_om->Q_om->state() != DataSetState::Browse)
                        Dat_om->Q_om->cancel();
                    e->close();
                }
            } cerrar{e};
            EXPECT_EQ(e->windowTitle(), QStringLiteral("INSERTAR ORDEN MOVILIZACION"));
            GridView *g = e->cxDBVerticalGrid1;
            EXPECT_FALSE(e->DBNavigator1->isButtonVisible(Navigator::Delete));
            QTest::mouseClick(e->DBNavigator1->button(Navigator::Insert), Qt::LeftButton);
            ASSERT_EQ(Dat_om->Q_om->state(), DataSetState::Insert) << dialogos->texts().join(" / ").toStdString();
            // The insert itself fills in the initial state; nothing has been typed yet.
            EXPECT_EQ(Dat_om->Q_om->field("ESTADO").asString(), QStringLiteral("SOLICITADA"));

            // Typed without the dash; the order is later found as 2025-0042.
            escribir(g, "NUMERO_ORDEN", "20250042");
            auto *vehiculo = qobject_cast<QComboBox *>(fila(g, "DESCRIPCION_VEHICULO"));
            ASSERT_NE(vehiculo, nullptr);
            // Choosing the description also brings the vehicle's identifier and plate, which the
            // database check below expects without their having been typed.
            vehiculo->setCurrentIndex(vehiculo->findText(QStringLiteral("HILUX GERENCIA")));
            QTest::keyClick(vehiculo, Qt::Key_Return);
            // Typed in lower case to show which fields turn to capitals: the type and the model
            // do, while OBSERVACION keeps its text.
            escribir(g, "TIPO_VEHICULO", "camioneta");
            escribir(g, "MODELO_VEHICULO", "toyota hilux");
            escribir(g, "NUMERO_OCUPANTES", "3");
            escribir(g, "CONDUCTOR", "miguel chavez");
            escribir(g, "COLOR", "blanco");
            fecha(g, "FECHA_INICIO", QDateTime(QDate(2025, 3, 15), QTime(8, 30)));
            fecha(g, "FECHA_FIN", QDateTime(QDate(2025, 3, 15), QTime(19, 0)));
            escribir(g, "PROCEDENCIA", "san isidro");
            escribir(g, "DESTINO", "callao");
            escribir(g, "COMISION", "reunion con naviera");
            escribir(g, "NOMBRE_SOLICITANTE", "ana rios");
            escribir(g, "OBSERVACION", "sin novedad");

            // Still being entered: the editor stays open.
            e->close();
            EXPECT_TRUE(e->isVisible());
            EXPECT_EQ(dialogos->lastText(), Tfor_insertarOM::texto_pendiente());
            EXPECT_EQ(dialogos->lastText(),
                      QStringLiteral("Operaciones pendientes: por favor verifique si los cambios fueron grabados"));
            // Escape is tried apart from close(), since a window can treat the two differently.
            QTest::keyClick(e, Qt::Key_Escape);
            EXPECT_TRUE(e->isVisible());

            // A required value missing.
            QTest::mouseClick(e->DBNavigator1->button(Navigator::Post), Qt::LeftButton);
            // CARGO_SOLICITANTE was skipped above. The refusal keeps the record in Insert, so the
            // missing value can be added without losing the rest.
            EXPECT_EQ(dialogos->lastText(), QStringLiteral("EL CAMPO CARGO_SOLICITANTE ES OBLIGATORIO"));
            EXPECT_EQ(Dat_om->Q_om->state(), DataSetState::Insert);
            escribir(g, "CARGO_SOLICITANTE", "gerente");
            QTest::mouseClick(e->DBNavigator1->button(Navigator::Post), Qt::LeftButton);
            EXPECT_EQ(Dat_om->Q_om->state(), DataSetState::Browse);
            editado = true;
        });
        QTest::mouseClick(w->btn_registro, Qt::LeftButton);
        EXPECT_TRUE(editado);
        EXPECT_FALSE(for_insertarOM->isVisible());

        ASSERT_TRUE(Dat_om->Q_om->locate("NUMERO_ORDEN", "2025-0042"));
        // The QR text joins state, start date and plate with semicolons.
        EXPECT_EQ(Dat_om->Q_om->field("QR").asString(), QStringLiteral("SOLICITADA;15/03/2025 08:30:00;ABC-1234"));
        EXPECT_EQ(Dat_om->Q_om->field("MODELO_VEHICULO").asString(), QStringLiteral("TOYOTA HILUX"));
        EXPECT_EQ(Dat_om->Q_om->field("OBSERVACION").asString(), QStringLiteral("sin novedad"));
        EXPECT_EQ(columna(w->cxGrid1, "PLACA").size(), 2);
        // recNo counts from 1 and grid rows from 0, so record 2 is row 1. The row is focused so
        // that the print button takes the new order.
        const int filaNueva = Dat_om->Q_om->recNo() - 1;
        w->cxGrid1->setCurrentSourceRow(filaNueva);
        QTest::mouseClick(w->cxButton1, Qt::LeftButton);
    });
    // Read over the admin connection, so it proves what was stored and not just what the window's
    // dataset holds.
    EXPECT_EQ(m.admin->scalar("SELECT CONCAT_WS('|', ID_DISPOSITIVO, PLACA, TIPO_VEHICULO) FROM om_ordenesmovilizacion "
                              "WHERE NUMERO_ORDEN = '2025-0042' AND USUARIO = :u",
                              {{"u", cuenta.codigo}})
                  .toString(),
              id("A") + QStringLiteral("|ABC-1234|CAMIONETA"));

    // The form goes to a PDF as the preview would print it, and is read back.
    ASSERT_TRUE(impreso);
    EXPECT_TRUE(pedido.modal);
    EXPECT_EQ(pedido.setup.paper, PaperSize::Letter);
    EXPECT_EQ(pedido.setup.orientation, QPageLayout::Portrait);
    const QString pdf = carpeta.filePath(QStringLiteral("orden.pdf"));
    {
        // The inner block destroys the printer, so the file is finished before the tools below
        // read it.
        QPrinter impresora(QPrinter::HighResolution);
        impresora.setOutputFormat(QPrinter::PdfFormat);
        impresora.setOutputFileName(pdf);
        // The page setup goes in before rendering, since the painter takes its page size from the
        // printer.
        pedido.setup.apply(impresora);
        pedido.render(impresora);
    }
    const QString info = correr(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    // Letter in points: 8.5 by 72 is 612, and 11 by 72 is 792.
    EXPECT_TRUE(info.contains(QStringLiteral("612 x 792 pts"))) << info.toStdString();
    const QString texto = correr(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const char *t : {"ORDEN DE MOVILIZACION", "DATOS DEL VEHICULO", "TOYOTA HILUX", "ABC-1234", "MIGUEL CHAVEZ",
                          "DATOS DE MOVILIZACION", "15/03/2025 08:30:00", "CALLAO", "SOLICITADA", "FIRMA RESPONSABLE",
                          "FIRMA SOLICITANTE", "ANA RIOS"})
        EXPECT_TRUE(texto.contains(QString::fromLatin1(t))) << t;
    const QString png = carpeta.filePath(QStringLiteral("orden"));
    // With -singlefile the tool adds only the extension and no page number, so the picture is
    // "orden.png".
    correr(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("200"),
                                        QStringLiteral("-singlefile"), pdf, png});
    // The raw option drops the code-type prefix, leaving the text alone to compare with the stored
    // QR.
    EXPECT_EQ(correr(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), png + ".png"}).trimmed(),
              QStringLiteral("SOLICITADA;15/03/2025 08:30:00;ABC-1234"));
}

TEST_F(VentanaOrdenes, ElQrDeLaOrdenSeGuardaYSeMuestraYSusFallasSeRegistran)
{
    // generarQR shows this global window, so it has to exist before the call; the test deletes it
    // at the end.
    for_qr = new Tfor_qr;
    abrir([&](Tfor_om *w) {
        ASSERT_FALSE(Dat_om->Q_om->isEmpty());
        EXPECT_TRUE(Dat_om->Q_om->field("IMAGEN_QR").isNull());
        w->generarQR();
        EXPECT_TRUE(for_qr->isVisible());
        EXPECT_EQ(for_qr->windowTitle(), QStringLiteral("QR"));
        EXPECT_EQ(for_qr->size(), QSize(388, 280));
        EXPECT_EQ(for_qr->Image1->pixmap().size(), Dat_om->QRCodeBitmap.size());
        EXPECT_FALSE(Dat_om->QRCodeBitmap.isNull());
        for_qr->close();
    });
    // The picture is read from the QR column; "BM" is the signature that opens a BMP file.
    const QByteArray guardado =
        m.admin->scalar("SELECT QR FROM om_ordenesmovilizacion WHERE USUARIO = :u", {{"u", cuenta.codigo}}).toByteArray();
    EXPECT_TRUE(guardado.startsWith("BM"));

    // With the orders closed there is no order: logged, nothing shown.
    Dat_om->Q_om->close();
    // The orders window still exists after closing, so it can be called without its modal loop.
    for_om->generarQR();
    EXPECT_FALSE(for_qr->isVisible());
    EXPECT_TRUE(dialogos->texts().isEmpty());
    // Written out before the file is opened, or the new entry might not be in it yet.
    TesviCore->vaciar_log();
    QFile f(QDir(TesviCore->carpeta_logs()).filePath(QStringLiteral("error_2025_03.00.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Tfor_om.generarQR"))) << f.fileName().toStdString();
    delete for_qr;
    // Cleared so that nothing later follows a pointer to the deleted window.
    for_qr = nullptr;
}
