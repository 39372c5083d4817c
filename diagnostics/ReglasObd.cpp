#include "ReglasObd.h"

ReglasObd::VentanaObd ReglasObd::ventana_para_tipo(int tipo)
{
    switch (tipo) {
    case 14: return VentanaObd::Reportes;
    case 28: return VentanaObd::Totemtek;
    default: return VentanaObd::NoCompatible;
    }
}

QString ReglasObd::titulo_consumo(int unidad)
{
    return unidad == 0 ? QStringLiteral("CONSUMO LTS") : QStringLiteral("CONSUMO GLS");
}

QString ReglasObd::titulo_rendimiento(int unidad)
{
    return unidad == 0 ? QStringLiteral("KMS/LT") : QStringLiteral("KMS/GL");
}

QDateTime ReglasObd::inicio_dia(const QDate &fecha)
{
    return QDateTime(fecha, QTime(0, 0));
}

QDateTime ReglasObd::fin_dia(const QDate &fecha)
{
    return QDateTime(fecha, QTime(23, 59, 59));
}
