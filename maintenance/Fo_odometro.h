#pragma once
// The odometer and hour-meter window of one device: the odometer goes to the application
// server, the yields and engine hours to every row of the device.
#include <QDialog>

class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class SqlQuery;

class TFor_odometro : public QDialog {
    Q_OBJECT
public:
    explicit TFor_odometro(QWidget *parent = nullptr);
    ~TFor_odometro() override;

    // Reads the device row of `codigo` (dispositivos.CODIGO).
    void inicializar(int codigo);

    void FormShow();
    void bt_guardarClick();
    void bt_enviarClick();

    // The device row (read only); the main window reads its odometro after the window closes.
    SqlQuery *Q_odometro = nullptr;
    // Yields and engine hours of every row of the device's ID.
    SqlQuery *C_odometro = nullptr;
    // The odometer in km as shown when the window opened.
    double odo_ini = 0;

    QSpinBox *cxSpinEdit1 = nullptr;         // ODOMETRO
    QDoubleSpinBox *cxCalcEdit1 = nullptr;   // RENDIMIENTO
    QSpinBox *cxSpinEdit2 = nullptr;         // HOROMETRO
    QDoubleSpinBox *cxCalcEdit2 = nullptr;   // RENDIMIENTO HORA
    QPushButton *bt_guardar = nullptr;
    QPushButton *bt_cerrar = nullptr;
    QPushButton *bt_enviar = nullptr;        // hidden

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFor_odometro *For_odometro;
