#pragma once
// Marker pictures of the maps: written once as PNG files to the folder "iconos" beside the
// executable by a pool task, and chosen for a device by its status text and speed.
#include "ui/ImageList.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <mutex>

class TDat_iconos : public QObject {
    Q_OBJECT
public:
    // `carpetaBase` replaces the executable's folder (tests); empty means TesviCore->RutaExe().
    explicit TDat_iconos(QObject *parent = nullptr, const QString &carpetaBase = {});
    // Waits for the creation task.
    ~TDat_iconos() override;

    // The marker file of a device, and I_ACTUAL set to its bitmap; `fecha` and `dormido` do not
    // change the choice.
    QString asignar_icono_url(const QString &estado, const QDateTime &fecha, bool dormido, double velocidad, bool acc);
    // The same choice, returning the bitmap; I_ACTUAL stays.
    QImage *asignar_icono_vyq(const QString &estado, const QDateTime &fecha, bool dormido, double velocidad, bool acc);
    // The state square.
    QImage *asignar_icono_estado(const QString &estado, bool gps);
    // Builds the bitmaps and writes the icon files (the creation task).
    void leer_iconos();
    // Blocks until the creation task has ended; the choices call it.
    void esperar_iconos();
    QString carpeta_iconos() const;

    ImageList IL_iconos32;
    ImageList IL_estados;

    QImage I_A, I_100, I_75, I_50, I_25, I_E, I_PE, I_PA, I_PB, I_Evento;
    QImage I_EGPS, I_EACC, I_EOFF, I_EBLQ, I_EOTR;
    QString L_A, L_100, L_75, L_50, L_25, L_E, L_PE, L_PA, L_PB, L_evento;
    // The bitmap of the last asignar_icono_url (one of the above, not a copy).
    QImage *I_ACTUAL = nullptr;

private:
    QImage icono_desde_lista(const ImageList &lista, const QString &nombre, int angulo, int tamano) const;
    void guardar_icono(const QImage &bitmap, const QString &archivo);
    QImage *eleccion(const QString &estado, double velocidad, bool acc, QString **ruta);

    QString m_carpetaBase;
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_listo = false;
};

extern TDat_iconos *Dat_iconos;
