#pragma once
// "Reporte de Rutas": the planned visits of one phone over a range of days, with whether and
// when each was made.
#include <QDialog>

class DataSetModel;
class GridView;
class QDateEdit;
class QPushButton;
class QTabWidget;

class TFor_reprutas : public QDialog {
    Q_OBJECT
public:
    explicit TFor_reprutas(QWidget *parent = nullptr);
    ~TFor_reprutas() override;

    // The phone, set before the window is shown.
    QString id;

    QDateEdit *de_desde = nullptr;
    QDateEdit *de_hasta = nullptr;
    QPushButton *bt_consultar = nullptr;
    QPushButton *bt_exportar = nullptr;
    QPushButton *bt_imprimir = nullptr;
    QTabWidget *pc_reporte = nullptr;
    GridView *gr_registro = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    DataSetModel *m_modelo = nullptr;
};

extern TFor_reprutas *For_reprutas;
