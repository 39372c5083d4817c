#pragma once
// "FOTO DISPOSITIVO": shows the device's photo and replaces it with a picture file of at most
// 500 000 bytes. Prepared with inicializar, shown modally.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class TFor_fotoDispositivo : public QDialog {
    Q_OBJECT
public:
    explicit TFor_fotoDispositivo(QWidget *parent = nullptr);

    void inicializar(const QString &id_dispositivo);
    void bt_seleccionarClick();

    QString id;

    QLabel *img_foto = nullptr;
    QPushButton *bt_seleccionar = nullptr;

    void done(int r) override;

private:
    void mostrar_foto();
};

extern TFor_fotoDispositivo *For_fotoDispositivo;
