#pragma once
// "BITACORA DE ACTIVIDADES": the actions recorded on the vehicles of the user and of its direct
// sub-users in a period.
#include <QDialog>

class DataSetModel;
class GridView;
class QDateTimeEdit;
class QPushButton;

class TFor_bitacoraActividades : public QDialog {
    Q_OBJECT
public:
    explicit TFor_bitacoraActividades(QWidget *parent = nullptr);
    ~TFor_bitacoraActividades() override;

    QDateTimeEdit *dt_inicio = nullptr;
    QDateTimeEdit *dt_fin = nullptr;
    QPushButton *bt_reporte = nullptr;
    GridView *cxGrid1 = nullptr;

private:
    void obtener_reporte();

    DataSetModel *m_modelo = nullptr;
};

extern TFor_bitacoraActividades *For_bitacoraActividades;
