#pragma once
// The administration windows against the sandbox: a signed-in super-user of its own (main data
// module, icons, the administration module), the users it creates, device rows, a
// recording main window, scripted dialogs, and the clean-up of everything written for them.
#include "Da_consultasSUP.h"
#include "Da_iconosPersonalizados.h"
#include "RecordingMainWindow.h"
#include "ScriptedDialogs.h"
#include "ScriptedFileDialogs.h"
#include "SesionPrincipal.h"
#include "base/Clock.h"
#include "dataset/SqlQuery.h"
#include "ui/Launcher.h"

#include <QApplication>
#include <QWidget>

namespace entorno {

using namespace sesion;

class EntornoAdmin {
public:
    Programa m;
    Cuenta cuenta;  // the signed-in super-user
    std::shared_ptr<ScriptedDialogs> dialogos;
    std::shared_ptr<ScriptedFileDialogs> archivos = std::make_shared<ScriptedFileDialogs>();
    RecordingMainWindow principal;
    QList<qint64> usuarios;  // other users written, removed at the end

    bool iniciar(bool superusuario = true)
    {
        m.modulos = Iconos;
        m.iniciar(true);
        cuenta.crear(m);
        m.admin->execute("UPDATE usuarios SET SUPERUSUARIO = :s, ROL_USUARIO = 'ADMINISTRADOR' WHERE CODIGO = :c",
                         {{"s", superusuario}, {"c", cuenta.codigo}});
        dialogos = ScriptedDialogs::install();
        FileDialogs::setProvider(archivos);
        if (!Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave))
            return false;
        Dat_base->cod_usuario = int(cuenta.codigo);
        Dat_base->cod_distribuidor = int(cuenta.distribuidor);
        Dat_base->abrir_catalogos();
        Dat_consultasSUP = new TDat_consultasSUP;
        Launcher::setMain(&principal);
        return true;
    }

    void terminar()
    {
        Launcher::freeWindows();
        Launcher::clear();
        Launcher::setMain(nullptr);
        delete Dat_consultasSUP;
        Dat_consultasSUP = nullptr;
        if (m.admin) {
            const QVariantList creados = filas("SELECT CODIGO FROM usuarios WHERE COD_SUPERUSUARIO = :c", cuenta.codigo);
            QList<qint64> todos = usuarios;
            for (const QVariant &c : creados)
                todos << c.toLongLong();
            for (qint64 u : todos) {
                m.admin->execute("DELETE FROM dispositivos WHERE USUARIO = :u", {{"u", u}});
                m.admin->execute("DELETE FROM grupos WHERE usuario = :u", {{"u", u}});
                m.admin->execute("DELETE FROM usuarios WHERE CODIGO = :u", {{"u", u}});
            }
            m.admin->execute("DELETE FROM alertas WHERE ID_DISPOSITIVO IN (SELECT ID FROM dispositivos WHERE USUARIO = :u)",
                             {{"u", cuenta.codigo}});
            cuenta.borrar(m);
        }
        m.terminar();
        Dialogs::setProvider(nullptr);
        FileDialogs::setProvider(nullptr);
        Clock::reset();
    }

    // A user created by the super-user (or by `super`), with its login, ACTIVO and CADUCIDAD.
    qint64 creado(const QString &login, const QVariant &activo = true, const QVariant &caducidad = QVariant(),
                  qint64 super = 0)
    {
        return m.insertar("INSERT INTO usuarios (DESCRIPCION, USUARIO, CLAVE, DISTRIBUIDOR, ACTIVO, VADAVOVARUDU, "
                          "COD_SUPERUSUARIO, ROL_USUARIO, CADUCIDAD) VALUES (:d, :u, 'Oculta#2025', :dist, :a, 1, :s, "
                          "'MONITOREO', :cad)",
                          {{"d", QStringLiteral("USUARIO ") + login.toUpper()}, {"u", login},
                           {"dist", cuenta.distribuidor}, {"a", activo}, {"s", super ? super : cuenta.codigo},
                           {"cad", caducidad}});
    }

    // A device row of `usuario`; `extra` sets other columns.
    qint64 dispositivo(qint64 usuario, const QString &id, int copia, const SqlParams &extra = {})
    {
        QStringList cols = {"USUARIO", "ID", "COPIA"};
        SqlParams p = {{"USUARIO", usuario}, {"ID", id}, {"COPIA", copia}};
        for (const auto &e : extra) {
            cols << e.first;
            p << e;
        }
        QStringList vals;
        for (const auto &c : cols)
            vals << ":" + c;
        return m.insertar("INSERT INTO dispositivos (" + cols.join(", ") + ") VALUES (" + vals.join(", ") + ")", p);
    }

    // The first column of every row of a statement with one parameter :c.
    QVariantList filas(const QString &sql, const QVariant &c)
    {
        QVariantList out;
        QSqlQuery q = m.admin->run(QString(sql).replace(":c", "?"), {c}, true);
        while (q.next())
            out << q.value(0);
        return out;
    }
};

} // namespace entorno
