// The OBD windows and the technical detail against the sandbox, opened through their openers as
// the focused device's type says: the type rule, the reports window's dates, tabs, unit captions
// and odometer post, the second OBD type's log over whole days with its Letter print, and the
// technical log ending on its newest entry, read-only.
#include "SesionPrincipal.h"
#include "Da_rep_obd2.h"
#include "Fo_detalle_tecnico.h"
#include "Fo_obdtotemtek.h"
#include "Fo_rep_obd2.h"
#include "Lanzadores_obd.h"
#include "ScriptedDialogs.h"
#include "base/Clock.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridPrinter.h"
#include "grid/GridView.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace sesion;

namespace {

// The "now" of every test here. Its odd time of day tells a date editor filled from the clock
// apart from one set to midnight.
const QDateTime kAhora(QDate(2025, 3, 20), QTime(12, 0, 5));

// A moment in March 2025, the month of the fixed clock, so en(20, 8) is this morning and en(19,
// 23, 30) late yesterday.
QDateTime en(int dia, int h, int m = 0) { return QDateTime(QDate(2025, 3, dia), QTime(h, m)); }

// The texts of one column as the grid shows them, top to bottom.
QStringList columna(GridView *g, const QString &campo)
{
    // An unknown column gives the same empty list as a grid without rows, so an emptiness check
    // alone does not prove that the column exists.
    QStringList textos;
    const GridColumn *c = g->column(campo);
    if (!c)
        return textos;
    for (int fila : g->shownSourceRows())
        textos << g->cellText(fila, *c);
    return textos;
}

QString titulo(GridView *g, const QString &campo)
{
    const GridColumn *c = g->column(campo);
    return c ? c->title() : QString();
}

// Here fila counts rows as displayed, while columns are matched through the source index, since a
// view column's position need not equal its source column. A field that is not displayed gives an
// invalid index.
QModelIndex celdaVista(GridView *g, int fila, const QString &campo)
{
    QAbstractItemModel *m = g->tableView()->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        const QModelIndex i = m->index(fila, c);
        if (g->sourceIndex(i).column() == g->sourceColumn(campo))
            return i;
    }
    return {};
}

// Clicks the cell and presses F2, as a user opens its editor; null when none opens.
QWidget *editor(GridView *g, int fila, const QString &campo)
{
    QTreeView *v = g->tableView();
    const QModelIndex i = celdaVista(g, fila, campo);
    // The cell has to be scrolled into view first: the click goes to its on-screen rectangle,
    // which would otherwise lie outside the viewport.
    v->scrollTo(i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
    QTest::keyClick(v, Qt::Key_F2);
    return v->indexWidget(i);
}

// Runs each test in a logged-in session with its own account, a fixed clock and freshly registered
// openers. Tests write device rows as the administrator, focus a device, and open the window by
// its launcher name, as the menu would. The global data module and windows are created and
// destroyed per test, so nothing carries over.
class VentanasObd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        m.iniciar(true);
        if (!Devexpress)
            Devexpress = new TDevexpress;
        cuenta.crear(m);
        ASSERT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
        // Built only after the session has started and the user has been found, because it takes
        // the session's connection.
        Dat_rep_obd2 = new TDat_rep_obd2(Dat_conexion->DI_zavuzuzir);
        Launcher::clear();
        registrar_lanzadores_obd();
        Clock::setFixed(kAhora);
        // Cleans before the test as well as after it, so rows left under the same ids by an
        // interrupted run cannot add to the expected ones.
        limpiar();
    }

    void TearDown() override
    {
        // The test framework calls TearDown even when SetUp stopped early, and without a sandbox
        // there is no session or data module to undo.
        if (!TestEnv::available())
            return;
        GridPrinter::setPreviewHandler({});
        Clock::reset();
        // The windows go before the data module whose queries their grids show; in the other order
        // they would outlive their data.
        Launcher::freeWindows();
        Launcher::clear();
        delete Dat_rep_obd2;
        Dat_rep_obd2 = nullptr;
        limpiar();
        cuenta.borrar(m);
        m.terminar();
    }

    // The account code makes the device id particular to this test's account: code 12 and suffix A
    // give OB12A.
    QString id(const char *sufijo) const { return QStringLiteral("OB%1%2").arg(cuenta.codigo).arg(QLatin1String(sufijo)); }

    void limpiar()
    {
        for (const char *s : {"A", "B", "C", "T"}) {
            const SqlParams p = {{"id", id(s)}};
            // The child rows are found through the obd2 row's code, so they have to be deleted
            // before that row; afterwards the subselect would find nothing.
            m.admin->execute("DELETE FROM obd2_recorridos WHERE obd2 IN (SELECT codigo FROM obd2 WHERE id = :id)", p);
            m.admin->execute("DELETE FROM obd2_snatshop WHERE obd2 IN (SELECT codigo FROM obd2 WHERE id = :id)", p);
            m.admin->execute("DELETE FROM obd2 WHERE id = :id", p);
            m.admin->execute("DELETE FROM obd_totemtek WHERE ID = :id", p);
            m.admin->execute("DELETE FROM detalle_tecnico WHERE id = :id", p);
        }
    }

    // A live device row, focused.
    void enfocar(const char *sufijo, int tipo)
    {
        MemTable &r = *Dat_base->VT_registro;
        // The row is added only when its id is new, so a second call for the same suffix just
        // moves the focus and ignores tipo.
        if (!r.locate("ID", id(sufijo))) {
            r.append();
            r.field("CODIGO").setValue(r.recordCount() + 1);
            r.field("ID").setValue(id(sufijo));
            r.field("DISPOSITIVO").setValue(QStringLiteral("UNIDAD ") + QLatin1String(sufijo));
            r.field("GRUPO").setValue("SIN AGRUPAR");
            r.field("U_ESTADO").setValue("000010000000");
            r.field("TIPO").setValue(tipo);
            r.field("VISUALIZAR").setValue(true);
            Dat_base->postear_registro(false);
        }
        // The openers work on the focused device, so a test that could not focus it must not go on
        // as if it had.
        ASSERT_TRUE(Dat_base->VT_dispositivos->locate("ID", id(sufijo)));
    }

    // Writes the tracker's row and returns its generated code, which trips and snapshots refer to.
    // The odometer shown is km_ajuste + odometro2 - porc_ajuste % of odometro2: 1500, 10000 and 2
    // give 11300.
    qint64 obd2(const char *sufijo, double km_ajuste, double porc_ajuste, double odometro2)
    {
        m.admin->execute("INSERT INTO obd2 (id, fecha, km_ajuste, rpm, odometro, consumo, temperatura, odometro2, "
                         "porc_ajuste) VALUES (:id, :f, :k, 900, 123.5, 40, 90, :o, :p)",
                         {{"id", id(sufijo)}, {"f", en(20, 7)}, {"k", km_ajuste}, {"o", odometro2}, {"p", porc_ajuste}});
        return m.admin->scalar("SELECT codigo FROM obd2 WHERE id = :id", {{"id", id(sufijo)}}).toLongLong();
    }

    // Opens a window through `entrada` and runs `escenario` inside its modal loop.
    template <class T> bool abrir(const char *entrada, T *&ventana, const std::function<void(T *)> &escenario)
    {
        bool corrio = false;
        // The opener blocks in the window's modal loop, so the scenario is queued beforehand and
        // runs from inside that loop. The window is held by reference because its global pointer
        // may still be null here and is filled in by the opener.
        QTimer::singleShot(0, [&] {
            if (!ventana || !ventana->isVisible())
                return;
            corrio = true;
            escenario(ventana);
            // Closing the window ends the modal loop; without it the opener would not return and
            // the test would hang.
            ventana->close();
        });
        EXPECT_TRUE(Launcher::run(QString::fromLatin1(entrada)));
        // If no modal loop ran, the queued callback is still pending. It is let run now, while the
        // locals it refers to are alive, and finds no visible window, so the result stays false.
        QApplication::processEvents();
        return corrio;
    }

    Programa m;
    Cuenta cuenta;
    ScriptedDialogsScope dialogos;
};

} // namespace

TEST_F(VentanasObd, OtroTipoNoEsCompatibleYNadaSeAbre)
{
    // Type 22 has no OBD window: the opener reports failure, shows one message and creates neither
    // form.
    enfocar("C", 22);
    EXPECT_FALSE(Launcher::run(QStringLiteral("bt_obd")));
    EXPECT_EQ(dialogos->texts(), QStringList{QStringLiteral("DISPOSITIVO NO COMPATIBLE")});
    EXPECT_EQ(For_rep_obd2, nullptr);
    EXPECT_EQ(For_obdtotemtek, nullptr);
}

TEST_F(VentanasObd, ReportesEcuDeDosDispositivosConSusFechasPestanasYUnidades)
{
    const qint64 a = obd2("A", 1500, 2, 10000);
    obd2("B", 0, 0, 777);
    // Two trips fall on the 20th and one on the 19th. The second has no distance and must not be
    // listed, so today's query gives one row and the wider one two.
    m.admin->execute("INSERT INTO obd2_recorridos (obd2, fecha_acc, fecha, odo1, odo2, fuel1, fuel2) VALUES "
                     "(:o, :a1, :f1, 0, 52000, 0, 10), (:o, :a2, :f2, 0, 0, 0, 1), (:o, :a3, :f3, 0, 9000, 0, 2)",
                     {{"o", a}, {"a1", en(20, 8)}, {"f1", en(20, 9)}, {"a2", en(20, 9, 30)}, {"f2", en(20, 10)},
                      {"a3", en(19, 8)}, {"f3", en(19, 9)}});
    // The two snapshots hold different sets of values, so the left grid shows whether it follows
    // the chosen row.
    for (const auto &[f, bytes] : {std::pair{en(20, 9), "010C214A05"}, std::pair{en(20, 10), "0205210C21C84A05"}})
        m.admin->execute("INSERT INTO obd2_snatshop (obd2, fecha, snatshop) VALUES (:o, :f, :s)",
                         {{"o", a}, {"f", f}, {"s", QByteArray::fromHex(bytes)}});
    enfocar("A", 14);
    const bool mostrada = abrir<TFor_rep_obd2>("bt_obd", For_rep_obd2, [&](TFor_rep_obd2 *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("REPORTES ECU DE UNIDAD A"));
        EXPECT_EQ(w->PC_obd->tabText(w->PC_obd->currentIndex()), QStringLiteral("RECORRIDOS"));
        EXPECT_EQ(w->de_ini_rec->dateTime(), QDateTime(QDate(2025, 3, 20), QTime(0, 0)));
        EXPECT_EQ(w->de_fin_rec->dateTime(), kAhora);
        EXPECT_EQ(w->de_ini_dtcs->dateTime(), QDateTime(QDate(2025, 3, 20), QTime(0, 0)));
        EXPECT_EQ(w->cb_unidad->currentText(), QStringLiteral("Litros"));
        EXPECT_EQ(w->ce_pvp->text(), QStringLiteral("0.39"));
        // Opening the window queries no trips; the grid fills only when the button is pressed.
        EXPECT_TRUE(columna(w->gr_recorridos, "fecha").isEmpty());

        // Today's trips with distance, in litres.
        w->ce_pvp->setValue(3.5);
        QTest::mouseClick(w->bt_consultar_rec, Qt::LeftButton);
        EXPECT_EQ(titulo(w->gr_recorridos, "consumo"), QStringLiteral("CONSUMO LTS"));
        EXPECT_EQ(titulo(w->gr_recorridos, "rendimiento"), QStringLiteral("KMS/LT"));
        EXPECT_EQ(columna(w->gr_recorridos, "odo2"), QStringList{QStringLiteral("52,000")});
        EXPECT_EQ(columna(w->gr_recorridos, "consumo"), QStringList{QStringLiteral("10.00")});
        // 52,000 is shown as distance but counted as 52 km: over 10 litres that is 5.20, and 10
        // litres at 3.5 cost 35.00.
        EXPECT_EQ(columna(w->gr_recorridos, "rendimiento"), QStringList{QStringLiteral("5.20")});
        EXPECT_EQ(columna(w->gr_recorridos, "costo"), QStringList{QStringLiteral("35.00")});

        // Gallons, chosen in the list as a user does.
        w->cb_unidad->setFocus();
        QTest::keyClick(w->cb_unidad, Qt::Key_Down);
        EXPECT_EQ(w->cb_unidad->currentText(), QStringLiteral("Galones"));
        QTest::mouseClick(w->bt_consultar_rec, Qt::LeftButton);
        EXPECT_EQ(titulo(w->gr_recorridos, "consumo"), QStringLiteral("CONSUMO GLS"));
        EXPECT_EQ(titulo(w->gr_recorridos, "rendimiento"), QStringLiteral("KMS/GL"));
        // The same 10 litres become 2.64 gallons, and the other figures follow from that rounded
        // amount: 52 / 2.64 is 19.70 and 2.64 x 3.5 is 9.24.
        EXPECT_EQ(columna(w->gr_recorridos, "consumo"), QStringList{QStringLiteral("2.64")});
        EXPECT_EQ(columna(w->gr_recorridos, "rendimiento"), QStringList{QStringLiteral("19.70")});
        EXPECT_EQ(columna(w->gr_recorridos, "costo"), QStringList{QStringLiteral("9.24")});
        EXPECT_EQ(w->gr_recorridos->footerText("costo"), QStringLiteral("$ 9.24"));
        // Going back to litres proves that the captions are set by each query, not just changed
        // once.
        QTest::keyClick(w->cb_unidad, Qt::Key_Up);
        QTest::mouseClick(w->bt_consultar_rec, Qt::LeftButton);
        EXPECT_EQ(titulo(w->gr_recorridos, "consumo"), QStringLiteral("CONSUMO LTS"));
        EXPECT_EQ(titulo(w->gr_recorridos, "rendimiento"), QStringLiteral("KMS/LT"));

        // A period that takes in yesterday.
        w->de_ini_rec->setDateTime(en(19, 0));
        QTest::mouseClick(w->bt_consultar_rec, Qt::LeftButton);
        // The trips come in the server's order (the query orders nothing).
        QStringList odometros = columna(w->gr_recorridos, "odo2");
        odometros.sort();
        EXPECT_EQ(odometros, (QStringList{QStringLiteral("52,000"), QStringLiteral("9,000")}));
        // The footer adds up the listed trips, 52,000 + 9,000, so it would also reveal a hidden
        // row.
        EXPECT_EQ(w->gr_recorridos->footerText("odo2"), QStringLiteral("61,000"));

        // The snapshot list on the right chooses the values shown on the left.
        w->PC_obd->setCurrentIndex(1);
        QTest::mouseClick(w->bt_consultar_foto, Qt::LeftButton);
        EXPECT_EQ(columna(w->gr_fotos, "fecha").size(), 2);
        EXPECT_EQ(columna(w->gr_valores, "PID"), QStringList{QStringLiteral("0C")});
        EXPECT_EQ(columna(w->gr_valores, "VALOR"), QStringList{QStringLiteral(" 1354 round/min")});
        QTreeView *fotos = w->gr_fotos->tableView();
        // Clicking the second row makes it current, and the value grid has to be refilled from
        // that snapshot: one row becomes two.
        QTest::mouseClick(fotos->viewport(), Qt::LeftButton, {}, fotos->visualRect(celdaVista(w->gr_fotos, 1, "fecha")).center());
        EXPECT_EQ(columna(w->gr_valores, "PID"), (QStringList{QStringLiteral("05"), QStringLiteral("0C")}));

        EXPECT_EQ(columna(w->gr_obd2, "ODO"), QStringList{QStringLiteral("11300")});
        // Leaves the window on another tab so that the next opening can show that it returns to
        // the first.
        w->PC_obd->setCurrentIndex(4);
    });
    EXPECT_TRUE(mostrada);

    // The second device: dates and tab reset, report grids empty, its odometer row at once.
    Clock::setFixed(kAhora.addSecs(600));
    enfocar("B", 14);
    EXPECT_TRUE(abrir<TFor_rep_obd2>("bt_obd", For_rep_obd2, [&](TFor_rep_obd2 *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("REPORTES ECU DE UNIDAD B"));
        EXPECT_EQ(w->PC_obd->currentIndex(), 0);
        EXPECT_EQ(w->de_ini_rec->dateTime(), QDateTime(QDate(2025, 3, 20), QTime(0, 0)));
        EXPECT_EQ(w->de_fin_pids->dateTime(), kAhora.addSecs(600));
        EXPECT_TRUE(columna(w->gr_recorridos, "fecha").isEmpty());
        // With no adjustment at all, device B's odometer is its raw 777; seeing 11300 here would
        // mean that device A's row was still loaded.
        EXPECT_EQ(columna(w->gr_obd2, "ODO"), QStringList{QStringLiteral("777")});
    }));
}

TEST_F(VentanasObd, SinFilaObdLaVentanaNoSeMuestra)
{
    enfocar("A", 14);
    // The opener itself still succeeds and the form is created, but without an obd2 row it is not
    // shown. The scenario therefore does not run and abrir returns false, with no message to the
    // user.
    EXPECT_FALSE(abrir<TFor_rep_obd2>("bt_obd", For_rep_obd2, [](TFor_rep_obd2 *) {}));
    ASSERT_NE(For_rep_obd2, nullptr);
    EXPECT_FALSE(For_rep_obd2->isVisible());
    EXPECT_TRUE(dialogos->texts().isEmpty());
}

TEST_F(VentanasObd, ElAjusteDelOdometroEscribeSoloSusDosColumnas)
{
    const qint64 a = obd2("A", 1500, 2, 10000);
    enfocar("A", 14);
    Dat_base->cod_distribuidor = 0;
    EXPECT_TRUE(abrir<TFor_rep_obd2>("bt_obd", For_rep_obd2, [&](TFor_rep_obd2 *w) {
        // The opener's marks hold from the first opening on.
        for (const char *campo : {"km_ajuste", "odometro", "fecha"})
            EXPECT_TRUE(Dat_rep_obd2->Q_obd2->field(campo).isReadOnly()) << campo;
        EXPECT_FALSE(Dat_rep_obd2->Q_obd2->field("porc_ajuste").isReadOnly());
        // The row was read when the window opened, so the update below changes the table behind
        // the dataset's back, as the tracker service would.
        w->PC_obd->setCurrentIndex(4);
        // The service moves the raw distance meanwhile.
        m.admin->execute("UPDATE obd2 SET odometro2 = 20000, rpm = 1200 WHERE codigo = :c", {{"c", a}});

        // No editor may open on the read-only cells, which leaves the percentage as the one value
        // typed in here.
        EXPECT_EQ(editor(w->gr_obd2, 0, "km_ajuste"), nullptr);
        EXPECT_EQ(editor(w->gr_obd2, 0, "odometro2"), nullptr);
        QWidget *e = editor(w->gr_obd2, 0, "porc_ajuste");
        ASSERT_NE(e, nullptr);
        auto *linea = qobject_cast<QLineEdit *>(e);
        ASSERT_NE(linea, nullptr);
        // Selecting everything makes the typed 5 replace the old 2 instead of being added to it.
        linea->selectAll();
        QTest::keyClicks(linea, "5");
        QTest::keyClick(linea, Qt::Key_Return);
        // Return only hands the text to the dataset; the navigator's Post button is what writes
        // the row.
        QTest::mouseClick(w->nav_obd2->button(Navigator::Post), Qt::LeftButton);
        EXPECT_EQ(Dat_rep_obd2->Q_obd2->state(), DataSetState::Browse);
        // 1500 + 10000 - 5 % of 10000, on the row as read.
        EXPECT_EQ(columna(w->gr_obd2, "ODO"), QStringList{QStringLiteral("11000")});
    }));
    // The service's 20000 and 1200 must survive the post. Had the whole row been written back, the
    // older 10000 and 900 would have overwritten them.
    EXPECT_EQ(m.admin->scalar("SELECT CONCAT_WS('|', km_ajuste, porc_ajuste, odometro2, rpm) FROM obd2 WHERE codigo = :c",
                              {{"c", a}})
                  .toString(),
              QStringLiteral("1500|5|20000|1200"));
    EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();
}

TEST_F(VentanasObd, RegistroObdPorDiasCompletosConSuImpresionCarta)
{
    // The odometer is the day times 100, so 1900 and 2000 tell which day a listed row belongs to.
    // The row of the 18th lies outside both periods asked for and must not appear.
    for (const QDateTime &f : {en(19, 23, 30), en(20, 8), en(18, 10)})
        m.admin->execute("INSERT INTO obd_totemtek (ID, FECHA, LAT, LON, ODOMETRO, FUEL_TOTAL, FUEL_HORA, VBAT, RPM, VEL, "
                         "AIF, IAP, C_TEMP, I_TEMP, ENGINELOAD, TP, FUEL_TANK) VALUES (:id, :f, -12.05, -77.04, :o, 50, 2, "
                         "13000, 800, 40, 10, 20, 90, 30, 25, 15, 60)",
                         {{"id", id("T")}, {"f", f}, {"o", f.date().day() * 100}});
    enfocar("T", 28);
    GridPrintOptions impresion;
    bool impreso = false;
    // The handler takes the place of the preview window and keeps the options, so they can be
    // checked after the form has closed. It captures locals, and TearDown removes it before the
    // next test.
    GridPrinter::setPreviewHandler([&](const GridView &, const GridPrintOptions &o) {
        impresion = o;
        impreso = true;
    });
    EXPECT_TRUE(abrir<TFor_obdtotemtek>("bt_obd", For_obdtotemtek, [&](TFor_obdtotemtek *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Registro OBD"));
        EXPECT_EQ(w->id, id("T"));
        EXPECT_EQ(w->de_desde->date(), QDate(2025, 3, 20));
        EXPECT_EQ(w->de_hasta->date(), QDate(2025, 3, 20));
        // The dates are filled in, but the query stays closed until the button is pressed.
        EXPECT_FALSE(Dat_rep_obd2->Q_obdtotemtek->active());
        QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
        EXPECT_EQ(columna(w->cxGrid1, "ODOMETRO"), QStringList{QStringLiteral("2000")});
        EXPECT_EQ(titulo(w->cxGrid1, "I_TEMP"), QStringLiteral("  Intake air temperature"));

        // Yesterday picked as the last day takes in its late row.
        w->de_desde->setDate(QDate(2025, 3, 19));
        w->de_hasta->setDate(QDate(2025, 3, 19));
        QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
        // The 23:30 row is found only if the last day is taken through to its end; a limit at
        // midnight of the 19th would miss it.
        EXPECT_EQ(columna(w->cxGrid1, "ODOMETRO"), QStringList{QStringLiteral("1900")});
        EXPECT_EQ(columna(w->cxGrid1, "FECHA"), QStringList{QStringLiteral("19/03/2025 23:30:00")});

        QTest::mouseClick(w->bt_imprimir, Qt::LeftButton);
    }));
    ASSERT_TRUE(impreso);
    EXPECT_EQ(impresion.page.paper, PaperSize::Letter);
    EXPECT_EQ(impresion.page.orientation, QPageLayout::Landscape);
    // The margins are half an inch, 12.7 mm, and header and footer a quarter, 6.35 mm.
    EXPECT_EQ(impresion.page.marginsMm, QMarginsF(12.7, 12.7, 12.7, 12.7));
    EXPECT_DOUBLE_EQ(impresion.page.headerMm, 6.35);
    EXPECT_DOUBLE_EQ(impresion.page.footerMm, 6.35);

    // Each showing starts again on today.
    EXPECT_TRUE(abrir<TFor_obdtotemtek>("bt_obd", For_obdtotemtek, [&](TFor_obdtotemtek *w) {
        // The previous showing ended on the 19th with an open query; neither the date nor the rows
        // may be kept.
        EXPECT_EQ(w->de_hasta->date(), QDate(2025, 3, 20));
        EXPECT_FALSE(Dat_rep_obd2->Q_obdtotemtek->active());
    }));
}

TEST_F(VentanasObd, DetalleTecnicoTerminaEnSuEntradaMasRecienteYSoloSeLee)
{
    // The entries are inserted out of date order, with the newest third, so neither the first nor
    // the last one inserted could pass for the most recent.
    for (const auto &[f, accion] : {std::pair{en(10, 9), "MANTENIMIENTO"}, std::pair{en(1, 9), "INSTALACION"},
                                   std::pair{en(15, 16), "GARANTIA"}, std::pair{en(5, 9), "MANTENIMIENTO"}})
        m.admin->execute("INSERT INTO detalle_tecnico (id, fecha, accion, respuesta) VALUES (:id, :f, :a, 'OK')",
                         {{"id", id("A")}, {"f", f}, {"a", accion}});
    enfocar("A", 5);
    EXPECT_TRUE(abrir<TFor_detalle_tecnico>("Detalletcnico1", For_detalle_tecnico, [&](TFor_detalle_tecnico *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("DETALLE TECNICO"));
        EXPECT_EQ(w->Q_detalle_tecnico->field("accion").asString(), QStringLiteral("GARANTIA"));
        EXPECT_EQ(w->Q_detalle_tecnico->field("fecha").asDateTime(), en(15, 16));
        // Newest first: the 15th, 10th, 5th and 1st.
        EXPECT_EQ(columna(w->gr_detalle, "accion"),
                  (QStringList{"GARANTIA", "MANTENIMIENTO", "MANTENIMIENTO", "INSTALACION"}));
        for (Navigator::Button b : {Navigator::Insert, Navigator::Append, Navigator::Edit, Navigator::Delete})
            EXPECT_FALSE(w->nav_detalle->button(b)->isEnabled()) << int(b);
        // Moving stays possible, and an enabled Prior shows that the dataset has records before
        // the current one although the grid lists it at the top.
        EXPECT_TRUE(w->nav_detalle->button(Navigator::Prior)->isEnabled());
        EXPECT_EQ(editor(w->gr_detalle, 0, "accion"), nullptr);
    }));
}
