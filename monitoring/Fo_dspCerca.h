#pragma once
// "DISPOSITIVOS": links several of the user's devices at once to one fence, with the entry and
// exit notification chosen for all of them.
#include <QDialog>

class DataSetModel;
class GridView;
class QComboBox;
class QPushButton;

class TFor_disp_cerca : public QDialog {
    Q_OBJECT
public:
    explicit TFor_disp_cerca(QWidget *parent = nullptr);
    ~TFor_disp_cerca() override;

    // The fence the devices will be linked to.
    void inicializar(int cerca);
    // Links every selected device, in the grid's order; the window stays open.
    void btn_aceptarClick();

    int cerca = 0;
    DataSetModel *D_dispositivosAddCerca = nullptr;
    GridView *gr_dispositivos = nullptr;
    QComboBox *cb_notificacion = nullptr;
    QPushButton *btn_aceptar = nullptr;
};

extern TFor_disp_cerca *For_disp_cerca;
