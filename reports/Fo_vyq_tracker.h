#pragma once
// "Marcaciones Remotas": the clock-ins of one phone of the remote clock-in app (grouped by date
// and hour, on a map, with their photos), the day's planned visits with their route, and the
// app's clock-in interval. Opened for the main window's focused device with inicializar; after
// it closes the opener reads `intervalo` and `actualizar_punto`.
#include <QDialog>

class DataSetModel;
class GridView;
class ImageEditor;
class MapView;
class Navigator;
class QAction;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TFor_vyq_tracker : public QDialog {
    Q_OBJECT
public:
    explicit TFor_vyq_tracker(QWidget *parent = nullptr);
    ~TFor_vyq_tracker() override;

    void inicializar(const QString &id, const QString &descripcion);
    // Draws the day's planned visits again on the route map.
    void crear_ruta();

    QString id_dispositivo;
    // The interval saved while the window was open (0: none).
    int intervalo = 0;
    // A point of interest was created from the window.
    bool actualizar_punto = false;

    QLabel *lb_desde = nullptr;
    QLabel *lb_hasta = nullptr;
    QTabWidget *pc_marcaciones = nullptr;
    QWidget *tab_registro = nullptr;
    QWidget *tab_rutas = nullptr;
    QWidget *tab_parametros = nullptr;
    QDateTimeEdit *dt_desde = nullptr;
    QDateTimeEdit *dt_hasta = nullptr;
    QPushButton *bt_consultar = nullptr;
    QPushButton *bt_exportar = nullptr;
    GridView *gr_marcaciones = nullptr;
    QMenu *pm_marcaciones = nullptr;
    QAction *CrearPuntodeInteres1 = nullptr;
    QAction *ExpandirLista1 = nullptr;
    QAction *ContraerLista1 = nullptr;
    QTabWidget *pc_lado = nullptr;
    MapView *map_marcaciones = nullptr;
    ImageEditor *im_foto = nullptr;
    QDateEdit *de_dia = nullptr;
    QPushButton *bt_exportar_rutas = nullptr;
    QPushButton *bt_reporte = nullptr;
    Navigator *nav_rutas = nullptr;
    GridView *gr_rutas = nullptr;
    MapView *map_rutas = nullptr;
    QSpinBox *se_intervalo = nullptr;
    Navigator *nav_intervalo = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

public Q_SLOTS:
    void done(int r) override;

private:
    void construir();
    void consultar();
    void marcacion_enfocada();
    void crear_punto();
    void cambio_dia();
    void pestana_cambiada(int index);
    void reporte_rutas();

    DataSetModel *m_marcaciones = nullptr;
    DataSetModel *m_rutas = nullptr;
    bool m_fijando_dia = false;
};

extern TFor_vyq_tracker *For_vyq_tracker;
