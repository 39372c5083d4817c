#pragma once
// "Acerca de": the product picture with the product's web address and contact e-mail address
// (settings acerca_de/imagen, acerca_de/web, acerca_de/correo).
#include <QDialog>

class QLabel;

class TFor_acerca_de : public QDialog {
    Q_OBJECT
public:
    explicit TFor_acerca_de(QWidget *parent = nullptr);
    ~TFor_acerca_de() override;

    QLabel *im_producto = nullptr;
    QLabel *lb_web = nullptr;
    QLabel *lb_correo = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ajustar_imagen();
    QPixmap *m_imagen = nullptr;
};

extern TFor_acerca_de *For_acerca_de;
