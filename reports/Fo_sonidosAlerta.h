#pragma once
// "Seleccionar sonido": picks a sound file for one alert and stores its full path in the user's
// alert-sound table. No control of the program opens it.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class TFor_sonidosAlerta : public QDialog {
    Q_OBJECT
public:
    explicit TFor_sonidosAlerta(QWidget *parent = nullptr);

    void inicializar(const QString &alerta);
    void bt_elegirClick(); // ELEGIR SONIDO

    // The alert whose sound is being chosen.
    QString alerta_sonido;

    QLabel *lb_titulo = nullptr;
    QPushButton *bt_elegir = nullptr;
};

extern TFor_sonidosAlerta *For_sonidosAlerta;
