#pragma once
// "FILTRO DE DISPOSITIVOS": which live devices the main window shows (VISUALIZAR), for the
// selected rows at once or one row at a time.
#include <QDialog>

class DataSetModel;
class GridView;
class QPushButton;

class TFor_filtro_dispositivos : public QDialog {
    Q_OBJECT
public:
    explicit TFor_filtro_dispositivos(QWidget *parent = nullptr);
    ~TFor_filtro_dispositivos() override;

    QPushButton *Button1 = nullptr; // "Seleccionar todo"
    QPushButton *Button2 = nullptr; // "Deseleccionar todo"
    QPushButton *Button3 = nullptr; // "Marcar selección"
    QPushButton *Button4 = nullptr; // "Desmarcar selección"
    GridView *cxGrid1 = nullptr;
    DataSetModel *modelo = nullptr;

private:
    void Button1Click();
    void Button2Click();
    void marcar(bool visible);
};

extern TFor_filtro_dispositivos *For_filtro_dispositivos;
