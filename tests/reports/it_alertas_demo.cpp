// The alert history and the alert priorities as the demo user reaches them: signed in through
// the real main window against the sandbox's demo fleet, the button "Alertas y Eventos del
// dispositivo" opens the focused device's alerts of today, and the "Alertas" menu entry opens
// PRIORIDAD ALERTAS with the main window's sound flag raised only while it is open.
// With ZRZ_SHOTS set to a folder, each window is saved there as a picture.
#include "SesionPrincipal.h"
#include "Da_reportes_recorrido.h"
#include "Fo_alertas.h"
#include "Fo_priAlertas.h"
#include "Fo_principal.h"
#include "Lanzadores_alertas.h"
#include "dataset/DataSet.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace sesion;

namespace {

// Bound as the USUARIO of the vehicles when the first test picks a device, so the choice stays
// among the ones this user owns.
constexpr int kDemo = 4558;

class AlertasDemo : public SesionPrincipal {
protected:
    // The fixture is itself a Programa through its base class; the alias lets the tests write
    // m.admin as if it were a member.
    Programa &m = *this;
    // Null until configurar() copies the global main window into it.
    TFor_principal *w = nullptr;

    // GoogleTest builds the fixture before it calls SetUp(), so the choices made here are already
    // in place when the session starts.
    AlertasDemo()
    {
        demo = true;
        ingresoDemo = true;
        conBroker = true;
        sinServicios = true;
        // Added with |= so that modules the base class already selected stay selected.
        modulos |= ReportesRecorrido;
        lanzadores = registrar_lanzadores_alertas;
    }

    void configurar() override { w = For_principal; }

    // Returns at once unless ZRZ_SHOTS is set and not empty, so an ordinary run writes no picture.
    // The result of save() is ignored: a folder that cannot be written does not fail a test.
    static void foto(QWidget *ventana, const char *nombre)
    {
        if (qEnvironmentVariableIsEmpty("ZRZ_SHOTS"))
            return;
        // Runs the event loop for a moment, so pending layout and paint events are handled before
        // the window is grabbed.
        QTest::qWait(200);
        ventana->grab().save(qEnvironmentVariable("ZRZ_SHOTS") + QLatin1Char('/') + QLatin1String(nombre) +
                             QStringLiteral(".png"));
    }
};

} // namespace

TEST_F(AlertasDemo, HistorialDelDispositivoEnfocadoDesdeSuBoton)
{
    // The demo device with most alerts today.
    const QString id = m.admin
                           ->scalar(QStringLiteral("SELECT ID_DISPOSITIVO FROM alertas WHERE FECHA >= CURDATE() AND FECHA <= NOW() "
                                                   "AND ID_DISPOSITIVO IN (SELECT ID FROM dispositivos WHERE USUARIO = :u) "
                                                   "GROUP BY ID_DISPOSITIVO ORDER BY COUNT(*) DESC, ID_DISPOSITIVO LIMIT 1"),
                                    {{QStringLiteral("u"), kDemo}})
                           .toString();
    ASSERT_FALSE(id.isEmpty()) << "the demo data has no alert today";
    ASSERT_TRUE(w->enfocar_dispositivo(id));
    DataSet *d = Dat_base->VT_dispositivos;
    // Built from the current record of the dataset, so it has to be read after
    // enfocar_dispositivo() has moved there.
    const QString titulo = QStringLiteral("ALERTAS Y EVENTOS DE: ") + d->field(QStringLiteral("DISPOSITIVO")).asString()
                           + QLatin1Char('-') + d->field(QStringLiteral("GRUPO")).asString();
    auto *boton = w->findChild<QPushButton *>(QStringLiteral("bt_alertas_eventos"));
    ASSERT_NE(boton, nullptr);
    ASSERT_TRUE(boton->isEnabled());
    bool corrio = false;
    // The click below blocks in the window's modal loop. A zero timer queued before it fires
    // inside that loop, which is the only moment the test can act on the open window; corrio
    // proves that it ran.
    QTimer::singleShot(0, [&] {
        corrio = true;
        TFor_alertas *a = For_alertas;
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isModal());
        EXPECT_EQ(a->windowTitle(), titulo);
        // Midnight matches the CURDATE() bound of the query that chose the device.
        EXPECT_EQ(a->cxDateEdit1->time(), QTime(0, 0));
        QTest::mouseClick(a->bt_consultar, Qt::LeftButton);
        // Counts with the two dates the window itself holds, both ends included, so the grid and
        // the server are compared over the same period.
        const qint64 n = m.admin
                             ->scalar(QStringLiteral("SELECT COUNT(*) FROM alertas WHERE ID_DISPOSITIVO = :i AND FECHA BETWEEN :a AND :b"),
                                      {{QStringLiteral("i"), id},
                                       {QStringLiteral("a"), a->cxDateEdit1->dateTime()},
                                       {QStringLiteral("b"), a->cxDateEdit2->dateTime()}})
                             .toLongLong();
        EXPECT_GT(n, 0);
        EXPECT_EQ(a->cxGrid1->rowCount(), n);
        // The footer repeats the row count: 7 alerts read "SUMA = 7".
        EXPECT_EQ(a->cxGrid1->footerText(QStringLiteral("ALERTA")), QStringLiteral("SUMA = %1").arg(n));
        foto(a, "alertas_historial");
        // Ends the modal loop; without it the click that opened the window would not return.
        a->close();
    });
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_TRUE(corrio);
    EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();
}

TEST_F(AlertasDemo, PrioridadesDesdeElMenuConLaBanderaDeSonidos)
{
    QAction *entrada = w->accion(QStringLiteral("Alertas1"));
    ASSERT_NE(entrada, nullptr);
    ASSERT_TRUE(entrada->isEnabled());
    Dat_base->agregarSonidoAlerta(QStringLiteral("BOTON SOS"), QStringLiteral("alarm_1"));
    Dat_base->agregarSonidoAlerta(QStringLiteral("EXCESO DE VELOCIDAD"), QStringLiteral("medio_2"));
    MemTable *t = Dat_base->MT_alertaSonido;
    // edit() works on the current record, so the row is located first; only BOTON SOS gets a
    // colour.
    ASSERT_TRUE(t->locate(QStringLiteral("ALERTA"), QStringLiteral("BOTON SOS")));
    t->edit();
    t->field(QStringLiteral("COLOR_ALERTA")).setValue(0x0000FF);
    t->post();
    bool corrio = false;
    QTimer::singleShot(0, [&] {
        corrio = true;
        TFor_priAlertas *p = For_priAlertas;
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->isModal());
        // Checked inside the modal loop, and again after trigger() returns, to see the flag both
        // raised and lowered.
        EXPECT_TRUE(w->editando_sonido);
        EXPECT_EQ(p->cxGrid1->rowCount(), 2);
        foto(p, "alertas_prioridades");
        p->close();
    });
    entrada->trigger();
    EXPECT_TRUE(corrio);
    EXPECT_FALSE(w->editando_sonido);
    // The table goes back to the user's file as it was.
    t->emptyTable();
    // Loaded into the emptied table, so the two rows counted next come from the file and not from
    // memory.
    Dat_base->cargar_sonidos_alerta();
    EXPECT_EQ(Dat_base->MT_alertaSonido->recordCount(), 2);
    // Removed so that the two sounds added here do not reach a later run.
    QFile::remove(Dat_base->archivo_sonidos());
}
