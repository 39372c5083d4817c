// The consolidated reports as the demo user reaches them: signed in through the real main window
// against the sandbox's demo fleet, its "Reportes Consolidados" button opens the window; the
// daily report of yesterday covers every active device with the history's own counts, the alert
// tab lists today's alerts, and after the fleet trips the main list highlights the device the
// walk ended on.
#include "Da_rep_diario.h"
#include "Da_reportes_recorrido.h"
#include "FakeHttpServer.h"
#include "Fo_principal.h"
#include "Fo_reportes.h"
#include "Lanzadores_reportes.h"
#include "SesionPrincipal.h"
#include "base/Numbers.h"
#include "dataset/DataSet.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Launcher.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace sesion;

namespace {

// The expected counts are queried for this USUARIO code, so it has to be the account the demo
// sign-in uses; with another one the counts would describe a different fleet.
constexpr int kDemo = 4558;

// The switches are assigned in the constructor because gtest runs it before SetUp, so they are in
// place when the session is built. The bits in modulos are added to those already there, and
// lanzadores only receives the function here; it is not called yet.
class ReportesDemo : public SesionPrincipal {
protected:
    Programa &m = *this;
    // Null until configurar() runs. resaltado() follows it without a check, so it can only be
    // called after that.
    TFor_principal *w = nullptr;

    ReportesDemo()
    {
        demo = true;
        ingresoDemo = true;
        conBroker = true;
        sinServicios = true;
        modulos |= ReportesRecorrido | RepDiario;
        lanzadores = registrar_lanzadores_reportes;
    }

    void configurar() override { w = For_principal; }

    // Counts straight from the database through the admin connection, so the expected numbers do
    // not depend on the datasets the window fills. toLongLong() turns a null result into 0.
    qint64 contar(const QString &sql, const SqlParams &p) { return m.admin->scalar(sql, p).toLongLong(); }

    // The DISPOSITIVO text of the row the main list highlights.
    QString resaltado() const
    {
        // The view's current index is translated to a source row before the cell is read, since
        // the two can number rows differently. With nothing current the result is an empty string,
        // which is why the test also checks that its expected name is not empty.
        GridView *g = w->gr_dispositivos;
        const QModelIndex s = g->sourceIndex(g->tableView()->currentIndex());
        return s.isValid() ? g->cellText(s.row(), *g->column(QStringLiteral("DISPOSITIVO"))) : QString();
    }

    static void foto(QWidget *ventana, const char *nombre)
    {
        // Pictures are taken only when ZRZ_SHOTS names a folder. That folder must already exist,
        // because saving a pixmap does not create it.
        if (qEnvironmentVariableIsEmpty("ZRZ_SHOTS"))
            return;
        // Lets pending layout and paint events finish, so the grab shows the tab that was just
        // selected.
        QCoreApplication::processEvents();
        ventana->grab().save(qEnvironmentVariable("ZRZ_SHOTS") + QLatin1Char('/') + QLatin1String(nombre) +
                                 QStringLiteral(".png"));
    }
};

} // namespace

TEST_F(ReportesDemo, FromTheMainWindowButtonOverTheDemoFleet)
{
    auto *boton = w->findChild<QPushButton *>(QStringLiteral("B_reportes_consolidados"));
    ASSERT_NE(boton, nullptr);
    ASSERT_TRUE(boton->isEnabled());
    // Taken once, so the editors and the expected queries use the same day even if midnight passes
    // during the run.
    const QDate ayer = QDate::currentDate().addDays(-1);
    const int activos = int(contar(QStringLiteral("SELECT COUNT(*) FROM dispositivos WHERE USUARIO = :u AND ACTIVO = 1 "
                                                  "AND ACTIVO_RENOVACION = 1"),
                                   {{QStringLiteral("u"), kDemo}}));
    // Keeps the later comparisons from passing on an empty or tiny fleet.
    ASSERT_GT(activos, 3);
    QString ultimo;
    bool corrio = false;
    // Queued before the click because the click returns only after the report window closes. The
    // zero timer fires inside that window's event loop, does all the work there and closes it, so
    // the locals captured by reference are still alive.
    QTimer::singleShot(0, [&] {
        corrio = true;
        TFor_reportes *r = For_reportes;
        ASSERT_NE(r, nullptr);
        r->resize(1300, 760);
        EXPECT_EQ(r->cxPageControl1->isTabVisible(r->cxPageControl1->indexOf(r->cxTabSheet2)),
                  Dat_base->Q_usuario->field(QStringLiteral("CANDADOS")).asBoolean());

        // DIARIO over yesterday: one row per active device, the history's own frame counts.
        r->ed_diario_ffin->setDate(ayer);
        r->ed_diario_fini->setDate(ayer);
        QTest::mouseClick(r->bt_diario_consultar, Qt::LeftButton);
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();
        MemTable *t = Dat_rep_diario->VT_reporte_diario;
        ASSERT_EQ(t->recordCount(), activos);
        int con_paradas = 0;
        for (int i = 0; i < t->recordCount(); ++i) {
            const QString id = t->valueAt(i, t->field(QStringLiteral("ID"))).toString();
            SCOPED_TRACE(id.toStdString());
            // BETWEEN includes both ends, so these bounds take in frames stamped exactly 00:00:00
            // and 23:59:59.
            const SqlParams p = {{QStringLiteral("i"), id},
                                 {QStringLiteral("a"), QDateTime(ayer, QTime(0, 0))},
                                 {QStringLiteral("b"), QDateTime(ayer, QTime(23, 59, 59))}};
            EXPECT_EQ(t->valueAt(i, t->field(QStringLiteral("NUM_TRAMAS"))).toLongLong(),
                      contar(QStringLiteral("SELECT COUNT(*) FROM historial WHERE ID_DISPOSITIVO = :i "
                                            "AND FECHA BETWEEN :a AND :b"),
                             p));
            // A device without a row in kilometraje that day gives 0 instead of null. The sum is
            // rounded before comparing, because EXPECT_DOUBLE_EQ allows only a few units in the
            // last place.
            const double kms = m.admin
                                   ->scalar(QStringLiteral("SELECT COALESCE(SUM(KMS), 0) FROM kilometraje WHERE ID = :i "
                                                           "AND FECHA = :d"),
                                            {{QStringLiteral("i"), id}, {QStringLiteral("d"), ayer}})
                                   .toDouble();
            EXPECT_DOUBLE_EQ(t->valueAt(i, t->field(QStringLiteral("RECORRIDO"))).toDouble(), Numbers::roundTo(kms, 2));
            // Counts devices that stopped, not stops: a device with five stops adds 1.
            con_paradas += t->valueAt(i, t->field(QStringLiteral("PARADAS"))).toInt() > 0 ? 1 : 0;
        }
        EXPECT_GT(con_paradas, 0) << "a working day has stops";
        foto(r, "demo_diario");

        // ALERTAS of today, from 00:00 to when the window was made.
        r->cxPageControl1->setCurrentWidget(r->tab_alertas);
        QTest::mouseClick(r->bt_alertas_consultar, Qt::LeftButton);
        // The bounds are read back from the window's own editors, not from a new reading of the
        // clock, so time passing during the test cannot change the expected count.
        EXPECT_EQ(r->grd_alertas->rowCount(),
                  contar(QStringLiteral("SELECT COUNT(*) FROM alertas INNER JOIN dispositivos ON alertas.ID_DISPOSITIVO = "
                                        "dispositivos.ID WHERE dispositivos.USUARIO = :u AND dispositivos.ACTIVO = 1 AND "
                                        "dispositivos.ACTIVO_RENOVACION = 1 AND alertas.TIPO = 1 AND alertas.FECHA "
                                        "BETWEEN :a AND :b"),
                         {{QStringLiteral("u"), kDemo},
                          {QStringLiteral("a"), r->ed_alertas_desde->dateTime()},
                          {QStringLiteral("b"), r->ed_alertas_hasta->dateTime()}}));
        foto(r, "demo_alertas");

        // The other tabs over the main data module.
        for (QPushButton *b : {r->bt_eventos_consultar, r->bt_infracciones_consultar, r->bt_kms_consultar,
                               r->bt_rfid_consultar, r->bt_obd_consultar, r->bt_vehiculos_consultar})
            QTest::mouseClick(b, Qt::LeftButton);
        if (r->cxPageControl1->isTabVisible(r->cxPageControl1->indexOf(r->cxTabSheet2)))
            QTest::mouseClick(r->bt_candados_consultar, Qt::LeftButton);
        // One check covers all the queries clicked above, up to seven when the CANDADOS tab is
        // visible.
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();
        for (QWidget *tab : {r->tab_eventos, r->tab_infracciones, r->tab_kilometraje, r->tab_rfid, r->cxTabSheet2,
                             r->tab_obd, r->tab_vehiculos}) {
            r->cxPageControl1->setCurrentWidget(tab);
            foto(r, ("demo_" + tab->objectName().toStdString()).c_str());
        }

        // RECORRIDOS FLOTA over yesterday, from whichever device the main window had focused.
        r->cxPageControl1->setCurrentWidget(r->tab_flota);
        r->ed_flota_desde->setDateTime(QDateTime(ayer, QTime(0, 0)));
        r->ed_flota_hasta->setDateTime(QDateTime(ayer, QTime(23, 59, 59)));
        QTest::mouseClick(r->bt_flota_consultar, Qt::LeftButton);
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();
        MemTable *trips = Dat_reportes_recorrido->MT_rep_recorrido;
        // A row with a null ICONO is taken as the header of a device. Five devices with three
        // trips each would give 20 rows but 5 headers, so the total row count cannot be used.
        int cabeceras = 0;
        for (int i = 0; i < trips->recordCount(); ++i)
            cabeceras += trips->valueAt(i, trips->field(QStringLiteral("ICONO"))).isNull() ? 1 : 0;
        EXPECT_EQ(cabeceras, activos) << "every device of the list";
        DataSet *lista = Dat_base->VT_dispositivos;
        // recNo() counts from 1, so equality means the walk left the shared device list on its
        // last record.
        EXPECT_EQ(lista->recNo(), lista->recordCount());
        ultimo = lista->field(QStringLiteral("DISPOSITIVO")).asString();
        foto(r, "demo_flota");
        r->close();
    });
    QTest::mouseClick(boton, Qt::LeftButton);
    // Without this, a window that never opened would skip every check in the lambda unnoticed.
    EXPECT_TRUE(corrio);
    // The main list highlights the device the walk ended on, the one a command now acts on.
    EXPECT_FALSE(ultimo.isEmpty());
    EXPECT_EQ(resaltado(), ultimo);
}
