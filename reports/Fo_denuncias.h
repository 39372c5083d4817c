#pragma once
// "Denuncias": the latest citizen complaints, read from the database `denuncias` over a TLS
// connection of the window's own (opened for each reading). The rows hold personal data: they
// are shown, never logged.
#include <QDialog>

class Connection;
class DataSetModel;
class GridView;
class QPushButton;
class SqlQuery;

class TFor_denuncias : public QDialog {
    Q_OBJECT
public:
    // Reads the settings denuncias/host, port (2895), name ("denuncias"), user, password, ca.
    explicit TFor_denuncias(QWidget *parent = nullptr);
    ~TFor_denuncias() override;

    Connection *C_denuncias = nullptr;
    // The 20 newest complaints.
    SqlQuery *Q_denuncias = nullptr;

    QPushButton *bt_consultar = nullptr;
    GridView *gr_denuncias = nullptr;

private:
    void consultar();

    DataSetModel *m_modelo = nullptr;
};

extern TFor_denuncias *For_denuncias;
