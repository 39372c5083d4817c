/*
 * Builds the reboot SMS of a device type in two forms, the text to send and a copy for the record
 * with the password masked. Passwords are read from the settings at each call.
 */
#include "ComandosDispositivo.h"

#include "base/Settings.h"

namespace {
// The password blanked out with asterisks.
QString oculta(const QString &clave) { return QString(clave.size(), QLatin1Char('*')); }
} // namespace

namespace ComandosDispositivo {

Reinicio reinicio(int tipo)
{
    // Other types return this default, with disponible false and empty texts, so check disponible
    // before using comando.
    Reinicio r;
    if (tipo == 26) {
        const QString clave = Settings::text(QStringLiteral("comandos/clave_tipo26"));
        r.disponible = true;
        r.comando = QStringLiteral("AT+GTRTO=") + clave + QStringLiteral(",3,,,,,,FFFF$");
        r.registro = QStringLiteral("AT+GTRTO=") + oculta(clave) + QStringLiteral(",3,,,,,,FFFF$");
        r.modelo = Settings::text(QStringLiteral("comandos/modelo_tipo26"), QStringLiteral("GV300")).left(5);
    } else if (tipo == 18) {
        const QString clave = Settings::text(QStringLiteral("comandos/clave_tipo18"));
        r.disponible = true;
        r.comando = QStringLiteral("suppress") + clave;
        r.registro = QStringLiteral("suppress") + oculta(clave);
        r.modelo = QStringLiteral("COBAN");
    }
    return r;
}

} // namespace ComandosDispositivo
