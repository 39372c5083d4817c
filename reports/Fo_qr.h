#pragma once
// "QR": one QR picture filling the window.
#include <QDialog>

class QImage;
class QLabel;

class Tfor_qr : public QDialog {
    Q_OBJECT
public:
    explicit Tfor_qr(QWidget *parent = nullptr);
    ~Tfor_qr() override;

    // Shows a copy of the picture.
    void imagenQR(const QImage &QR);

    QLabel *Image1 = nullptr;
};

extern Tfor_qr *for_qr;
