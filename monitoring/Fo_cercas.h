#pragma once
// The fence and route editor "CERCAS Y RUTAS": the signed-in user's polygon fences and route
// corridors (`cercas`), drawn by clicks on the window's own map, and the devices linked to each
// (`dispositivo_cerca`). Created hidden at sign-in; its `Q_cercas` also feeds the main map's
// fence layer. Closing it cancels a fence or link left unsaved.
#include <QDialog>
#include <QPointer>

class DataSetModel;
class Field;
class GridView;
class MapPolygon;
class MapPolyline;
class MapView;
class Navigator;
class QAction;
class QMenu;
class SqlQuery;

class TFor_cercas : public QDialog {
    Q_OBJECT
public:
    explicit TFor_cercas(QWidget *parent = nullptr);
    ~TFor_cercas() override;

    // Leaves drawing mode, reopens the links, enables the fence grid and draws the focused
    // fence. Every show runs it.
    void inicializar();
    // Draws the focused fence alone (entering drawing mode for a row being inserted).
    void asignar_poligono();
    // Re-reads the signed-in user's fences (`:usuario` bound each time).
    void abrir_cercas();

    // Handlers (bound in the constructor).
    void mapMapClick(double lat, double lon);
    void Q_cercastipoChange();
    // Recolours the current shape; no field event calls it, so a colour chosen in the grid
    // shows when the fence is next drawn.
    void Q_cercascolorChange();
    void SELECCIONDEDISPOSITIVOS1Click();

    // The map is in drawing mode: clicks add vertices, moving between fences does not redraw.
    bool editando = false;
    // The current shape: the route's line or the polygon shown or being drawn.
    QPointer<MapPolyline> truta;
    QPointer<MapPolygon> tcerca;

    SqlQuery *Q_cercas = nullptr;
    SqlQuery *Q_dispositivos_cerca = nullptr;
    DataSetModel *D_cercas = nullptr;
    DataSetModel *D_dispositivos_cerca = nullptr;
    Navigator *nav_cercas = nullptr;
    Navigator *nav_dispositivos = nullptr;
    GridView *gr_cercas = nullptr;
    GridView *gr_dispositivos = nullptr;
    MapView *map = nullptr;
    QMenu *pm_cercas = nullptr;
    QAction *SELECCIONDEDISPOSITIVOS1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

public Q_SLOTS:
    void done(int r) override;

private:
    void construir();
    void crear_consultas();
    void enlazar_eventos();
    void Q_cercasNewRecord();
    void Q_cercasBeforePost();
    void Q_cercasAfterPost();
    void Q_cercasAfterEdit();
    void Q_cercasAfterCancel();
    void Q_cercasAfterDelete();
    void Q_cercasAfterScroll();
    // Deletes the focused fence's links one by one (inside the fence delete's transaction).
    void borrar_enlaces();
    void Q_dispositivos_cercaBeforeInsert();
    void Q_dispositivos_cercaNewRecord();
    void Q_dispositivos_cercaBeforePost();
    void Q_dispositivos_cercaAfterPost();
    // Reopens the links of the focused fence.
    void abrir_enlaces();
    void habilitar_enlaces(bool habilitar);
    void actualizar_menu();
    // The shape of the row's kind, when the map holds one.
    class MapPath *forma_actual() const;
    // Code of the focused fence, null while it has none.
    QVariant codigo_actual() const;
};

extern TFor_cercas *For_cercas;
