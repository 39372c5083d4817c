#pragma once
// The OBD decoder: engine parameter values reported by OBD trackers, as readable lines.
#include <QDateTime>
#include <QString>
#include <QStringList>

class Tsinocastel {
public:
    Tsinocastel();

    // Decodes the value bytes of `cadena` (hexadecimal text) for the codes of `PIDs`, in place:
    // entry i becomes the line of the code that stood at i, or keeps the code when not decoded.
    // With `snatshop`, `cadena` starts with its own count byte and code list, which are appended
    // to `PIDs` first. Never throws; a failure is logged as "PIDS" and ends the decoding.
    void datos_PIDS(QString cadena, QStringList &PIDs, bool snatshop);

    // Epoch of the device time stamps.
    QDateTime fecha_base;
};

extern Tsinocastel *sinocastel;
