#pragma once
// The KPI dashboard's queries over the main connection: engine on/off and moving/idle counts of
// the user's devices, and the day's top four by kilometres and by speed. None is opened here.
#include <QObject>

class Connection;
class SqlQuery;

class TDat_kpi : public QObject {
    Q_OBJECT
public:
    // Without a connection, Dat_conexion's main one.
    explicit TDat_kpi(QObject *parent = nullptr, Connection *conexion = nullptr);
    ~TDat_kpi() override;

    SqlQuery *Q_cencendidosApagados = nullptr;
    SqlQuery *Q_ralentiMovimiento = nullptr;
    SqlQuery *Q_vehiculosConMayorKM = nullptr;
    SqlQuery *Q_vehiculosConMayorVelocidad = nullptr;
};

extern TDat_kpi *Dat_kpi;
