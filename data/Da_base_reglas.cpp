/*
 * Works out row colours, state texts, percentages and distances from plain arguments, without
 * touching datasets or keeping state between calls. In the colour rules the order of the tests
 * sets the priority: color_registro settles an expired wait and a missing position first, and only
 * then lets color_estado read the status text. Positions in that text count from 1.
 */
#include "Da_base_reglas.h"

#include "base/Numbers.h"

#include <cmath>

namespace ReglasBase {

namespace {
bool marca(const QString &estado, int posicion)
{
    // The length is tested first because at() must not be called beyond the end. posicion has to
    // be 1 or more.
    return estado.size() >= posicion && estado.at(posicion - 1) == QLatin1Char('1');
}
} // namespace

// The first match wins, so moving a test changes colours. "010000001000" has positions 2 and 9 set
// and gives COLOR_AMARILLO, because position 2 is tested first.
int color_estado(const QString &estado, int tipo)
{
    if (estado.size() != 12)
        return COLOR_NINGUNO;
    if (marca(estado, 2))
        return COLOR_AMARILLO;
    if (marca(estado, 3))
        return COLOR_CREMA;
    if (marca(estado, 9))
        return tipo == 2 ? COLOR_ROJO : COLOR_AZUL;
    if (marca(estado, 10))
        return COLOR_ROJO;
    // For other device types this mark is ignored and the tests go on with positions 12, 7 and 5.
    if (marca(estado, 11) && tipo == 12)
        return COLOR_ROJO;
    if (marca(estado, 12))
        return COLOR_ROJO;
    if (marca(estado, 7))
        return COLOR_AMARILLO;
    if (marca(estado, 5))
        return COLOR_LIMA;
    return COLOR_NINGUNO;
}

int color_registro(bool espera_agotada, bool sin_gps, double lat, double lon, const QString &estado, int tipo)
{
    if (espera_agotada)
        return COLOR_NARANJA;
    // Both coordinates must be 0 to count as no position; a point on the equator with a longitude
    // passes.
    if (sin_gps || (lat == 0 && lon == 0))
        return COLOR_CELESTE;
    return color_estado(estado, tipo);
}

bool actualiza_filtro(bool espera_agotada) { return !espera_agotada; }

bool estado_acc(const QString &estado) { return estado.size() >= 6 && marca(estado, 5); }

bool encendido_historial(const QString &estado) { return estado.size() == 12 && marca(estado, 5); }

QString estado_mov(bool acc, double velocidad)
{
    if (!acc)
        return QStringLiteral("APAGADO");
    if (velocidad < 10)
        return QStringLiteral("IDLE");
    if (velocidad > 10)
        return QStringLiteral("MOVIMIENTO");
    return {};
}

QString calificacion_infracciones(qint64 infracciones)
{
    if (infracciones < 10)
        return QStringLiteral("BUENO");
    if (infracciones < 50)
        return QStringLiteral("REGULAR");
    return QStringLiteral("MALO");
}

QString nombre_tipo_alerta(int tipo)
{
    switch (tipo) {
    case 1:
        return QStringLiteral("ALERTA");
    case 2:
        return QStringLiteral("EVENTO");
    case 3:
        return QStringLiteral("INFRACCION");
    default:
        return {};
    }
}

QString asig_estado(double velocidad) { return velocidad > 0 ? QStringLiteral("OCUPADO") : QStringLiteral("LIBRE"); }

QString estado_punto(bool visible) { return visible ? QStringLiteral("ACTIVO") : QStringLiteral("INACTIVO"); }

double porcentaje_sensor(double valor, double lleno, double vacio)
{
    // Without this early return a zero reading would come out as 100 when vacio is above lleno.
    if (valor == 0)
        return 0;
    if (vacio > lleno)
        return 100 - Numbers::roundTo(std::fabs(valor) * 100 / (vacio - lleno), 2);
    if (vacio < lleno)
        return Numbers::roundTo(std::fabs(valor) * 100 / (lleno - vacio), 2);
    return 0;
}

QString version_sw(int tipo_dispositivo)
{
    switch (tipo_dispositivo) {
    case 33:
        return QStringLiteral("3.1.4");
    case 14:
        return QStringLiteral("5.1.4");
    case 18:
        return QStringLiteral("2.1.3");
    case 12:
        return QStringLiteral("4.1.4");
    default:
        return {};
    }
}

QString estado_bateria(double voltaje)
{
    if (voltaje < 0)
        return {};
    if (voltaje <= 25)
        return QStringLiteral("MALO");
    if (voltaje <= 50)
        return QStringLiteral("MEDIO");
    return QStringLiteral("BUENO");
}

double consumo(double kms, double rendimiento)
{
    // Also avoids dividing by zero: 120 km at a yield of 40 give 3, and a yield of 0 gives 0.
    return rendimiento > 0 ? Numbers::roundTo(kms / rendimiento, 2) : 0.0;
}

double odometro_ajustado(double odometro2, double km_ajuste, double porc_ajuste)
{
    // The percentage applies to the raw reading, not to the added kilometres: 1000 with 50 km and
    // 2 percent gives 1000 + 50 - 20 = 1030.
    return Numbers::roundTo(odometro2 + km_ajuste - odometro2 * porc_ajuste / 100, 3);
}

qint64 dias_entre(const QDateTime &desde, const QDateTime &hasta)
{
    if (!desde.isValid() || !hasta.isValid())
        return 0;
    qint64 ms = desde.msecsTo(hasta);
    if (ms < 0)
        ms = -ms;
    // Counts full periods of 24 hours, not calendar dates, so 36 hours give 1.
    return ms / 86400000;
}

qint64 km_faltantes(double km_evento, double acumulador_km)
{
    // Cuts towards zero on both sides: 499.3 becomes 499 and -200.5 becomes -200.
    return static_cast<qint64>(std::trunc(km_evento - acumulador_km));
}

QString etiqueta_servidor(const QString &host)
{
    for (const char *t : {"s1", "s2", "s3", "s4"}) {
        const QString tag = QString::fromLatin1(t);
        // Matches anywhere in the name and minds upper and lower case, so "s12" gives "s1" and
        // "S1" gives nothing.
        if (host.contains(tag))
            return tag;
    }
    return {};
}

} // namespace ReglasBase
