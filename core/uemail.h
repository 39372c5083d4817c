#pragma once
// Sends the program's e-mail: through the service's relay API, or over SMTP with bounce and
// rejection bookkeeping.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <mutex>

struct SmtpResult;

class TEmail {
public:
    TEmail();
    ~TEmail();

    // True when the relay accepted the mail (status 200); failures are reported, never shown.
    bool enviar_mail_ws(const QString &direcciones, const QString &asunto, const QString &mensaje, bool es_html);
    // One message per address of `direcciones` (comma text); `pais` is not used.
    void enviar_mail(const QString &direcciones, const QString &asunto, const QString &mensaje, int pais, bool es_html);
    // JSON array of the addresses rejected in the last `horas` hours.
    QString obtener_rechazados(int horas);

    // The relay's JSON body, members in the relay's order.
    static QByteArray cuerpo_relay(const QString &direcciones, const QString &asunto, const QString &mensaje,
                                   bool es_html);
    // Items of a comma text: separated by commas or blanks, a double-quoted item may hold either.
    static QStringList separar_direcciones(const QString &direcciones);

private:
    static bool es_rechazo_permanente(const SmtpResult &error);
    static bool es_rebote(const SmtpResult &error);
    void marcar_rechazado(const QString &direccion);
    bool registrar_rebote(const QString &direccion);
    void limpiar_rebotes(const QString &direccion);

    QHash<QString, QDateTime> FRechazados;
    QHash<QString, int> FRebotes;
    std::mutex FLock;
};

extern TEmail *Email;
