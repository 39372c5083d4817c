#pragma once
// The alerts and events of one device over a period: batch street addresses, Excel export,
// print preview and a jump to the position window. The opener sets the caption, `id` and the
// period, and shows it modally.
#include <QDialog>
#include <QString>

class DataSetModel;
class GridView;
class Navigator;
class QAction;
class QDateTimeEdit;
class QMenu;
class QProgressBar;
class QPushButton;

class TFor_alertas : public QDialog {
    Q_OBJECT
public:
    explicit TFor_alertas(QWidget *parent = nullptr);
    ~TFor_alertas() override;

    void bt_consultarClick();      // CONSULTAR
    void bt_exportarClick();       // EXPORTAR
    void bt_imprimirClick();       // IMPRIMIR
    void bt_direccionesClick();    // OBTENER DIRECCIONES
    void Verposicion1Click();      // "Ver posición"

    // The device whose alerts are shown.
    QString id;

    QDateTimeEdit *cxDateEdit1 = nullptr; // DESDE
    QDateTimeEdit *cxDateEdit2 = nullptr; // HASTA
    QPushButton *bt_consultar = nullptr;
    QPushButton *bt_exportar = nullptr;
    QPushButton *bt_imprimir = nullptr;
    QPushButton *bt_direcciones = nullptr;
    QProgressBar *pb_direcciones = nullptr;
    GridView *cxGrid1 = nullptr;
    DataSetModel *modelo = nullptr;
    Navigator *nav = nullptr;
    QMenu *pm_alertas = nullptr;
    QAction *Verposicion1 = nullptr;

private:
    void fin_direcciones();
};

extern TFor_alertas *For_alertas;
