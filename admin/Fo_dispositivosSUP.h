#pragma once
// "DISPOSITIVOS": the super-user's devices on top (a double click shares one with the created
// user) and the created user's devices below (a double click withdraws a shared one).
#include <QDialog>

class DataSetModel;
class GridView;
class QGroupBox;

class TFor_dispositivosSUP : public QDialog {
    Q_OBJECT
public:
    explicit TFor_dispositivosSUP(QWidget *parent = nullptr);
    ~TFor_dispositivosSUP() override;

    // `principal`: the super-user; `copia`: the created user.
    void inicializar(qint64 principal, qint64 copia);

    qint64 usuario_copia = 0;

    QGroupBox *gb_dispositivos = nullptr;
    QGroupBox *gb_asignados = nullptr;
    GridView *cxGrid1 = nullptr;
    GridView *cxGrid2 = nullptr;
    DataSetModel *modelo_dispositivos = nullptr;
    DataSetModel *modelo_asignados = nullptr;

private:
    void cxGrid1DBTableView1CellDblClick(int fila);
    void cxGrid2DBTableView1CellDblClick(int fila);
};

extern TFor_dispositivosSUP *For_dispositivosSUP;
