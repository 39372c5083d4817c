#pragma once
// The OBD reports of one OBD tracker: trips with fuel and cost, snapshots, sensor history,
// trouble codes and the odometer adjustment, one tab each over the OBD data module.
#include <QDialog>

class GridView;
class Navigator;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QPushButton;
class QTabWidget;

class TFor_rep_obd2 : public QDialog {
    Q_OBJECT
public:
    explicit TFor_rep_obd2(QWidget *parent = nullptr);
    ~TFor_rep_obd2() override;

    // Binds the OBD data module to the tracker `id`, resets the dates and shows the first tab;
    // false when the tracker has no OBD row.
    bool inicializar(const QString &id);

    QTabWidget *PC_obd = nullptr;
    // "RECORRIDOS"
    QDateTimeEdit *de_ini_rec = nullptr;
    QDateTimeEdit *de_fin_rec = nullptr;
    QPushButton *bt_consultar_rec = nullptr;
    QPushButton *bt_exportar_rec = nullptr;
    QComboBox *cb_unidad = nullptr;
    QDoubleSpinBox *ce_pvp = nullptr;
    GridView *gr_recorridos = nullptr;
    // "FOTO INSTANTANEA OBD2"
    QDateTimeEdit *de_ini_foto = nullptr;
    QDateTimeEdit *de_fin_foto = nullptr;
    QPushButton *bt_consultar_foto = nullptr;
    QPushButton *bt_exportar_foto = nullptr;
    GridView *gr_valores = nullptr;
    GridView *gr_fotos = nullptr;
    // "SENSORES (PIDs)"
    QDateTimeEdit *de_ini_pids = nullptr;
    QDateTimeEdit *de_fin_pids = nullptr;
    QPushButton *bt_consultar_pids = nullptr;
    QPushButton *bt_exportar_pids = nullptr;
    GridView *gr_pids = nullptr;
    // "CODIGOS DE ERROR (DTCs)"
    QDateTimeEdit *de_ini_dtcs = nullptr;
    QDateTimeEdit *de_fin_dtcs = nullptr;
    QPushButton *bt_consultar_dtcs = nullptr;
    QPushButton *bt_exportar_dtcs = nullptr;
    GridView *gr_dtcs = nullptr;
    // "PARAMETROS ODOMETRO"
    Navigator *nav_obd2 = nullptr;
    GridView *gr_obd2 = nullptr;

private:
    QWidget *pestana(const char *nombre, const QString &titulo, QDateTimeEdit *&ini, QDateTimeEdit *&fin,
                     QPushButton *&consultar, QPushButton *&exportar, class QHBoxLayout **barra = nullptr,
                     class QVBoxLayout **columna = nullptr);
    GridView *grilla(const char *nombre, class DataSet *ds, QWidget *padre);
    void consultar_recorridos();
};

extern TFor_rep_obd2 *For_rep_obd2;
