#pragma once
// "DETALLE TECNICO": the installation and technical log of the focused device, and its master
// row laid out field by field.
#include <QDialog>

class GridView;
class Navigator;
class QPushButton;
class QTabWidget;
class SqlQuery;

class TFor_detalle_tecnico : public QDialog {
    Q_OBJECT
public:
    explicit TFor_detalle_tecnico(QWidget *parent = nullptr);
    ~TFor_detalle_tecnico() override;

    // The log no longer takes changes: every field read-only, no writes.
    void solo_lectura();

    // The log of :id, oldest first (the newest is its last row).
    SqlQuery *Q_detalle_tecnico = nullptr;
    // The device row of :id with its type and plan texts; nothing opens it.
    SqlQuery *Q_info = nullptr;

    QTabWidget *PC_detalle = nullptr;
    QPushButton *bt_exportar = nullptr;
    Navigator *nav_detalle = nullptr;
    GridView *gr_detalle = nullptr;
    GridView *gr_info = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void marcar_solo_lectura();

    bool m_solo_lectura = false;
};

extern TFor_detalle_tecnico *For_detalle_tecnico;
