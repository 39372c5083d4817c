#pragma once
// Start-up module: the folders beside the executable, the trip-analysis image list and the
// self-update check.
#include "update/Updater.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class TDat_zaruruzeza : public QObject {
    Q_OBJECT
public:
    // `carpetaBase` replaces the executable's folder (tests); empty means TesviCore->RutaExe().
    explicit TDat_zaruruzeza(QObject *parent = nullptr, const QString &carpetaBase = {});

    // True when a forced update was started; False for no update, a declined one, or an offered
    // update accepted and started.
    bool control_version();
    // Image number `indice` of Iconos_rastreo (64 x 64); a null image out of range.
    QImage imagen_icono(int indice) const;
    int cantidad_iconos() const { return int(Iconos_rastreo.size()); }

    QString ruta_cache;
    QString ruta_sonidos;

    // Seams of the update check: where the metadata comes from and what runs the update.
    std::function<UpdateInfo()> buscar_actualizacion;
    std::function<void(const UpdateInfo &)> ejecutar_asistente;
    // Closes the other running copies of the executable before an update (tests record it).
    std::function<void(const QString &exeName)> cerrar_otras_instancias;

private:
    void CrearCarpetas();
    void asistente(const UpdateInfo &info);

    QString m_carpetaBase;
    QList<QImage> Iconos_rastreo;
};

extern TDat_zaruruzeza *Dat_zaruruzeza;
