#pragma once
// "Registro OBD": the log of the second OBD device type for one tracker over whole days.
#include <QDialog>
#include <QString>

class GridView;
class QDateEdit;
class QPushButton;

class TFor_obdtotemtek : public QDialog {
    Q_OBJECT
public:
    explicit TFor_obdtotemtek(QWidget *parent = nullptr);
    ~TFor_obdtotemtek() override;

    // The tracker's ID, set by the opener before showing.
    QString id;

    QDateEdit *de_desde = nullptr;
    QDateEdit *de_hasta = nullptr;
    QPushButton *bt_consultar = nullptr;
    QPushButton *bt_exportar = nullptr;
    QPushButton *bt_imprimir = nullptr;
    GridView *cxGrid1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void consultar();
    void imprimir();
};

extern TFor_obdtotemtek *For_obdtotemtek;
