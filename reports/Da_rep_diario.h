#pragma once
// The daily-report data module: the user's devices and day distances, the day aggregate over
// the position history, the no-position reasons and the last-position address, and the report
// table the consolidated reports window shows. The period and last-position reports keep their
// datasets here too.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QList>
#include <QString>
#include <QTime>
#include <functional>

class Connection;
class DataSet;
class MemTable;
class SqlQuery;
struct TGeoPos;
namespace ReportePeriodo {
class MesesPeriodo;
}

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

// A device of the period report, as the user's device list gives it.
struct DispositivoPeriodo {
    QString id;
    QString id_mail;
    QString descripcion;
    QString conductor;
    QString ngrupo;
    double rendimiento_galon = 0;
};

// The days and the daily hour window of the period report.
struct ParametrosReportePeriodo {
    QDate d_inicio;
    QDate d_fin;
    QTime h_inicio;
    QTime h_fin;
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

    // The period report: one mt_repd_periodo row per device and day of the range inside the hour
    // window, then the month totals in mt_repd_resumen_mes. A range of 33 days or more is refused
    // with a UserError once the daily table is empty. A failing device-day is logged and skipped;
    // a lost database link stops the report with its error.
    void reporte_por_periodos(const QList<DispositivoPeriodo> &dispositivos, const ParametrosReportePeriodo &p,
                              AvisosReporteDiario &avisos);

    // The last-position report: Q_dispositivosUpos for the period, copied into MT_dispupos.
    void consultar_ultima_posicion(int cod_usuario, const QDateTime &fec_ini, const QDateTime &fec_fin);
    void copiarDatosDispUpos();
    // The positions of MT_dispupos (not 0,0) whose address the shared cache lacks, one per row.
    QList<TGeoPos> posiciones_sin_direccion();
    void MT_dispuposCalcFields(DataSet &ds);
    void Q_dispositivosUposCalcFields(DataSet &ds);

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

    // --- period and monthly report ---------------------------------------------------------------
    SqlQuery *Q_rep_periodo = nullptr;
    MemTable *mt_repd_periodo = nullptr;
    MemTable *mt_repd_resumen_mes = nullptr;

    // --- last positions ---------------------------------------------------------------------------
    SqlQuery *Q_dispositivosUpos = nullptr;
    MemTable *MT_dispupos = nullptr;

private:
    void crear_periodos(Connection *conexion);
    void crear_ultima_posicion(Connection *conexion);
    // One device-day of the period report.
    void dia_periodo(const DispositivoPeriodo &d, const QDate &dia, const ParametrosReportePeriodo &p,
                     ReportePeriodo::MesesPeriodo &meses);
    void crear_consultas(Connection *conexion);
    void crear_tablas();
    // The device's odometer less its accumulated distance, read once per run.
    double base_odometro(const QString &id, QHash<QString, double> &bases);
};

extern TDat_rep_diario *Dat_rep_diario;
