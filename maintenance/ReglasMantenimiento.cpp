/*
 * Derives what is left of a maintenance order or a document, then turns that into states, row
 * colours, counter lines and alert texts. Nothing here keeps state or reads the clock: the current
 * moment comes in as `ahora`, so equal inputs give equal results. Day counts rest on
 * dias_completos(), and nullable cells of orders go through numero() with a fallback chosen per
 * cell. The results chain: urgencia() gives the value color_urgencia() paints, and estado_doc()
 * gives the text color_documento() matches. A remaining amount of 0 means due, so the rounding of
 * the remainders decides when an order turns red.
 */
#include "ReglasMantenimiento.h"

#include "base/Numbers.h"
#include "ui/RegisterStatus.h"

#include <cmath>

namespace ReglasMantenimiento {

namespace {
const QString kSalto = QStringLiteral("\r\n");

// The caller picks `siNulo` so that a null cell can be told from a stored 0, which the urgency
// rules read as due.
double numero(const QVariant &v, double siNulo)
{
    return v.isNull() || !v.isValid() ? siNulo : v.toDouble();
}
} // namespace

qint64 dias_completos(const QDateTime &desde, const QDateTime &hasta)
{
    // A missing date gives 0, the same as two moments less than a day apart, so callers that must
    // tell them apart test the dates first.
    if (!desde.isValid() || !hasta.isValid())
        return 0;
    return desde.msecsTo(hasta) / 86400000;
}

int dias_restantes(const QDateTime &ahora, const QDateTime &fecha_fin)
{
    if (!fecha_fin.isValid() || ahora >= fecha_fin)
        return 0;
    // With 23 hours left this is already 0, which vencido() and urgencia() take as due; 47 hours
    // left give 1.
    return int(dias_completos(ahora, fecha_fin));
}

int kms_restantes(double km_evento, double acumulador_km)
{
    if (acumulador_km >= km_evento)
        return 0;
    // Cutting the fraction makes the last partial kilometre count as due: 5000 - 4999.6 leaves
    // 0.4, returned as 0.
    return int(std::trunc(km_evento - acumulador_km));
}

Horas horas(const QVariant &horas_inicio, const QVariant &horas_evento, double acumulador_horas)
{
    Horas h;
    const double evento = numero(horas_evento, 0);
    if (evento > 0) {
        // `total` is a reading of the engine's hour count, while `restantes` compares the interval
        // with the hours run so far. With a start of 1200, an event of 250 and 100 accumulated,
        // total is 1450 and 150 are left.
        h.total = numero(horas_inicio, 0) + evento;
        h.restantes = evento <= acumulador_horas ? 0 : evento - acumulador_horas;
    }
    return h;
}

double prom_km(bool calculo_km, double km_evento, const QList<double> &kms)
{
    if (!calculo_km || km_evento < 1)
        return 0;
    double suma = 0;
    for (double k : kms)
        suma += k;
    // At least two rows are needed because the divisor below is the row count less one.
    if (suma <= 0 || kms.size() < 2)
        return 0;
    const double promedio = suma / double(kms.size() - 1);
    // The average loses its fraction before dividing, and one below 1 would become a zero divisor,
    // hence the test. Rows of 100, 120 and 80 give 300 / 2 = 150, so an event of 5000 km is about
    // 33.3 days away.
    const double entero = std::trunc(promedio);
    return entero >= 1 ? km_evento / entero : 0;
}

int km_desde_odometro(double odometro_metros) { return int(Numbers::roundInt(odometro_metros / 1000.0)); }

bool vencido(int dias_restantes, double km_evento, int kms_restantes, double horas_evento, double horas_restantes)
{
    // The rule checks are needed because kms_restantes() and horas() also return 0 for an order
    // without that rule, which would otherwise look due.
    return dias_restantes == 0 || (km_evento > 0 && kms_restantes == 0) || (horas_evento > 0 && horas_restantes == 0);
}

Urgencia urgencia(const QVariant &dias, const QVariant &kms, const QVariant &km_evento, const QVariant &horas_rest,
                  const QVariant &horas_evento)
{
    // The -1 fallbacks match neither the test for 0 nor the 1 to 15 range, so an order with
    // unknown remainders and no other cause ends as AlDia.
    const double d = numero(dias, -1);
    const double k = numero(kms, -1);
    const double ke = numero(km_evento, 0);
    const double hr = numero(horas_rest, -1);
    const double he = numero(horas_evento, 0);
    if (d == 0 || (ke > 0 && k == 0) || (he > 0 && hr == 0))
        return Urgencia::Vencido;
    // Only the days give an early warning: 15 left is PorVencer, 16 is AlDia. Kilometres and hours
    // go straight from AlDia to Vencido.
    if (d >= 1 && d <= 15)
        return Urgencia::PorVencer;
    return Urgencia::AlDia;
}

bool realizado_tarde(const QDateTime &fecha_mantenimiento, const QDateTime &fecha_fin)
{
    // Strictly later: work done at the very moment of the deadline is on time.
    return fecha_mantenimiento.isValid() && fecha_fin.isValid() && fecha_mantenimiento > fecha_fin;
}

QString estado_doc(const QDateTime &ahora, const QDateTime &fecha_expiracion, const QVariant &dias_alerta)
{
    if (!fecha_expiracion.isValid())
        return {};
    if (ahora > fecha_expiracion)
        return QStringLiteral("VENCIDO");
    const qint64 d = dias_completos(ahora, fecha_expiracion);
    const qint64 a = dias_alerta.isNull() || !dias_alerta.isValid() ? DIAS_ALERTA_DEFECTO : dias_alerta.toLongLong();
    // The comparison is strict, so with 30 alert days a document with 30 whole days left is POR
    // VENCER and one with 31 is VIGENTE.
    return a < d ? QStringLiteral("VIGENTE") : QStringLiteral("POR VENCER");
}

bool tamano_imagen_valido(qint64 bytes) { return bytes > 0 && bytes <= LIMITE_IMAGEN; }

int color_urgencia(Urgencia u)
{
    switch (u) {
    case Urgencia::Vencido:
        return RegisterColors::Red;
    case Urgencia::PorVencer:
        return RegisterColors::Yellow;
    case Urgencia::AlDia:
        break;
    }
    return RegisterColors::Green;
}

int color_historial(const QDateTime &fecha_mantenimiento, const QDateTime &fecha_fin)
{
    return realizado_tarde(fecha_mantenimiento, fecha_fin) ? RegisterColors::Yellow : RegisterColors::Green;
}

int color_evento(const QVariant &distribuidor)
{
    return !distribuidor.isNull() && distribuidor.isValid() && distribuidor.toLongLong() == -1 ? RegisterColors::Grey : 0;
}

int color_tipo_documento(const QVariant &activo)
{
    return activo.isNull() || !activo.isValid() || !activo.toBool() ? RegisterColors::Grey : RegisterColors::Green;
}

int color_documento(const QString &estado)
{
    // These literals must stay identical to those estado_doc() returns; a changed text there would
    // leave the row uncoloured.
    if (estado == QLatin1String("VENCIDO"))
        return RegisterColors::Red;
    if (estado == QLatin1String("POR VENCER"))
        return RegisterColors::Yellow;
    if (estado == QLatin1String("VIGENTE"))
        return RegisterColors::Green;
    return 0;
}

QString linea_registro(int pendientes, int vencidos, int por_vencer, int al_dia)
{
    return QStringLiteral("Pendientes: %1     Vencidos: %2     Por vencer: %3     Al dia: %4")
        .arg(pendientes)
        .arg(vencidos)
        .arg(por_vencer)
        .arg(al_dia);
}

QString linea_historial(int registros, int a_tiempo, int tarde)
{
    return QStringLiteral("Registros en rango: %1     A tiempo: %2     Tarde: %3").arg(registros).arg(a_tiempo).arg(tarde);
}

QString linea_eventos(int eventos, int propios, int globales)
{
    return QStringLiteral("Eventos: %1     Propios: %2     Globales: %3").arg(eventos).arg(propios).arg(globales);
}

QString linea_documentos(int documentos, double costo_total)
{
    return QStringLiteral("Documentos: %1     Costo total: %2").arg(documentos).arg(moneda(costo_total));
}

QString linea_docs(int docs, int vigentes, int por_vencer, int vencidos)
{
    return QStringLiteral("Docs: %1     Vigentes: %2     Por vencer: %3     Vencidos: %4")
        .arg(docs)
        .arg(vigentes)
        .arg(por_vencer)
        .arg(vencidos);
}

QString linea_tipos(int tipos, int activos, int inactivos)
{
    return QStringLiteral("Tipos: %1     Activos: %2     Inactivos: %3").arg(tipos).arg(activos).arg(inactivos);
}

QString moneda(double valor)
{
    // Rounding comes before the sign test, so -0.004 becomes zero and shows no minus. The sign
    // goes ahead of the symbol, and fabs() keeps a second one out of the digits.
    const double r = Numbers::roundTo(valor, 2);
    return (r < 0 ? QStringLiteral("-$ ") : QStringLiteral("$ ")) + Numbers::fixed(std::fabs(r), 2);
}

QString texto_alerta_mantenimiento(const QString &evento, const QString &dispositivo, const QString &placa,
                                   double km_evento, double acumulador_km, const QVariant &horas_evento,
                                   double acumulador_horas, const QDateTime &fecha_fin)
{
    QString t = evento + kSalto + dispositivo + QLatin1Char(' ') + placa + kSalto;
    if (km_evento > 0)
        t += QStringLiteral("KMs EVENTO: ") + Numbers::general(km_evento) + kSalto + QStringLiteral("KMs ACTUAL: ") +
             QString::number(qint64(std::trunc(acumulador_km))) + kSalto;
    const double he = numero(horas_evento, 0);
    if (he > 0)
        t += QStringLiteral("HRS EVENTO: ") + Numbers::fixed(he, 2) + kSalto + QStringLiteral("HRS ACTUAL: ") +
             Numbers::fixed(acumulador_horas, 2) + kSalto;
    // The label is written even without a deadline; only the date is then left out.
    t += QStringLiteral("FECHA LIMITE: ");
    if (fecha_fin.isValid())
        t += fecha_fin.toString(QStringLiteral("dd/MM/yyyy"));
    // The deadline stands last, so it is the first part lost when long names exceed the limit.
    return t.left(150);
}

QString texto_alerta_documento(const QDateTime &ahora, const QDateTime &fecha_expiracion, const QString &tipo_nombre,
                               const QString &nombre_dispositivo, const QString &titulo)
{
    if (!fecha_expiracion.isValid())
        return {};
    // The count is negative once the expiry has passed; the wording below carries the direction
    // instead. A document expired three hours ago reads as 0 days.
    const qint64 d = std::llabs(dias_completos(ahora, fecha_expiracion));
    const QString fecha = fecha_expiracion.toString(QStringLiteral("dd/MM/yyyy"));
    const QString partes = tipo_nombre + kSalto + nombre_dispositivo + kSalto + titulo + kSalto;
    QString t;
    // arg() applies only to the last literal, so a percent sign inside the names in `partes` is
    // never taken for a placeholder.
    if (ahora > fecha_expiracion)
        t = QStringLiteral("DOCUMENTO VENCIDO: ") + partes + QStringLiteral("VENCIO HACE %1 DIAS (%2)").arg(d).arg(fecha);
    else
        t = QStringLiteral("DOCUMENTO POR VENCER: ") + partes + QStringLiteral("VENCE EN %1 DIAS (%2)").arg(d).arg(fecha);
    return t.left(250);
}

} // namespace ReglasMantenimiento
