#pragma once
// "ORDENES DE MOVILIZACION": the user's orders, their editor, and the printed order form with
// its QR code.
#include <QDialog>

class FormPrinter;
class GridView;
class QPushButton;

class Tfor_om : public QDialog {
    Q_OBJECT
public:
    explicit Tfor_om(QWidget *parent = nullptr);
    ~Tfor_om() override;

    // Opens the user's orders and devices.
    void inicializar();
    // Stores the current order's QR picture again and shows it in for_qr; failures are logged.
    void generarQR();
    // The form of the current order.
    void formulario(FormPrinter &form) const;

    QPushButton *btn_registro = nullptr;
    QPushButton *cxButton1 = nullptr;
    GridView *cxGrid1 = nullptr;

private:
    void btn_registroClick();
    void cxButton1Click();
};

extern Tfor_om *for_om;
