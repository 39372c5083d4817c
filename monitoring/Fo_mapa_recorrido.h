#pragma once
// The single-trip map ("MAPA"): one row of the trip table drawn on its own map from the trip
// window's history, as a line with numbered markers.
#include <QDateTime>
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QPushButton;
class MapPolyline;
class MapShape;
class MapView;

class TFor_mapa_recorrido : public QDialog {
    Q_OBJECT
public:
    explicit TFor_mapa_recorrido(QWidget *parent = nullptr);

    // The span drawn (start and end of the trip row) and the device's plan.
    void inicializar(const QDateTime &fecha_ini, const QDateTime &fecha_fin, const QString &n_plan);
    // Draws the history rows of the span; a second call while one runs does nothing, and the
    // drawing stops when the window closes.
    void dibujar_viaje();
    void mapShapeClick(MapShape *shape);

    QDateTime fecha1;
    QDateTime fecha2;
    QString plan;

    QPushButton *cxButton1 = nullptr; // DIBUJAR RUTA
    QPushButton *cxButton2 = nullptr; // COORDENADAS
    QCheckBox *cxCheckBox1 = nullptr; // Posiciones
    QCheckBox *cxCheckBox2 = nullptr; // Lineas
    MapView *map = nullptr;
    // The trip line of the last drawing.
    QPointer<MapPolyline> line;

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;

private:
    bool m_dibujando = false;
    bool m_cerrado = false;
};

extern TFor_mapa_recorrido *For_mapa_recorrido;
