/*
 * Checks the static helpers of TTesviCore with fixed inputs, and its instance methods through a
 * fixture that builds a core over a temporary directory. The instance tests use real threads,
 * timers and loopback sockets, so several depend on which thread pumps the event loop and on flags
 * shared with worker lambdas. Dialog questions are answered by a scripted provider that lives as
 * long as the test's scope object. Tests that touch process-wide state, such as an application
 * property or a settings override, clear it at their end.
 */
#include "ScriptedDialogs.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "dTesviCore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Ahoras, FormatsDurations)
{
    EXPECT_EQ(TTesviCore::Ahoras(0), "00:00:00");
    EXPECT_EQ(TTesviCore::Ahoras(3661), "01:01:01");
    // Hours neither wrap at 24 nor stop at two digits: 360000 / 3600 = 100.
    EXPECT_EQ(TTesviCore::Ahoras(360000), "100:00:00");
    // Matches truncating division: -61 s splits into 0 h, -1 min and -1 s, and each negative part
    // prints its own sign.
    EXPECT_EQ(TTesviCore::Ahoras(-61), "00:-01:-01");
}

TEST(DiaSemana, SpanishNamesSundayFirst)
{
    EXPECT_EQ(TTesviCore::dia_semana(QDate(2025, 3, 30)), "DOMINGO");
    EXPECT_EQ(TTesviCore::dia_semana(QDate(2025, 4, 2)), "MIERCOLES");
    EXPECT_EQ(TTesviCore::dia_semana(QDate(2025, 4, 5)), "SABADO");
}

TEST(EmailValido, Cases)
{
    struct Case { const char *mail; bool ok; };
    const Case cases[] = {
        {"a@b.co", true}, {"a@b.c", false}, {"a@bc.d", false}, {"a..b@cc.com", false},
        {"a@cc..com", false}, {"a b@cc.com", false}, {"a@b@cc.com", false}, {"@cc.com", true},
        {"nombre.apellido_1@dominio-x.com.pe", true}, {"sinarroba.com", false}, {"a@.bcd", false},
        {"a@bcd.", false}, {"a@bcd", false}, {"ñ@cc.com", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TTesviCore::emailValido(QString::fromUtf8(c.mail)), c.ok) << c.mail;
}

TEST(ValidarClave, Policy)
{
    EXPECT_TRUE(TTesviCore::ValidarClave("Abcdef1!"));
    // Each refusal changes one thing in the accepted password: no capital, no digit, a different
    // symbol, then only five characters.
    EXPECT_FALSE(TTesviCore::ValidarClave("abcdef1!"));
    EXPECT_FALSE(TTesviCore::ValidarClave("Abcdefg!"));
    EXPECT_FALSE(TTesviCore::ValidarClave("Abcdef1?"));
    EXPECT_FALSE(TTesviCore::ValidarClave("Abc1!"));
    // The accepted password plus a non-ASCII Unicode digit: the extra character alone makes it
    // fail.
    EXPECT_FALSE(TTesviCore::ValidarClave(QString::fromUtf8("Abcdef1!٣")));
}

TEST(ResizePng, KeepsProportions)
{
    QImage wide(200, 100, QImage::Format_ARGB32);
    // The limits are height first, then width: 200x100 fits 100 wide and 50 high at half size.
    TTesviCore::resize_png(wide, 50, 100);
    EXPECT_EQ(wide.size(), QSize(100, 50));
    QImage tall(100, 300, QImage::Format_ARGB32);
    // The limit of the longer side decides: 300 goes down to 150, so 100 becomes 50, even though
    // the width limit is 10.
    TTesviCore::resize_png(tall, 150, 10);
    EXPECT_EQ(tall.size(), QSize(50, 150));
    QImage small(20, 10, QImage::Format_ARGB32);
    // The width is the longer side here and 20 is already under 40, so the image is neither
    // enlarged nor cut to the height of 5.
    TTesviCore::resize_png(small, 5, 40);
    EXPECT_EQ(small.size(), QSize(20, 10));
}

TEST(ReemplazarCaracteresHttp, EncodesAndReplaces)
{
    EXPECT_EQ(TTesviCore::reemplazar_caracteres_http("  a b$c+d "), "a%20b%24c+d");
}

class TesviCoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir, so the directory exists before the core is built and is removed only
    // after the core is gone.
    std::unique_ptr<TTesviCore> core = std::make_unique<TTesviCore>(nullptr, dir.path());
};

TEST_F(TesviCoreTest, RetriesOnlyConnectionErrors)
{
    int runs = 0;
    // The message text decides on a retry, and the number is the total of attempts, not of extra
    // ones: 3 gives three runs.
    EXPECT_FALSE(core->ejecutar_con_reintentos([&] { ++runs; throw Exception("Lost Connection to server"); }, 3));
    EXPECT_EQ(runs, 3);
    runs = 0;
    EXPECT_FALSE(core->ejecutar_con_reintentos([&] { ++runs; throw Exception("Access denied"); }, 3));
    EXPECT_EQ(runs, 1);
    runs = 0;
    EXPECT_TRUE(core->ejecutar_con_reintentos([&] { if (++runs == 1) throw Exception("Error sending data"); }, 3));
    EXPECT_EQ(runs, 2);
    runs = 0;
    // With zero attempts the action never runs, and that counts as failure.
    EXPECT_FALSE(core->ejecutar_con_reintentos([&] { ++runs; }, 0));
    EXPECT_EQ(runs, 0);
}

TEST_F(TesviCoreTest, EsperaPumpsMessagesOnUiThread)
{
    int ticks = 0;
    QTimer timer;
    // The timer shares this thread, so it ticks only if espera processes events; a plain sleep
    // would leave ticks at 0.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QElapsedTimer t;
    t.start();
    // Long beside the pump's 50 ms step, so that a loaded machine oversleeping a step still
    // leaves several pumps inside the wait.
    core->espera(400);
    EXPECT_GE(t.elapsed(), 400);
    EXPECT_GE(ticks, 2);
    t.restart();
    core->espera(0);
    // The bound lies below one 50 ms step, so a zero wait must return without taking a step.
    EXPECT_LT(t.elapsed(), 20);
}

TEST_F(TesviCoreTest, SincronizarRunsOnUiThreadAndPassesFailures)
{
    QThread *ui = QThread::currentThread();
    QThread *ranOn = nullptr;
    bool failed = false;
    std::atomic<bool> done{false};
    core->hilo([&] {
        core->sincronizar([&] { ranOn = QThread::currentThread(); });
        try {
            core->sincronizar([] { throw Exception("x"); });
        } catch (const Exception &) {
            failed = true;
        }
        // Stored last: the test reads failed only after it sees this flag, which makes the
        // worker's earlier write visible.
        done = true;
    });
    // The worker's synchronized calls run on this thread, so it has to keep processing events or
    // done would never be set.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ranOn, ui);
    EXPECT_TRUE(failed);
}

TEST_F(TesviCoreTest, SincronizarMTTimesOut)
{
    QObject obj;
    std::atomic<bool> held{false}, release{false};
    core->hilo([&] {
        core->sincronizarMT(&obj, [&] {
            held = true;
            while (!release)
                QThread::msleep(5);
        }, 1000, false);
    });
    // Wait until the worker is inside the lock, otherwise the next call could get it first and not
    // time out.
    while (!held)
        QThread::msleep(5);
    try {
        core->sincronizarMT(&obj, [] {}, 50, false);
        FAIL() << "expected a time-out";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "sincronizarMT: timeout (50ms) adquiriendo lock");
    }
    EXPECT_FALSE(core->EventoTerminar.isSet());
    try {
        // With true as the last argument a time-out also asks for a restart: it sets
        // EventoTerminar and the exit code 2.
        core->sincronizarMT(&obj, [] {}, 20, true);
        FAIL() << "expected a restart error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "REINICIO: timeout (20ms) al adquirir lock en sincronizarMT");
    }
    EXPECT_TRUE(core->EventoTerminar.isSet());
    EXPECT_EQ(qApp->property("zrz_exit_code").toInt(), 2);
    qApp->setProperty("zrz_exit_code", QVariant());
    release = true;
    // The worker's lambda refers to locals of this test, so it gets time to notice release, polled
    // every 5 ms, before they go.
    QThread::msleep(20);
}

TEST_F(TesviCoreTest, QuestionsGoThroughTheProvider)
{
    ScriptedDialogsScope dialogs;
    EXPECT_FALSE(core->mensaje_advertencia("¿ESTA SEGURO DE ENVIAR ESTE COMANDO?")); // No is the default
    dialogs->answerYes();
    EXPECT_TRUE(core->mensaje_sn_eliminar_integridad());
    const auto shown = dialogs->shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].title, "ADVERTENCIA");
    EXPECT_EQ(shown[0].defaultAnswer, Dialogs::Answer::No);
    EXPECT_EQ(shown[1].title, "¿ESTA SEGURO?");
    EXPECT_EQ(shown[1].text, "Si elimina este registro tambien se eliminarán todos los registros vinculados");
}

TEST_F(TesviCoreTest, PublicAddressFallsBackAndAsksAgain)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    // Read before close(), since a server that is not listening reports port 0.
    const quint16 port = closed.serverPort();
    closed.close(); // nothing listens there now
    Settings::setOverride("servicios/ip_publica", QString("http://127.0.0.1:%1/").arg(port));
    EXPECT_EQ(core->IPInternet(), "0.0.0.0");

    QTcpServer echo;
    ASSERT_TRUE(echo.listen(QHostAddress::LocalHost));
    int requests = 0;
    QObject::connect(&echo, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = echo.nextPendingConnection();
        ++requests;
        QObject::connect(s, &QTcpSocket::readyRead, [s] {
            s->readAll();
            // The body is a space plus 11 characters, hence length 12; the expected address shows
            // that the space is trimmed.
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 12\r\nConnection: close\r\n\r\n 203.0.113.7");
            s->disconnectFromHost();
        });
    });
    Settings::setOverride("servicios/ip_publica", QString("http://127.0.0.1:%1/").arg(echo.serverPort()));
    EXPECT_EQ(core->IPInternet(), "203.0.113.7");
    EXPECT_EQ(core->IPInternet(), "203.0.113.7");
    // Two successful calls make one request, so the address is remembered, while the earlier
    // fallback was not.
    EXPECT_EQ(requests, 1);
    Settings::clearOverrides();
}

TEST(PuertoAlcanzable, OpenAndClosedPorts)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The system completes the connection from the listen backlog, so nobody has to accept it.
    EXPECT_TRUE(TTesviCore::PuertoAlcanzable("127.0.0.1", server.serverPort()));
    const quint16 port = server.serverPort();
    server.close();
    EXPECT_FALSE(TTesviCore::PuertoAlcanzable("127.0.0.1", port));
    EXPECT_FALSE(TTesviCore::PuertoAlcanzable("127.0.0.1", 0));
}
