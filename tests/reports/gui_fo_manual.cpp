// The user manual window against a loopback web server: one request on every show, the page
// shown as text, the link that opens it in the system browser, a stalled server given up after
// the time-out, and no request at all while the address setting is empty.
#include "FakeHttpServer.h"
#include "Fo_manual.h"
#include "Lanzadores_marcaciones.h"
#include "RecordingDesktop.h"
#include "ScriptedDialogs.h"
#include "base/Settings.h"
#include "ui/Launcher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

// gtest finds this by argument-dependent lookup, which is why it sits in the global namespace,
// where QString is declared. Failures then show readable text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class Manual : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Overrides are global to the process, so they are cleared before and after each test.
        Settings::clearOverrides();
        Launcher::clear();
        registrar_lanzadores_marcaciones();
        // The page declares UTF-8 in its header and its markup, and its title has an accent, so a
        // wrong decoding would show in the text compared later.
        servidor.route(QStringLiteral("/ayudad/"), [](const FakeHttpCall &) {
            return FakeHttpServer::reply(200, QByteArray("<html><head><meta charset=\"utf-8\"></head><body>"
                                                         "<h1>Guía del usuario</h1><p>Primeros pasos</p></body></html>"),
                                         0, "text/html; charset=utf-8");
        });
        // Accepts the request and never answers, which leaves the window's own time-out to end the
        // wait.
        servidor.route(QStringLiteral("/lento/"), [](const FakeHttpCall &) { return FakeHttpServer::stall(); });
    }

    void TearDown() override
    {
        Launcher::freeWindows();
        Launcher::clear();
        Settings::clearOverrides();
    }

    // Opens the manual from its menu entry and runs `paso` once the page has settled (checked
    // every 20 ms from the window's own event loop, at most 10 s).
    void abrir(const std::function<bool(TFor_manual *)> &listo, const std::function<void(TFor_manual *)> &paso)
    {
        // The menu entry blocks in a modal loop until the window closes, so the work is done from
        // a timer started beforehand. The locals captured by reference outlive the timer's ticks,
        // and `corrio` proves that the step really ran.
        bool corrio = false;
        int intentos = 0;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            TFor_manual *w = For_manual;
            // Ticks before the window is the active modal one are ignored and do not count as
            // attempts.
            if (!w || QApplication::activeModalWidget() != w)
                return;
            // After 500 ticks of 20 ms the step runs even if the page is not ready. The second
            // check of `listo` then fails with the text shown, and the window still gets closed
            // instead of hanging the test.
            if (!listo(w) && ++intentos < 500)
                return;
            // Stopped before the step, since a step that processes events would otherwise be
            // entered again by the next tick.
            t.stop();
            corrio = true;
            EXPECT_TRUE(w->isMaximized());
            EXPECT_TRUE(listo(w)) << w->wb_manual->toPlainText().toStdString();
            paso(w);
            // Closing ends the modal loop and lets the launcher return. A fatal assertion inside
            // `paso` leaves only that callback, so this line is still reached.
            w->close();
        });
        t.start(20);
        ASSERT_TRUE(Launcher::run(QStringLiteral("ManualdeUsuario1")));
        EXPECT_TRUE(corrio);
    }

    FakeHttpServer servidor;
    RecordingDesktopScope escritorio;
    ScriptedDialogsScope dialogos;
};

TEST_F(Manual, UnaPeticionPorCadaAperturaYEnlaceAlNavegador)
{
    const QString url = servidor.baseUrl() + QStringLiteral("/ayudad/");
    Settings::setOverride(QStringLiteral("manual/url"), url);
    const auto cargado = [](TFor_manual *w) { return w->wb_manual->toPlainText().contains(QStringLiteral("Primeros pasos")); };
    abrir(cargado, [&](TFor_manual *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Manual de usuario"));
        EXPECT_TRUE(w->wb_manual->toPlainText().startsWith(QStringLiteral("Guía del usuario")));
        EXPECT_EQ(servidor.count(QStringLiteral("/ayudad/")), 1);
        // The link above the page.
        QTest::mouseClick(w->lb_navegador, Qt::LeftButton, {}, QPoint(12, w->lb_navegador->height() / 2));
        // The click above lands near the label's left edge, where its text begins; the middle of a
        // wide label could miss the link. The desktop is a recorder, so the address is noted and
        // no browser opens. This assertion guards `at(0)`.
        ASSERT_EQ(escritorio->urls.size(), 1);
        EXPECT_EQ(escritorio->urls.at(0).toString(), url);
    });
    // The count rises from 1 to 2, so the second opening does not reuse the first page.
    abrir(cargado, [&](TFor_manual *) { EXPECT_EQ(servidor.count(QStringLiteral("/ayudad/")), 2); });
    // The count without a path covers all requests, so nothing else was asked of the server.
    EXPECT_EQ(servidor.count(), 2);
    EXPECT_TRUE(dialogos->texts().isEmpty());
}

TEST_F(Manual, ServidorQueNoRespondeSeAbandonaTrasElTiempoLimite)
{
    Settings::setOverride(QStringLiteral("manual/url"), servidor.baseUrl() + QStringLiteral("/lento/"));
    // The 400 ms limit lies well below the 5 s checked in the step, which leaves slack for a slow
    // machine yet still tells the set time-out from a much longer wait.
    Settings::setOverride(QStringLiteral("manual/timeout_ms"), 400);
    QElapsedTimer reloj;
    reloj.start();
    abrir([](TFor_manual *w) { return w->wb_manual->toPlainText().startsWith(QStringLiteral("NO SE PUDO")); },
          [&](TFor_manual *w) {
              EXPECT_LT(reloj.elapsed(), 5000);
              EXPECT_EQ(w->wb_manual->toPlainText(),
                        QStringLiteral("NO SE PUDO CARGAR EL MANUAL DE USUARIO; ÁBRALO EN EL NAVEGADOR"));
          });
    // One request: the window does not try again after giving up.
    EXPECT_EQ(servidor.count(QStringLiteral("/lento/")), 1);
}

TEST_F(Manual, SinDireccionNoHayPeticion)
{
    Settings::setOverride(QStringLiteral("manual/url"), QString());
    abrir([](TFor_manual *w) { return !w->wb_manual->toPlainText().isEmpty(); },
          [&](TFor_manual *w) {
              // Gives a request that was merely queued the chance to go out before the count is
              // checked.
              QCoreApplication::processEvents();
              EXPECT_EQ(w->wb_manual->toPlainText(), QStringLiteral("NO SE HA CONFIGURADO LA DIRECCION DEL MANUAL DE USUARIO"));
              EXPECT_TRUE(w->lb_navegador->text().isEmpty());
          });
    EXPECT_EQ(servidor.count(), 0);
    EXPECT_TRUE(escritorio->urls.isEmpty());
}

} // namespace
