#pragma once
// "DETALLE DE POSICION": one reported position with its alert text, the street crossing and
// address and the nearest point of interest, with the map beside; opened by the consolidated
// reports. Prepared with inicializar and shown modally; the opener reads `seguimiento`.
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class MapView;

class TFor_detalle_posicion : public QDialog {
    Q_OBJECT
public:
    explicit TFor_detalle_posicion(QWidget *parent = nullptr);

    // As TFor_posicion::inicializar; the map gets its marker when the window shows.
    void inicializar(const QString &id, const QString &latitud, const QString &longitud, const QString &icono,
                     const QString &alerta);

    // Places the marker at the point and centres the map on it.
    void bt_ver_posicionClick();
    void bt_crear_puntoClick();
    void bt_ir_dispositivoClick();

    QString latitud;
    QString longitud;
    QString alerta;
    QString direccion;
    bool seguimiento = false;
    // The map can show the point (it can from creation on).
    bool mapa_cargado = false;

    QPlainTextEdit *me_posicion = nullptr;
    MapView *map = nullptr;
    QPushButton *bt_crear_punto = nullptr;
    QPushButton *bt_ver_posicion = nullptr;
    QPushButton *bt_ir_dispositivo = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_consultando = false;
};

extern TFor_detalle_posicion *For_detalle_posicion;
