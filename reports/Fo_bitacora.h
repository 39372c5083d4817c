#pragma once
// "Bitacora": the sign-ins of the user and of its direct sub-users in a period.
#include <QDialog>

class DataSetModel;
class GridView;
class QDateTimeEdit;
class QPushButton;

class TFor_bitacora : public QDialog {
    Q_OBJECT
public:
    explicit TFor_bitacora(QWidget *parent = nullptr);
    ~TFor_bitacora() override;

    QDateTimeEdit *dt_inicio = nullptr;
    QDateTimeEdit *dt_fin = nullptr;
    QPushButton *bt_consultar = nullptr;
    QPushButton *bt_exportar = nullptr;
    GridView *cxGrid1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void consultar();

    DataSetModel *m_modelo = nullptr;
};

extern TFor_bitacora *For_bitacora;
