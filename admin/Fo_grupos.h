#pragma once
// "AGRUPACION DE DISPOSITIVOS": the user's device groups with their label colours and 32 x 32
// icons, and the group of each device.
#include <QDialog>

class DataSetModel;
class GridView;
class Navigator;
class QLabel;
class QPushButton;

class TFor_grupos : public QDialog {
    Q_OBJECT
public:
    explicit TFor_grupos(QWidget *parent = nullptr);
    ~TFor_grupos() override;

    // The code of the group whose icon is shown (the group row clicked last); 0 when none.
    qint64 grupo_mostrado() const { return m_grupo; }

    Navigator *nav_grupos = nullptr;
    GridView *cxGrid1 = nullptr; // groups
    DataSetModel *modelo_grupos = nullptr;
    QLabel *img_icono = nullptr;
    QPushButton *cxButton1 = nullptr; // "SUBIR ICONO"
    QPushButton *cxButton2 = nullptr; // "ELIMINAR ICONO"
    Navigator *nav_dispositivos = nullptr;
    GridView *cxGrid2 = nullptr; // devices
    DataSetModel *modelo_dispositivos = nullptr;

    // Pending edits are saved before the window closes; a refused one keeps it open.
    void done(int result) override;

private:
    void cxGrid1DBTableView1CellClick(int fila);
    void cxButton1Click();
    void cxButton2Click();
    void mostrar_icono();

    qint64 m_grupo = 0;
};

extern TFor_grupos *For_grupos;
