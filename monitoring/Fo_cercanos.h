#pragma once
// "VEHICULOS CERCANOS": the user's devices whose last stored position is closer to a clicked
// point than a typed distance. Opened modally by the main map's nearby-vehicles mode.
#include <QDialog>

class DataSetModel;
class GridView;
class QDoubleSpinBox;
class QPushButton;

class Tfor_cercanos : public QDialog {
    Q_OBJECT
public:
    explicit Tfor_cercanos(QWidget *parent = nullptr);
    ~Tfor_cercanos() override;

    void inicializar(double lat, double lng);
    void bt_buscarClick();

    double lat_mapa = 0;
    double lng_mapa = 0;

    QDoubleSpinBox *te_distancia = nullptr;
    QPushButton *bt_buscar = nullptr;
    GridView *gr_cercanos = nullptr;
    DataSetModel *D_dispCercanos = nullptr;
};

extern Tfor_cercanos *for_cercanos;
