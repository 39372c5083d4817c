#pragma once
// The tank gauge ("Medidor de combustible"): one fuel level as a coloured bar between VACIO and
// LLENO. The main window passes a raw sensor reading, calibrated by Dat_base's v_sensor1 and
// v_sensor1_min; the trip window passes a level that is already a percentage.
#include <QDialog>

class QLabel;
class QProgressBar;

class TFor_gasolina : public QDialog {
    Q_OBJECT
public:
    explicit TFor_gasolina(QWidget *parent = nullptr);

    // A raw reading, turned into a level by the calibration values of Dat_base.
    void inicializar(double progreso);
    // A level in percent, shown as it comes.
    void inicializar_nivel(double nivel);

    // The level shown (percent) and the bar's colour (0x00BBGGRR).
    double nivel() const { return m_nivel; }
    quint32 color_barra() const { return m_color; }

    QLabel *lb_titulo = nullptr;
    QProgressBar *PB_combustible = nullptr;

private:
    void mostrar(double nivel);

    double m_nivel = 0;
    quint32 m_color = 0x0000FF;
};

extern TFor_gasolina *For_gasolina;
