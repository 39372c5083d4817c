#pragma once
// "REGISTRO POSICION": one reported position with its alert text, its address and the nearest
// point of interest, on a map; the user may follow the device, open the street-level view or
// turn the spot into a point of interest. Prepared with inicializar and shown modally; the
// opener reads `seguimiento` afterwards.
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class MapView;

class TFor_posicion : public QDialog {
    Q_OBJECT
public:
    explicit TFor_posicion(QWidget *parent = nullptr);

    // Coordinates are decimal texts with a point; `id` and `icono` are not used. A coordinate
    // that does not parse raises the conversion error. A call made while the previous one is
    // still waiting on its lookups does nothing.
    void inicializar(const QString &id, const QString &latitud, const QString &longitud, const QString &icono,
                     const QString &alerta);

    void bt_ver_streetClick();
    void bt_crear_puntoClick();
    void bt_ir_dispositivoClick();

    QString latitud;
    QString longitud;
    QString alerta;
    QString direccion;
    // The user asked to follow the device ("IR A DISPOSITIVO").
    bool seguimiento = false;
    double lat = 0;
    double lon = 0;

    QPlainTextEdit *me_posicion = nullptr;
    MapView *map = nullptr;
    QPushButton *bt_ver_street = nullptr;
    QPushButton *bt_crear_punto = nullptr;
    QPushButton *bt_ver_posicion = nullptr;
    QPushButton *bt_ir_dispositivo = nullptr;

private:
    bool m_consultando = false;
};

extern TFor_posicion *For_posicion;
