/*
 * Holds the vehicle and notification rules as stateless functions: unit conversions for the
 * odometer and hour meter, device command texts, and input checks. The conversions work in pairs,
 * one for the value shown and one for the value stored. A check returns the message to show, and
 * an empty text means the input passed.
 */
#include "ReglasVehiculo.h"

#include "base/Numbers.h"
#include "base/Settings.h"
#include "dTesviCore.h"

namespace ReglasVehiculo {

bool odometro_editable(int tipo) { return tipo != TIPO_OBD; }

int odometro_km(double metros) { return int(Numbers::roundInt(metros / 1000.0)); }

// Going through odometro_km and back drops the part below a kilometre: 12400 m is shown as 12 and
// returns as 12000 m.
int odometro_metros(int km) { return km * 1000; }

int horometro(double horas_totales, double tiempo_trabajo)
{
    // Zero and negative totals both fall through to the seconds: 5400 s is 1.5 h and shows as 2.
    if (horas_totales > 0)
        return int(Numbers::roundInt(horas_totales));
    return int(Numbers::roundInt(tiempo_trabajo / 3600.0));
}

// Widened before multiplying, because 600000 hours are 2160000000 seconds, above the largest
// 32-bit int.
qint64 segundos_trabajo(int horas) { return qint64(horas) * 3600; }

QString error_odometro()
{
    return QStringLiteral("NO SE PUDO ACTUALIZAR EL ODOMETRO. VERIFIQUE SU CONEXION A INTERNET E INTENTE "
                          "NUEVAMENTE, O CONTACTE A SOPORTE.");
}

EnvioOdometro envio_odometro(int tipo)
{
    if (tipo == 26 || tipo == 35 || tipo == 36)
        return EnvioOdometro::Cola;
    if (tipo == 45)
        return EnvioOdometro::Sms;
    return EnvioOdometro::NoSoportado;
}

QString clave_comando(int tipo)
{
    return Settings::text(QStringLiteral("comandos/clave_tipo%1").arg(tipo));
}

QString comando_odometro(const QString &clave, int km)
{
    // The password fills the first three fields, the fourth stays empty and the km go in the
    // fifth. Fields are told apart by position, so the number of commas must not change.
    return QStringLiteral("AT+GTCFG=") + clave + QLatin1Char(',') + clave + QLatin1Char(',') + clave
           + QStringLiteral(",,") + QString::number(km) + QStringLiteral(",,,,,,,,,,,,,,,,,FFFF$");
}

QString sms_odometro(int km) { return QStringLiteral("  odoset:") + QString::number(km); }

bool foto_excede(const QSize &tamano) { return tamano.height() > 728 && tamano.width() > 525; }

QString aviso_foto()
{
    return QStringLiteral("La imagen no cumple con el tamaño sugerido alto 70 pixeles ancho 240 pixeles, podria "
                          "causar problemas de visualización");
}

QString error_foto()
{
    return QStringLiteral("Asegúrese de que la imagen seleccionada es de  tipo JPEG con formato correcto. \r\r");
}

const QStringList &dias_semana()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList dias = {QStringLiteral("LUNES"),   QStringLiteral("MARTES"), QStringLiteral("MIERCOLES"),
                                     QStringLiteral("JUEVES"),  QStringLiteral("VIERNES"), QStringLiteral("SABADO"),
                                     QStringLiteral("DOMINGO")};
    return dias;
}

QString verificar_suscripcion(bool act_whatsapp, bool tipo_whatsapp, const QVariant &alerta)
{
    if (act_whatsapp && !tipo_whatsapp)
        return QStringLiteral("LA OPCION DE ENVIO MEDIANTE WHATSAPP SOLO SE PUEDE AGREGAR A ALERTAS");
    // Text that is not a number converts to 0 and is refused too.
    if (alerta.isNull() || !alerta.isValid() || alerta.toLongLong() == 0)
        return QStringLiteral("SELECCIONE UN EVENTO");
    return {};
}

QString verificar_contacto_sms(const QString &contacto, const QString &celular)
{
    // A name of spaces alone counts as empty. The number is measured untrimmed: 9 characters are
    // refused, 10 pass.
    if (contacto.trimmed().isEmpty())
        return QStringLiteral("INGRESE UN NOMBRE DE CONTACTO");
    if (celular.size() < 10)
        return QStringLiteral("NUMERO DE CELULAR INVALIDO");
    return {};
}

QString verificar_contacto_mail(const QString &email)
{
    if (!TTesviCore::emailValido(email))
        return QStringLiteral("DIRECCION NO VALIDA");
    return {};
}

QString un_solo_telefono() { return QStringLiteral("SOLO PUEDE AGREGAR UN NUMERO DE TELEFONO"); }

} // namespace ReglasVehiculo
