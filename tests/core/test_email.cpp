/*
 * Exercises the two ways `TEmail` sends mail, a JSON post to an HTTP relay and a direct SMTP
 * session, against fake servers that record what reaches them. The base fixture creates the global
 * `TesviCore` on a temporary folder, and the derived ones point the settings at their server.
 * Those settings, the clock and `TesviCore` are shared by the whole process, so teardown puts them
 * back after each test. The checks look at what the server received, at the bounce log, at the
 * list of rejected addresses and at the dialogs, since sending over SMTP returns no result here.
 */
#include "FakeHttpServer.h"
#include "FakeSmtpServer.h"
#include "ScriptedDialogs.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "dTesviCore.h"
#include "os/FileLog.h"
#include "uemail.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSsl>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A recognizable value, so that the tests can look for it in the request and in the text of the
// dialogs.
const QString kToken = QStringLiteral("0123456789abcdef");

// Common ground for the relay and SMTP tests: a core that writes its logs in a folder of its own,
// and dialogs that are recorded instead of waiting for a user.
class Correo : public ::testing::Test {
protected:
    // Outlives `TesviCore`: teardown deletes the core first, and the folder goes with the
    // fixture's members afterwards.
    QTemporaryDir dir;
    ScriptedDialogsScope dialogos;
    TEmail email;

    void SetUp() override { TesviCore = new TTesviCore(nullptr, dir.path()); }
    void TearDown() override
    {
        delete TesviCore;
        TesviCore = nullptr;
        // Overrides and a fixed clock would otherwise carry over into the next test in the same
        // process.
        Settings::clearOverrides();
        Clock::reset();
    }
    QStringList archivosLog()
    {
        // Log lines may still be waiting to be written, so they are flushed before the folder is
        // listed.
        TesviCore->vaciar_log();
        return QDir(TesviCore->carpeta_logs()).entryList({"*.log"}, QDir::Files);
    }
    // Returns an empty text when the file cannot be opened, so a missing log shows up as a failed
    // check in the calling test.
    QString leerLog(const QString &tag)
    {
        TesviCore->vaciar_log();
        QFile f(QDir(TesviCore->carpeta_logs()).filePath(FileLog::fileName(tag, 0)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// Points the relay settings at the fake server. The time-out of one second keeps the stalled
// request short.
class Relay : public Correo {
protected:
    FakeHttpServer relay;
    void SetUp() override
    {
        // The base setup has to run first, because it creates `TesviCore`; an override does not
        // call it by itself.
        Correo::SetUp();
        Settings::setOverride("email/relay_url", relay.baseUrl());
        Settings::setOverride("email/relay_token", kToken);
        Settings::setOverride("email/timeout_ms", 1000);
    }
};

} // namespace

TEST(CuerpoRelay, FourMembersInOrder)
{
    // The exact bytes are compared because the order of the members is part of the check, and a
    // parsed JSON object would not show it.
    EXPECT_EQ(TEmail::cuerpo_relay("a,b", "S", "T", false),
              R"({"direcciones":"a,b","asunto":"S","mensaje":"T","es_html":false})");
    const QByteArray raro = TEmail::cuerpo_relay("x@y.pe", QStringLiteral("Línea \"1\""), "a\\b\n\tc</script>", true);
    // Only both ends are compared as bytes. How the message itself is escaped is left open, and
    // the parse below checks that it comes back unchanged.
    EXPECT_TRUE(raro.startsWith(R"({"direcciones":"x@y.pe","asunto":"Línea \"1\"","mensaje":)")) << raro.constData();
    EXPECT_TRUE(raro.endsWith(R"(,"es_html":true})"));
    const QJsonObject o = QJsonDocument::fromJson(raro).object();
    EXPECT_EQ(o.value("asunto").toString(), QStringLiteral("Línea \"1\""));
    EXPECT_EQ(o.value("mensaje").toString(), "a\\b\n\tc</script>");
    EXPECT_EQ(o.size(), 4);
}

TEST_F(Relay, PostsTheMailAndSaysWhetherItWasAccepted)
{
    relay.route("/v1/email", [](const FakeHttpCall &) { return FakeHttpServer::reply(200, "{\"ok\":true}"); });
    EXPECT_TRUE(email.enviar_mail_ws("a@b.com,c@d.com", "LINK DE SEGUIMIENTO", "https://x/seguimiento/abc", false));
    // Both addresses travel in one request, as one comma text, unlike the SMTP path with its
    // message per address.
    ASSERT_EQ(relay.count(), 1);
    const FakeHttpCall c = relay.calls().first();
    EXPECT_EQ(c.method, "POST");
    // The token goes in the query of the URL, which is why the debug test below looks for it in
    // the error texts.
    EXPECT_EQ(c.target, "/v1/email?token=" + kToken.toUtf8());
    EXPECT_EQ(c.header("Content-Type"), "application/json");
    EXPECT_EQ(c.body, TEmail::cuerpo_relay("a@b.com,c@d.com", "LINK DE SEGUIMIENTO", "https://x/seguimiento/abc", false));
}

// Covers an HTTP error, a reply that never comes, a closed port and an empty URL. In each case the
// caller learns of the failure only from the returned false, as there is neither a dialog nor a
// log file.
TEST_F(Relay, RefusalsAndFailuresLeaveNoTraceAndReturnFalse)
{
    relay.route("/v1/email", [](const FakeHttpCall &) { return FakeHttpServer::reply(500, "boom"); });
    EXPECT_FALSE(email.enviar_mail_ws("a@b.com", "S", "T", false));
    // Setting the same path again replaces the earlier answer. This request ends only through the
    // time-out of 1000 ms.
    relay.route("/v1/email", [](const FakeHttpCall &) { return FakeHttpServer::stall(); });
    EXPECT_FALSE(email.enviar_mail_ws("a@b.com", "S", "T", false));
    Settings::setOverride("email/relay_url", FakeHttpServer::closedUrl());
    EXPECT_FALSE(email.enviar_mail_ws("a@b.com", "S", "T", false));
    Settings::setOverride("email/relay_url", "");
    EXPECT_FALSE(email.enviar_mail_ws("a@b.com", "S", "T", false));
    EXPECT_TRUE(dialogos->shown().isEmpty());
    EXPECT_TRUE(archivosLog().isEmpty());
}

TEST_F(Relay, DebugReportsNeverShowTheToken)
{
    // With `log_debug` on, a failed post shows a dialog, while the test above gets none for the
    // same failures.
    TesviCore->log_debug = true;
    relay.route("/v1/email", [](const FakeHttpCall &) { return FakeHttpServer::reply(500, "boom"); });
    EXPECT_FALSE(email.enviar_mail_ws("a@b.com", "S", "T", false));
    Settings::setOverride("email/relay_url", FakeHttpServer::closedUrl());
    EXPECT_FALSE(email.enviar_mail_ws("a@b.com", "S", "T", false));
    const QStringList textos = dialogos->texts();
    // One dialog for each failed call. This stops the test before `textos[0]` is read from an
    // empty list.
    ASSERT_EQ(textos.size(), 2);
    EXPECT_TRUE(textos[0].contains("HTTP 500")) << textos[0].toStdString();
    for (const QString &t : textos)
        EXPECT_FALSE(t.contains(kToken)) << t.toStdString();
}

// Blanks separate as commas do, but blanks next to a comma add no item. Two commas in a row, or
// one at the end, leave an empty item. Quotes keep blanks inside one item, and a doubled quote
// stands for a single one. An empty text gives an empty list, not a list with one empty item.
TEST(SepararDirecciones, CommaText)
{
    struct Case { const char *texto; QStringList items; };
    const Case casos[] = {
        {"a@x.com,b@x.com", {"a@x.com", "b@x.com"}},
        {"a@x.com b@x.com", {"a@x.com", "b@x.com"}},
        {" a@x.com ,, b@x.com ", {"a@x.com", "", "b@x.com"}},
        {"\"Ana Paz <a@x.com>\",b@x.com", {"Ana Paz <a@x.com>", "b@x.com"}},
        {"\"dice \"\"hola\"\"\"", {"dice \"hola\""}},
        {"a@x.com,", {"a@x.com", ""}},
        {"", {}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(TEmail::separar_direcciones(c.texto), c.items) << c.texto;
}

namespace {

// Runs a fake TLS mail server whose answer to each recipient depends on the address, so a test
// chooses the outcome by the address it writes.
class Smtp : public Correo {
protected:
    FakeSmtpServer servidor;
    void SetUp() override
    {
        Correo::SetUp();
        // A fatal failure in `SetUp` makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(servidor.ok()) << "openssl could not make the test certificate";
        Settings::setOverride("smtp/host", "127.0.0.1");
        Settings::setOverride("smtp/port", servidor.port());
        Settings::setOverride("smtp/usuario", "remitente");
        Settings::setOverride("smtp/password", "secreta");
        // The client must accept the server's certificate through this file; the connection
        // failure test empties the setting to make the handshake fail.
        Settings::setOverride("smtp/ca", servidor.caFile());
        Settings::setOverride("smtp/remitente", "avisos@quernavis.pe");
        // Bounces for rebote@, a blacklist refusal for negra@, another refusal for llena@.
        servidor.onRecipient([](const QString &a) -> QByteArray {
            // Ignores case because the tests write this address in several forms to show that they
            // count as one.
            if (a.startsWith("rebote@", Qt::CaseInsensitive))
                return "550 5.1.1 <" + a.toUtf8() + ">: Recipient address has bounced";
            if (a.startsWith("negra@"))
                return "554 5.7.1 Address is on our BlackList";
            if (a.startsWith("llena@"))
                return "552 5.2.2 Mailbox full";
            return "250 2.1.5 OK";
        });
    }
    // Gives back the text of a message: what follows the first empty line, decoded from base64 and
    // read as UTF-8. The 4 skips the two line ends that close the headers.
    QString cuerpo(const FakeSmtpMessage &m)
    {
        const QByteArray d = m.data;
        return QString::fromUtf8(QByteArray::fromBase64(d.mid(d.indexOf("\r\n\r\n") + 4)));
    }
};

} // namespace

TEST_F(Smtp, SendsOneMessagePerAddressOverOneConnection)
{
    // The empty item between the two commas is skipped, so three messages go out. The line that
    // begins with a dot must arrive whole, since a dot has a meaning of its own in SMTP data.
    email.enviar_mail("uno@x.com dos@x.com,, tres@x.com", QStringLiteral("Aviso ñandú"), QStringLiteral("Hola\r\n.punto"), 51,
                      false);
    const QList<FakeSmtpMessage> m = servidor.messages();
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].to, QStringList{"uno@x.com"});
    EXPECT_EQ(m[1].to, QStringList{"dos@x.com"});
    EXPECT_EQ(m[2].to, QStringList{"tres@x.com"});
    EXPECT_EQ(m[0].from, "avisos@quernavis.pe");
    EXPECT_TRUE(m[0].data.contains("Content-Type: text/plain; charset=UTF-8\r\n"));
    // The subject holds letters outside ASCII, so it must arrive as an encoded word with the
    // base64 of its UTF-8 bytes.
    EXPECT_TRUE(m[0].data.contains("Subject: =?UTF-8?B?" + QStringLiteral("Aviso ñandú").toUtf8().toBase64() + "?="));
    EXPECT_TRUE(m[0].data.contains("To: <uno@x.com>\r\n"));
    EXPECT_EQ(cuerpo(m[0]), QStringLiteral("Hola\r\n.punto"));
    // Three accepted messages share one connection and one login; only a refusal makes the client
    // connect again.
    EXPECT_EQ(servidor.connections(), 1);
    EXPECT_EQ(servidor.logins(), 1);
    EXPECT_EQ(servidor.tlsVersions(), QList<int>{int(QSsl::TlsV1_2)});

    email.enviar_mail("cuatro@x.com", "S", "<b>hola</b>", 0, true);
    ASSERT_EQ(servidor.messages().size(), 4);
    EXPECT_TRUE(servidor.messages().last().data.contains("Content-Type: text/html; charset=UTF-8\r\n"));
}

TEST_F(Smtp, ThirdBounceRejectsTheAddressAndSuccessClearsOnlyTheCount)
{
    // The clock is fixed because both the name of the log and the age of a rejection depend on it.
    const QDateTime t0(QDate(2024, 3, 7), QTime(10, 0));
    Clock::setFixed(t0);
    email.enviar_mail("Rebote@X.com, otro@x.com", "S", "T", 0, false);
    email.enviar_mail(" rebote@x.com", "S", "T", 0, false);
    // Two bounces are not enough, and the list is already valid JSON when it is empty.
    EXPECT_EQ(email.obtener_rechazados(24), "[]");
    email.enviar_mail("REBOTE@x.com", "S", "T", 0, false);
    // The three spellings were counted as one address, which is reported in lower case.
    EXPECT_EQ(email.obtener_rechazados(24), "[\"rebote@x.com\"]");
    // After a refusal the next address starts on a new connection.
    EXPECT_EQ(servidor.messages().size(), 1);
    EXPECT_EQ(servidor.connections(), 4);
    const QString log = leerLog("bounced.txt_2024_03");
    // The log keeps each address as it was typed. The count is case sensitive, so only the first
    // of the three bounces matches.
    EXPECT_EQ(log.count("Rebote@X.com | 5.1.1 <Rebote@X.com>: Recipient address has bounced"), 1) << log.toStdString();
    EXPECT_EQ(log.count("has bounced"), 3);

    // A later success clears the count; the rejection moment stays as it was.
    servidor.onRecipient([](const QString &) { return QByteArray("250 OK"); });
    Clock::setFixed(t0.addSecs(3600));
    email.enviar_mail("rebote@x.com", "S", "T", 0, false);
    EXPECT_EQ(servidor.messages().size(), 2);
    // The rejection is now 30 hours old: outside a window of 24 hours and inside one of 31.
    Clock::setFixed(t0.addSecs(30 * 3600));
    EXPECT_EQ(email.obtener_rechazados(24), "[]");
    EXPECT_EQ(email.obtener_rechazados(31), "[\"rebote@x.com\"]");
    servidor.onRecipient([](const QString &a) { return "550 " + a.toUtf8() + " has bounced"; });
    // If the success had not cleared the count, these bounces would reach three and renew the
    // rejection, and the address would be back in the 24 hour list.
    email.enviar_mail("rebote@x.com rebote@x.com", "S", "T", 0, false);
    EXPECT_EQ(email.obtener_rechazados(24), "[]"); // two bounces since the success: not yet
}

TEST_F(Smtp, BlacklistRejectsAtOnceOtherRefusalsOnlyReport)
{
    // Three outcomes in one call: the blacklist refusal rejects at the first try, the full mailbox
    // leaves no rejection, and the last address is delivered despite both refusals before it.
    email.enviar_mail("negra@x.com,llena@x.com,bien@x.com", "S", "T", 0, false);
    EXPECT_EQ(email.obtener_rechazados(1), "[\"negra@x.com\"]");
    ASSERT_EQ(servidor.messages().size(), 1);
    EXPECT_EQ(servidor.messages().first().to, QStringList{"bien@x.com"});
    // The clock is not fixed here, so the month in the name is taken from the same clock.
    const QString log = leerLog(QStringLiteral("bounced.txt") + Clock::now().toString("_yyyy_MM"));
    EXPECT_TRUE(log.contains("negra@x.com | 5.7.1 Address is on our BlackList"));
    EXPECT_FALSE(log.contains("llena@"));
    // A rejected address is still sent to.
    servidor.onRecipient([](const QString &) { return QByteArray("250 OK"); });
    email.enviar_mail("negra@x.com", "S", "T", 0, false);
    EXPECT_EQ(servidor.messages().size(), 2);
    EXPECT_TRUE(dialogos->shown().isEmpty());
}

// A refused recipient affects only itself, but a failed login or handshake ends the whole call,
// because the next address would meet the same failure.
TEST_F(Smtp, ConnectionFailureStopsTheRest)
{
    Settings::setOverride("smtp/password", "equivocada");
    email.enviar_mail("a@x.com,b@x.com,c@x.com", "S", "T", 0, false);
    // One attempt for three addresses shows that the client gave up after the first.
    EXPECT_EQ(servidor.failedLogins(), 1);
    EXPECT_EQ(servidor.connections(), 1);
    EXPECT_TRUE(servidor.messages().isEmpty());

    Settings::setOverride("smtp/password", "secreta");
    Settings::setOverride("smtp/ca", ""); // the test certificate is not trusted by the system
    email.enviar_mail("a@x.com,b@x.com", "S", "T", 0, false);
    // The handshake fails before any login, and the wrong password above did not count as a login
    // either.
    EXPECT_EQ(servidor.logins(), 0);
    EXPECT_TRUE(servidor.messages().isEmpty());
    EXPECT_TRUE(dialogos->shown().isEmpty());
}
