// The connection module: its settings and the optional files config.dat and proxy.txt.
#include "Da_conexion.h"
#include "ScriptedDialogs.h"
#include "base/Settings.h"
#include "dataset/Connection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Replaces the whole file. The QFile closes when the helper returns, so the bytes are on disk
// before a module is built to read them. A failed open ends just this helper, not the calling
// test.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(DatConexion, DefaultsWithoutFiles)
{
    QTemporaryDir dir;
    // The path points into a new, empty directory, so there is no settings file and the defaults
    // below must come from the module itself.
    Settings::setFilePath(dir.filePath("zaruruzeza.ini"));
    ScriptedDialogsScope dialogs;
    TDat_conexion dc(nullptr, dir.path());
    EXPECT_EQ(dc.servidor, "AUTO");
    EXPECT_TRUE(dc.automatico);
    EXPECT_EQ(dc.ip_proxy, "");
    EXPECT_EQ(dc.puerto_proxy, 0);
    ASSERT_NE(dc.DI_zavuzuzir, nullptr);
    EXPECT_FALSE(dc.DI_zavuzuzir->isOpen());  // never connected at creation
    const Connection::Settings &s = dc.DI_zavuzuzir->settings();
    EXPECT_EQ(s.port, 2895);
    EXPECT_EQ(s.database, "derozezed");
    EXPECT_EQ(s.user, "ovyG");
    EXPECT_EQ(s.password, "");
    EXPECT_EQ(s.caFile, "");
    EXPECT_EQ(s.connectTimeoutSec, 5);
    EXPECT_TRUE(s.requireTls);
    EXPECT_TRUE(dialogs->texts().isEmpty());
}

TEST(DatConexion, SettingsFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("zaruruzeza.ini");
    // Gives values that differ from the defaults, such as port 3307 instead of 2895, so a key that
    // was not read shows up.
    write(ini, "[db]\nhost=db.example.test\nport=3307\nuser=otro\npassword=secreto\nca=certs/ca.pem\n");
    Settings::setFilePath(ini);
    TDat_conexion dc(nullptr, dir.path());
    const Connection::Settings &s = dc.DI_zavuzuzir->settings();
    EXPECT_EQ(dc.DI_zavuzuzir->server(), "db.example.test");
    EXPECT_EQ(s.port, 3307);
    EXPECT_EQ(s.user, "otro");
    EXPECT_EQ(s.password, "secreto");
    EXPECT_EQ(s.caFile, QDir(dir.path()).filePath("certs/ca.pem"));  // relative to the settings file
    dc.DI_zavuzuzir->setServer(QStringLiteral("otro.example.test"));
    EXPECT_EQ(dc.DI_zavuzuzir->server(), "otro.example.test");
    // The settings path is static and would outlive this test and its temporary directory, so it
    // is reset here.
    Settings::setFilePath(QString());
}

TEST(DatConexion, ConfigAndProxyFiles)
{
    // One start of the module: the contents of the two optional files, then the state expected
    // after construction. The flag error stands for exactly one message shown.
    struct Case {
        const char *name;
        const char *config;  // nullptr: no file
        const char *proxy;
        const char *servidor;
        bool automatico;
        const char *ip;
        int puerto;
        bool error;
    };
    // Lines are trimmed, and automatico turns false when the second line of config.dat is NO in
    // upper or lower case. A bad proxy port gives 0 and a message but keeps the address. A port
    // may be written in hexadecimal with a dollar sign: $1F is 1 * 16 + 15 = 31.
    const Case cases[] = {
        {"server and NO", "srv1\r\nNO\r\n", nullptr, "srv1", false, "", 0, false},
        {"' no ' counts as NO", "  srv2 \n no \n", nullptr, "srv2", false, "", 0, false},
        {"other second line", "\tsrv3\x01\nSI\n", nullptr, "srv3", true, "", 0, false},
        {"byte-order mark", "\xEF\xBB\xBFsrv5\nNo", nullptr, "srv5", false, "", 0, false},
        {"one line only: error, proxy not read", "srv4\n", "10.0.0.1\n8080\n", "srv4", true, "", 0, true},
        {"empty config", "", nullptr, "AUTO", true, "", 0, true},
        {"proxy", nullptr, " 10.0.0.1 \r\n 8080 \r\n", "AUTO", true, "10.0.0.1", 8080, false},
        {"proxy port not a number", nullptr, "10.0.0.2\nx80\n", "AUTO", true, "10.0.0.2", 0, true},
        {"proxy with one line", nullptr, "10.0.0.3", "AUTO", true, "10.0.0.3", 0, true},
        {"both files", "srv6\nno\n", "h\n$1F\n", "srv6", false, "h", 31, false},
    };
    Settings::setFilePath(QString());
    for (const Case &c : cases) {
        // A new directory for each case, so files written by one case cannot reach the next.
        QTemporaryDir dir;
        // Tests the pointer, not the text: an empty string still creates an empty config.dat,
        // which is an error, while nullptr leaves the file out, which is not.
        if (c.config)
            write(dir.filePath("config.dat"), QByteArray(c.config));
        if (c.proxy)
            write(dir.filePath("proxy.txt"), QByteArray(c.proxy));
        // Must be in place before the module is built, because the files are read and their errors
        // reported during construction.
        ScriptedDialogsScope dialogs;
        TDat_conexion dc(nullptr, dir.path());
        EXPECT_EQ(dc.servidor.toStdString(), c.servidor) << c.name;
        EXPECT_EQ(dc.automatico, c.automatico) << c.name;
        EXPECT_EQ(dc.ip_proxy.toStdString(), c.ip) << c.name;
        EXPECT_EQ(dc.puerto_proxy, c.puerto) << c.name;
        EXPECT_EQ(dialogs->texts().size(), c.error ? 1 : 0) << c.name;
    }
}
