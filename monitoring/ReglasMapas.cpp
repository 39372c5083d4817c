/*
 * Holds the calculations, texts and checks used by the small-map grid, the follow links, the
 * distance tools and the device windows. The grid functions derive the row layout from the width,
 * and the link functions build on each other: json_link feeds token_link, and texto_grupal
 * produces the text that codificar_grupal encodes. The revisar functions return a message, empty
 * when the input is accepted. Only buscar_cercanos changes data, refilling the target table from
 * the source.
 */
#include "ReglasMapas.h"

#include "base/Convert.h"
#include "base/Numbers.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dataset/DataSet.h"
#include "dataset/MemTable.h"

#include <cmath>

// A width of 950 gives 3, and 299 would give 0. The minimum of 1 matters to reparto_mapas, whose
// loop would not end if it subtracted 0.
int ReglasMapas::mapas_por_fila(int ancho) { return std::max(1, ancho / kLadoMapa); }

int ReglasMapas::filas_mapas(int dispositivos, int por_fila)
{
    if (dispositivos <= 0)
        return 0;
    por_fila = std::max(1, por_fila);
    // Adding por_fila - 1 rounds the integer division up: 7 maps at 3 a row give 9 / 3 = 3 rows.
    return (dispositivos + por_fila - 1) / por_fila;
}

QList<int> ReglasMapas::reparto_mapas(int dispositivos, int ancho)
{
    const int b = mapas_por_fila(ancho);
    QList<int> filas;
    // Full rows come first and the remainder last: 7 maps at 3 a row give 3, 3, 1. A negative
    // count gives an empty list.
    for (int resto = std::max(0, dispositivos); resto > 0; resto -= b)
        filas << std::min(resto, b);
    return filas;
}

double ReglasMapas::rumbo_guardado(const QString &udireccion)
{
    double v = 0;
    // The 1e9 limit keeps the value within the range of int, which angulo_rumbo converts to.
    if (!Convert::tryStrToFloat(udireccion, v) || !std::isfinite(v) || std::fabs(v) > 1e9)
        return 0;
    return v;
}

int ReglasMapas::angulo_rumbo(const QString &udireccion) { return int(std::trunc(rumbo_guardado(udireccion))); }

QString ReglasMapas::nombre_panel(const QString &id) { return QStringLiteral("p_mapa") + id; }

QString ReglasMapas::nombre_mapa(const QString &id) { return QStringLiteral("map_") + id; }

QString ReglasMapas::nombre_fila(int fila) { return QStringLiteral("p_principal_mapas") + QString::number(fila); }

qint64 ReglasMapas::exp_link(const QDateTime &valido_hasta)
{
    // The wall-clock fields as they stand, counted as if they were UTC.
    const qint64 dias = QDate(1970, 1, 1).daysTo(valido_hasta.date());
    const qint64 ms = dias * 86400000LL + valido_hasta.time().msecsSinceStartOfDay();
    qint64 s = ms / 1000;
    qint64 resto = ms % 1000;
    // Division in C++ truncates towards zero, so dates before 1970 leave a negative remainder. For
    // -1300 ms, -1 and -300 become -2 and 700, which then rounds to -1.
    if (resto < 0) {
        resto += 1000;
        --s;
    }
    // An exact half goes to the even second: 2.500 stays 2 and 3.500 becomes 4.
    if (resto > 500 || (resto == 500 && (s & 1)))
        ++s;
    return s + 18000;
}

QByteArray ReglasMapas::json_link(qint64 codigo, const QString &sx, qint64 exp)
{
    return QByteArrayLiteral("{\"cod\":") + QByteArray::number(codigo) + QByteArrayLiteral(",\"sx\":\"") + sx.toUtf8()
           + QByteArrayLiteral("\",\"exp\":") + QByteArray::number(exp) + '}';
}

QString ReglasMapas::token_link(qint64 codigo, const QString &sx, qint64 exp)
{
    return QString::fromLatin1(
        json_link(codigo, sx, exp).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString ReglasMapas::texto_grupal(const QStringList &ids, qint64 codigo_usuario, const QDateTime &desde,
                                  const QDateTime &hasta)
{
    QString primero;
    // The last ID gets its line break too, so the first comma follows a CR LF. Without IDs the
    // first part is empty and the other four keep their places.
    for (const QString &id : ids)
        primero += id + QStringLiteral("\r\n");
    return QStringList{primero, QString::number(codigo_usuario), Convert::dateTimeToStr(desde),
                       Convert::dateTimeToStr(hasta), QStringLiteral("v2")}
        .join(QLatin1Char(','));
}

QString ReglasMapas::codificar_grupal(const QString &texto)
{
    QString b64 = QString::fromLatin1(texto.toUtf8().toBase64());
    // These characters have their own meaning in a query string, where "+" can be read as a space.
    // None of the replacements contains a character that a later step replaces, so nothing is
    // encoded twice.
    b64.replace(QLatin1Char('+'), QLatin1String("%2B"));
    b64.replace(QLatin1Char('/'), QLatin1String("%2F"));
    b64.replace(QLatin1Char('='), QLatin1String("%3D"));
    return b64;
}

QString ReglasMapas::base_link()
{
    const QString host = Settings::text(QStringLiteral("seguimiento/host")).trimmed();
    // The host is trimmed first, so a setting of only blanks counts as not set.
    return host.isEmpty() ? QString() : QStringLiteral("https://") + host + QStringLiteral("/seguimiento/");
}

QString ReglasMapas::base_grupal()
{
    const QString host = Settings::text(QStringLiteral("seguimiento/host_grupal")).trimmed();
    return host.isEmpty() ? QString() : QStringLiteral("https://") + host + QStringLiteral(":8124/?vyq=");
}

QString ReglasMapas::revisar_correo(const QString &correos, const QString &links)
{
    if (links.trimmed().isEmpty())
        return QStringLiteral("DEBE GENERAR UN ENLACE");
    if (correos.trimmed().isEmpty())
        return QStringLiteral("INGRESE AL MENOS UN CORREO");
    return {};
}

QString ReglasMapas::texto_regla(double km) { return Numbers::fixed(km, 2) + QStringLiteral(" km"); }

// Scans the source from its first row and leaves its cursor at the end. The target loses its
// earlier rows, even when nothing is near enough, and finishes on its first row.
void ReglasMapas::buscar_cercanos(double lat, double lng, double distancia, DataSet &origen, MemTable &destino)
{
    destino.disableControls();
    try {
        if (!destino.active())
            destino.open();
        destino.emptyTable();
        Field &placa = origen.field(QStringLiteral("ID_MAIL"));
        Field &id = origen.field(QStringLiteral("ID"));
        Field &descripcion = origen.field(QStringLiteral("DESCRIPCION"));
        Field &grupo = origen.field(QStringLiteral("GRUPO"));
        Field &uLat = origen.field(QStringLiteral("ULAT"));
        Field &uLon = origen.field(QStringLiteral("ULON"));
        for (origen.first(); !origen.eof(); origen.next()) {
            const double d = Rastreo->distancia_wgs84(lat, lng, uLat.asFloat(), uLon.asFloat());
            // Written as a negation so that a NaN distance is skipped as well, since comparing NaN
            // gives false.
            if (!(d < distancia))
                continue;
            destino.append();
            destino.field(QStringLiteral("PLACA")).setValue(placa.value());
            destino.field(QStringLiteral("ID")).setValue(id.value());
            destino.field(QStringLiteral("DESCRIPCION")).setValue(descripcion.value());
            destino.field(QStringLiteral("GRUPO")).setValue(grupo.value());
            destino.field(QStringLiteral("lat")).setValue(uLat.value());
            destino.field(QStringLiteral("lng")).setValue(uLon.value());
            destino.post();
        }
    } catch (...) {
        // A failure between append and post leaves a half-filled row, which is dropped here. Rows
        // already posted stay, and the controls are enabled again before the error goes on to the
        // caller.
        if (destino.state() == DataSetState::Insert)
            destino.cancel();
        destino.enableControls();
        throw;
    }
    destino.enableControls();
    destino.first();
}

bool ReglasMapas::tamano_foto_valido(qint64 bytes) { return bytes >= 1 && bytes <= kFotoMaxima; }

QString ReglasMapas::mensaje_tamano_foto() { return QStringLiteral("EL TAMAÑO DE LA IMAGEN NO DEBE PASAR LOS 500KB"); }

// The range is checked before the device type, so a bad number is reported first: 32767 passes and
// 32768 does not.
QString ReglasMapas::revisar_espera(int minutos, int tipo_dispositivo)
{
    if (minutos <= 0)
        return QStringLiteral("Selecccione un tiempo mayor a 0 minutos");
    if (minutos > kEsperaMaxima)
        return QStringLiteral("EL TIEMPO DE ESPERA NO PUEDE PASAR LOS 32767 MINUTOS");
    if (tipo_dispositivo == kTipoMarcaciones)
        return QStringLiteral("ESTE DISPOSITIVO NO TIENE TIEMPO DE ESPERA: SU INTERVALO ES EL DE LAS MARCACIONES");
    return {};
}

QDateTime ReglasMapas::inicio_registro(const QDate &hoy) { return QDateTime(hoy, QTime(0, 0)); }

QDateTime ReglasMapas::fin_registro(const QDate &hoy) { return QDateTime(hoy, QTime(23, 59, 59, 99)); }
