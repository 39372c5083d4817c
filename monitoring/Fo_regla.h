#pragma once
// "REGLA": a map of its own on which each click extends a green line; "MEDIR DISTANCIA" tells
// the line's length. Opened without modality at the main map's centre.
#include <QDialog>
#include <QPointer>

class MapPolyline;
class MapView;
class QPushButton;

class TFor_distancia : public QDialog {
    Q_OBJECT
public:
    explicit TFor_distancia(QWidget *parent = nullptr);

    void inicializar(double lat, double lng);
    void mapMapClick(double lat, double lon);
    void bt_medirClick();

    double latitud = 0;
    double longitud = 0;
    // The line being drawn (at most one).
    QPointer<MapPolyline> FSelectedShape;

    MapView *map = nullptr;
    QPushButton *bt_medir = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFor_distancia *For_distancia;
