#pragma once
// "CAMBIAR LOGO": the signed-in user's own logo, uploaded from a JPEG file.
#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

class TFor_logo : public QDialog {
    Q_OBJECT
public:
    explicit TFor_logo(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QPushButton *Button1 = nullptr; // "SUBIR IMAGEN"

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Button1Click();
    void mostrar();
    QImage m_imagen;
};

extern TFor_logo *For_logo;
