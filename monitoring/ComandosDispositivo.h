#pragma once
// Device commands of the main window that need no window: the reboot SMS of each device type.
#include <QString>

namespace ComandosDispositivo {

// Reboots a SIM number may receive per calendar day.
constexpr int kReiniciosPorDia = 3;

struct Reinicio {
    bool disponible = false;
    QString comando;   // the SMS text, with the device password
    QString registro;  // the same text with the password blanked out, as the SMS record keeps it
    QString modelo;    // model label recorded with the SMS
};

// The reboot command of a device type (26 and 18); the passwords and the model name of type 26
// are settings (comandos/clave_tipo26, comandos/modelo_tipo26, comandos/clave_tipo18).
Reinicio reinicio(int tipo);

} // namespace ComandosDispositivo
