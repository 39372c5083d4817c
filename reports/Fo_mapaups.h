#pragma once
// The last positions of the reports window on a map: one marker per listed device, labelled
// with its plate.
#include <QDialog>

class MapView;

class TFor_mapaups : public QDialog {
    Q_OBJECT
public:
    explicit TFor_mapaups(QWidget *parent = nullptr);
    ~TFor_mapaups() override;

    // Draws the rows of Dat_rep_diario->MT_dispupos and centres the map on the last one.
    void cargarMapa();

    MapView *map = nullptr;
};

extern TFor_mapaups *For_mapaups;
