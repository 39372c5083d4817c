// The KPI dashboard against the sandbox, opened from its menu entry: engine state and idle or
// moving counts of the user's devices (an inactive device and a short status counted), the top
// four by kilometres and by speed of the chosen day (the next day's 00:00 left out), and a date
// typed and confirmed refreshing the bars.
#include "SesionPrincipal.h"
#include "Da_kpi.h"
#include "Fo_kpi.h"
#include "Lanzadores_kpi.h"
#include "ScriptedDialogs.h"
#include "base/Clock.h"
#include "chart/ChartView.h"
#include "dataset/SqlQuery.h"
#include "ui/Launcher.h"

#include <QChart>
#include <QDateEdit>
#include <QLegend>
#include <QLegendMarker>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace sesion;


namespace {

// The clock is fixed at noon of this day, which is the date the window opens on; the day after
// serves as the boundary case.
const QDate kDia(2025, 3, 10);

// Sorted so that the comparison does not depend on the order of the chart's slices: APAGADO comes
// before ENCENDIDO in the expected lists.
QStringList leyenda(ChartView *c)
{
    QStringList textos;
    for (QLegendMarker *m : c->chart()->legend()->markers())
        textos << m->label();
    textos.sort();
    return textos;
}

class TableroKpi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        m.iniciar(true);
        Launcher::clear();
        registrar_lanzadores_kpi();
        cuenta.crear(m);
        // A failed sign-in here ends SetUp, and the test body is then not run.
        ASSERT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
        Dat_kpi = new TDat_kpi;
        Clock::setFixed(QDateTime(kDia, QTime(12, 0)));
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early, so it must not touch the database without a
        // sandbox.
        if (!TestEnv::available())
            return;
        Clock::reset();
        Launcher::freeWindows();
        Launcher::clear();
        // These rows are found through the account's devices, so they go while the devices still
        // exist.
        m.admin->execute(QStringLiteral("DELETE FROM kilometraje WHERE ID IN (SELECT ID FROM dispositivos WHERE USUARIO = :u)"),
                         {{QStringLiteral("u"), cuenta.codigo}});
        cuenta.borrar(m);
        m.terminar();
    }

    // Returns the identifier, which carries the account code to keep accounts apart: code 57 with
    // suffix A gives K57A. Description and plate get different texts, so a test can tell which of
    // the two a chart uses as its label.
    QString dispositivo(const char *sufijo, const char *estado, const QVariant &vel, bool activo = true)
    {
        const QString id = QStringLiteral("K%1%2").arg(cuenta.codigo).arg(QLatin1String(sufijo));
        m.admin->execute(QStringLiteral("INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, UESTADO, UVEL, ACTIVO) "
                                        "VALUES (:u, :id, :d, :p, :e, :v, :a)"),
                         {{QStringLiteral("u"), cuenta.codigo}, {QStringLiteral("id"), id},
                          {QStringLiteral("d"), QStringLiteral("UNIDAD ") + QLatin1String(sufijo)},
                          {QStringLiteral("p"), QStringLiteral("PL-") + QLatin1String(sufijo)},
                          {QStringLiteral("e"), QString::fromLatin1(estado)}, {QStringLiteral("v"), vel},
                          {QStringLiteral("a"), activo ? 1 : 0}});
        return id;
    }

    void kms(const QString &id, const QDate &d, double k)
    {
        m.admin->execute(QStringLiteral("INSERT INTO kilometraje (ID, FECHA, KMS) VALUES (:id, :f, :k)"),
                         {{QStringLiteral("id"), id}, {QStringLiteral("f"), d}, {QStringLiteral("k"), k}});
    }

    // Position and status are the same for each row; only the time and the speed matter to the
    // ranking.
    void velocidad(const QString &id, const QDateTime &f, double v)
    {
        m.admin->execute(QStringLiteral("INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO) "
                                        "VALUES (:id, :f, -12.0, -77.0, :v, '000010000000')"),
                         {{QStringLiteral("id"), id}, {QStringLiteral("f"), f}, {QStringLiteral("v"), v}});
    }

    Programa m;
    Cuenta cuenta;
    ScriptedDialogsScope dialogos;
};

TEST_F(TableroKpi, EstadosYMayoresDelDiaConLaFechaConfirmada)
{
    // Expected counts: A, B and E are on (3), C and D are off (2). Of those on, B and E move and A
    // idles. D has speed 20 with its engine off and does not count as moving.
    const QString a = dispositivo("A", "000010000000", 0, false); // inactive, still counted
    const QString b = dispositivo("B", "000010000000", 50);
    const QString c = dispositivo("C", "0000", 0);                // short status: off
    const QString d = dispositivo("D", "000000000000", 20);
    const QString e = dispositivo("E", "000010000000", 30);
    // Five devices compete for four bars: B 50, E 40, C 30 and D 20 stay, and A with 10 drops out.
    kms(a, kDia, 10);
    kms(b, kDia, 50);
    kms(c, kDia, 30);
    kms(d, kDia, 20);
    kms(e, kDia, 40);
    // A day filter that let this in would put A first. It is also the one bar expected after the
    // date changes.
    kms(a, kDia.addDays(1), 999);
    // The same top speed twice must still give A a single bar. The ranking is C 90, A 80, D 70, B
    // 60, with E at 50 left out.
    velocidad(a, QDateTime(kDia, QTime(10, 0)), 80);
    velocidad(a, QDateTime(kDia, QTime(11, 0)), 80);
    velocidad(b, QDateTime(kDia, QTime(9, 0)), 60);
    velocidad(c, QDateTime(kDia, QTime(8, 0)), 90);
    velocidad(d, QDateTime(kDia, QTime(7, 0)), 70);
    velocidad(e, QDateTime(kDia, QTime(6, 0)), 50);
    // Exactly midnight: an inclusive upper limit would count it in the first day and put E on top
    // with 200.
    velocidad(e, QDateTime(kDia.addDays(1), QTime(0, 0)), 200); // the next day

    bool corrio = false;
    // Queued before Launcher::run, which blocks until the window closes; the steps run inside that
    // modal loop, and `corrio` proves that they did.
    QTimer::singleShot(0, [&] {
        corrio = true;
        TFor_kpi *w = For_kpi;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("DASHBOARD ( KPIS)"));
        EXPECT_EQ(w->dt_fecha->date(), kDia);
        EXPECT_EQ(w->DBChart2->title(), QStringLiteral("ESTADO MOTOR"));
        EXPECT_EQ(leyenda(w->DBChart2), (QStringList{QStringLiteral("APAGADO  2"), QStringLiteral("ENCENDIDO  3")}));
        EXPECT_EQ(leyenda(w->DBChart1), (QStringList{QStringLiteral("MOVIMIENTO  2"), QStringLiteral("RALENTI  1")}));
        EXPECT_EQ(w->DBChart4->labels(),
                  (QStringList{QStringLiteral("PL-B"), QStringLiteral("PL-E"), QStringLiteral("PL-C"), QStringLiteral("PL-D")}));
        EXPECT_EQ(w->DBChart3->labels(), (QStringList{QStringLiteral("UNIDAD C"), QStringLiteral("UNIDAD A"),
                                                      QStringLiteral("UNIDAD D"), QStringLiteral("UNIDAD B")}));
        EXPECT_EQ(w->DBChart3->markTexts(),
                  (QStringList{QStringLiteral("90"), QStringLiteral("80"), QStringLiteral("70"), QStringLiteral("60")}));

        // A device turning off shows on REFRESCAR KPIS.
        m.admin->execute(QStringLiteral("UPDATE dispositivos SET UESTADO = '000000000000' WHERE ID = :id"),
                         {{QStringLiteral("id"), b}});
        QTest::mouseClick(w->btn_generar, Qt::LeftButton);
        // B moves from on to off, so 3 and 2 change places.
        EXPECT_EQ(leyenda(w->DBChart2), (QStringList{QStringLiteral("APAGADO  3"), QStringLiteral("ENCENDIDO  2")}));

        // The next day, typed and confirmed with Enter.
        w->dt_fecha->setFocus();
        // The typed digits replace the selected section, so the day has to be the one selected.
        w->dt_fecha->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(w->dt_fecha, QStringLiteral("11"));
        EXPECT_EQ(w->DBChart3->labels().size(), 4); // not read again while typing
        QTest::keyClick(w->dt_fecha, Qt::Key_Return);
        EXPECT_EQ(w->dt_fecha->date(), kDia.addDays(1));
        // E has the one speed reading of the 11th and A the one distance, so each chart drops from
        // four bars to one.
        EXPECT_EQ(w->DBChart3->labels(), (QStringList{QStringLiteral("UNIDAD E")}));
        EXPECT_EQ(w->DBChart4->labels(), (QStringList{QStringLiteral("PL-A")}));
        // Closing ends the modal loop and lets Launcher::run return.
        w->close();
    });
    ASSERT_TRUE(Launcher::run(QStringLiteral("DashboardKPIS1")));
    EXPECT_TRUE(corrio);
}

TEST_F(TableroKpi, CabeEnLaPantalla)
{
    bool corrio = false;
    QTimer::singleShot(0, [&] {
        corrio = true;
        TFor_kpi *w = For_kpi;
        const QRect area = w->screen()->availableGeometry();
        // On a screen of 921 pixels or more, fitting would prove nothing, so the test demands a
        // shorter one.
        ASSERT_LT(area.height(), 921) << "the test screen is smaller than the window";
        // The frame geometry includes the title bar and borders, which must fit in the area left
        // free by the desktop's own bars.
        EXPECT_TRUE(area.contains(w->frameGeometry())) << "window " << w->frameGeometry().height() << " of "
                                                        << area.height();
        EXPECT_TRUE(w->btn_generar->isVisible());
        EXPECT_TRUE(area.contains(w->btn_generar->mapToGlobal(QPoint(0, 0))));
        w->close();
    });
    ASSERT_TRUE(Launcher::run(QStringLiteral("DashboardKPIS1")));
    EXPECT_TRUE(corrio);
}

} // namespace
