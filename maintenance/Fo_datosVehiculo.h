#pragma once
// The vehicle card of one device (institutional code, chassis, engine, colour, year...).
#include <QDialog>

class GridView;
class QPushButton;

class TFor_datosVehiculo : public QDialog {
    Q_OBJECT
public:
    explicit TFor_datosVehiculo(QWidget *parent = nullptr);
    ~TFor_datosVehiculo() override;

    // Opens the card of `id`; a device without one gets a new row, saved only by GUARDAR.
    void inicializar(const QString &id);
    void bt_guardarClick();
    void bt_cancelarClick();

    QString id_dis;
    GridView *tv_datos = nullptr;
    QPushButton *bt_guardar = nullptr;
    QPushButton *bt_cancelar = nullptr;

    void reject() override;
};

extern TFor_datosVehiculo *For_datosVehiculo;
