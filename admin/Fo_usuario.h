#pragma once
// "PERFIL DE USUARIO": the signed-in user's name and description, and the password change.
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

class TFor_usuario : public QDialog {
    Q_OBJECT
public:
    explicit TFor_usuario(QWidget *parent = nullptr);

    QGroupBox *gb_datos = nullptr;
    QLineEdit *te_usuario = nullptr;
    QLineEdit *te_descripcion = nullptr;
    QPushButton *cxButton3 = nullptr; // "CAMBIAR LOGO" (hidden)
    QGroupBox *gb_clave = nullptr;
    QLineEdit *te_clave_anterior = nullptr;
    QLineEdit *te_clave_nueva = nullptr;
    QLineEdit *te_clave_repetir = nullptr;
    QPushButton *cxButton1 = nullptr; // "CAMBIAR CLAVE"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void cxButton1Click();
    void cxButton3Click();
};

extern TFor_usuario *For_usuario;
