#pragma once
// "Agregar Lugar Favorito": the grid editor of the signed-in user's points of interest
// (`Dat_base.Q_p_interes`) with the file import, delete-all and export, and the devices near the
// focused point. Closing it cancels a point left unsaved.
//
// Openers: `mostrar()` (the menu) or `nuevo_punto(lat, lon[, descripcion])` (a map click, the
// trip and position windows, the clock-in window), which starts a new point there. The opener
// redraws the main map's point layer afterwards when it wants it redrawn.
#include <QDialog>

class DataSetModel;
class GridView;
class MemTable;
class Navigator;
class QCheckBox;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TFor_agregar_p_interes : public QDialog {
    Q_OBJECT
public:
    explicit TFor_agregar_p_interes(QWidget *parent = nullptr);
    ~TFor_agregar_p_interes() override;

    // Shows the window modally over the points as they are.
    int mostrar();
    // Shows the window modally on a new point at (lat, lon), named `descripcion` when given.
    int nuevo_punto(double lat, double lon, const QString &descripcion = {});

    // What a show resets: the nearby list emptied, radius 500, "AUTOEDICION" off.
    void inicializar();
    void bt_importarClick();
    void bt_eliminar_todosClick();
    void bt_exportarClick();
    void bt_cercanosClick();
    void bt_exportar_cercanosClick();
    void chk_autoedicionChange();
    // Opens the file dialog only (no control calls it).
    QString abrir_archivo();

    MemTable *VT_dispositivos_cercanos = nullptr;
    DataSetModel *D_p_interes = nullptr;
    DataSetModel *D_dispositivos_cercanos = nullptr;
    QTabWidget *pc_puntos = nullptr;
    QCheckBox *chk_autoedicion = nullptr;
    Navigator *nav_puntos = nullptr;
    GridView *gr_puntos = nullptr;
    QPushButton *bt_importar = nullptr;
    QPushButton *bt_eliminar_todos = nullptr;
    QPushButton *bt_exportar = nullptr;
    QSpinBox *se_radio = nullptr;
    QPushButton *bt_cercanos = nullptr;
    QPushButton *bt_exportar_cercanos = nullptr;
    GridView *gr_cercanos = nullptr;

public Q_SLOTS:
    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;
    // Esc presses "ELIMINAR TODOS LOS PUNTOS", the window's cancel button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void construir();
    void cancelar_pendiente();
};

extern TFor_agregar_p_interes *For_agregar_p_interes;
