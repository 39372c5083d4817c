// The multimap against the sandbox: created hidden at sign-in, the device choice, the rows of
// 300 × 300 maps, a broker frame moving the right map's marker, a failing multimap step that
// leaves the live row posted, a close that stops the drawing, and a smaller second drawing.
#include "Da_base.h"
#include "Fo_multimapa.h"
#include "SesionMapas.h"
#include "map/MapShapes.h"
#include "map/MapView.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

using namespace mapas;

namespace {

class Multimapa : public SesionMapas {
protected:
    Usuario u;
    QStringList ids;     // in name order
    QStringList nombres; // "MM 1".."MM 7"

    void SetUp() override
    {
        SesionMapas::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        u = nuevoUsuario();
        for (int i = 1; i <= 7; ++i) {
            nombres << QStringLiteral("MM %1").arg(i);
            ids << nuevoDispositivo(u, nombres.last(), QStringLiteral("PL-%1").arg(i), -12.0 - i * 0.01, -77.0);
        }
        ingresar(u);
    }

    TFor_mutimapa *ventana() const { return For_mutimapa; }
    MapView *mapa(const QString &id) const
    {
        return ventana()->findChild<MapView *>(QStringLiteral("map_") + id);
    }
    QWidget *fila(int n) const
    {
        return ventana()->findChild<QWidget *>(QStringLiteral("p_principal_mapas%1").arg(n));
    }
    // The device IDs of the maps in a row panel, left to right.
    QStringList mapasDe(QWidget *f) const
    {
        QList<std::pair<int, QString>> en;
        for (MapView *m : f->findChildren<MapView *>())
            en << std::make_pair(m->parentWidget()->x(), m->objectName().mid(4));
        std::sort(en.begin(), en.end());
        QStringList out;
        for (const auto &e : en)
            out << e.second;
        return out;
    }
    void iniciar(const QStringList &elegidos)
    {
        seleccionar(ventana()->gr_dispositivos, QStringLiteral("DESCRIPCION"), elegidos);
        clic(ventana()->bt_iniciar);
    }
};

} // namespace

TEST_F(Multimapa, FilasDeMapasYUnaTramaMueveSuMarcador)
{
    ASSERT_NE(ventana(), nullptr) << "created at sign-in";
    EXPECT_FALSE(ventana()->isVisible());
    EXPECT_FALSE(ventana()->multicapa);
    ASSERT_TRUE(esperar([&] { return suscripciones > 0; }));

    abrir("Multimapa1");
    ASSERT_TRUE(ventana()->isVisible());
    EXPECT_FALSE(ventana()->isModal());
    EXPECT_EQ(ventana()->windowTitle(), "MULTIMAPA");
    EXPECT_TRUE(ventana()->multicapa);
    QTabWidget *tabs = ventana()->pc_multimapa;
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_EQ(tabs->tabText(0), "DISPOSITIVOS");
    EXPECT_EQ(ventana()->gr_dispositivos->rowCount(), 7);
    EXPECT_EQ(ventana()->sb_mapas->width(), 944);

    iniciar(nombres);
    EXPECT_FALSE(tabs->isTabVisible(0));
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_EQ(tabs->tabText(1), "MAPAS DE SEGUIMIENTO");
    EXPECT_EQ(ventana()->c_pprincipal, 3);
    ASSERT_NE(fila(1), nullptr);
    ASSERT_NE(fila(2), nullptr);
    ASSERT_NE(fila(3), nullptr);
    EXPECT_EQ(fila(4), nullptr);
    EXPECT_EQ(mapasDe(fila(1)), ids.mid(0, 3));
    EXPECT_EQ(mapasDe(fila(2)), ids.mid(3, 3));
    EXPECT_EQ(mapasDe(fila(3)), ids.mid(6, 1));
    EXPECT_EQ(fila(1)->height(), 300);
    EXPECT_LT(fila(1)->y(), fila(2)->y());
    QWidget *panel5 = ventana()->findChild<QWidget *>(QStringLiteral("p_mapa") + ids[4]);
    ASSERT_NE(panel5, nullptr);
    EXPECT_EQ(panel5->width(), 300);
    EXPECT_EQ(panel5->findChild<QLabel *>()->text(), "MM 5");
    MapView *m5 = mapa(ids[4]);
    ASSERT_NE(m5, nullptr);
    ASSERT_EQ(m5->shapes()->markerCount(), 1);
    EXPECT_NEAR(m5->shapes()->marker(0)->position().lat, -12.05, 1e-9);
    EXPECT_NEAR(m5->shapes()->marker(0)->angle(), 90, 1e-9);
    EXPECT_NEAR(m5->center().lat, -12.05, 1e-9);
    if (!qEnvironmentVariableIsEmpty("ZRZ_CAPTURAS")) {
        QApplication::processEvents();
        ventana()->grab().save(qEnvironmentVariable("ZRZ_CAPTURAS") + QStringLiteral("/multimapa.png"));
    }

    // A frame of the fifth device moves the marker of its map only.
    Publicador pub;
    ASSERT_TRUE(pub.ok());
    ASSERT_TRUE(pub.publicar(topico(u), trama(ids[4], -12.3, -77.2, 200)));
    ASSERT_TRUE(esperar([&] { return std::abs(m5->shapes()->marker(0)->position().lat + 12.3) < 1e-9; }));
    EXPECT_NEAR(m5->shapes()->marker(0)->position().lon, -77.2, 1e-9);
    EXPECT_NEAR(m5->shapes()->marker(0)->angle(), 200, 1e-9);
    EXPECT_EQ(m5->shapes()->marker(0)->iconIndex(), 0);
    EXPECT_NEAR(mapa(ids[3])->shapes()->marker(0)->position().lat, -12.04, 1e-9);

    // A multimap step that fails (its table cannot leave a half-made row) does not keep the
    // live row from being posted.
    MemTable &mm = *Dat_base->MT_multimapa;
    mm.field(QStringLiteral("NOMBRE")).setRequired(true);
    mm.append();
    mm.field(QStringLiteral("ID")).setValue(QStringLiteral("otro"));
    const int antes = For_principal->tramas_atendidas;
    ASSERT_TRUE(pub.publicar(topico(u), trama(ids[4], -12.4, -77.3, 10)));
    ASSERT_TRUE(esperar([&] { return For_principal->tramas_atendidas > antes; }));
    EXPECT_NEAR(Dat_base->VT_registro->lookup(QStringLiteral("ID"), ids[4], QStringLiteral("U_LAT")).toDouble(), -12.4,
                1e-9);
    EXPECT_NEAR(m5->shapes()->marker(0)->position().lat, -12.3, 1e-9);
    mm.cancel();
    mm.field(QStringLiteral("NOMBRE")).setRequired(false);

    ventana()->close();
    EXPECT_FALSE(ventana()->multicapa);
    EXPECT_FALSE(mm.active());
    // The maps stay until the next "INICIAR MAPAS"; a frame now moves nothing.
    ASSERT_TRUE(pub.publicar(topico(u), trama(ids[4], -12.5, -77.3, 10)));
    const int ahora = For_principal->tramas_atendidas;
    ASSERT_TRUE(esperar([&] { return For_principal->tramas_atendidas > ahora; }));
    EXPECT_NEAR(m5->shapes()->marker(0)->position().lat, -12.3, 1e-9);
    EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(" | ").toStdString();
}

TEST_F(Multimapa, CerrarDetieneElDibujoYLaSiguienteEleccionReemplazaLosMapas)
{
    abrir("Multimapa1");
    seleccionar(ventana()->gr_dispositivos, QStringLiteral("DESCRIPCION"), nombres);
    // The window closes while the first map is being shown.
    QTimer::singleShot(0, ventana(), [this] { ventana()->close(); });
    clic(ventana()->bt_iniciar);
    EXPECT_FALSE(ventana()->isVisible());
    EXPECT_EQ(ventana()->findChildren<MapView *>(QRegularExpression(QStringLiteral("^map_"))).size(), 1);

    abrir("Multimapa1");
    EXPECT_TRUE(ventana()->pc_multimapa->isTabVisible(0));
    iniciar({nombres[1], nombres[6]});
    EXPECT_EQ(ventana()->c_pprincipal, 1);
    ASSERT_NE(fila(1), nullptr);
    EXPECT_EQ(fila(2), nullptr);
    EXPECT_EQ(mapasDe(fila(1)), QStringList({ids[1], ids[6]}));
    EXPECT_EQ(ventana()->findChildren<MapView *>(QRegularExpression(QStringLiteral("^map_"))).size(), 2);
    // A device on show without a map yet is ignored.
    ventana()->posicion(-1, -1, QStringLiteral("sin-mapa"), 0, 0);

    // No row chosen: the maps tab shows, empty.
    ventana()->close();
    abrir("Multimapa1");
    clic(ventana()->bt_iniciar);
    EXPECT_TRUE(ventana()->pc_multimapa->isTabVisible(1));
    EXPECT_EQ(ventana()->c_pprincipal, 0);
    EXPECT_EQ(Dat_base->MT_multimapa->recordCount(), 0);
    EXPECT_TRUE(ventana()->findChildren<MapView *>(QRegularExpression(QStringLiteral("^map_"))).isEmpty());
    ventana()->close();
}
