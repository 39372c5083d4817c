#pragma once
// The trip-analysis data module: one device's position history over a period, its distance and
// fuel, the trip-and-stop table, point-of-interest references and visits, engine hours and the
// driver evaluation. The trip window, the single-trip map and the fleet reports read its tables.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <vector>

class Connection;
class DataSet;
class MemTable;
class SqlQuery;

namespace Recorrido {
struct FilaHistorial;
struct PuntoInteres;
} // namespace Recorrido

class TDat_reportes_recorrido : public QObject {
    Q_OBJECT
public:
    // Uses Rastreo, and Dat_zaruruzeza (row images) and Dat_base (the device alerts of the history,
    // the live rows' drivers, the signed-in user) when they exist. `conexion` null means
    // Dat_conexion->DI_zavuzuzir.
    explicit TDat_reportes_recorrido(QObject *parent = nullptr, Connection *conexion = nullptr);
    ~TDat_reportes_recorrido() override;

    // --- history ------------------------------------------------------------------------------
    // Closes the history and the device alerts, empties the trip and visit tables and reloads the
    // points of interest. `codigo_usuario` is not consulted.
    void inicializar(int codigo_usuario);
    // Reads the device's history (and Dat_base's alerts of the device) for the period; true when
    // there is at least one row. Database errors reach the caller.
    bool consultar_historico(const QString &id, const QDateTime &fec_ini, const QDateTime &fec_fin);
    // Reads the device's alerts into Q_eventos once per query (while datos_eventos is set).
    bool consultar_eventos(const QString &id, const QDateTime &fec_ini, const QDateTime &fec_fin);
    // Distance (km) and fuel of the open history, two decimals; leaves the history on its first row.
    void recorrido_consumo(double &recorrido, double &consumo, double rendimiento);
    // Appends the open history's header row, trips and stops to MT_rep_recorrido. `pais` is not
    // consulted; `p_interes` is passed to referencia_punto and changes nothing.
    void consulta_recorrido(const QString &pais, const QString &etiqueta, int min_estacionado, int tolerancia_gps,
                            double rendimiento, bool p_interes, bool sensor_s);
    // Reads the plate and driver of every device of `ids` at once; until soltar_dispositivos(),
    // consulta_recorrido takes those devices' from there instead of opening Q_dispositivo for
    // each (Q_dispositivo is left as it is). Database errors reach the caller.
    void precargar_dispositivos(const QStringList &ids);
    void soltar_dispositivos();

    // --- points of interest, hours, evaluation ------------------------------------------------
    // Opens (or refreshes) the signed-in user's points of interest. Without Dat_base the query's
    // `usuario` parameter is left as it is.
    void iniciar_p_interes();
    // " a N mts de NAME" for the nearest point of interest within 1 km, else empty.
    QString referencia_punto(double lat, double lon, bool osm);
    // Fills VT_recorrido_puntos with the visits of the history to the points' radius (radio_pinteres).
    void reporte_p_interes();
    // Fills VT_encendido; the totals are set only when the first row has a 12-character status.
    // `t_muerto` is left as it is.
    void reporte_horas(int &t_encendido, int &t_apagado, int &t_muerto);
    // Fills MT_evaluacion with the history rows faster than `vel` km/h.
    void evaluacion_conductor(int vel);

    // --- state --------------------------------------------------------------------------------
    double v_sensor1 = 0;
    double v_sensor1_min = 0;
    double v_sensor2 = 0;
    double v_sensor2_min = 0;
    bool datos_eventos = false;
    double radio_pinteres = 0; // km
    bool georeferencia = false;

    // --- datasets -----------------------------------------------------------------------------
    SqlQuery *Q_historico = nullptr;
    SqlQuery *Q_p_interes = nullptr;
    SqlQuery *Q_eventos = nullptr;
    SqlQuery *Q_dispositivo = nullptr;
    SqlQuery *Q_filtroAlertas = nullptr;
    MemTable *MT_rep_recorrido = nullptr;
    MemTable *VT_puntos_temp = nullptr;
    MemTable *VT_recorrido_puntos = nullptr;
    MemTable *VT_encendido = nullptr;
    MemTable *MT_evaluacion = nullptr;
    MemTable *mt_coordenadas = nullptr;
    MemTable *VT_exceso_velocidad = nullptr;

    // The open history's rows as the scans read them (no cursor moves); empty when closed.
    std::vector<Recorrido::FilaHistorial> filas_historial() const;

    // --- handlers -----------------------------------------------------------------------------
    void Q_historicoCalcFields(DataSet &DataSet);
    void VT_encendidoCalcFields(DataSet &DataSet);
    void VT_recorrido_puntosCalcFields(DataSet &DataSet);

private:
    void crear_consultas(Connection *conexion);
    void crear_tablas();
    // Street address through the shared address cache; a miss asks the geocoders once.
    QString direccion_osm(double lat, double lon);
    std::vector<Recorrido::PuntoInteres> puntos_interes() const;
    // Plate and driver of the analysed device.
    void datos_dispositivo(const QString &id, QString &placa, QString &conductor);

    // The devices read by precargar_dispositivos: ID, ID_MAIL and CONDUCTOR, each device's rows
    // in the order Q_dispositivo reads them.
    SqlQuery *m_Q_lote = nullptr;
    MemTable *m_lote = nullptr;
    QSet<QString> m_lote_ids;

    QByteArray m_icono_viaje;
    QByteArray m_icono_parada;
};

extern TDat_reportes_recorrido *Dat_reportes_recorrido;
