/*
 * Creates a throwaway account with its own device type, signs it in and removes what the tests
 * inserted. `iniciar` comes first, because the row helpers need the admin connection, the account
 * and `tipo` that it fills. The helpers insert through that connection and default to this
 * account, and each device id is remembered in `ids`. `terminar` uses the account code and those
 * ids to find the rows to delete, so a row under another user needs its own clean-up.
 */
#pragma once
// The maintenance register against the sandbox: a signed-in account of its own (main data module,
// OBD module), device and row helpers, and the clean-up of every table the register writes.
#include "Da_rep_obd2.h"
#include "ScriptedDialogs.h"
#include "SesionPrincipal.h"
#include "base/Clock.h"
#include "dataset/SqlQuery.h"

namespace entorno {

using namespace sesion;

class EntornoMantenimiento {
public:
    Programa m;
    Cuenta cuenta;
    unsigned modulos = RepObd2;  // the modules beyond the main data module
    qint64 tipo = 0;
    std::shared_ptr<ScriptedDialogs> dialogos;
    QStringList ids;  // devices created, for the clean-up of their rows elsewhere

    // `ingresar`: sign in through the data module (window tests sign in through the main window).
    bool iniciar(bool ingresar = true)
    {
        // The module set is handed over before m.iniciar, so a test that needs other modules
        // changes `modulos` before calling this.
        m.modulos = modulos;
        m.iniciar(true);
        // The override points this service setting at the local machine, so a sign-in does not
        // depend on an outside answer.
        Settings::setOverride(QStringLiteral("servicios/ip_publica"), QStringLiteral("http://127.0.0.1:9/"));
        cuenta.crear(m);
        dialogos = ScriptedDialogs::install();
        tipo = m.insertar("INSERT INTO tipos_dispositivos (DESCRIPCION) VALUES ('IT MANT')");
        // Without a sign-in the user and distributor codes are not set here and the device list is
        // not opened.
        if (!ingresar)
            return true;
        if (!Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave))
            return false;
        // The codes must be set before the device list opens, as its query takes cod_usuario as a
        // parameter.
        Dat_base->cod_usuario = int(cuenta.codigo);
        Dat_base->cod_distribuidor = int(cuenta.distribuidor);
        Dat_base->abrir_catalogos();
        abrirDispositivos();
        return true;
    }

    void terminar()
    {
        // The clock is reset even when no admin connection exists, so a simulated time does not
        // leak into the next test.
        Clock::reset();
        if (!m.admin)
            return;
        // The deletes run while the account code and the connection are still at hand; m.terminar
        // comes last for that reason.
        borrarFilas(cuenta.codigo);
        for (const QString &id : ids) {
            m.admin->execute("DELETE FROM kilometraje WHERE ID = :i", {{"i", id}});
            m.admin->execute("DELETE FROM obd2 WHERE id = :i", {{"i", id}});
        }
        m.admin->execute("DELETE FROM tipos_dispositivos WHERE CODIGO = :t", {{"t", tipo}});
        cuenta.borrar(m);
        Dialogs::setProvider(nullptr);
        m.terminar();
    }

    void borrarFilas(qint64 usuario)
    {
        const SqlParams p = {{"u", usuario}};
        // One shared parameter serves all the statements, so a table added here must be filtered
        // by :u.
        for (const char *sql : {"DELETE FROM mantenimientos WHERE usuario = :u",
                                "DELETE FROM mantenimiento_eventos WHERE usuario = :u",
                                "DELETE FROM documento_mantenimiento WHERE USUARIO = :u",
                                "DELETE FROM documentos_dispositivo WHERE usuario = :u",
                                "DELETE FROM documentos_conductor WHERE usuario = :u",
                                "DELETE FROM tipos_documento WHERE usuario = :u",
                                "DELETE FROM bitacora_usuarios WHERE USUARIO = :u"})
            m.admin->execute(QString::fromLatin1(sql), p);
    }

    // The user's device list (the lookups of the history and the alert list read it).
    void abrirDispositivos()
    {
        // Closed and opened again so the list is read for the current user and shows devices
        // inserted since.
        Dat_base->Q_dispositivos->close();
        Dat_base->Q_dispositivos->param("usuario").setValue(Dat_base->cod_usuario);
        Dat_base->Q_dispositivos->open();
    }

    // A device of `usuario` (the account's by default) with extra columns (test constants only).
    QString dispositivo(const QString &descripcion, const QList<QPair<QString, QVariant>> &extra = {},
                        qint64 usuario = 0, const QString &idDado = {})
    {
        // A given id lets a test repeat one id under several users; otherwise a unique one is
        // made.
        const QString id = idDado.isEmpty() ? unico("MT") : idDado;
        QStringList cols = {"USUARIO", "ID", "DESCRIPCION", "TIPO_DISPOSITIVO"};
        SqlParams p = {{"USUARIO", usuario ? usuario : cuenta.codigo}, {"ID", id}, {"DESCRIPCION", descripcion},
                       {"TIPO_DISPOSITIVO", tipo}};
        for (const auto &e : extra) {
            // The column is already in the list, and naming it twice would break the INSERT, so
            // only its value is replaced. Index 3 depends on the order of the initial parameters.
            if (e.first == "TIPO_DISPOSITIVO") {
                p[3].second = e.second;
                continue;
            }
            cols << e.first;
            p << qMakePair(e.first, e.second);
        }
        QStringList vals;
        for (const auto &c : cols)
            vals << ":" + c;
        m.insertar("INSERT INTO dispositivos (" + cols.join(", ") + ") VALUES (" + vals.join(", ") + ")", p);
        // An id used for two users is listed once, since the clean-up by id covers both.
        if (!ids.contains(id))
            ids << id;
        return id;
    }

    qint64 evento(const QString &nombre, qint64 usuario = 0, qint64 distribuidor = 0)
    {
        // Zero stands for the account's own value, so a literal 0 cannot be stored through these
        // arguments.
        return m.insertar("INSERT INTO mantenimiento_eventos (distribuidor, usuario, evento) VALUES (:d, :u, :e)",
                          {{"d", distribuidor ? distribuidor : cuenta.distribuidor},
                           {"u", usuario ? usuario : cuenta.codigo},
                           {"e", nombre}});
    }

    // A pending order of the account; `columnas` overrides the defaults (test constants only).
    qint64 orden(const QString &id, qint64 eventoCodigo, const QList<QPair<QString, QVariant>> &columnas = {})
    {
        QList<QPair<QString, QVariant>> c = {{"distribuidor", cuenta.distribuidor}, {"usuario", cuenta.codigo},
                                             {"id", id}, {"evento", eventoCodigo}, {"km_inicio", 1000},
                                             {"fecha_actual", QDate::currentDate()}, {"km_evento", 0},
                                             {"acumulador_km", 0}, {"realizado", 0}};
        // An override with a default's name replaces its value, and any other is appended:
        // km_inicio 5000 takes the place of 1000. Names are compared exactly, so another letter
        // case would add the column twice.
        for (const auto &o : columnas) {
            bool hecho = false;
            for (auto &x : c)
                if (x.first == o.first) {
                    x.second = o.second;
                    hecho = true;
                }
            if (!hecho)
                c << o;
        }
        QStringList cols, vals;
        for (const auto &x : c) {
            cols << x.first;
            vals << ":" + x.first;
        }
        return m.insertar("INSERT INTO mantenimientos (" + cols.join(", ") + ") VALUES (" + vals.join(", ") + ")", c);
    }

    QVariant valor(const QString &sql, const SqlParams &p = {}) { return m.admin->scalar(sql, p); }
    // The database server's time, which may differ from the local clock.
    QDateTime ahoraServidor() { return valor("SELECT NOW()").toDateTime(); }
};

} // namespace entorno
