#pragma once
// The main window's maintenance tab: the due orders and the documents about to expire of the
// signed-in user, their count in the tab's caption (every minute from sign-in), the
// "Mantenimientos" button and the double-clicks that open the maintenance window.
#include <QObject>
#include <QPointer>
#include <QString>

class QPushButton;
class QTabWidget;
class QWidget;
class DataSetModel;
class GridView;
class TFor_principal;

class PestanaMantenimientos : public QObject {
    Q_OBJECT
public:
    // Fills the main window's tab_mantenimientos and follows its sign-in steps and timer.
    explicit PestanaMantenimientos(TFor_principal *principal);

    // Re-reads both lists and sets "MANTENIMIENTOS PENDIENTES (n)" as the tab's caption.
    void actualizar_mantenimientos();
    // The "Mantenimientos" button: the maintenance window for the focused device.
    void bt_mantenimientosClick();
    // Double-clicks on the two lists.
    void tv_mantenimientosCellDblClick();
    void tv_alertas_docsCellDblClick();

    QWidget *tab_mantenimientos = nullptr;
    QPushButton *bt_actualizar_mtto = nullptr;
    GridView *tv_mantenimientos = nullptr;
    GridView *tv_alertas_docs = nullptr;

private:
    // The maintenance window for the device `id` of type `tipo`, then the tab again.
    void abrir_mantenimientos(const QString &id, int tipo);
    void enlazar_listas();
    void titulo(const QString &texto);

    QPointer<TFor_principal> m_principal;
    QTabWidget *m_pestanas = nullptr;
    DataSetModel *m_modeloMant = nullptr;
    DataSetModel *m_modeloDocs = nullptr;
};
