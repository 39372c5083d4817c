#pragma once
// The notification subscriptions of the signed-in user for one device, without widgets: the
// kinds that can be subscribed, the device's subscriptions with their weekly rules, and the
// user's phone and e-mail contacts, with the checks every save runs.
#include <QObject>
#include <QString>

class DataSet;
class SqlQuery;

class NotificacionesSms : public QObject {
    Q_OBJECT
public:
    // Every dataset runs on the main connection (Dat_conexion->DI_zavuzuzir).
    explicit NotificacionesSms(QObject *parent = nullptr);
    ~NotificacionesSms() override;

    // Reloads every list for the device `id` (the user row is read again first, by its key).
    void inicializar(const QString &id);
    // The signed-in user may send notices by WhatsApp.
    static bool whatsapp_activo();

    QString id_dispositivo;

    SqlQuery *Q_alertas_sms = nullptr;
    SqlQuery *Q_dispositivo_sms = nullptr;
    SqlQuery *Q_reglas_notificaciones = nullptr;
    SqlQuery *Q_contactos_sms = nullptr;
    SqlQuery *Q_contactos_mail = nullptr;

    void Q_alertas_smsAfterPost(DataSet &ds);
    void Q_dispositivo_smsAfterOpen(DataSet &ds);
    void Q_dispositivo_smsAfterScroll(DataSet &ds);
    void Q_dispositivo_smsNewRecord(DataSet &ds);
    void Q_dispositivo_smsBeforePost(DataSet &ds);
    void Q_dispositivo_smsAfterPost(DataSet &ds);
    void Q_reglas_notificacionesBeforeInsert(DataSet &ds);
    void Q_reglas_notificacionesNewRecord(DataSet &ds);
    void Q_reglas_notificacionesAfterPost(DataSet &ds);
    void Q_contactos_smsBeforeInsert(DataSet &ds);
    void Q_contactos_smsNewRecord(DataSet &ds);
    void Q_contactos_smsBeforePost(DataSet &ds);
    void Q_contactos_smsAfterPost(DataSet &ds);
    void Q_contactos_mailNewRecord(DataSet &ds);
    void Q_contactos_mailBeforePost(DataSet &ds);
    void Q_contactos_mailAfterPost(DataSet &ds);

private:
    // Opens the rules of the current subscription (closes them when the device has none).
    void cargar_reglas();
    static QVariant codigo_usuario();
    SqlQuery *consulta(const QString &nombre, const QString &sql);
};
