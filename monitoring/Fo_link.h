#pragma once
// "GENERADOR DE LINK DE SEGUIMIENTO": a follow link for one device, valid until a chosen date and
// time, to copy or open. The opener sets `dispositivo`, `codigo` and `sx`, then shows it modally.
// Links are unsigned tokens the follow page accepts as they stand: they are never logged.
#include <QDialog>
#include <QString>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TFor_link : public QDialog {
    Q_OBJECT
public:
    explicit TFor_link(QWidget *parent = nullptr);

    void bt_generarClick();
    void bt_copiarClick();
    void bt_abrirClick();

    // The device's display name, its row key and the tag of the user's database server.
    QString dispositivo;
    int codigo = 0;
    QString sx;

    QLabel *lb_dispositivo = nullptr;
    QDateTimeEdit *de_desde = nullptr;
    QDateTimeEdit *de_hasta = nullptr;
    QPushButton *bt_generar = nullptr;
    QPushButton *bt_copiar = nullptr;
    QPushButton *bt_abrir = nullptr;
    QLineEdit *te_link = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString enlace() const;
};

extern TFor_link *For_link;
