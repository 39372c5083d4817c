#pragma once
// The OBD reports of one OBD tracker: trips with fuel and cost, stored snapshots decoded into
// values, parameter history, trouble codes with their texts, and the adjusted odometer row.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

class Connection;
class DataSet;
class MemTable;
class SqlQuery;

class TDat_rep_obd2 : public QObject {
    Q_OBJECT
public:
    // Every dataset runs on `conexion` (the main database connection).
    explicit TDat_rep_obd2(Connection *conexion, QObject *parent = nullptr);
    ~TDat_rep_obd2() override;

    // Binds the module to the tracker `id`; false when it has no OBD row.
    bool inicializar(const QString &id);
    // `u`: 0 litres, otherwise US gallons; `pv`: the unit fuel price.
    void consultar_recorrido(const QDateTime &fec_ini, const QDateTime &fec_fin, int u, double pv);
    void consultar_snatshops(const QDateTime &fec_ini, const QDateTime &fec_fin);
    void consultar_PIDs(const QDateTime &fec_ini, const QDateTime &fec_fin);
    void consultar_DTCs(const QDateTime &fec_ini, const QDateTime &fec_fin);
    void finalizar();

    SqlQuery *Q_cod_obd2;
    // The OBD row of one tracker by :id, with the adjusted odometer ODO in km.
    SqlQuery *Q_obd2;
    SqlQuery *Q_recorrido_obd2;
    SqlQuery *Q_snatpshot;
    SqlQuery *Q_pids_obd2;
    SqlQuery *Q_obd2_dtcs;
    SqlQuery *Q_dtcs;
    SqlQuery *Q_obdtotemtek;
    // The decoded values of the current snapshot.
    MemTable *VT_snatshop;

    int unidad = 0;
    double pvp = 0;

private:
    void Q_obd2CalcFields(DataSet &ds);
    void Q_recorrido_obd2CalcFields(DataSet &ds);
    void Q_obd2_dtcsCalcFields(DataSet &ds);
    void Q_dtcsAfterOpen(DataSet &ds);
    void decodificar_snatshop();
    void consultar(SqlQuery *q, const QDateTime &fec_ini, const QDateTime &fec_fin);

    QHash<QString, QString> m_textos_dtcs; // CODIGO -> DESCRIPCION of Q_dtcs
};

extern TDat_rep_obd2 *Dat_rep_obd2;
