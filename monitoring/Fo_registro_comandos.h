#pragma once
// "REGISTRO DE COMANDOS GPRS": the commands queued for the device focused in the main window and
// the answers it sent, in a date-time range; both lists export as .xls. Shown modally.
#include <QDialog>

class DataSetModel;
class GridView;
class QDateTimeEdit;
class QPushButton;
class SqlQuery;

class TFor_registro_comandos : public QDialog {
    Q_OBJECT
public:
    explicit TFor_registro_comandos(QWidget *parent = nullptr);
    ~TFor_registro_comandos() override;

    void bt_consultarClick();
    void bt_exportar_comandosClick();
    void bt_exportar_respuestasClick();

    SqlQuery *Q_comandos = nullptr;
    SqlQuery *Q_respuesta = nullptr;

    QDateTimeEdit *de_desde = nullptr;
    QDateTimeEdit *de_hasta = nullptr;
    QPushButton *bt_consultar = nullptr;
    GridView *gr_comandos = nullptr;
    GridView *gr_respuestas = nullptr;
    DataSetModel *D_comandos = nullptr;
    DataSetModel *D_respuesta = nullptr;
    QPushButton *bt_exportar_comandos = nullptr;
    QPushButton *bt_exportar_respuestas = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFor_registro_comandos *For_registro_comandos;
