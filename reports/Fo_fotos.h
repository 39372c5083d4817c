#pragma once
// The photos the service stores for one camera device over a period, as cards and one by one,
// and the command that asks the device for a photo at a fixed interval. Prepared with
// inicializar and shown modally by its opener (which refuses devices that are no cameras).
#include <QDialog>
#include <QString>

class MiniaturasFotos;
class Navigator;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QListView;
class QPushButton;
class QTabWidget;

class TFor_fotos : public QDialog {
    Q_OBJECT
public:
    explicit TFor_fotos(QWidget *parent = nullptr);
    ~TFor_fotos() override;

    void inicializar(const QString &id_disp, const QString &dispositivo);

    void bt_consultarClick();     // CONSULTAR
    void bt_enviarClick();        // ENVIAR COMANDO
    void tarjetaDblClick(int fila); // a card of LISTADO

    QString id;
    QString nombre;

    QDateTimeEdit *cxDateEdit1 = nullptr; // DESDE
    QDateTimeEdit *cxDateEdit2 = nullptr; // HASTA
    QPushButton *bt_consultar = nullptr;
    QComboBox *cb_comando = nullptr;
    QPushButton *bt_enviar = nullptr;
    QTabWidget *tabs = nullptr;
    QWidget *tab_listado = nullptr;
    QWidget *tab_fotos = nullptr;
    QListView *lv_fotos = nullptr; // the cards
    MiniaturasFotos *miniaturas = nullptr;
    QLabel *lb_fecha = nullptr;
    QLabel *img_foto = nullptr;
    Navigator *nav = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // Closing (also with Esc) closes Q_fotos.
    void done(int result) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void mostrar_foto();
};

extern TFor_fotos *For_fotos;
