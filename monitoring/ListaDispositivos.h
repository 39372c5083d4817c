#pragma once
// Loading the live device rows from the user's device query, one row at a time.
#include <QString>

class DataSet;

namespace ListaDispositivos {
// "DESCRIPCION - PLACA", upper-cased description; the padlock port after a blank when given.
QString texto_dispositivo(const QString &descripcion, const QString &placa, const QString &puertoCandado = {});
// Group name and colour of a device's group code in the user's groups (`grupos` with codigo,
// grupo, color); "SIN AGRUPAR" and 0x00FF00 when the code is not there, 0x00FF00 for colour 0.
void grupo_de(DataSet *grupos, qint64 codigoGrupo, QString &nombre, int &color);
// Fills the row being appended to `registro` (VT_registro) from the current row of
// `dispositivo` (Q_dispositivos). Throws Exception with the reason when a value cannot be read
// (the caller cancels that row and goes on). ICONO is left to the caller.
void llenar_fila(DataSet &registro, DataSet &dispositivo, DataSet *grupos, const QString &puertoCandado = {});
} // namespace ListaDispositivos
