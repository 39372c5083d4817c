/*
 * Prepares the dashboard's four SqlQuery objects on one connection, each a child of the TDat_kpi
 * that Qt deletes with it. The caller binds :usuario, and also :fecha for the kilometres or
 * :inicio and :fin for the speeds, before opening a query. The queries share nothing but the
 * connection, so they can be opened in whatever order suits.
 */
#include "Da_kpi.h"

#include "Da_conexion.h"
#include "dataset/SqlQuery.h"

TDat_kpi *Dat_kpi = nullptr;

TDat_kpi::TDat_kpi(QObject *parent, Connection *conexion) : QObject(parent)
{
    setObjectName(QStringLiteral("Dat_kpi"));
    if (!conexion && Dat_conexion)
        conexion = Dat_conexion->DI_zavuzuzir;
    const auto consulta = [&](const char *nombre, const char *sql) {
        auto *q = new SqlQuery(conexion, QString::fromLatin1(nombre), this);
        q->setSql(QString::fromLatin1(sql));
        return q;
    };
    // The 5th character of the status is the ignition; a shorter status counts as off.
    Q_cencendidosApagados = consulta(
        "Q_cencendidosApagados",
        "SELECT CASE WHEN SUBSTRING(uestado, 5, 1) = '1' THEN 'ENCENDIDO' ELSE 'APAGADO' END AS Estado_Dispositivo, "
        "COUNT(CODIGO) AS Cantidad_Vehiculos FROM dispositivos WHERE USUARIO = :usuario "
        "GROUP BY Estado_Dispositivo");
    // The ignition filter comes first, so RALENTI means stopped with the engine on. A null UVEL
    // matches neither branch and forms a group with a null state.
    Q_ralentiMovimiento = consulta(
        "Q_ralentiMovimiento",
        "SELECT CASE WHEN UVEL = 0 THEN 'RALENTI' WHEN UVEL > 0 THEN 'MOVIMIENTO' END AS Estado_Vehiculo_Detallado, "
        "COUNT(CODIGO) AS Cantidad_Vehiculos FROM dispositivos WHERE USUARIO = :usuario "
        "AND SUBSTRING(uestado, 5, 1) = '1' GROUP BY Estado_Vehiculo_Detallado");
    Q_vehiculosConMayorKM = consulta(
        "Q_vehiculosConMayorKM",
        "SELECT Dia, Nombre_Vehiculo, Kilometraje_Diario, RankingDiario FROM ("
        "SELECT k.FECHA AS Dia, d.ID_MAIL AS Nombre_Vehiculo, k.KMS AS Kilometraje_Diario, "
        "ROW_NUMBER() OVER (ORDER BY k.KMS DESC) AS RankingDiario "
        "FROM dispositivos d INNER JOIN kilometraje k ON k.ID = d.ID "
        "WHERE d.USUARIO = :usuario AND k.FECHA = :fecha) r WHERE RankingDiario <= 4 ORDER BY RankingDiario");
    // The inner ranking keeps one row per device, its fastest and, on equal speeds, its latest;
    // the outer one ranks those rows. With A at 120 and 110 and B at 100, the result is A 120, B
    // 100. :fin itself is excluded.
    Q_vehiculosConMayorVelocidad = consulta(
        "Q_vehiculosConMayorVelocidad",
        "SELECT Nombre_Dispositivo, Fecha_Registro, Velocidad_Registrada, RankingDiario FROM ("
        "SELECT Nombre_Dispositivo, Fecha_Registro, Velocidad_Registrada, "
        "ROW_NUMBER() OVER (ORDER BY Velocidad_Registrada DESC) AS RankingDiario FROM ("
        "SELECT d.DESCRIPCION AS Nombre_Dispositivo, h.FECHA AS Fecha_Registro, h.VELOCIDAD AS Velocidad_Registrada, "
        "ROW_NUMBER() OVER (PARTITION BY d.ID ORDER BY h.VELOCIDAD DESC, h.FECHA DESC) AS PorDispositivo "
        "FROM dispositivos d INNER JOIN historial h ON h.ID_DISPOSITIVO = d.ID "
        "WHERE d.USUARIO = :usuario AND h.FECHA >= :inicio AND h.FECHA < :fin) m WHERE PorDispositivo = 1) r "
        "WHERE RankingDiario <= 4 ORDER BY RankingDiario");
}

TDat_kpi::~TDat_kpi()
{
    // Another instance may be the global one, and its pointer must survive this destruction.
    if (Dat_kpi == this)
        Dat_kpi = nullptr;
}
