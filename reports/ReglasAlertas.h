#pragma once
// Rules of the alert history, the alert priorities and the camera media windows, without
// widgets: the lists the editors offer, the positions a batch address lookup needs, the camera
// command, and which names of the media server may become local files.
#include "dRastreo.h"

#include <QList>
#include <QString>
#include <QStringList>

class DataSet;

namespace ReglasAlertas {

// "ALERTAS Y EVENTOS DE: " + device + "-" + group.
QString titulo_alertas(const QString &dispositivo, const QString &grupo);

// The alert names and sound names the priorities grid proposes.
const QStringList &alertas();
const QStringList &sonidos();

// The positions of the dataset's rows (fields LAT and LON) whose address the shared cache does
// not hold, in row order, repeats kept; rows at 0,0 are left out. Walks the dataset from its
// first row with its controls disabled (enabled again also on failure).
QList<TGeoPos> posiciones_sin_direccion(DataSet &ds, TRastreo &rastreo);

} // namespace ReglasAlertas

namespace Camara {

// The device type of the cameras.
constexpr int kTipoCamara = 3;
// Throws UserError "DISPOSITIVO NO SOPORTA CAMARA" for any type but 3.
void verificar_tipo(int tipo);

// The entries of the photo-interval list.
const QStringList &intervalos();
// Minutes of an entry of that list: 10, 20, 30 for the first three, 60 for any other.
int minutos_intervalo(int indice);
// "*" + password + ",200," + minutes + ",999#". The password must be six digits; an empty or
// malformed one is refused with a user error (the message never holds it).
QString comando_foto(const QString &clave, int indice);

} // namespace Camara

namespace MediosFtp {

// A name that may be a file of its own inside the download folder (and a folder of the server):
// not empty, not "." and without '/', '\\', "..", NUL or other control characters.
bool nombre_seguro(const QString &nombre);

// The kind of a listed file by the text between its first and second dots, in lower case:
// "VIDEO" for mp4, "FOTO" for jpeg and jpg, empty for anything else (also a name without a dot).
QString tipo_archivo(const QString &nombre);

} // namespace MediosFtp
