#pragma once
// "OBD VEHICULOS": the fuel readings of the device focused in the main window over a period,
// with the litres used since the first reading, the kilometres driven and the tank level chart.
// It stays open beside the main window.
#include <QDialog>

class ChartView;
class DataSetModel;
class GridView;
class MemTable;
class Navigator;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TFor_consumoCombustible : public QDialog {
    Q_OBJECT
public:
    explicit TFor_consumoCombustible(QWidget *parent = nullptr);
    ~TFor_consumoCombustible() override;

    // Reads the focused device's history and fuel readings of the period into mt_consumo.
    void consultar();

    MemTable *mt_consumo = nullptr;
    MemTable *Mt_recarga = nullptr;

    QTabWidget *cxPageControl1 = nullptr;
    QWidget *tab_obd = nullptr;
    QWidget *tab_recarga = nullptr;
    QDateTimeEdit *dt_inicio = nullptr;
    QDateTimeEdit *dt_fin = nullptr;
    QPushButton *btn_consultar = nullptr;
    QPushButton *btn_exportar = nullptr;
    GridView *grd_consumo = nullptr;
    ChartView *ch_consumo = nullptr;
    QLineEdit *nb_consumo = nullptr; // Total Consumo:
    QLineEdit *ce_km = nullptr;      // Km recorridos :
    GridView *grd_recarga = nullptr;
    Navigator *nv_recarga = nullptr;
    ChartView *ch_recarga = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void mostrar_totales(double consumo, double km);

    // The points of the recharge chart, one added before each post of Mt_recarga.
    MemTable *m_puntos_recarga = nullptr;
};

extern TFor_consumoCombustible *For_consumoCombustible;
