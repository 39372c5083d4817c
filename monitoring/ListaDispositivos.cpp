/*
 * Turns the current row of the device query into a row of the live device list. llenar_fila drives
 * the work: it copies fields, many under another name, and calls texto_dispositivo for the display
 * text and grupo_de for the group's name and colour. No state is kept between calls, so the caller
 * must place both datasets on their rows first.
 */
#include "ListaDispositivos.h"

#include "base/Errors.h"
#include "dataset/DataSet.h"

#include <cmath>

// Empty parts leave out their separator too: "camion 1", "ABC123" and "P2" give "CAMION 1 - ABC123
// P2", and without the plate "CAMION 1 P2".
QString ListaDispositivos::texto_dispositivo(const QString &descripcion, const QString &placa,
                                            const QString &puertoCandado)
{
    QString t = descripcion.toUpper();
    if (!placa.isEmpty())
        t += QStringLiteral(" - ") + placa;
    if (!puertoCandado.isEmpty())
        t += QLatin1Char(' ') + puertoCandado;
    return t;
}

void ListaDispositivos::grupo_de(DataSet *grupos, qint64 codigoGrupo, QString &nombre, int &color)
{
    // The defaults come first so that each early return below leaves usable output.
    nombre = QStringLiteral("SIN AGRUPAR");
    color = 0x00FF00;
    if (!grupos || !grupos->active())
        return;
    const QVariant fila = grupos->lookup(QStringLiteral("codigo"), codigoGrupo, QStringLiteral("grupo;color"));
    if (fila.isNull())
        return;
    // The values come in the order of the field list given to lookup: name, then colour.
    const QVariantList v = fila.toList();
    nombre = v.value(0).toString();
    // A null or unreadable colour converts to 0 and so also keeps the default green.
    const int c = v.value(1).toInt();
    if (c != 0)
        color = c;
}

void ListaDispositivos::llenar_fila(DataSet &r, DataSet &d, DataSet *grupos, const QString &puertoCandado)
{
    // Returns a reference, so each read goes to the dataset's own field.
    auto f = [&d](const char *n) -> Field & { return d.field(QString::fromLatin1(n)); };
    auto set = [&r](const char *n, const QVariant &v) { r.field(QString::fromLatin1(n)).setValue(v); };
    set("CODIGO", f("CODIGO").value());
    set("GPS", f("GPS").value());
    set("ID", f("ID").asString().trimmed());
    set("PLACA", f("ID_MAIL").value());
    set("DISPOSITIVO", texto_dispositivo(f("DESCRIPCION").asString(), f("ID_MAIL").asString(), puertoCandado));
    set("DORMIDO", f("DORMIDO").value());
    set("PLAN", f("TIPO_PLAN").isNull() ? QString() : QString::number(f("TIPO_PLAN").asLargeInt()));
    set("CONDUCTOR", f("CONDUCTOR").value());
    set("U_LAT", f("ULAT").value());
    set("U_LON", f("ULON").value());
    set("U_VELOCIDAD", f("UVEL").value());
    set("U_FECHA", f("UFECHA").value());
    set("U_ESTADO", f("UESTADO").value());
    set("U_SENSOR1", f("USENSOR1").value());
    set("U_SENSOR2", f("USENSOR2").value());
    set("V_SENSOR1", f("V_SENSOR1").value());
    set("V_SENSOR1_MIN", f("V_SENSOR1_MIN").value());
    set("V_SENSOR2", f("V_SENSOR2").value());
    set("V_SENSOR2_MIN", f("V_SENSOR2_MIN").value());
    set("U_VB", f("UVOLT_BAT").value());
    set("U_VD", f("UVOLT_EQUIPO").value());
    set("TIPO", f("TIPO_DISPOSITIVO").value());
    set("RENDIMIENTO", f("RENDIMIENTO_GALON").value());
    set("APAGAR", f("APAGAR").value());
    set("PRENDER", f("PRENDER").value());
    set("SEGUROS1", f("SEGUROS").value());
    set("SEGUROS2", f("SEGUROS2").value());
    set("CELULAR", f("CELULAR_SIM").value());
    set("SMSCONTROL", f("SMS_CONTROL").value());
    set("BLOQUEO", f("BLOQUEO").value());
    set("SEGURO", f("SEGURO").value());
    set("ACC", f("ACC").value());
    set("ODOMETRO", f("ODOMETRO").value());
    set("INTERVALO", f("INTERVALO").value());
    // The last course is stored as text.
    const QString rumbo = f("UDIRECCION").asString().trimmed();
    // A blank course is not an error; it is stored as 0.
    int dir = 0;
    if (!rumbo.isEmpty()) {
        bool ok = false;
        const double v = rumbo.toDouble(&ok);
        if (!ok || !std::isfinite(v) || std::fabs(v) > 1e9)
            throw Exception(QStringLiteral("'%1' no es un número válido").arg(rumbo), QStringLiteral("EConvertError"));
        // Cuts towards zero: "359.7" is stored as 359.
        dir = int(std::trunc(v));
    }
    set("U_DIR", dir);
    set("GEOCERCA", QString());
    set("VISUALIZAR", true);
    QString grupo;
    int color = 0;
    grupo_de(grupos, f("GRUPO").asLargeInt(), grupo, color);
    set("GRUPO", grupo);
    set("GRUPOCOLOR", color);
}
