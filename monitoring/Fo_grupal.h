#pragma once
// "SEGUIMIENTO GRUPAL": follow links for several devices over a time span, collected in a box
// and sent by e-mail through the relay. Shown without modality. Links are never logged.
#include <QDialog>

class DataSetModel;
class GridView;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFor_grupal : public QDialog {
    Q_OBJECT
public:
    explicit TFor_grupal(QWidget *parent = nullptr);
    ~TFor_grupal() override;

    void bt_seguirClick();
    void bt_enviarClick();

    // The group follow page's address, up to "?vyq=".
    QString base;

    GridView *gr_dispositivos = nullptr;
    DataSetModel *D_segGrupal = nullptr;
    QDateTimeEdit *de_desde = nullptr;
    QDateTimeEdit *de_hasta = nullptr;
    QPushButton *bt_seguir = nullptr;
    QPushButton *bt_enviar = nullptr;
    QGroupBox *gb_url = nullptr;
    QPlainTextEdit *me_links = nullptr;
    QLineEdit *te_correos = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFor_grupal *For_grupal;
