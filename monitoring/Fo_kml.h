#pragma once
// "Capas y mapas personalizados": the user's custom layer addresses, and which one is chosen
// (the user row's KML). Shown modally from the main window's menu.
#include <QDialog>

class DataSetModel;
class GridView;
class Navigator;
class QAction;
class QLabel;
class QMenu;
class QPushButton;

class TFor_KML : public QDialog {
    Q_OBJECT
public:
    explicit TFor_KML(QWidget *parent = nullptr);
    ~TFor_KML() override;

    void AsignarKML1Click();
    void bt_quitarClick();
    // Shows the chosen layer's address in the bottom label.
    void mostrar_seleccion();

    Navigator *nav_kml = nullptr;
    GridView *gr_kml = nullptr;
    DataSetModel *D_usuarios_kml = nullptr;
    QMenu *pm_kml = nullptr;
    QAction *AsignarKML1 = nullptr;
    QPushButton *bt_quitar = nullptr;
    QLabel *lb_url_kml = nullptr;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Writes the user's KML column (only that column).
    void asignar(qint64 codigo);
};

extern TFor_KML *For_KML;
