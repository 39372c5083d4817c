// The connectivity test of the sign-in page: hosts (with an optional port) from the settings,
// one line per endpoint tried, open and closed ports told apart.
#include "Fo_principal.h"
#include "base/Settings.h"

#include <QTcpServer>
#include <gtest/gtest.h>

TEST(Conectividad, SettingsMayCarryTheirPortAndEachLineNamesWhatWasTried)
{
    // listen() is given no port, so the system picks a free one and the test can't clash with a
    // service already running. Both servers listen at the same moment, which guarantees two
    // different ports.
    QTcpServer abierto;
    ASSERT_TRUE(abierto.listen(QHostAddress::LocalHost));
    QTcpServer cerrado;
    ASSERT_TRUE(cerrado.listen(QHostAddress::LocalHost));
    // The port must be read before close(), because a closed QTcpServer reports port 0. Once
    // closed, a connection to that port is refused.
    const int puertoCerrado = cerrado.serverPort();
    cerrado.close();
    // Overrides outlive the test that set them, so leftovers are cleared before the new ones go
    // in.
    Settings::clearOverrides();
    Settings::setOverride("conectividad/base1", QStringLiteral("127.0.0.1:%1").arg(abierto.serverPort()));
    Settings::setOverride("conectividad/base2", QStringLiteral("127.0.0.1:%1").arg(puertoCerrado));
    Settings::setOverride("conectividad/base3", "db3.ejemplo.com");
    Settings::setOverride("conectividad/base4", "db4.ejemplo.com:99999"); // not a port: kept as written

    const QList<TFor_principal::Endpoint> e = TFor_principal::endpoints();
    // base1 to base4 sit at indexes 1 to 4. A host without a port gets 2895, and 99999 is above
    // the highest TCP port, 65535.
    ASSERT_EQ(e.size(), 9);
    EXPECT_EQ(e[1].host, "127.0.0.1");
    EXPECT_EQ(e[1].puerto, abierto.serverPort());
    EXPECT_EQ(e[3].host, "db3.ejemplo.com");
    EXPECT_EQ(e[3].puerto, 2895);
    EXPECT_EQ(e[4].host, "db4.ejemplo.com:99999");
    EXPECT_EQ(e[7].puerto, 1883);

    // Two endpoints give ten lines: the "Testeando" lines are at 3 and 6, each followed directly
    // by its result, and the closing line is at 9.
    const QStringList lineas = TFor_principal::testear_endpoints({e[1], e[2]}, {});
    ASSERT_EQ(lineas.size(), 10);
    EXPECT_EQ(lineas[0], "TEST DE CONECTIVIDAD - PUERTOS TCP");
    EXPECT_EQ(lineas[3], QStringLiteral("⏳ Testeando Base de conocimiento: (127.0.0.1:%1)...").arg(abierto.serverPort()));
    EXPECT_TRUE(lineas[4].startsWith(QStringLiteral("[✓] Base de conocimiento: - OK ("))) << lineas[4].toStdString();
    EXPECT_EQ(lineas[6], QStringLiteral("⏳ Testeando Base de conocimiento: (127.0.0.1:%1)...").arg(puertoCerrado));
    EXPECT_TRUE(lineas[7].startsWith(QStringLiteral("[✗] Base de conocimiento: - BLOQUEADO ("))) << lineas[7].toStdString();
    EXPECT_TRUE(lineas[9].startsWith("Test completado - "));
    Settings::clearOverrides();
}
