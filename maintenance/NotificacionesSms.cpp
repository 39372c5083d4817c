/*
 * Ties five queries together through dataset events: handlers fill new rows, refuse bad ones by
 * throwing before the save, and read the lists again after it. The subscriptions drive the rules,
 * since opening or scrolling them calls cargar_reglas for the current one. inicializar must run
 * first, because it sets the device and user that the queries and new rows depend on.
 * Subscriptions and contacts carry the user's CODIGO from Q_usuario, while rules carry
 * Dat_base->cod_usuario and the name of the alert kind instead of its code.
 */
#include "NotificacionesSms.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "ReglasVehiculo.h"
#include "base/Errors.h"
#include "dataset/SqlQuery.h"

namespace R = ReglasVehiculo;

namespace {
void poner(DataSet &ds, const char *campo, const QVariant &valor) { ds.field(QString::fromLatin1(campo)).setValue(valor); }
QString texto(DataSet &ds, const char *campo) { return ds.field(QString::fromLatin1(campo)).asString(); }
// True while the row has changes that can still be posted or cancelled.
bool editando(const DataSet &d) { return d.state() == DataSetState::Edit || d.state() == DataSetState::Insert; }
} // namespace

NotificacionesSms::NotificacionesSms(QObject *parent) : QObject(parent)
{
    using T = FieldType;
    // Built before the subscriptions, whose NALERTA lookup needs it as its source.
    Q_alertas_sms = consulta(QStringLiteral("Q_alertas_sms"),
                             QStringLiteral("SELECT CODIGO, ALERTA, WHATSAPP FROM alertas_sms ORDER BY alerta"));
    Q_alertas_sms->setKeyFields(QStringLiteral("CODIGO"));

    // Sorted by the kind's name.
    Q_dispositivo_sms = consulta(
        QStringLiteral("Q_dispositivo_sms"),
        QStringLiteral("SELECT CODIGO, USUARIO, ID, ALERTA, ACT, ACT_MAIL, ACT_WHATSAPP FROM dispositivo_sms "
                       "WHERE usuario = :usuario AND id = :id "
                       "ORDER BY (SELECT alertas_sms.ALERTA FROM alertas_sms WHERE alertas_sms.CODIGO = dispositivo_sms.ALERTA), "
                       "CODIGO"));
    Q_dispositivo_sms->addField(QStringLiteral("ALERTA"), T::LargeInt);
    // NALERTA is no column of the table: it finds the kind's name by matching ALERTA with CODIGO
    // in Q_alertas_sms. The rules are stored and searched by this name.
    Q_dispositivo_sms->addLookup(QStringLiteral("NALERTA"), T::String, 50, QStringLiteral("ALERTA"), Q_alertas_sms,
                                 QStringLiteral("CODIGO"), QStringLiteral("ALERTA"));
    Q_dispositivo_sms->setKeyFields(QStringLiteral("CODIGO"));
    // The statement also mentions alertas_sms in its ORDER BY, so the table that receives the
    // saves is named outright.
    Q_dispositivo_sms->setUpdatingTable(QStringLiteral("dispositivo_sms"));

    Q_reglas_notificaciones = consulta(
        QStringLiteral("Q_reglas_notificaciones"),
        QStringLiteral("SELECT CODIGO, USUARIO, ID, ALERTA, DIA, HORA_INICIO, HORA_FIN, ACT FROM reglas_notificaciones "
                       "WHERE usuario = :usuario AND id = :id AND alerta = :alerta"));
    Q_reglas_notificaciones->setKeyFields(QStringLiteral("CODIGO"));
    // Moving to another subscription saves the rule being edited first.
    Q_dispositivo_sms->addDetail(Q_reglas_notificaciones);

    Q_contactos_sms = consulta(QStringLiteral("Q_contactos_sms"),
                               QStringLiteral("SELECT CODIGO, USUARIO, CELULAR, CONTACTO, ACT FROM usuarios_celulares "
                                              "WHERE usuario = :usuario"));
    Q_contactos_sms->setKeyFields(QStringLiteral("CODIGO"));
    Q_contactos_mail = consulta(QStringLiteral("Q_contactos_mail"),
                                QStringLiteral("SELECT CODIGO, USUARIO, EMAIL, CONTACTO, ACT FROM usuarios_mail "
                                               "WHERE usuario = :usuario"));
    Q_contactos_mail->setKeyFields(QStringLiteral("CODIGO"));

    // The handlers are in place before any query is opened, so the first open in inicializar
    // already loads the rules.
    Q_alertas_sms->afterPost = [this](DataSet &d) { Q_alertas_smsAfterPost(d); };
    Q_dispositivo_sms->afterOpen = [this](DataSet &d) { Q_dispositivo_smsAfterOpen(d); };
    Q_dispositivo_sms->afterScroll = [this](DataSet &d) { Q_dispositivo_smsAfterScroll(d); };
    Q_dispositivo_sms->onNewRecord = [this](DataSet &d) { Q_dispositivo_smsNewRecord(d); };
    Q_dispositivo_sms->beforePost = [this](DataSet &d) { Q_dispositivo_smsBeforePost(d); };
    Q_dispositivo_sms->afterPost = [this](DataSet &d) { Q_dispositivo_smsAfterPost(d); };
    Q_reglas_notificaciones->beforeInsert = [this](DataSet &d) { Q_reglas_notificacionesBeforeInsert(d); };
    Q_reglas_notificaciones->onNewRecord = [this](DataSet &d) { Q_reglas_notificacionesNewRecord(d); };
    Q_reglas_notificaciones->afterPost = [this](DataSet &d) { Q_reglas_notificacionesAfterPost(d); };
    Q_contactos_sms->beforeInsert = [this](DataSet &d) { Q_contactos_smsBeforeInsert(d); };
    Q_contactos_sms->onNewRecord = [this](DataSet &d) { Q_contactos_smsNewRecord(d); };
    Q_contactos_sms->beforePost = [this](DataSet &d) { Q_contactos_smsBeforePost(d); };
    Q_contactos_sms->afterPost = [this](DataSet &d) { Q_contactos_smsAfterPost(d); };
    Q_contactos_mail->onNewRecord = [this](DataSet &d) { Q_contactos_mailNewRecord(d); };
    Q_contactos_mail->beforePost = [this](DataSet &d) { Q_contactos_mailBeforePost(d); };
    Q_contactos_mail->afterPost = [this](DataSet &d) { Q_contactos_mailAfterPost(d); };
}

NotificacionesSms::~NotificacionesSms() = default;

// The query is a child of this object, which therefore deletes it. Without the connection module
// it gets a null connection.
SqlQuery *NotificacionesSms::consulta(const QString &nombre, const QString &sql)
{
    auto *q = new SqlQuery(Dat_conexion ? Dat_conexion->DI_zavuzuzir : nullptr, nombre, this);
    q->setSql(sql);
    return q;
}

QVariant NotificacionesSms::codigo_usuario() { return Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).value(); }

// Gives false when the user query is closed or empty, so that no field is read without a row.
bool NotificacionesSms::whatsapp_activo()
{
    const SqlQuery &u = *Dat_base->Q_usuario;
    return u.active() && !u.isEmpty() && u.field(QStringLiteral("ACTIVAR_WHATSAPP")).asBoolean();
}

// The order matters: the device id and the user row come first, then the alert kinds, then the
// subscriptions, whose opening loads the rules by means of all three.
void NotificacionesSms::inicializar(const QString &id)
{
    id_dispositivo = id;
    // By its key: a password changed meanwhile does not lose the row.
    Dat_base->Q_usuario->refresh();
    // Edits left unfinished belong to the earlier load and are dropped. The rules go before their
    // master, because moving the subscriptions would otherwise save a half-typed rule.
    for (SqlQuery *q : {Q_reglas_notificaciones, Q_dispositivo_sms, Q_contactos_sms, Q_contactos_mail})
        if (editando(*q))
            q->cancel();
    // Must be open before the subscriptions, as cargar_reglas reads the kind's name through the
    // lookup as soon as they open.
    Q_alertas_sms->close();
    Q_alertas_sms->open();
    Q_dispositivo_sms->close();
    Q_dispositivo_sms->param(QStringLiteral("usuario")).setValue(codigo_usuario());
    Q_dispositivo_sms->param(QStringLiteral("id")).setValue(id);
    Q_dispositivo_sms->open();
    for (SqlQuery *q : {Q_contactos_sms, Q_contactos_mail}) {
        q->close();
        q->param(QStringLiteral("usuario")).setValue(codigo_usuario());
        q->open();
    }
}

// Shows the rules that match the user, the device and the current kind's name. With no
// subscription the rules are closed, so those of an earlier one do not stay on screen.
void NotificacionesSms::cargar_reglas()
{
    SqlQuery &s = *Q_dispositivo_sms;
    SqlQuery &r = *Q_reglas_notificaciones;
    if (!s.active() || s.isEmpty()) {
        r.close();
        return;
    }
    r.param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    r.param(QStringLiteral("id")).setValue(id_dispositivo);
    r.param(QStringLiteral("alerta")).setValue(s.field(QStringLiteral("NALERTA")).asString());
    // The parameters are already set at this point, so an open query is read again for the new
    // subscription and a closed one is opened with the same values.
    if (r.active())
        r.refresh();
    else
        r.open();
}

void NotificacionesSms::Q_alertas_smsAfterPost(DataSet &ds) { ds.refresh(); }

void NotificacionesSms::Q_dispositivo_smsAfterOpen(DataSet &) { cargar_reglas(); }

void NotificacionesSms::Q_dispositivo_smsAfterScroll(DataSet &ds)
{
    // A row being added has no rules yet; they follow once it is saved.
    if (ds.state() == DataSetState::Insert) {
        Q_reglas_notificaciones->close();
        return;
    }
    cargar_reglas();
}

// A new subscription starts switched off, with e-mail as its only channel. ALERTA is left for the
// user to choose, so it can still be null when the save is checked.
void NotificacionesSms::Q_dispositivo_smsNewRecord(DataSet &ds)
{
    poner(ds, "USUARIO", codigo_usuario());
    poner(ds, "ID", id_dispositivo);
    poner(ds, "ACT", false);
    poner(ds, "ACT_MAIL", true);
    poner(ds, "ACT_WHATSAPP", false);
}

// Looks up whether the chosen kind allows WhatsApp and passes that to the rule check, together
// with the row's own WhatsApp mark. With no kind chosen the lookup is skipped and counts as false.
// A non-empty answer is the reason for refusal, and throwing it here keeps the row from being
// saved.
void NotificacionesSms::Q_dispositivo_smsBeforePost(DataSet &ds)
{
    const QVariant alerta = ds.field(QStringLiteral("ALERTA")).value();
    const bool porWhatsapp =
        !alerta.isNull() && Q_alertas_sms->lookup(QStringLiteral("CODIGO"), alerta, QStringLiteral("WHATSAPP")).toBool();
    const QString motivo = R::verificar_suscripcion(ds.field(QStringLiteral("ACT_WHATSAPP")).asBoolean(), porWhatsapp, alerta);
    if (!motivo.isEmpty())
        throw UserError(motivo);
}

void NotificacionesSms::Q_dispositivo_smsAfterPost(DataSet &ds)
{
    // Read again with the same parameters, staying on the saved subscription so that the rules
    // shown stay its own.
    const QVariant codigo = ds.field(QStringLiteral("CODIGO")).value();
    ds.refresh();
    // Without a code there is nothing to search for, and the row that is current after the refresh
    // is kept.
    if (!codigo.isNull())
        ds.locate(QStringLiteral("CODIGO"), codigo);
    // Called directly because the saved row may already be the current one, in which case no
    // scroll would load its rules.
    cargar_reglas();
}

// A rule needs a saved subscription to belong to. With none, the insert is dropped without a
// message.
void NotificacionesSms::Q_reglas_notificacionesBeforeInsert(DataSet &)
{
    SqlQuery &s = *Q_dispositivo_sms;
    if (!s.active() || s.isEmpty())
        throw AbortOperation{};
    // A subscription still being edited is saved first, with its own checks, so a refusal there
    // also stops the new rule. The new rule then takes its kind from the saved row.
    if (editando(s))
        s.post();
}

// User, device and kind name must be the same values cargar_reglas filters by, or the rule would
// vanish from the list at the refresh after its save.
void NotificacionesSms::Q_reglas_notificacionesNewRecord(DataSet &ds)
{
    poner(ds, "USUARIO", Dat_base->cod_usuario);
    poner(ds, "ID", id_dispositivo);
    poner(ds, "ALERTA", Q_dispositivo_sms->field(QStringLiteral("NALERTA")).asString());
    poner(ds, "DIA", QString::fromLatin1(R::kDiaInicial));
    poner(ds, "HORA_INICIO", R::hora_inicio_inicial());
    poner(ds, "HORA_FIN", R::hora_fin_inicial());
    poner(ds, "ACT", true);
}

void NotificacionesSms::Q_reglas_notificacionesAfterPost(DataSet &ds) { ds.refresh(); }

// Allows one phone per user: an insert is refused as soon as the list holds a row, while that row
// can still be edited. The e-mail list has no such limit here.
void NotificacionesSms::Q_contactos_smsBeforeInsert(DataSet &ds)
{
    if (!ds.isEmpty())
        throw UserError(R::un_solo_telefono());
}

void NotificacionesSms::Q_contactos_smsNewRecord(DataSet &ds)
{
    poner(ds, "USUARIO", codigo_usuario());
    poner(ds, "ACT", true);
}

// Checks the contact name and the number together, and a non-empty reason stops the save.
void NotificacionesSms::Q_contactos_smsBeforePost(DataSet &ds)
{
    const QString motivo = R::verificar_contacto_sms(texto(ds, "CONTACTO"), texto(ds, "CELULAR"));
    if (!motivo.isEmpty())
        throw UserError(motivo);
}

void NotificacionesSms::Q_contactos_smsAfterPost(DataSet &ds) { ds.refresh(); }

void NotificacionesSms::Q_contactos_mailNewRecord(DataSet &ds)
{
    poner(ds, "USUARIO", codigo_usuario());
    poner(ds, "ACT", true);
}

// Only the address is checked, so unlike a phone contact this one is not refused for its CONTACTO.
void NotificacionesSms::Q_contactos_mailBeforePost(DataSet &ds)
{
    const QString motivo = R::verificar_contacto_mail(texto(ds, "EMAIL"));
    if (!motivo.isEmpty())
        throw UserError(motivo);
}

void NotificacionesSms::Q_contactos_mailAfterPost(DataSet &ds) { ds.refresh(); }
