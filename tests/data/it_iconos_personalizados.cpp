// Group icon files from the groups table of the sandbox database.
#include "Da_conexion.h"
#include "Da_iconosPersonalizados.h"
#include "TestEnv.h"
#include "base/Settings.h"
#include "dataset/SqlQuery.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Seeds the groups table with one usable icon, one broken and one missing, runs the loader for
// that user and compares the folder with the rows it read.
TEST(IconosPersonalizadosSandbox, WritesTheFilesOfTheUsersGroups)
{
    ZRZ_REQUIRE_SANDBOX();
    Settings::clearOverrides();
    Settings::setOverride("db/host", TestEnv::value("DB_HOST"));
    Settings::setOverride("db/port", TestEnv::port("DB_PORT"));
    Settings::setOverride("db/user", TestEnv::value("DB_USER"));
    Settings::setOverride("db/password", TestEnv::value("DB_PASSWORD"));
    Settings::setOverride("db/ca", TestEnv::value("DB_CA"));
    QTemporaryDir dir;
    TDat_iconosPersonalizados ip(nullptr, dir.path()); // created before the connection module
    TDat_conexion dc(nullptr, dir.path());
    Dat_conexion = &dc;

    // The process id keeps parallel runs apart: pid 12345 gives user 882345, and its neighbour
    // 882346 plays the other user.
    const int usuario = 880000 + int(QCoreApplication::applicationPid() % 10000);
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(QColor(10, 200, 30));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    SqlQuery ins(dc.DI_zavuzuzir);
    ins.setSql("insert into grupos (usuario, grupo, icono) values (:usuario, :grupo, :icono)");
    ins.param("usuario").setValue(usuario);
    for (const auto &[grupo, icono] : {std::pair<QString, QByteArray>{QStringLiteral("FLOTA/NORTE"), png},
                                       {QStringLiteral("ROTO"), QByteArray("GIF89a....", 10)},
                                       {QStringLiteral("VACIO"), QByteArray()}}) {
        ins.param("grupo").setValue(grupo);
        // An empty icon is bound as NULL, so the group VACIO exists as a row without an image.
        ins.param("icono").setValue(icono.isEmpty() ? QVariant() : QVariant(icono));
        ins.execute();
    }
    // Another user's group is not read.
    ins.param("usuario").setValue(usuario + 1);
    ins.param("grupo").setValue(QStringLiteral("AJENO"));
    ins.param("icono").setValue(png);
    ins.execute();

    ip.cargar_iconos_personalizados(usuario);
    // ip was built before Dat_conexion pointed to dc, so its query must take up the connection by
    // the time of the load.
    EXPECT_EQ(ip.Q_iconogr->connection(), dc.DI_zavuzuzir);
    // All three rows are read, yet only the PNG becomes a file; the slash in its group name is
    // written as %2F, since a plain one would split the path.
    EXPECT_EQ(ip.Q_iconogr->recordCount(), 3);
    const QStringList files = QDir(ip.carpeta()).entryList(QDir::Files);
    EXPECT_EQ(files, QStringList({QString::number(usuario) + "_FLOTA%2FNORTE.png"}));
    ASSERT_TRUE(ip.icono(usuario, QStringLiteral("FLOTA/NORTE")));
    EXPECT_EQ(ip.I_ACTUAL.pixel(5, 5), QColor(10, 200, 30).rgba());

    SqlQuery del(dc.DI_zavuzuzir);
    del.setSql("delete from grupos where usuario in (:usuarios)");
    del.param("usuarios").setList({usuario, usuario + 1});
    del.execute();
    // dc is a local object, so the global pointer is cleared before dc goes out of scope.
    Dat_conexion = nullptr;
    Settings::clearOverrides();
}
