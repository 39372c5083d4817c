#pragma once
// The maintenance register of the signed-in user's fleet: pending orders, their history, the
// catalogue of maintenance kinds, cost vouchers, vehicle and driver documents and the document
// kinds, each tab with its row colours, and the status bar's counters and legend.
#include "RegistroMantenimientos.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class DataSetModel;
class GridView;
class ImageEditor;
class Navigator;
class RegisterStatusBar;
class TFor_ayudaMantenimientos;
struct GridCell;
struct GridCellStyle;

class TFor_mantenimientos : public QDialog {
    Q_OBJECT
public:
    using Pestana = RegistroMantenimientos::Pestana;

    explicit TFor_mantenimientos(QWidget *parent = nullptr);
    ~TFor_mantenimientos() override;

    // Prepares the window for the device `id` (`kms` has no effect) on its first tab.
    void inicializar(const QString &id, int kms);
    // Counters line and legend of the visible tab.
    void ActualizarEstado();
    // Re-opens the main window's two lists; `numero` gets their rows.
    void actualizar_alertas_mantenimiento(int &numero);

    // Handlers bound to the controls.
    void bt_consultarClick();
    void bt_exportar_pendientesClick();
    void chk_prom_kmClick();
    void bt_consultar_histClick();
    void bt_exportar_histClick();
    void bt_consultar_docsClick();
    void bt_exportar_docsClick();
    void bt_consultar_docs_vClick();
    void bt_exportar_docs_vClick();
    void bt_cargar_doc_vClick();
    void bt_quitar_doc_vClick();
    void bt_consultar_docs_cClick();
    void bt_exportar_docs_cClick();
    void bt_ayudaClick();
    void pc_mantenimientosChange();
    // The check boxes REALIZADO and EMAIL save the order at once.
    void tv_pendientesRealizadoChange();
    void tv_pendientesNotificacionEmailChange();

    // The register: datasets and operations without widgets.
    RegistroMantenimientos *registro = nullptr;
    SqlQuery *Q_mantenimientos = nullptr;
    SqlQuery *Q_historico_mantenimientos = nullptr;
    SqlQuery *Q_eventos = nullptr;
    SqlQuery *Q_descDispositivo = nullptr;
    SqlQuery *Q_mantDoc = nullptr;
    SqlQuery *Q_doc_mantenimiento = nullptr;
    SqlQuery *Q_tipos_documento = nullptr;
    SqlQuery *Q_doc_dispositivo = nullptr;
    SqlQuery *Q_doc_conductor = nullptr;
    SqlQuery *Q_alertas_mantenimiento = nullptr;
    SqlQuery *Q_alertas_documentos = nullptr;

    // Controls.
    QTabWidget *pc_mantenimientos = nullptr;
    QWidget *tab_registro = nullptr;
    QWidget *tab_historial = nullptr;
    QWidget *tab_eventos = nullptr;
    QWidget *tab_documentos = nullptr;
    QWidget *tab_docs_vehiculo = nullptr;
    QWidget *tab_docs_conductor = nullptr;
    QWidget *tab_tipos_doc = nullptr;
    QPushButton *bt_consultar = nullptr;
    QPushButton *bt_exportar_pendientes = nullptr;
    QCheckBox *chk_prom_km = nullptr;
    Navigator *nav_pendientes = nullptr;
    GridView *tv_pendientes = nullptr;
    QDateEdit *de_hist_desde = nullptr;
    QDateEdit *de_hist_hasta = nullptr;
    QPushButton *bt_consultar_hist = nullptr;
    QPushButton *bt_exportar_hist = nullptr;
    GridView *tv_historial = nullptr;
    Navigator *nav_eventos = nullptr;
    GridView *tv_cat_eventos = nullptr;
    QDateTimeEdit *dt_docs_inicio = nullptr;
    QDateTimeEdit *dt_docs_fin = nullptr;
    QPushButton *bt_consultar_docs = nullptr;
    QPushButton *bt_exportar_docs = nullptr;
    Navigator *nav_documentos = nullptr;
    GridView *tv_documentos = nullptr;
    QPushButton *bt_consultar_docs_v = nullptr;
    QPushButton *bt_exportar_docs_v = nullptr;
    Navigator *nav_docs_v = nullptr;
    GridView *tv_docs_vehiculo = nullptr;
    ImageEditor *img_doc_v = nullptr;
    QPushButton *bt_cargar_doc_v = nullptr;
    QPushButton *bt_quitar_doc_v = nullptr;
    QPushButton *bt_consultar_docs_c = nullptr;
    QPushButton *bt_exportar_docs_c = nullptr;
    Navigator *nav_docs_c = nullptr;
    GridView *tv_docs_conductor = nullptr;
    Navigator *nav_tipos_doc = nullptr;
    GridView *tv_tipos_doc = nullptr;
    RegisterStatusBar *pn_estado = nullptr;
    QLabel *L_contadores = nullptr;
    QPushButton *bt_ayuda = nullptr;
    TFor_ayudaMantenimientos *For_ayudaMantenimientos = nullptr;

    // The tab shown.
    Pestana pestana() const;

private:
    void construir();
    QWidget *construir_registro();
    QWidget *construir_historial();
    QWidget *construir_eventos();
    QWidget *construir_documentos();
    QWidget *construir_docs_vehiculo();
    QWidget *construir_docs_conductor();
    QWidget *construir_tipos_doc();
    // A grid over `ds` whose edits are posted by its navigator or a row change.
    GridView *grilla(const QString &nombre, DataSet *ds, QWidget *parent, bool editable = true);
    Navigator *navegador(const QString &nombre, DataSet *ds, QWidget *parent);
    void mostrarLeyenda(bool verde, bool amarillo, bool rojo, bool gris);

    // Row colours (then pintarSeleccion).
    void tv_pendientesCustomDrawCell(const GridCell &cell, GridCellStyle &style);
    void tv_historialCustomDrawCell(const GridCell &cell, GridCellStyle &style);
    void tv_catalogoCustomDrawCell(GridView *grid, const GridCell &cell, GridCellStyle &style);
    void tv_docsCustomDrawCell(GridView *grid, const GridCell &cell, GridCellStyle &style);
    void pintarSeleccion(GridView *grid, const GridCell &cell, GridCellStyle &style);
    static int limitarByte(int valor);
    // The value of the first column of `grid` bound to `campo` (ignoring case) in a row.
    static bool valorColumna(GridView *grid, int fila, const QString &campo, QVariant &valor);

    // Posts the order being edited (the check boxes), once the grid's change is done.
    void guardar_orden();

    bool m_cargando = true;
    bool m_estadoEditable = false;
};

extern TFor_mantenimientos *For_mantenimientos;
