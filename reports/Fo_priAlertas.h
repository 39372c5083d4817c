#pragma once
// "PRIORIDAD ALERTAS": the user's alert sounds and colours, a grid over Dat_base->MT_alertaSonido
// with its navigator; every post and delete saves the user's file (the table's own handlers).
#include <QDialog>

class DataSetModel;
class GridView;
class Navigator;

class TFor_priAlertas : public QDialog {
    Q_OBJECT
public:
    explicit TFor_priAlertas(QWidget *parent = nullptr);
    ~TFor_priAlertas() override;

    // A row being typed is posted before the window closes; a refused post keeps it open.
    void done(int result) override;

    GridView *cxGrid1 = nullptr;
    DataSetModel *modelo = nullptr;
    Navigator *nav = nullptr;
};

extern TFor_priAlertas *For_priAlertas;
