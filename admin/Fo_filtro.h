#pragma once
// "FILTRO": the live devices and the alerts of a period; a double click on a shown device (or on
// an alert of one) centres the main map on it and follows it, while the main window is in
// "VISUALIZAR" mode.
#include <QDialog>

class DataSetModel;
class GridView;
class QDateTimeEdit;
class QPushButton;
class QTabWidget;

class TFor_filtro : public QDialog {
    Q_OBJECT
public:
    explicit TFor_filtro(QWidget *parent = nullptr);
    ~TFor_filtro() override;

    QTabWidget *pc_filtro = nullptr;
    GridView *cxGrid1 = nullptr; // devices
    DataSetModel *modelo_dispositivos = nullptr;
    QDateTimeEdit *de_inicio = nullptr;
    QDateTimeEdit *de_fin = nullptr;
    QPushButton *cxButton1 = nullptr; // "BUSCAR"
    GridView *cxGrid2 = nullptr; // alerts
    DataSetModel *modelo_alertas = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void cxButton1Click();
    void cxGrid1DBTableView1CellDblClick(int fila);
    void cxGrid2DBTableView1CellDblClick(int fila);
};

extern TFor_filtro *For_filtro;
