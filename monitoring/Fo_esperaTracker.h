#pragma once
// "TIEMPO DE ESPERA": the minutes a stopped device may go without reporting before the live feed
// flags it. Prepared with inicializar, shown modally.
#include <QDialog>
#include <QString>

class QPushButton;
class QSpinBox;

class TFor_esperaTracker : public QDialog {
    Q_OBJECT
public:
    explicit TFor_esperaTracker(QWidget *parent = nullptr);

    void inicializar(const QString &id);
    void bt_cambiarClick();

    QString id_disp;

    QSpinBox *te_minutos = nullptr;
    QPushButton *bt_cambiar = nullptr;
};

extern TFor_esperaTracker *For_esperaTracker;
