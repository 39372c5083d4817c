#pragma once
// The signed-in main window with the fence and map-window launchers (multimap, follow links, map
// tools, photo, waiting time, command log), the live feed on the sandbox broker, and the live
// frames the tests publish.
#include "Lanzadores_cercas.h"
#include "Lanzadores_mapas.h"
#include "SesionPrincipal.h"
#include "dataset/MemTable.h"

#include <QDateTime>

namespace mapas {

using namespace sesion;

// A live frame of a plain position a minute from now.
inline QByteArray trama(const QString &id, double lat, double lon, int rumbo)
{
    const QString fecha = QDateTime::currentDateTime().addSecs(60).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return QStringList{QStringLiteral("POSICION"), id, QStringLiteral("35"), QString::number(lat, 'f', 6),
                       QString::number(lon, 'f', 6), QStringLiteral("30"), QString::number(rumbo), fecha,
                       QStringLiteral("0"), QStringLiteral("12.6"), QStringLiteral("4.1"), QStringLiteral("x"),
                       QStringLiteral("000010000000"), QStringLiteral("1.5"), QStringLiteral("2.5"), QStringLiteral("0")}
        .join(QLatin1Char(','))
        .toUtf8();
}

class SesionMapas : public SesionPrincipal {
protected:
    SesionMapas()
    {
        conBroker = true;
        lanzadores = [] {
            registrar_lanzadores_cercas();
            registrar_lanzadores_mapas();
        };
    }

    void SetUp() override
    {
        SesionPrincipal::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Settings::setOverride("seguimiento/host", "sigue.example.pe");
        Settings::setOverride("seguimiento/host_grupal", "grupo.example.pe");
    }
};

} // namespace mapas
