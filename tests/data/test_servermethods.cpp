#include "AppServerStandIn.h"
#include "ClientClassesUnit1.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {
struct Fixture : ::testing::Test {
    AppServerStandIn server;
    std::unique_ptr<TServerMethods1Client> client;
    void SetUp() override
    {
        server.apiPassword = "s3cr3t-api-password";
        // Only this exact pair resolves; any other gives an empty text, so a password altered on
        // its way, for instance at its blank or slash, would show as an empty answer.
        server.resolver = [](const QString &u, const QString &c) {
            return (u == "demo" && c == "Clave 1/2") ? QString("db.example.net") : QString();
        };
        // Listening comes first because the port read below is known only once the server is up;
        // the assertion stops the setup before a client is built on a useless port.
        ASSERT_TRUE(server.listen());
        TDSRestConnection c;
        c.Protocol = "http";
        c.Host = "127.0.0.1";
        c.Port = server.port();
        c.Password = server.apiPassword;
        c.timeoutMs = 1000;
        client = std::make_unique<TServerMethods1Client>(c);
    }
};
} // namespace

TEST_F(Fixture, GetServerPassesTextsAsTypedAndReusesItsCommand)
{
    EXPECT_EQ(client->get_server("demo", "Clave 1/2"), "db.example.net");
    EXPECT_EQ(client->get_server("demo", "otra"), "");
    // Two calls with different arguments share one command object, whose execution counter
    // therefore reads 2.
    EXPECT_EQ(client->comandos_creados(), 1);
    ASSERT_NE(client->comando("get_server"), nullptr);
    EXPECT_EQ(client->comando("get_server")->ejecuciones, 2);
    EXPECT_EQ(client->comando("get_server")->Text, "TServerMethods1.get_server");
    const auto calls = server.llamadas();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].argumentos, QStringList({"demo", "Clave 1/2"}));
}

TEST_F(Fixture, CommandCallsSendTheirArgumentsInOrder)
{
    // Numbers and texts are passed mixed, and the server records them all as texts, so 7 is
    // expected back as "7" in its own position.
    EXPECT_EQ(client->enviar_comando("db1", 7, 5050, "862000111", "demo:ZaruruzezA 1.0.0.0", "999111222", "APAGAR"),
              "COMANDO ENVIADO CORRECTAMENTE");
    EXPECT_EQ(client->enviar_comando_sms("db1", 7, 5050, "demo:ZaruruzezA 1.0.0.0", "999111222", "RESET#"),
              "MENSAJE ENVIADO");
    int odo = 123456;
    client->odometro(2, "db1", "862000111", 42, odo);
    EXPECT_EQ(odo, 123456);
    const auto calls = server.llamadas();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].metodo, "enviar_comando");
    EXPECT_EQ(calls[0].argumentos,
              QStringList({"db1", "7", "5050", "862000111", "demo:ZaruruzezA 1.0.0.0", "999111222", "APAGAR"}));
    EXPECT_EQ(calls[1].argumentos, QStringList({"db1", "7", "5050", "demo:ZaruruzezA 1.0.0.0", "999111222", "RESET#"}));
    EXPECT_EQ(calls[2].argumentos, QStringList({"2", "db1", "862000111", "42", "123456"}));
}

TEST_F(Fixture, FailuresRaise)
{
    struct Case { AppServerStandIn::Mode mode; bool sinConexion; };
    const Case cases[] = {
        {AppServerStandIn::Mode::HttpError, false},
        {AppServerStandIn::Mode::ErrorReply, false},
        {AppServerStandIn::Mode::Stall, true},
        {AppServerStandIn::Mode::Drop, true},
    };
    // The stall outlasts the client's 1000 ms timeout, so that case has to end by timing out.
    // Waiting for the late reply would take 5000 ms and break the 3000 ms limit below.
    server.stallMs = 5000;
    for (const auto &c : cases) {
        server.mode = c.mode;
        QElapsedTimer t;
        t.start();
        try {
            client->get_server("demo", "Clave 1/2");
            ADD_FAILURE() << "expected an error for mode " << int(c.mode);
        } catch (const EServerMethodError &e) {
            EXPECT_EQ(e.sinConexion(), c.sinConexion) << int(c.mode) << " " << e.message().toStdString();
        }
        EXPECT_LT(t.elapsed(), 3000);
    }
    // With the server answering normally again, the wrong password is the only reason left for the
    // last call to raise.
    server.mode = AppServerStandIn::Mode::Normal;
    TDSRestConnection bad = client->conexion();
    bad.Password = "wrong";
    client->setConexion(bad);
    EXPECT_THROW(client->get_server("demo", "Clave 1/2"), EServerMethodError);
}

TEST(ServerMethods, DeclaresEveryMethodWithItsRequestText)
{
    const auto &all = TServerMethods1Client::metodos_declarados();
    EXPECT_EQ(all.size(), 47);
    // The cache flag is part of the key because get_userv1 is declared twice, with and without it.
    // A missing pair gives null, which the caller asserts on before reading the entry.
    auto buscar = [&](const char *metodo, bool cache) -> const TDSRestCommand * {
        for (const auto &c : all)
            if (c.metodo == QLatin1String(metodo) && c.cache == cache)
                return &c;
        return nullptr;
    };
    struct Caso { const char *metodo; bool cache; const char *tipo; const char *texto; };
    const Caso casos[] = {
        {"Q_alertasCalcFields", false, "POST", "TServerMethods1.\"Q_alertasCalcFields\""},
        {"Q_rutaV2CalcFields", false, "POST", "TServerMethods1.\"Q_rutaV2CalcFields\""},
        {"C_server1Error", false, "POST", "TServerMethods1.\"C_server1Error\""},
        {"get_userv1", false, "POST", "TServerMethods1.\"get_userv1\""},
        {"get_userv1", true, "POST", "TServerMethods1.\"get_userv1\""},
        {"get_server", false, "GET", "TServerMethods1.get_server"},
        {"enviar_comando", false, "GET", "TServerMethods1.enviar_comando"},
        {"enviar_comando_sms", false, "GET", "TServerMethods1.enviar_comando_sms"},
        {"odometro", false, "GET", "TServerMethods1.odometro"},
        {"get_dispositivos_v2", true, "GET", "TServerMethods1.get_dispositivos_v2"},
    };
    for (const Caso &c : casos) {
        const TDSRestCommand *d = buscar(c.metodo, c.cache);
        ASSERT_NE(d, nullptr) << c.metodo;
        EXPECT_EQ(d->RequestType, QLatin1String(c.tipo)) << c.metodo;
        EXPECT_EQ(d->Text, QString::fromLatin1(c.texto)) << c.metodo;
    }
    int post = 0;
    for (const auto &c : all)
        post += c.RequestType == "POST" ? 1 : 0;
    EXPECT_EQ(post, 5); // three event handlers and get_userv1 with its cached variant
}
