// The main connection as the program configures it, against the sandbox server over TLS.
#include "Da_conexion.h"
#include "ScriptedDialogs.h"
#include "TestEnv.h"
#include "base/Settings.h"
#include "dataset/Connection.h"
#include "dataset/SqlQuery.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void useSandbox(const QString &ca)
{
    Settings::clearOverrides();
    Settings::setOverride("db/host", TestEnv::value("DB_HOST"));
    Settings::setOverride("db/port", TestEnv::port("DB_PORT"));
    Settings::setOverride("db/user", TestEnv::value("DB_USER"));
    Settings::setOverride("db/password", TestEnv::value("DB_PASSWORD"));
    Settings::setOverride("db/ca", ca);
}
} // namespace

TEST(DatConexionSandbox, ConnectsOverTlsWithTheSettings)
{
    ZRZ_REQUIRE_SANDBOX();
    QTemporaryDir dir;
    useSandbox(TestEnv::value("DB_CA"));
    TDat_conexion dc(nullptr, dir.path());
    SqlQuery q(dc.DI_zavuzuzir);
    q.setSql("select database() as db, variable_value as cifrado from information_schema.session_status "
             "where variable_name = 'Ssl_cipher'");
    q.open();  // the first statement connects
    EXPECT_TRUE(dc.DI_zavuzuzir->isOpen());
    EXPECT_EQ(q.field("db").asString(), "derozezed");
    EXPECT_FALSE(q.field("cifrado").asString().isEmpty());

    // A CA that did not sign the server's certificate refuses the link.
    useSandbox("/etc/ssl/certs/ca-certificates.crt");
    TDat_conexion wrong(nullptr, dir.path());
    EXPECT_THROW(wrong.DI_zavuzuzir->open(), DatabaseError);
    Settings::clearOverrides();
}
