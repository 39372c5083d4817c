#pragma once
// The data module of the user administration: the users a super-user created, his device rows,
// the rows a created user has, and the statements that share a device (a copy of its row for the
// created user) and withdraw it.
#include <QObject>
#include <QString>

class Connection;
class DataSet;
class SqlQuery;

class TDat_consultasSUP : public QObject {
    Q_OBJECT
public:
    // Every dataset runs on `conexion` (by default Dat_conexion->DI_zavuzuzir).
    explicit TDat_consultasSUP(QObject *parent = nullptr, Connection *conexion = nullptr);
    ~TDat_consultasSUP() override;

    // The users created by the super-user `superusuario`.
    void abrir_usuarios_creados(qint64 superusuario);
    // The device rows of the super-user and of the created user.
    void abrir_dispositivos(qint64 principal, qint64 copia);
    // Shares the current row of Q_dispositivos with the created user `copia`: refused (UserError
    // "EL USUARIO YA TIENE ASIGNADO ESTE DISPOSITIVO") when he already has a row with that ID;
    // otherwise his copy (COPIA = 1) is inserted and Q_disp_asigandos re-read.
    void asignar_dispositivo(qint64 copia);
    // Deletes the created user's copy (COPIA = 1) of the current row of Q_disp_asigandos and
    // re-reads the list; his own rows (COPIA = 0) stay.
    void retirar_dispositivo(qint64 copia);

    SqlQuery *Q_usuarios_creados = nullptr;
    SqlQuery *Q_dispositivos = nullptr;
    SqlQuery *Q_dispositivo_usuario = nullptr;
    SqlQuery *CM_insertarDisp = nullptr;
    SqlQuery *CM_eliminarDisp = nullptr;
    SqlQuery *Q_disp_asigandos = nullptr;
    SqlQuery *Q_login = nullptr;
    SqlQuery *Q_insertar_usuario = nullptr;

    // A new created user: the signed-in super-user's code and distributor, role ADMINISTRADOR,
    // counters 0, the SMS, mail, active, controls and validated flags on.
    void Q_usuarios_creadosNewRecord(DataSet &DataSet);
    // A login name another user already has is refused: sign-in matches name and password only.
    void Q_usuarios_creadosBeforePost(DataSet &DataSet);

private:
    SqlQuery *consulta(const QString &nombre, const QString &sql);
    Connection *m_conexion = nullptr;
};

extern TDat_consultasSUP *Dat_consultasSUP;
