#pragma once
// The consolidated reports window: the fleet-wide reports of the signed-in user on the tabs of
// one page control, each with its filters, CONSULTAR, EXPORTAR and IMPRIMIR. The daily report is
// built with Dat_rep_diario, the fleet trips with Dat_reportes_recorrido; the other tabs show
// report datasets of Dat_base.
#include <QDialog>
#include <QList>
#include <functional>

class ChartView;
struct GridColumn;
class DataSet;
class DataSetModel;
class GridView;
class QAction;
class QDateEdit;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class Navigator;

class TFor_reportes : public QDialog {
    Q_OBJECT
public:
    explicit TFor_reportes(QWidget *parent = nullptr);
    ~TFor_reportes() override;

    // Shows or hides the padlock tab (the opener decides by the user's flag).
    void mostrar_candados(bool visible);
    // A report is running: CONSULTAR of every tab is refused and the window cannot close.
    bool ocupado() const { return m_ocupado; }

    // Ignition-on seconds of the daily-report row being built.
    int total_E = 0;

    // --- page control ---------------------------------------------------------------------
    QTabWidget *cxPageControl1 = nullptr;
    QWidget *tab_diario = nullptr;
    QWidget *tab_alertas = nullptr;
    QWidget *tab_eventos = nullptr;
    QWidget *tab_infracciones = nullptr;
    QWidget *tab_kilometraje = nullptr;
    QWidget *tab_rfid = nullptr;
    QWidget *cxTabSheet2 = nullptr; // CANDADOS
    QWidget *tab_obd = nullptr;
    QWidget *tab_vehiculos = nullptr;
    // The period/monthly and last-position reports fill these two pages.
    QWidget *tab_periodos = nullptr;
    QWidget *tab_ultima_posicion = nullptr;
    QWidget *tab_flota = nullptr;

    // --- DIARIO ---------------------------------------------------------------------------
    QDateEdit *ed_diario_ffin = nullptr; // DESDE
    QDateEdit *ed_diario_fini = nullptr; // HASTA
    QSpinBox *ed_diario_minutos_parada = nullptr;
    QDoubleSpinBox *ed_diario_umbral_velocidad = nullptr;
    QPushButton *bt_diario_consultar = nullptr;
    QPushButton *bt_diario_exportar = nullptr;
    QPushButton *bt_diario_imprimir = nullptr;
    QLabel *lb_diario_estado = nullptr;
    QProgressBar *pb_diario = nullptr;
    GridView *grd_diario = nullptr;
    ChartView *ch_diario = nullptr;

    // --- ALERTAS, EVENTOS -------------------------------------------------------------------
    QDateTimeEdit *ed_alertas_desde = nullptr;
    QDateTimeEdit *ed_alertas_hasta = nullptr;
    QPushButton *bt_alertas_consultar = nullptr;
    QPushButton *bt_alertas_exportar = nullptr;
    QPushButton *bt_alertas_imprimir = nullptr;
    GridView *grd_alertas = nullptr;
    QDateTimeEdit *ed_eventos_desde = nullptr;
    QDateTimeEdit *ed_eventos_hasta = nullptr;
    QPushButton *bt_eventos_consultar = nullptr;
    QPushButton *bt_eventos_exportar = nullptr;
    QPushButton *bt_eventos_imprimir = nullptr;
    GridView *grd_eventos = nullptr;
    QAction *ac_detalle_posicion = nullptr; // "Detalle de posicion"

    // --- INFRACCIONES -------------------------------------------------------------------------
    QDateTimeEdit *ed_infracciones_desde = nullptr;
    QDateTimeEdit *ed_infracciones_hasta = nullptr;
    QPushButton *bt_infracciones_consultar = nullptr;
    QPushButton *bt_infracciones_exportar = nullptr;
    QPushButton *bt_infracciones_imprimir = nullptr;
    QTabWidget *pc_infracciones = nullptr;
    QWidget *tab_inf_registro = nullptr;
    QWidget *tab_inf_estadistica = nullptr;
    QWidget *tab_inf_puntajes = nullptr; // TABLA DE PUNTAJES
    GridView *grd_rinfracciones = nullptr;
    QAction *ac_registro_infraccion = nullptr; // "Registro de posición"
    QTabWidget *pc_estadistica = nullptr;
    GridView *grd_infracciones = nullptr;
    ChartView *ch_infracciones = nullptr;
    GridView *grd_calificacion = nullptr;
    Navigator *nv_calificacion = nullptr;
    GridView *grd_continf = nullptr;

    // --- KILOMETRAJE, RFID, CANDADOS, OBD, VEHICULOS --------------------------------------------
    QDateEdit *ed_kms_desde = nullptr;
    QDateEdit *ed_kms_hasta = nullptr;
    QPushButton *bt_kms_consultar = nullptr;
    QPushButton *bt_kms_exportar = nullptr;
    QPushButton *bt_kms_imprimir = nullptr;
    GridView *grd_kms = nullptr;
    QDateTimeEdit *ed_rfid_desde = nullptr;
    QDateTimeEdit *ed_rfid_hasta = nullptr;
    QPushButton *bt_rfid_consultar = nullptr;
    QPushButton *bt_rfid_exportar = nullptr;
    QPushButton *bt_rfid_imprimir = nullptr;
    GridView *grd_rfid = nullptr;
    QAction *ac_registro_rfid = nullptr; // "Registro de posición"
    QDateTimeEdit *ed_candados_desde = nullptr;
    QDateTimeEdit *ed_candados_hasta = nullptr;
    QPushButton *bt_candados_consultar = nullptr;
    QPushButton *bt_candados_exportar = nullptr;
    QPushButton *bt_candados_imprimir = nullptr;
    GridView *grd_candados = nullptr;
    QAction *ac_recorrido_candado = nullptr; // "Recorrido"
    QPushButton *bt_obd_consultar = nullptr;
    QPushButton *bt_obd_exportar = nullptr;
    QPushButton *bt_obd_imprimir = nullptr;
    GridView *grd_odometro = nullptr;
    QPushButton *bt_vehiculos_consultar = nullptr;
    QPushButton *bt_vehiculos_exportar = nullptr;
    QPushButton *bt_vehiculos_imprimir = nullptr;
    GridView *grd_vehiculos = nullptr;

    // --- RECORRIDO POR PERIODOS ----------------------------------------------------------------
    QTabWidget *pc_periodos = nullptr;
    QWidget *tab_per_diario = nullptr;
    QWidget *tab_per_mensual = nullptr;
    QDateEdit *d_inicio = nullptr;
    QDateEdit *d_fin = nullptr;
    QTimeEdit *h_inicio = nullptr;
    QTimeEdit *h_fin = nullptr;
    QPushButton *bt_periodo_consultar = nullptr;
    QPushButton *bt_periodo_exportar = nullptr;
    QProgressBar *pb_periodo = nullptr;
    GridView *Gr_repHorario = nullptr;
    QPushButton *bt_mes_exportar = nullptr;
    GridView *gr_resumenMes = nullptr;

    // --- ULTIMA POSICION ------------------------------------------------------------------------
    QDateTimeEdit *Dt_inicioUPOS = nullptr;
    QDateTimeEdit *Dt_finUPOS = nullptr;
    QPushButton *bt_upos_consultar = nullptr;
    QPushButton *bt_upos_exportar = nullptr;
    QPushButton *cxButton30 = nullptr; // DIRECCION
    QPushButton *bt_upos_mapa = nullptr;
    QProgressBar *pb_upos = nullptr;
    GridView *Gr_dispupos = nullptr;

    // --- RECORRIDOS FLOTA ---------------------------------------------------------------------
    QSpinBox *ed_flota_parada = nullptr;
    QSpinBox *ed_flota_tolerancia = nullptr;
    QDateTimeEdit *ed_flota_desde = nullptr;
    QDateTimeEdit *ed_flota_hasta = nullptr;
    QPushButton *bt_flota_consultar = nullptr;
    QPushButton *bt_flota_imprimir = nullptr; // writes the grid to an .xlsx file
    QProgressBar *pb_flota = nullptr;
    GridView *grd_flota = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormCreate();
    void FormShow();
    void crear_diario();
    void crear_alertas_eventos();
    void crear_infracciones();
    void crear_kilometraje();
    void crear_rfid_candados();
    void crear_obd_vehiculos();
    void crear_flota();
    void crear_periodos();
    void crear_ultima_posicion();
    // A grid over a dataset with the given columns (read-only, whole rows, several rows).
    GridView *rejilla(QWidget *padre, DataSet *datos, const QList<GridColumn> &columnas);
    // Runs one report: refused while another runs; CONSULTAR buttons disabled meanwhile.
    void consultar(const std::function<void()> &reporte);
    void poner_ocupado(bool ocupado);

    void generar_reporte_diario();
    void consultar_alertas();
    void consultar_eventos();
    void consultar_infracciones();
    void consultar_kilometraje();
    void consultar_rfid();
    void consultar_candados();
    void consultar_obd();
    void consultar_vehiculos();
    void generar_recorridos_flota();
    void reporte_por_periodos();
    void consultar_ultima_posicion();
    // DIRECCION: the addresses of the listed positions the cache lacks, in one batch.
    void direcciones_ultima_posicion();
    void actualizar_progreso(int n);
    void fin_geocodificacion();
    void mapa_ultima_posicion();
    void exportar_flota();
    // Pop-ups: the position detail of the focused row of `grid` (`datos` its dataset, `campo_id`
    // its device field, `campo_velocidad` empty for speed 0), and the trip of a padlock.
    void detalle_posicion(GridView *grid, DataSet *datos, const QString &campo_id, const QString &campo_velocidad);
    void recorrido_candado();

    QList<QPushButton *> m_consultar;
    QList<DataSetModel *> m_modelos;
    bool m_ocupado = false;
    bool m_lote = false; // an address batch of ULTIMA POSICION runs
};

extern TFor_reportes *For_reportes;
