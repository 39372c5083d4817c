#pragma once
// The data module that owns the one connection to the service database. Every dataset of the
// main database uses DI_zavuzuzir; sign-in sets its host (setServer) before the first connect.
#include "dataset/Connection.h"

#include <QObject>
#include <QString>

class TDat_conexion : public QObject {
    Q_OBJECT
public:
    // Reads the connection settings (db/host, db/port 2895, db/name "derozezed", db/user "ovyG",
    // db/password, db/ca) and then config.dat and proxy.txt from `carpeta` (the executable's
    // folder when empty). A malformed file is reported in an error box and ends that reading.
    explicit TDat_conexion(QObject *parent = nullptr, const QString &carpeta = {});
    ~TDat_conexion() override;

    // The TLS connection settings of a database from the settings group `grupo`: host, port
    // (2895), name (`nombre`), user (`usuario`), password and CA file (beside the settings file
    // when relative); 5 s connect time-out, TLS required.
    static Connection::Settings ajustes(const QString &grupo, const QString &nombre, const QString &usuario = {});

    Connection *DI_zavuzuzir = nullptr;
    QString servidor;
    QString ip_proxy;
    int puerto_proxy = 0;
    bool automatico = true;

private:
    void DataModuleCreate(const QString &carpeta);
};

extern TDat_conexion *Dat_conexion;
