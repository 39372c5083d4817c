/*
 * Classifies a user account by its active flag and expiry, then turns that state into a register
 * colour and into running totals. estado_cuenta comes first; its result feeds color_cuenta and
 * contar, and texto_contadores prints the totals. Separately, valor_copia and columnas_copia give
 * the values and column names for the copy of a shared device.
 */
#include "ReglasSuperusuario.h"

#include "ui/RegisterStatus.h"

namespace ReglasSuperusuario {

const QStringList &roles()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList r = {QStringLiteral("MONITOREO"), QStringLiteral("ADMINISTRADOR"),
                                  QStringLiteral("USUARIO_ASIGNACION"), QStringLiteral("VISTA")};
    return r;
}

QString hint_roles()
{
    return QStringLiteral("MONITOREO: solo ver. ADMINISTRADOR: control total. USUARIO_ASIGNACION: asigna "
                          "dispositivos. VISTA: solo lectura limitada");
}

qint64 dias_entre(const QDateTime &desde, const QDateTime &hasta)
{
    // Integer division cuts towards zero: 36 hours give 1 day, and 12 hours backwards give 0, not
    // -1.
    return desde.msecsTo(hasta) / 86'400'000;
}

EstadoCuenta estado_cuenta(const QVariant &activo, const QVariant &caducidad, const QDate &hoy)
{
    // Tested before the expiry, so a switched-off account whose date has passed is Inactivo and
    // not Caducado.
    if (!activo.isNull() && !activo.toBool())
        return EstadoCuenta::Inactivo;
    const QDateTime fin = caducidad.toDateTime();
    // A value that does not convert to a date is treated like a null one: the account has no
    // expiry.
    if (caducidad.isNull() || !fin.isValid())
        return EstadoCuenta::AlDia;
    // The day counts from its first instant. An expiry of today at 00:00 equals `inicio`, so the
    // account is still PorCaducar with 0 days left and turns Caducado tomorrow.
    const QDateTime inicio(hoy, QTime(0, 0));
    if (inicio > fin)
        return EstadoCuenta::Caducado;
    // Part days are dropped before comparing: 30 days and 23 hours count as 30 and give
    // PorCaducar, while 31 full days give AlDia.
    return dias_entre(inicio, fin) > 30 ? EstadoCuenta::AlDia : EstadoCuenta::PorCaducar;
}

int color_cuenta(EstadoCuenta estado)
{
    switch (estado) {
    case EstadoCuenta::AlDia: return RegisterColors::Green;
    case EstadoCuenta::PorCaducar: return RegisterColors::Yellow;
    case EstadoCuenta::Caducado: return RegisterColors::Red;
    case EstadoCuenta::Inactivo: return RegisterColors::Grey;
    }
    // Reached only by a value outside the enum, as each named state returns above.
    return RegisterColors::Green;
}

// Keeps usuarios equal to activos plus inactivos; caducados and por_caducar are subsets of
// activos. One AlDia, one Caducado and one Inactivo give 3 users, 2 active, 1 expired and 1
// inactive.
void contar(Contadores &c, EstadoCuenta estado)
{
    ++c.usuarios;
    if (estado == EstadoCuenta::Inactivo) {
        ++c.inactivos;
        return;
    }
    ++c.activos;
    if (estado == EstadoCuenta::Caducado)
        ++c.caducados;
    else if (estado == EstadoCuenta::PorCaducar)
        ++c.por_caducar;
}

QString texto_contadores(const Contadores &c)
{
    // The arguments fill %1 to %5 in call order, so the chain below must follow the order of the
    // labels.
    return QStringLiteral("Usuarios: %1     Activos: %2     Por caducar: %3     Caducados: %4     Inactivos: %5")
        .arg(c.usuarios)
        .arg(c.activos)
        .arg(c.por_caducar)
        .arg(c.caducados)
        .arg(c.inactivos);
}

QVariant valor_copia(const QVariant &valor, FieldType tipo)
{
    // A value that is present passes through as it is, whatever `tipo` says.
    if (!valor.isNull())
        return valor;
    switch (tipo) {
    case FieldType::String: return QStringLiteral("");
    case FieldType::Integer:
    case FieldType::LargeInt: return 0;
    case FieldType::Float: return 0.0;
    case FieldType::Boolean: return false;
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time:
    // Blobs keep their null, as the date and time types do.
    case FieldType::Blob: return QVariant();
    }
    return QVariant();
}

const QStringList &columnas_copia()
{
    // Position matters as well as name: adding or moving an entry shifts those after it, so code
    // that pairs values with this list by index must change too.
    static const QStringList c = {
        QStringLiteral("USUARIO"), QStringLiteral("ID"), QStringLiteral("DESCRIPCION"), QStringLiteral("CONDUCTOR"),
        QStringLiteral("FECHA_INGRESO"), QStringLiteral("FECHA_RENOVACION"), QStringLiteral("FECHA_RECARGA"),
        QStringLiteral("CELULAR_SIM"), QStringLiteral("CELULAR1"), QStringLiteral("CELULAR2"),
        QStringLiteral("CELULAR3"), QStringLiteral("NRO_SERIE"), QStringLiteral("TIPO_DISPOSITIVO"),
        QStringLiteral("TIPO_PLAN"), QStringLiteral("SMS_CONTROL"), QStringLiteral("SMS_SOS"),
        QStringLiteral("SMS_CORTE_ENERGIA"), QStringLiteral("SMS_POSICION"), QStringLiteral("SMS_RFID"),
        QStringLiteral("SMS_OTROS"), QStringLiteral("RENDIMIENTO_GALON"), QStringLiteral("ULAT"),
        QStringLiteral("ULON"), QStringLiteral("UVEL"), QStringLiteral("UFECHA"), QStringLiteral("UDIRECCION"),
        QStringLiteral("UESTADO"), QStringLiteral("USENSOR1"), QStringLiteral("V_SENSOR1_MIN"),
        QStringLiteral("V_SENSOR1"), QStringLiteral("USENSOR2"), QStringLiteral("V_SENSOR2_MIN"),
        QStringLiteral("V_SENSOR2"), QStringLiteral("H_MANTENIMIENTO"), QStringLiteral("HORAS_MANTENIMIENTO"),
        QStringLiteral("HORAS_TOTALES"), QStringLiteral("UVOLT_EQUIPO"), QStringLiteral("UVOLT_BAT"),
        QStringLiteral("GRUPO"), QStringLiteral("COPIA"), QStringLiteral("ID_MAIL"), QStringLiteral("RECORRIDO"),
        QStringLiteral("DORMIDO"), QStringLiteral("ACTIVO"), QStringLiteral("ACTIVO_RENOVACION"),
        QStringLiteral("PRUEBA"), QStringLiteral("PAGADO"), QStringLiteral("PREACTIVADO"),
        QStringLiteral("OBSERVACION"), QStringLiteral("GPS"), QStringLiteral("SIM_CUENTA"),
        QStringLiteral("ODOMETRO"), QStringLiteral("ACC"), QStringLiteral("BLOQUEO"), QStringLiteral("SEGUROS"),
        QStringLiteral("NRO_FACTURA"), QStringLiteral("INTERVALO")};
    return c;
}

} // namespace ReglasSuperusuario
