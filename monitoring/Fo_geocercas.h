#pragma once
// "Agregar Geocercas": the grid of the signed-in user's circular geofences
// (`Dat_base.Q_geocercas`) with its navigator. Closing it cancels a row left unsaved.
#include <QDialog>

class DataSetModel;
class GridView;
class Navigator;

class TFor_geocercas : public QDialog {
    Q_OBJECT
public:
    explicit TFor_geocercas(QWidget *parent = nullptr);
    ~TFor_geocercas() override;

    // Shows the window modally on a new geofence centred at (lat, lon) with radius 1 km.
    void nueva_geocerca(double lat, double lon);

    DataSetModel *D_geocercas = nullptr;
    Navigator *nav_geocercas = nullptr;
    GridView *gr_geocercas = nullptr;

public Q_SLOTS:
    void done(int r) override;
};

extern TFor_geocercas *For_geocercas;
