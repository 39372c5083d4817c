/*
 * Turns trip, position and tank data into what the windows show: titles and labels, default time
 * spans, the points of a route, the lines of a text box, a gauge level and its colour. The
 * functions take their data as arguments, the current time included, and keep nothing between
 * calls. The tank gauge takes two steps, nivel_tanque for the percentage and color_tanque for the
 * colour of that percentage.
 */
#include "ReglasRecorrido.h"

#include "base/Convert.h"
#include "base/Numbers.h"
#include "grid/GridFormat.h"

#include <QRegularExpression>

namespace ReglasRecorrido {

QString titulo_recorrido(const QString &dispositivo) { return QStringLiteral("RUTA DE DISPOSITIVO: ") + dispositivo; }

CaptionesSensor captiones_sensor(int tipo_dispositivo)
{
    if (tipo_dispositivo == 48)
        return {QStringLiteral("HUMEDAD"), QStringLiteral("TEMPERATURA")};
    return {QStringLiteral("GAS"), QStringLiteral("TEMP")};
}

bool cliente_marcado(const QString &descripcion_usuario, const QString &marcador)
{
    const QString m = marcador.trimmed().toUpper();
    // Every text contains the empty string, so without the isEmpty test a missing or blank marker
    // would mark every user.
    return !m.isEmpty() && descripcion_usuario.toUpper().contains(m);
}

QDateTime desde_cliente_marcado(const QDateTime &ahora_servidor) { return ahora_servidor.addSecs(-24 * 3600); }

QString texto_periodo(const QString &prefijo, const QDateTime &momento)
{
    return prefijo + GridFormat::dateTime(momento, QStringLiteral("dddd dd \"de\" mmmm \"del\" yyyy hh:nn:ss"));
}

QString texto_distancia(double km) { return QStringLiteral("Distancia: ") + Numbers::general(km) + QStringLiteral(" Kms"); }

QString texto_consumo(double galones)
{
    return QStringLiteral("Consumo: ") + Numbers::general(galones) + QStringLiteral(" Gals");
}

QDateTime desde_inicial(const QDate &hoy) { return QDateTime(hoy, QTime(0, 0)); }

QDateTime hasta_inicial(const QDate &hoy) { return QDateTime(hoy, QTime(23, 59, 59)); }

std::vector<PuntoRuta> puntos_viaje(const std::vector<FilaRuta> &filas, const QDateTime &fecha1,
                                    const QDateTime &fecha2)
{
    std::vector<PuntoRuta> puntos;
    int n = 0;
    size_t i = 0;
    while (i < filas.size()) {
        const FilaRuta &f = filas[i];
        if (fecha1 <= f.fecha && f.fecha <= fecha2)
            puntos.push_back({n++, int(i)});
        // Repeated positions are drawn once: pass over the rows at exactly this position.
        const double lat = f.lat;
        const double lon = f.lon;
        // The run starts at row i itself, which is what moves i forward. For positions A, A, B, A
        // with only the first row outside the span, row 1 is passed over too and the result is {0,
        // 2} and {1, 3}: coming back to A later draws it again.
        while (i < filas.size() && filas[i].lat == lat && filas[i].lon == lon)
            ++i;
    }
    return puntos;
}

QString texto_marcador_viaje(int n, const QDateTime &fecha, double velocidad)
{
    // dateTimeToStr leaves the time out at exactly midnight, so such a marker shows the date
    // alone.
    return QString::number(n) + QStringLiteral("<BR>FECHA: ") + Convert::dateTimeToStr(fecha) + QStringLiteral("<BR>") +
           QStringLiteral("VELOCIDAD: ") + Numbers::general(velocidad) + QStringLiteral(" Kms/H");
}

QString texto_clic_marcador(const QString &titulo)
{
    QString t = titulo;
    return t.replace(QStringLiteral("$$"), QStringLiteral("\n"));
}

QString alerta_posicion(const QDateTime &fecha, const QString &dispositivo)
{
    return GridFormat::dateTime(fecha, QStringLiteral("dd/mm/yyyy hh:nn:ss")) + QLatin1Char('\n') + dispositivo;
}

QDateTime inicio_registro_posicion(const QDateTime &ahora) { return ahora.addSecs(-12 * 3600); }

double coordenada(const QString &texto) { return Convert::strToFloat(texto); }

QString texto_coordenada(double valor) { return Convert::floatToStr(valor); }

QString direccion_posicion(const QString &direccion) { return QStringLiteral("REF1: ") + direccion; }

QString direccion_detalle(const QString &cruce, const QString &direccion)
{
    return QStringLiteral("REF1: ") + cruce + QStringLiteral("\r\n") + QStringLiteral("REF2: ") + direccion;
}

namespace {

// The lines of a text as a memo takes them: no line for an empty text, none after a final break.
QStringList lineas(const QString &texto)
{
    // split() would give one empty line here.
    if (texto.isEmpty())
        return {};
    // CR LF stands first so that the pair counts as one break.
    static const QRegularExpression salto(QStringLiteral("\r\n|\n|\r"));
    QStringList l = texto.split(salto);
    if (l.size() > 1 && l.last().isEmpty())
        l.removeLast();
    return l;
}

} // namespace

QStringList lineas_posicion(const QString &alerta, const QString &direccion, const QString &referencia)
{
    QStringList l = lineas(alerta);
    const QStringList d = lineas(direccion);
    // A missing address still takes up one empty line, so the reference never takes its place.
    l += d.isEmpty() ? QStringList{QString()} : d;
    l << referencia;
    return l;
}

double nivel_tanque(double lectura, double v1, double v0)
{
    const double p = std::abs(lectura);
    // Settled first, because with v0 > v1 a zero reading would otherwise come out as 100.
    if (p == 0)
        return 0;
    // With v0 = 5 and v1 = 0 a reading of 1.5 gives 100 - 30 = 70; with the two swapped it gives
    // 30. The result is not limited to 100: swapped, a reading of 6 gives 120.
    if (v0 > v1)
        return 100 - Numbers::roundTo(p * 100 / (v0 - v1), 2);
    if (v1 > v0)
        return Numbers::roundTo(p * 100 / (v1 - v0), 2);
    return 0;
}

std::optional<quint32> color_tanque(double nivel)
{
    // Rounding first leaves no gaps between the bands: 24.6 becomes 25 and is yellow. 0.4 becomes
    // 0 and gets no colour, as does 120.
    const long long n = Numbers::roundInt(nivel);
    if (n >= 1 && n <= 24)
        return 0x0000FFu;
    if (n >= 25 && n <= 49)
        return 0x00FFFFu;
    if (n >= 50 && n <= 74)
        return 0x008080u;
    if (n >= 75 && n <= 100)
        return 0x00FF00u;
    return std::nullopt;
}

} // namespace ReglasRecorrido
