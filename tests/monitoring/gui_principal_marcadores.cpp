// The main window's check-in watch of the clock-in trackers: entries repeat as the device layer
// is built, every lookup takes the first entry of a device, and a report handled within the
// allowed seconds raises the notice, which stays raised.
#include "SesionPrincipal.h"
#include "base/Clock.h"

#include <gtest/gtest.h>

using namespace sesion;

namespace {

class Marcadores : public ::testing::Test {
protected:
    Programa m;
    TFor_principal *w = nullptr;
    const QDateTime ahora{QDate(2025, 6, 10), QTime(15, 0)};

    void SetUp() override
    {
        m.modulos = Iconos | Ventana;
        m.iniciar(false);
        w = For_principal;
        Clock::setFixed(ahora);
    }
    void TearDown() override
    {
        Clock::reset();
        m.terminar();
    }
};

} // namespace

TEST_F(Marcadores, LaPrimeraEntradaDeCadaDispositivoLlevaLaMarcacion)
{
    EXPECT_EQ(w->cont_marcadores, 0);
    w->agregar_marcador("A", 60, ahora.addSecs(-3600));
    w->agregar_marcador("B", 30, ahora.addSecs(-7200));
    w->agregar_marcador("A", 999, ahora.addSecs(-60));  // the layer built again
    ASSERT_EQ(w->cont_marcadores, 3);
    ASSERT_EQ(w->marcadores.size(), 3);
    for (const Tmarcador &t : w->marcadores) {
        EXPECT_TRUE(t.marcado);
        EXPECT_FALSE(t.aviso);
    }

    w->asignar_intervalo_marcador("A", 120);
    EXPECT_EQ(w->marcadores[0].segundos, 120);
    EXPECT_EQ(w->marcadores[2].segundos, 999);
    w->asignar_intervalo_marcador("Z", 5);  // no entry: nothing
    EXPECT_EQ(w->marcadores[1].segundos, 30);

    const struct {
        const char *caso;
        const char *id;
        qint64 antes;  // seconds before now
        bool aviso;
    } casos[] = {
        {"B: 30 s, not fewer than 30", "B", 30, false},
        {"B: 10 min", "B", 600, false},
        {"A: 119 s, fewer than 120", "A", 119, true},
        {"A: an old report later, the notice stays", "A", 86400, true},
        {"B: 29 s", "B", 29, true},
    };
    for (const auto &c : casos) {
        const QDateTime fecha = ahora.addSecs(-c.antes);
        w->registrar_marcacion(QString::fromLatin1(c.id), fecha);
        const Tmarcador &t = w->marcadores[QLatin1String(c.id) == QLatin1String("A") ? 0 : 1];
        EXPECT_EQ(t.u_marcacion, fecha) << c.caso;
        EXPECT_TRUE(t.marcado) << c.caso;
        EXPECT_EQ(t.aviso, c.aviso) << c.caso;
    }
    // The repeated entry is never touched; an unknown device changes nothing.
    EXPECT_EQ(w->marcadores[2].u_marcacion, ahora.addSecs(-60));
    EXPECT_FALSE(w->marcadores[2].aviso);
    w->registrar_marcacion("Z", ahora);
    EXPECT_EQ(w->marcadores.size(), 3);
}
