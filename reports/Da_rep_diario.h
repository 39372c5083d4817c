#pragma once
// The daily-report data module: the user's devices and day distances, the day aggregate over
// the position history, the no-position reasons and the last-position address, and the report
// table the consolidated reports window shows. The period and last-position reports keep their
// datasets here too.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class Connection;
class MemTable;
class SqlQuery;

// What the daily report tells the window while it runs.
class AvisosReporteDiario {
public:
    virtual ~AvisosReporteDiario() = default;
    // Shows the status label with `texto`.
    virtual void estado(const QString &texto) = 0;
    virtual void ocultar_estado() = 0;
    virtual void progreso_inicio(int maximo) = 0;
    virtual void progreso(int posicion) = 0;
    virtual void ocultar_progreso() = 0;
    // Lets pending window messages run.
    virtual void procesar_eventos() = 0;
};

struct ParametrosReporteDiario {
    int usuario = 0;
    QDate desde;
    QDate hasta;
    int minutos_parada = 15;
    double umbral_velocidad = 80;
};

class TDat_rep_diario : public QObject {
    Q_OBJECT
public:
    // `conexion` null means Dat_conexion->DI_zavuzuzir. The group names come from Dat_base's
    // groups when Dat_base exists.
    explicit TDat_rep_diario(QObject *parent = nullptr, Connection *conexion = nullptr);
    ~TDat_rep_diario() override;

    // Fills VT_reporte_diario_kms: one row per day of the range and device of the listing.
    void listado_kms(int usuario, const QDate &fecha_ini, const QDate &fecha_fin);
    // The most likely reason why the device sent nothing on the day starting at `fecha`.
    QString evento_sin_posicion(const QString &id, const QDateTime &fecha);
    // The street address of the day's last position; with 0,0 that of the last fix before
    // `fin_dia`; empty when the device never had one.
    QString geocode_ultima_posicion(const QString &id, const QDateTime &fin_dia, double lat, double lon);

    // Builds VT_reporte_diario day by day. `total_E` holds the ignition seconds of the row being
    // built. A failure keeps the rows built so far, hides the label and the progress and reaches
    // the caller.
    void generar_reporte_diario(const ParametrosReporteDiario &p, AvisosReporteDiario &avisos, int &total_E);

    // --- daily report -------------------------------------------------------------------------
    SqlQuery *Q_listado = nullptr;
    SqlQuery *Q_kms = nullptr;
    MemTable *VT_reporte_diario_kms = nullptr;
    SqlQuery *Q_reporte_diario_agg = nullptr;
    SqlQuery *Q_infodispositivo = nullptr;
    SqlQuery *Q_upos_valida = nullptr;
    SqlQuery *Q_evento = nullptr;
    SqlQuery *Q_upos_pos = nullptr;
    MemTable *MT_refs = nullptr;
    MemTable *VT_reporte_diario = nullptr;

private:
    void crear_consultas(Connection *conexion);
    void crear_tablas();
    // The device's odometer less its accumulated distance, read once per run.
    double base_odometro(const QString &id, QHash<QString, double> &bases);
};

extern TDat_rep_diario *Dat_rep_diario;
