#pragma once
// The vehicle and driver data of one device for the signed-in user: the device row's
// description, driver, plate and notes, the driver's card and photo, and the vehicle card.
#include <QDialog>

class GridView;
class ImageEditor;
class QLineEdit;
class QPushButton;
class SqlQuery;

class TFor_conductor : public QDialog {
    Q_OBJECT
public:
    explicit TFor_conductor(QWidget *parent = nullptr);
    ~TFor_conductor() override;

    // Opens the user's row of the device and its driver card (created the first time).
    void inicializar(const QString &id_dispositivo, int usuario);

    void bt_subir_fotoClick();
    void bt_guardarClick();
    void bt_cancelarClick();
    void bt_datos_vehiculoClick();
    // Opens the entry-schedule window without waiting (no control calls it).
    void abrir_horarios();

    SqlQuery *Q_conductor = nullptr;
    SqlQuery *Q_datos_conductor = nullptr;
    SqlQuery *US_actSuperusuario = nullptr;
    QString id;
    int usr = 0;

    QLineEdit *ed_conductor = nullptr;
    QLineEdit *ed_descripcion = nullptr;
    QLineEdit *ed_placa = nullptr;
    QLineEdit *ed_observaciones = nullptr;
    ImageEditor *img_foto = nullptr;
    QPushButton *bt_subir_foto = nullptr;
    QPushButton *bt_datos_vehiculo = nullptr;
    GridView *tv_datos_conductor = nullptr;
    QPushButton *bt_guardar = nullptr;
    QPushButton *bt_cancelar = nullptr;

    void reject() override;
};

extern TFor_conductor *For_conductor;
