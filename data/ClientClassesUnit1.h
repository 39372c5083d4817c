#pragma once
// Client of the application server's REST methods ("TServerMethods1"): one command object per
// method, created on first use and reused; GET methods carry their parameters in the path, POST
// methods in a JSON body; basic authentication with the user and password of the settings.
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <memory>

#include "base/Errors.h"

// Transport failure, HTTP error status or error reply of the application server.
class EServerMethodError : public Exception {
public:
    EServerMethodError(QString message, bool sinConexion)
        : Exception(std::move(message), QStringLiteral("EServerMethodError")), m_sinConexion(sinConexion)
    {
    }
    // True when no reply arrived (unreachable host, TLS failure, time-out).
    bool sinConexion() const { return m_sinConexion; }

private:
    bool m_sinConexion;
};

struct TDSRestParameter {
    enum Direction { Input, Output, InputOutput, ReturnValue };
    QString nombre;
    Direction direccion = Input;
    QString tipo; // "string", "Integer", "Boolean", "TDateTime", "TJSONArray", "TJSONObject", "TDataSet"
};

struct TDSRestCommand {
    QString metodo;        // method name
    QString RequestType;   // "GET" or "POST"
    QString Text;          // "TServerMethods1.get_server" or "TServerMethods1.\"get_userv1\""
    QList<TDSRestParameter> parametros;
    bool cache = false;    // _Cache variant
    int ejecuciones = 0;
};

// Connection settings of the REST link.
struct TDSRestConnection {
    QString Protocol = QStringLiteral("https");
    QString Host;
    int Port = 443;
    QString UserName = QStringLiteral("dsquernavis_api");
    QString Password;
    QString caFile;
    int timeoutMs = 5000;
    static TDSRestConnection fromSettings();
};

class TServerMethods1Client {
public:
    explicit TServerMethods1Client(TDSRestConnection connection);
    ~TServerMethods1Client();

    // The four methods the program calls.
    QString get_server(const QString &usuario, const QString &clave, const QString &ARequestFilter = {});
    QString enviar_comando(const QString &server, int distribuidor, int nro_corto, const QString &id,
                           const QString &usuario, const QString &celular, const QString &comando,
                           const QString &ARequestFilter = {});
    QString enviar_comando_sms(const QString &server, int distribuidor, int nro_corto, const QString &usuario,
                               const QString &celular, const QString &comando, const QString &ARequestFilter = {});
    void odometro(int opcion, const QString &server, const QString &id, int usuario, int &odometro,
                  const QString &ARequestFilter = {});

    // Any declared method: inputs in declared order; returns the out, var and result values in
    // declared order, as the server sends them back.
    QJsonArray ejecutar(const QString &metodo, const QVariantList &entradas, bool cache = false);

    // Every method the server class publishes, with its parameters.
    static const QList<TDSRestCommand> &metodos_declarados();
    // The command objects created so far (tests).
    int comandos_creados() const { return int(m_comandos.size()); }
    const TDSRestCommand *comando(const QString &metodo, bool cache = false) const;
    const TDSRestConnection &conexion() const { return m_conexion; }
    void setConexion(const TDSRestConnection &c) { m_conexion = c; }

private:
    TDSRestCommand &comando_para(const QString &metodo, bool cache);
    QJsonArray ejecutar_comando(TDSRestCommand &cmd, const QVariantList &entradas);

    TDSRestConnection m_conexion;
    QHash<QString, std::shared_ptr<TDSRestCommand>> m_comandos;
};
