#pragma once
// "Administración de usuarios (SuperUsuario)": the users a super-user created, with their account
// expiry colours and counters, and the device sharing of the selected user.
#include <QDialog>

class DataSetModel;
class GridView;
class Navigator;
class QGroupBox;
class QMenu;
class QPushButton;
class RegisterStatusBar;

class TFor_superusuario : public QDialog {
    Q_OBJECT
public:
    explicit TFor_superusuario(QWidget *parent = nullptr);
    ~TFor_superusuario() override;

    // Opens the users created by the super-user `codigo` and counts them.
    void inicializar(qint64 codigo);
    // The counters line, from the rows of the list (zeros while it is closed).
    void ActualizarEstado();

    // A pending edit of a created user is saved before the window closes; a refused one keeps it
    // open.
    void done(int result) override;

    // The super-user's code.
    qint64 usuario = 0;

    QGroupBox *gb_asignacion = nullptr;
    Navigator *nav_usuarios = nullptr;
    QPushButton *B_asignardispositivos = nullptr;
    GridView *cxGrid2 = nullptr;
    DataSetModel *modelo = nullptr;
    QMenu *pm_usuarios = nullptr;
    RegisterStatusBar *barra_estado = nullptr;

private:
    void B_asignardispositivosClick();
    void HORARIOSDEENTRADA1Click();
};

extern TFor_superusuario *For_superusuario;
