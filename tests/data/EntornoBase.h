#pragma once
// The main data module with the modules it needs, for the tests of tests/data: a temporary
// folder, TesviCore and Rastreo (kept for the whole run), Dat_zaruruzeza, Dat_conexion and
// Dat_base (one set per test). With the sandbox, the connection points at its MariaDB (first at
// an address where nothing listens, so only sign-in gives the real host) and the module's
// application-server client at a stand-in that answers get_server from `logins`.
#include "AppServerStandIn.h"
#include "ClientClassesUnit1.h"
#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_zaruruzeza.h"
#include "TestEnv.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace entorno {

inline QString carpetaCore()
{
    // A static local is built at the first call and deleted at program exit, so later calls get
    // the same folder.
    static QTemporaryDir dir;
    return dir.path();
}

inline void serviciosGlobales()
{
    // The null checks let each test call this again: the objects of the first call stay in use,
    // and terminar does not touch them.
    if (!TesviCore)
        TesviCore = new TTesviCore(nullptr, carpetaCore());
    if (!Rastreo)
        Rastreo = new TRastreo;
}

inline Connection::Settings sandbox(const QString &database = QStringLiteral("derozezed"))
{
    Connection::Settings s;
    s.host = TestEnv::value(QStringLiteral("DB_HOST"));
    s.port = TestEnv::port(QStringLiteral("DB_PORT"));
    s.user = TestEnv::value(QStringLiteral("DB_USER"));
    s.password = TestEnv::value(QStringLiteral("DB_PASSWORD"));
    s.caFile = TestEnv::value(QStringLiteral("DB_CA"));
    s.database = database;
    return s;
}

// Runs the event loop until `listo` holds or `ms` pass.
inline bool esperar(const std::function<bool()> &listo, int ms)
{
    // The condition is tested before the clock, so one that already holds gives true even with ms
    // at 0. A condition that never holds turns the call into a plain wait that still serves
    // events.
    QElapsedTimer t;
    t.start();
    while (!listo()) {
        if (t.elapsed() > ms)
            return false;
        // Sockets and timers of this thread advance only while events are processed; the short
        // sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A unique text for rows of this run.
inline QString unico(const char *prefijo)
{
    static int n = 0;
    // The process number separates parallel runs and the counter separates calls within one run.
    // Process 1234567 asking for the third "itb" text gets itb34567x3.
    return QStringLiteral("%1%2x%3").arg(QLatin1String(prefijo)).arg(QCoreApplication::applicationPid() % 100000).arg(++n);
}

class ModuloBase {
public:
    QTemporaryDir dir;
    AppServerStandIn servidor;
    QHash<QString, QString> logins;  // "usuario\nclave" -> database host
    // A connection of the tests' own, so rows can be written and checked wherever Dat_conexion
    // points at that moment.
    std::unique_ptr<Connection> admin;

    // `conSandbox`: point the connection at the sandbox database and start the stand-in.
    void iniciar(bool conSandbox)
    {
        serviciosGlobales();
        // Overrides are global, so what an earlier test left is dropped before the new values go
        // in.
        Settings::clearOverrides();
        if (conSandbox) {
            const auto s = sandbox();
            // Port, user, password and CA below are the real ones, so replacing the host is enough
            // to make the connection work.
            Settings::setOverride(QStringLiteral("db/host"), QStringLiteral("127.0.0.2"));
            Settings::setOverride(QStringLiteral("db/port"), s.port);
            Settings::setOverride(QStringLiteral("db/user"), s.user);
            Settings::setOverride(QStringLiteral("db/password"), s.password);
            Settings::setOverride(QStringLiteral("db/ca"), s.caFile);
            // A second iniciar on the same object keeps this connection.
            if (!admin) {
                admin = std::make_unique<Connection>(QStringLiteral("it_base_admin"));
                admin->setSettings(s);
            }
            servidor.apiPassword = QStringLiteral("clave-api-de-prueba");
            // Longer than the 1000 ms timeout in conexionServidor, so a stalled reply makes the
            // client give up first.
            servidor.stallMs = 4000;
            // The hash is read at each request, so a test may change logins after iniciar. A pair
            // that is not in it gives an empty host.
            servidor.resolver = [this](const QString &u, const QString &c) {
                return logins.value(u + QLatin1Char('\n') + c);
            };
            // Port 0 means that it is not listening yet; a repeated iniciar keeps the running
            // server and its port.
            if (servidor.port() == 0) {
                EXPECT_TRUE(servidor.listen());
            }
        }
        // Created after the overrides, so settings read from here on are the sandbox's.
        Dat_zaruruzeza = new TDat_zaruruzeza(nullptr, dir.path());
        Dat_conexion = new TDat_conexion(nullptr, dir.path());
        Dat_base = new TDat_base;
        if (conSandbox)
            Dat_base->setConexionServidor(conexionServidor());
    }

    TDSRestConnection conexionServidor() const
    {
        TDSRestConnection c;
        c.Protocol = QStringLiteral("http");
        c.Host = QStringLiteral("127.0.0.1");
        c.Port = servidor.port();
        c.Password = servidor.apiPassword;
        c.timeoutMs = 1000;
        return c;
    }

    void terminar()
    {
        delete Dat_base;
        Dat_base = nullptr;
        delete Dat_conexion;
        Dat_conexion = nullptr;
        delete Dat_zaruruzeza;
        Dat_zaruruzeza = nullptr;
        Settings::clearOverrides();
    }

    qint64 insertar(const QString &sql, const SqlParams &params = {})
    {
        admin->execute(sql, params);
        // LAST_INSERT_ID() belongs to the connection, so it must be asked through admin, straight
        // after the insert.
        return admin->scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toLongLong();
    }
};

// A distributor and one user of it, removed with everything the tests wrote for them.
struct Cuenta {
    // Both codes stay 0 until crear has inserted the rows; borrar takes a zero codigo as nothing
    // to remove.
    qint64 distribuidor = 0;
    qint64 codigo = 0;
    QString usuario;
    QString clave;
    QString descripcion;

    void crear(ModuloBase &m, const QString &numeroCorto = QStringLiteral("5050"), bool candados = false)
    {
        usuario = unico("itb");
        clave = QStringLiteral("Clave1");
        descripcion = QStringLiteral("CUENTA ") + usuario.toUpper();
        // The distributor goes first because the user row stores its code.
        distribuidor = m.insertar(
            QStringLiteral("INSERT INTO distribuidores (DESCRIPCION, ZANDRIVO, NUMERO_CORTO, PRODUCTO, PAIS) "
                           "VALUES (:d, 1, :n, 'PRUEBA', 'PE')"),
            {{QStringLiteral("d"), QStringLiteral("DIST ") + usuario}, {QStringLiteral("n"), numeroCorto}});
        codigo = m.insertar(
            QStringLiteral("INSERT INTO usuarios (DESCRIPCION, USUARIO, CLAVE, NRO_SMS, DISTRIBUIDOR, ACTIVO, "
                           "VADAVOVARUDU, CANDADOS) VALUES (:d, :u, :c, 20, :dist, 1, 1, :cand)"),
            {{QStringLiteral("d"), descripcion}, {QStringLiteral("u"), usuario}, {QStringLiteral("c"), clave},
             {QStringLiteral("dist"), distribuidor}, {QStringLiteral("cand"), candados}});
        // Makes get_server answer this host for the exact pair of user and password.
        m.logins.insert(usuario + QLatin1Char('\n') + clave, QStringLiteral("127.0.0.1"));
    }

    void borrar(ModuloBase &m)
    {
        if (!m.admin || codigo == 0)
            return;
        const SqlParams p = {{QStringLiteral("u"), codigo}};
        // The order matters: rows found through dispositivos, candados_registro or
        // candados_clientes are deleted before the rows that lead to them, and the user itself
        // goes last.
        const char *porUsuario[] = {
            "DELETE FROM alertas WHERE ID_DISPOSITIVO IN (SELECT ID FROM dispositivos WHERE USUARIO = :u)",
            "DELETE FROM historial WHERE ID_DISPOSITIVO IN (SELECT ID FROM dispositivos WHERE USUARIO = :u)",
            "DELETE FROM rfid WHERE ID IN (SELECT ID FROM dispositivos WHERE USUARIO = :u)",
            "DELETE FROM jornadas WHERE id IN (SELECT ID FROM dispositivos WHERE USUARIO = :u)",
            "DELETE FROM dispositivos WHERE USUARIO = :u",
            "DELETE FROM grupos WHERE usuario = :u",
            "DELETE FROM p_interes WHERE usuario = :u",
            "DELETE FROM geocercas WHERE usuario = :u",
            "DELETE FROM conexiones WHERE C_USUARIO = :u",
            "DELETE FROM candados_reg_veh WHERE registro IN (SELECT codigo FROM candados_registro WHERE usuario = :u)",
            "DELETE FROM candados_registro WHERE usuario = :u",
            "DELETE FROM candados_registro WHERE cliente IN (SELECT codigo FROM candados_clientes WHERE usuario = :u)",
            "DELETE FROM candados_clientes WHERE usuario = :u",
            "DELETE FROM candados_vehiculos WHERE usuario = :u",
            "DELETE FROM candados_puertos WHERE usuario = :u",
            "DELETE FROM usuarios WHERE CODIGO = :u",
        };
        for (const char *sql : porUsuario)
            m.admin->execute(QString::fromLatin1(sql), p);
        m.admin->execute(QStringLiteral("DELETE FROM distribuidores WHERE CODIGO = :d"), {{QStringLiteral("d"), distribuidor}});
    }
};

} // namespace entorno
