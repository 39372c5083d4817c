/*
 * Holds the decisions behind the alert and camera windows: which texts to offer, which positions
 * still need an address, what command a camera gets and how server file names are judged. Apart
 * from the dataset walk, the functions depend only on their arguments. Camera refusals are thrown
 * as user errors, whereas file names are answered with a bool or a text.
 */
#include "ReglasAlertas.h"

#include "base/Errors.h"
#include "dataset/DataSet.h"

#include <QRegularExpression>

namespace ReglasAlertas {

QString titulo_alertas(const QString &dispositivo, const QString &grupo)
{
    return QStringLiteral("ALERTAS Y EVENTOS DE: ") + dispositivo + QLatin1Char('-') + grupo;
}

const QStringList &alertas()
{
    static const QStringList lista = {
        QStringLiteral("BOTON SOS"),         QStringLiteral("MOTOR ENCENDIDO"),
        QStringLiteral("MOTOR APAGADO"),     QStringLiteral("BATERIA BAJA"),
        QStringLiteral("SEÑAL GPS"),         QStringLiteral("SIN SEÑAL GPS"),
        QStringLiteral("CORTE DE ENERGIA EXTERNA"), QStringLiteral("EXCESO DE VELOCIDAD"),
        QStringLiteral("POSICION")};
    return lista;
}

const QStringList &sonidos()
{
    static const QStringList lista = {
        QStringLiteral("basic_1"), QStringLiteral("basic_2"), QStringLiteral("basic_3"),
        QStringLiteral("medio_1"), QStringLiteral("medio_2"), QStringLiteral("medio_3"),
        QStringLiteral("alarm_1"), QStringLiteral("alarm_2"), QStringLiteral("alarm_3")};
    return lista;
}

QList<TGeoPos> posiciones_sin_direccion(DataSet &ds, TRastreo &rastreo)
{
    QList<TGeoPos> lista;
    // Looked up once, these fields follow the current row as the loop advances. A lookup that
    // throws here does so before the controls are disabled, leaving nothing to restore.
    const Field &lat = ds.field(QStringLiteral("LAT"));
    const Field &lon = ds.field(QStringLiteral("LON"));
    ds.disableControls();
    try {
        for (ds.first(); !ds.eof(); ds.next()) {
            const double la = lat.asFloat();
            const double lo = lon.asFloat();
            // Both must be zero, so a point on the equator such as 0,-78.5 is kept.
            if (la == 0 && lo == 0)
                continue;
            TGeoPos p;
            p.Lat = la;
            p.Lon = lo;
            p.Key = TRastreo::GeoKey(la, lo);
            QString direccion;
            // Only the hit or miss matters and the address found is dropped; a missing position
            // carries its key along in the list.
            if (!rastreo.GeoCache_Get(p.Key, direccion))
                lista << p;
        }
    } catch (...) {
        ds.enableControls();
        throw;
    }
    ds.enableControls();
    return lista;
}

} // namespace ReglasAlertas

namespace Camara {

void verificar_tipo(int tipo)
{
    if (tipo != kTipoCamara)
        throw UserError(QStringLiteral("DISPOSITIVO NO SOPORTA CAMARA"));
}

const QStringList &intervalos()
{
    static const QStringList lista = {QStringLiteral("FOTO CADA 10 min"), QStringLiteral("FOTO CADA 20 min."),
                                      QStringLiteral("FOTO CADA 30 min."), QStringLiteral("FOTO CADA 60 min.")};
    return lista;
}

int minutos_intervalo(int indice)
{
    switch (indice) {
    case 0: return 10;
    case 1: return 20;
    case 2: return 30;
    // Takes in the fourth entry and also an index outside the list, such as -1 for no selection.
    default: return 60;
    }
}

QString comando_foto(const QString &clave, int indice)
{
    // Tested apart from the format so that a password never configured gets its own message.
    if (clave.isEmpty())
        throw UserError(QStringLiteral("NO ESTA CONFIGURADA LA CLAVE DE COMANDOS DE LA CAMARA"));
    static const QRegularExpression seisDigitos(QStringLiteral("^[0-9]{6}$"));
    if (!seisDigitos.match(clave).hasMatch())
        throw UserError(QStringLiteral("LA CLAVE DE COMANDOS DE LA CAMARA DEBE TENER SEIS DIGITOS"));
    // The list index is turned into minutes here: index 1 ends the command with ",200,20,999#".
    return QLatin1Char('*') + clave + QStringLiteral(",200,") + QString::number(minutos_intervalo(indice))
           + QStringLiteral(",999#");
}

} // namespace Camara

namespace MediosFtp {

bool nombre_seguro(const QString &nombre)
{
    // Two dots in a row are refused anywhere, so "a..b" fails as well as "..".
    if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre.contains(QLatin1String("..")))
        return false;
    for (const QChar c : nombre)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

QString tipo_archivo(const QString &nombre)
{
    const QStringList piezas = nombre.split(QLatin1Char('.'));
    if (piezas.size() < 2)
        return {};
    // The second piece decides, not the last: "cam1.JPG" and "cam1.jpg.tmp" are photos, but
    // "cam.01.jpg" has no kind.
    const QString tipo = piezas.at(1).toLower();
    if (tipo == QLatin1String("mp4"))
        return QStringLiteral("VIDEO");
    if (tipo == QLatin1String("jpeg") || tipo == QLatin1String("jpg"))
        return QStringLiteral("FOTO");
    return {};
}

} // namespace MediosFtp
