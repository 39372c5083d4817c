// The alert history and the alert priorities as the demo user reaches them: signed in through
// the real main window against the sandbox's demo fleet, the button "Alertas y Eventos del
// dispositivo" opens the focused device's alerts of today, and the "Alertas" menu entry opens
// PRIORIDAD ALERTAS with the main window's sound flag raised only while it is open.
// With ZRZ_SHOTS set to a folder, each window is saved there as a picture.
#include "SesionPrincipal.h"
#include "TestDatabase.h"
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "Da_reportes_recorrido.h"
#include "FakeHttpServer.h"
#include "Fo_alertas.h"
#include "Fo_priAlertas.h"
#include "Fo_principal.h"
#include "Lanzadores_alertas.h"
#include "ScriptedDialogs.h"
#include "dataset/DataSet.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Launcher.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace sesion;

namespace {

constexpr int kDemo = 4558;

class AlertasDemo : public ::testing::Test {
protected:
    Programa m;
    ScriptedDialogsScope dialogos;
    TFor_principal *w = nullptr;

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        m.iniciar(true);
        const QString error = TestDatabase::ensureDemo(*m.admin);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        m.logins.insert(QStringLiteral("demo\nDemo2025!"), QStringLiteral("127.0.0.1"));
        Settings::setOverride(QStringLiteral("mqtt/host"), TestEnv::value(QStringLiteral("MQTT_HOST")));
        Settings::setOverride(QStringLiteral("mqtt/port"), TestEnv::port(QStringLiteral("MQTT_PORT")));
        Settings::setOverride(QStringLiteral("mqtt/user"), TestEnv::value(QStringLiteral("MQTT_USER")));
        Settings::setOverride(QStringLiteral("mqtt/password"), TestEnv::value(QStringLiteral("MQTT_PASSWORD")));
        for (const char *k : {"geocodificacion/cruce_url", "geocodificacion/geocoder1_url", "geocodificacion/geocoder2_url",
                              "geocodificacion/nominatim_url", "servicios/ip_publica"})
            Settings::setOverride(QString::fromLatin1(k), FakeHttpServer::closedUrl());
        if (!Devexpress)
            Devexpress = new TDevexpress;
        Dat_iconosPersonalizados = new TDat_iconosPersonalizados(nullptr, m.dir.path());
        Dat_iconos = new TDat_iconos(nullptr, m.dir.path());
        Dat_reportes_recorrido = new TDat_reportes_recorrido;
        Launcher::clear();
        registrar_lanzadores_alertas();
        w = new TFor_principal;
        For_principal = w;
        w->TE_user->setText(QStringLiteral("demo"));
        w->TE_pass->setText(QStringLiteral("Demo2025!"));
        w->B_ingresar->click();
        ASSERT_EQ(w->PC_principal->currentWidget(), w->Tab_principal) << dialogos->texts().join(" | ").toStdString();
        dialogos->clear();
    }

    void TearDown() override
    {
        if (!TestEnv::available())
            return;
        Launcher::freeWindows();
        Launcher::clear();
        delete w;
        For_principal = nullptr;
        esperar([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 10000);
        delete Dat_reportes_recorrido;
        Dat_reportes_recorrido = nullptr;
        delete Dat_iconos;
        Dat_iconos = nullptr;
        delete Dat_iconosPersonalizados;
        Dat_iconosPersonalizados = nullptr;
        m.terminar();
    }

    static void foto(QWidget *ventana, const char *nombre)
    {
        if (qEnvironmentVariableIsEmpty("ZRZ_SHOTS"))
            return;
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
    const QString titulo = QStringLiteral("ALERTAS Y EVENTOS DE: ") + d->field(QStringLiteral("DISPOSITIVO")).asString()
                           + QLatin1Char('-') + d->field(QStringLiteral("GRUPO")).asString();
    auto *boton = w->findChild<QPushButton *>(QStringLiteral("bt_alertas_eventos"));
    ASSERT_NE(boton, nullptr);
    ASSERT_TRUE(boton->isEnabled());
    bool corrio = false;
    QTimer::singleShot(0, [&] {
        corrio = true;
        TFor_alertas *a = For_alertas;
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isModal());
        EXPECT_EQ(a->windowTitle(), titulo);
        EXPECT_EQ(a->cxDateEdit1->time(), QTime(0, 0));
        QTest::mouseClick(a->bt_consultar, Qt::LeftButton);
        const qint64 n = m.admin
                             ->scalar(QStringLiteral("SELECT COUNT(*) FROM alertas WHERE ID_DISPOSITIVO = :i AND FECHA BETWEEN :a AND :b"),
                                      {{QStringLiteral("i"), id},
                                       {QStringLiteral("a"), a->cxDateEdit1->dateTime()},
                                       {QStringLiteral("b"), a->cxDateEdit2->dateTime()}})
                             .toLongLong();
        EXPECT_GT(n, 0);
        EXPECT_EQ(a->cxGrid1->rowCount(), n);
        EXPECT_EQ(a->cxGrid1->footerText(QStringLiteral("ALERTA")), QStringLiteral("SUMA = %1").arg(n));
        foto(a, "alertas_historial");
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
    Dat_base->cargar_sonidos_alerta();
    EXPECT_EQ(Dat_base->MT_alertaSonido->recordCount(), 2);
    QFile::remove(Dat_base->archivo_sonidos());
}
