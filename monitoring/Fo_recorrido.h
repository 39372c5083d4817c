#pragma once
// The trip window of one device: its position history over a period as a grid, as trips and
// stops, point-of-interest visits, engine hours, fence entries and speed infractions, each tab
// with its report, export and print. Created once and reused for every device: the opener sets
// the caption, calls inicializar (and may change the period editors) and shows it modally.
#include <QDialog>
#include <QPointer>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QSlider;
class QToolButton;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QWidget;
class ChartView;
class DataSetModel;
class GridView;
class MapMarker;
class MapPolyline;
class MapShape;
class SqlQuery;
class MapView;
class MemTable;

class TFor_recorrido : public QDialog {
    Q_OBJECT
public:
    explicit TFor_recorrido(QWidget *parent = nullptr);
    ~TFor_recorrido() override;

    // Prepares the window for one device: calibration of its two sensors, its plan and fuel
    // yield; every table, total and map shape of the previous device is cleared.
    void inicializar(const QString &v_id, const QString &v_plan, double v_rendimiento, double s1min, double s1,
                     double s2min, double s2);

    // --- operations of the buttons ----------------------------------------------------------
    void B_consultar_registroClick();      // CONSULTAR
    void reporte_recorrido();              // GENERAR REPORTE of RECORRIDO
    void reporte_p_interes();              // GENERAR REPORTE of PUNTOS DE INTERES
    void reporte_horas();                  // GENERAR REPORTE of HORAS ENCENDIDO/APAGADO
    void evaluacion_conductor();           // GENERAR REPORTE of EVALUACION CONDUCTOR
    void posicion_historico();             // history double-click, "Registro de posicion"
    void tanque_combustible();             // "Tanque de combustible"
    void eliminar_registro();              // the hidden "Eliminar registro"
    void abrir_mapa_recorrido();           // trip grid double-click
    void exportar(GridView *grid);         // EXPORTAR A EXCEL of every tab
    void imprimir(GridView *grid, bool modal);
    void imprimir_ventana();               // IMPRIMIR of EVALUACION CONDUCTOR
    void imprimir_mapa();                  // IMPRIMIR MAPA
    // Stops a running replay and gives back the controls it held.
    void detener_simulacion();
    bool simulacion_activa() const;

    // --- map tab ----------------------------------------------------------------------------
    void dibujar_mapa();                   // DIBUJAR RUTA
    void iniciar_simulacion();             // INICIAR SIMULACION / DETENER SIMULACION
    void paso_simulacion();                // a replay tick and the step button
    void posiciones_eventos();             // EVENTOS checked: the alert stars
    void mapShapeClick(MapShape *shape);
    // --- exports, route creation, addresses -------------------------------------------------
    void exportarRutaaKml(const QString &ruta_guardar);
    void exportarRutaaGpx(const QString &ruta_guardar);
    void exportar_kml();                   // EXPORTAR KML
    void crear_ruta();                     // CREAR RUTA
    void obtener_direcciones();            // OBTENER DIRECCIONES of REGISTRO
    void progreso_direcciones(int hechas);
    void fin_direcciones();
    // --- fence reports ----------------------------------------------------------------------
    void reporte_geocercas();
    void reporte_exceso_velocidad();
    void posicion_geocerca();              // entry-exit grid double-click

    // Declared, reached by nothing.
    void posible_ruta() {}
    void posible_ruta_v2() {}
    void btn_excesosvelocidadClick() {}

    // --- fields -----------------------------------------------------------------------------
    QString id;
    QString plan;
    double rendimiento = 0;
    bool inicio = false;
    QPointer<MapPolyline> recorrido;
    QPointer<MapPolyline> line;
    double u_lat = 0;
    double u_lon = 0;

    // The window's own datasets of the fence and speeding reports.
    SqlQuery *Q_cercas = nullptr;
    MemTable *VT_geocercas = nullptr;
    MemTable *VT_cercas_temp = nullptr;
    MemTable *MT_exceso_velocidad = nullptr;
    MemTable *VT_exceso_velocidad = nullptr;

    // --- components -------------------------------------------------------------------------
    QLabel *cxLabel3 = nullptr; // DESDE period label
    QLabel *cxLabel5 = nullptr; // HASTA period label
    QLabel *L_km = nullptr;
    QLabel *L_gals = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QTabWidget *cxPageControl1 = nullptr;
    QWidget *tab_registro = nullptr;
    QWidget *tab_mapa = nullptr;
    QWidget *tab_recorrido = nullptr;
    QWidget *tab_puntos = nullptr;
    QWidget *tab_cercas = nullptr;
    QWidget *tab_horas = nullptr;
    QWidget *tab_evaluacion = nullptr;

    // REGISTRO
    QDateTimeEdit *cxDateEdit1 = nullptr; // DESDE
    QDateTimeEdit *cxDateEdit2 = nullptr; // HASTA
    QPushButton *B_consultar_registro = nullptr;
    QPushButton *cxButton8 = nullptr;  // EXPORTAR A EXCEL
    QPushButton *cxButton19 = nullptr; // IMPRIMIR
    QPushButton *cxButton25 = nullptr; // OBTENER DIRECCIONES
    GridView *tv_historico = nullptr;
    DataSetModel *ds_historico = nullptr;
    QWidget *pn_graficos = nullptr;    // the speed and fuel charts
    ChartView *ch_velocidad = nullptr;
    ChartView *ch_combustible = nullptr;
    QMenu *pm_historico = nullptr;
    QAction *Registrodeposicion1 = nullptr;
    QAction *Tanquedecombustible1 = nullptr;
    QAction *Eliminarregistro1 = nullptr;

    // MAPA
    MapView *map = nullptr;
    QWidget *pn_herramientas_mapa = nullptr; // the map's tool strip
    QSlider *TrackBar1 = nullptr;      // zoom
    QToolButton *SpeedButton1 = nullptr; // one replay step
    QPushButton *cxButton9 = nullptr;  // DIBUJAR RUTA
    QComboBox *cxComboBox3 = nullptr;  // sampling
    QPushButton *cxButton3 = nullptr;  // INICIAR SIMULACION
    QComboBox *cxComboBox2 = nullptr;  // replay speed
    QPushButton *cxButton30 = nullptr; // EXPORTAR KML
    QCheckBox *cxCheckBox1 = nullptr; // POSICIONES
    QCheckBox *cxCheckBox2 = nullptr; // LINEAS
    QCheckBox *cxCheckBox3 = nullptr; // DETALLE DE RUTA
    QCheckBox *cxCheckBox6 = nullptr; // EVENTOS
    QPushButton *cxButton10 = nullptr; // IMPRIMIR MAPA
    QPushButton *B_crear_ruta = nullptr;
    QLabel *cxLabel4 = nullptr;        // replay time and speed
    QTimer *Timer1 = nullptr;          // replay steps

    // RECORRIDO
    QPushButton *cxButton1 = nullptr;  // GENERAR REPORTE
    QPushButton *cxButton11 = nullptr; // EXPORTAR A EXCEL
    QPushButton *cxButton20 = nullptr; // IMPRIMIR
    QSpinBox *cxSpinEdit1 = nullptr;   // PARADA
    QSpinBox *cxSpinEdit2 = nullptr;   // TOLERANCIA GPS
    QCheckBox *cxCheckBox4 = nullptr;  // PUNTOS DE REFERENCIA
    QCheckBox *cxCheckBox5 = nullptr;  // USAR SENSOR DE SWITCH
    GridView *tv_recorrido = nullptr;
    DataSetModel *ds_recorrido = nullptr;

    // PUNTOS DE INTERES
    QPushButton *cxButton7 = nullptr;  // GENERAR REPORTE
    QPushButton *cxButton12 = nullptr; // EXPORTAR A EXCEL
    QPushButton *cxButton21 = nullptr; // IMPRIMIR
    QPushButton *cxButton26 = nullptr; // OBTENER DIRECCIONES
    QSpinBox *cxSpinEdit3 = nullptr;   // RADIO
    GridView *tv_puntos = nullptr;
    DataSetModel *ds_puntos = nullptr;
    QWidget *pn_grafico_visitas = nullptr;
    ChartView *ch_visitas = nullptr;

    // CERCAS Y RUTAS
    QTabWidget *cxPageControl2 = nullptr;
    QPushButton *bt_reporte_geocercas = nullptr;
    QPushButton *bt_exportar_geocercas = nullptr;
    QPushButton *bt_imprimir_geocercas = nullptr;
    GridView *tv_geocercas = nullptr;
    DataSetModel *ds_geocercas = nullptr;
    QWidget *pn_grafico_ingresos = nullptr;
    ChartView *ch_ingresos = nullptr;
    QPushButton *bt_reporte_exceso = nullptr;
    QPushButton *bt_exportar_exceso = nullptr;
    QPushButton *bt_imprimir_exceso = nullptr;
    GridView *tv_exceso = nullptr;
    DataSetModel *ds_exceso = nullptr;

    // HORAS ENCENDIDO/APAGADO
    QPushButton *cxButton2 = nullptr;  // GENERAR REPORTE
    QPushButton *cxButton5 = nullptr;  // EXPORTAR A EXCEL
    QPushButton *cxButton23 = nullptr; // IMPRIMIR
    GridView *tv_encendido = nullptr;
    DataSetModel *ds_encendido = nullptr;
    QLineEdit *cxTextEdit1 = nullptr;  // TOTAL TIEMPO ENCENDIDO
    QLineEdit *cxTextEdit2 = nullptr;  // TOTAL TIEMPO APAGADO

    // EVALUACION CONDUCTOR
    QPushButton *cxButton27 = nullptr; // GENERAR REPORTE
    QPushButton *cxButton28 = nullptr; // EXPORTAR A EXCEL
    QPushButton *cxButton29 = nullptr; // IMPRIMIR
    QSpinBox *cxSpinEdit4 = nullptr;   // RANGO DE VELOCIDAD LIMITE PERMITIDO
    QLineEdit *ed_conductor = nullptr;
    GridView *tv_evaluacion = nullptr;
    DataSetModel *ds_evaluacion = nullptr;
    QLineEdit *TE_infracciones = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void construir_registro();
    void construir_mapa();
    void construir_recorrido();
    void construir_puntos();
    void construir_cercas();
    void construir_horas();
    void construir_evaluacion();
    void crear_tablas();
    void conectar();
    void FormShow();
    // Empties what a new device or a new query must not inherit: fence, engine, speeding and
    // evaluation tables and totals, the map's shapes and lines.
    void limpiar_analisis();
    // Enables or disables the six analysis tabs.
    void habilitar_analisis(bool on);
    void sin_datos();
    void mostrar_conductor();

    // Enables or disables what walks or replaces the history while the replay runs.
    void controles_simulacion(bool habilitar);
    // While a fence report waits on its crossing lookups: what would replace or walk the
    // history being read.
    void controles_reporte(bool habilitar);

    bool m_consultando = false;
    QPointer<MapMarker> m_marcador; // the replay marker
};

extern TFor_recorrido *For_recorrido;
