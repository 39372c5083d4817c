#pragma once
// The fleet trip report: the trip analysis of every device of the device list over one period,
// appended to the trip table one device after the other.
#include <QDateTime>
#include <QString>
#include <functional>

class DataSet;
class TDat_reportes_recorrido;

namespace RecorridosFlota {

struct Parametros {
    QDateTime desde;
    QDateTime hasta;
    int parada = 15;     // minutes
    int tolerancia = 30; // metres
    QString pais;
};

// Empties the trip table and walks `dispositivos` from its first row to its last, with its
// controls suspended (resumed on failure too); the list is left on its last device.
// `progreso(hechos, total)` runs after each device.
void generar(DataSet &dispositivos, TDat_reportes_recorrido &analisis, const Parametros &p,
             const std::function<void(int, int)> &progreso = {});

} // namespace RecorridosFlota
