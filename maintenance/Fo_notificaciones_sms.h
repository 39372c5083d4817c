#pragma once
// The notices of one device the signed-in user receives: which alert and event kinds, by which
// channels, on which weekdays and hours, and his phone and e-mail contacts.
#include "NotificacionesSms.h"

#include <QDialog>

class GridView;
class Navigator;
class QLineEdit;

class TFor_notificaciones_sms : public QDialog {
    Q_OBJECT
public:
    explicit TFor_notificaciones_sms(QWidget *parent = nullptr);
    ~TFor_notificaciones_sms() override;

    void inicializar(const QString &id);

    NotificacionesSms *notificaciones = nullptr;
    SqlQuery *Q_alertas_sms = nullptr;
    SqlQuery *Q_dispositivo_sms = nullptr;
    SqlQuery *Q_reglas_notificaciones = nullptr;
    SqlQuery *Q_contactos_sms = nullptr;
    SqlQuery *Q_contactos_mail = nullptr;

    QLineEdit *ed_nro_sms = nullptr;
    QLineEdit *ed_nro_sms_cerca = nullptr;
    QLineEdit *ed_nro_sms_resp = nullptr;
    Navigator *nav_alertas = nullptr;
    GridView *tv_alertas = nullptr;
    Navigator *nav_reglas = nullptr;
    GridView *tv_reglas = nullptr;
    Navigator *nav_mail = nullptr;
    GridView *tv_mail = nullptr;
    Navigator *nav_sms = nullptr;
    GridView *tv_sms = nullptr;

private:
    GridView *grilla(const char *nombre, DataSet *ds, QWidget *parent);
    Navigator *navegador(const char *nombre, DataSet *ds, QWidget *parent);
};

extern TFor_notificaciones_sms *For_notificaciones_sms;
