#pragma once
// "DISPOSITIVOS": the devices inside the area drawn on the main map, with their count and the
// area's size; exports as .xls. The main window fills the rows and the label, then shows it
// modally.
#include <QDialog>

class DataSetModel;
class GridView;
class QLabel;
class QPushButton;

class TFor_dispositivos_area : public QDialog {
    Q_OBJECT
public:
    explicit TFor_dispositivos_area(QWidget *parent = nullptr);
    ~TFor_dispositivos_area() override;

    void bt_exportarClick();

    GridView *gr_dispositivos = nullptr;
    DataSetModel *D_dispositivos_area = nullptr;
    QPushButton *bt_exportar = nullptr;
    QLabel *lb_area = nullptr;
};

extern TFor_dispositivos_area *For_dispositivos_area;
