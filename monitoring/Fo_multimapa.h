#pragma once
// "MULTIMAPA": the user picks devices and each one gets a small live map of its own, 300 × 300
// pixels, in rows that fill the window's width; live positions move the marker of the device's
// map. Created hidden at sign-in, shown without modality.
#include <QDialog>
#include <QString>

class DataSetModel;
class GridView;
class MapView;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QVBoxLayout;

class TFor_mutimapa : public QDialog {
    Q_OBJECT
public:
    explicit TFor_mutimapa(QWidget *parent = nullptr);
    ~TFor_mutimapa() override;

    // Builds the grid of maps from Dat_base->MT_multimapa. Closing the window meanwhile stops it.
    void dibujar();
    // Moves marker 0 of the device's map; a device without a map is ignored.
    void posicion(double lat, double lng, const QString &id, int icono, int angulo);
    void bt_iniciarClick();

    // The window is open and takes live positions.
    bool multicapa = false;
    // Row panels of the last drawing.
    int c_pprincipal = 0;

    QTabWidget *pc_multimapa = nullptr;
    QWidget *tab_dispositivos = nullptr;
    QWidget *tab_mapas = nullptr;
    QPushButton *bt_iniciar = nullptr;
    GridView *gr_dispositivos = nullptr;
    DataSetModel *D_dispositivosMultimapa = nullptr;
    QScrollArea *sb_mapas = nullptr;
    // Settings every small map copies.
    MapView *map_plantilla = nullptr;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void FormClose();

    QWidget *m_contenido = nullptr;
    QVBoxLayout *m_filas = nullptr;
    // Drawing generation: a close or a newer drawing ends the one running.
    int m_dibujo = 0;
};

extern TFor_mutimapa *For_mutimapa;
