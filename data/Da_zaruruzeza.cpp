/*
 * Prepares folders and numbered images at start-up and runs the update check. The constructor also
 * fills three replaceable functions, which control_version calls in a fixed order: look for an
 * update, close the other running copies, then run the wizard. Iconos_rastreo is filled once, in
 * the constructor, and imagen_icono reads it by index.
 */
#include "Da_zaruruzeza.h"

#include "Da_zaruruzeza_asistente.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "dTesviCore.h"
#include "ui/Dialogs.h"
#include "uprocesos.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

TDat_zaruruzeza *Dat_zaruruzeza = nullptr;

static void initResources() { Q_INIT_RESOURCE(iconos_rastreo); }

TDat_zaruruzeza::TDat_zaruruzeza(QObject *parent, const QString &carpetaBase)
    : QObject(parent), m_carpetaBase(carpetaBase)
{
    initResources();
    // A folder that cannot be made is reported, and the images and update functions are still set
    // up.
    try {
        CrearCarpetas();
    } catch (const std::exception &e) {
        Dialogs::error(exceptionMessage(e));
    }
    // Image i comes from the file with that number in two digits, 7 from 07.svg. A drawing that
    // fails to load still adds a transparent image, so the later indexes do not shift.
    for (int i = 0; i < 34; ++i) {
        QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the drawing leaves those it does not cover as
        // they are.
        img.fill(Qt::transparent);
        QSvgRenderer svg(QStringLiteral(":/iconos_rastreo/%1.svg").arg(i, 2, 10, QLatin1Char('0')));
        QPainter p(&img);
        svg.render(&p);
        p.end();
        Iconos_rastreo << img;
    }
    buscar_actualizacion = [] {
        const QString host = Settings::text(QStringLiteral("update/host"));
        const QString scheme = Settings::text(QStringLiteral("update/scheme"), QStringLiteral("https"));
        return Updater::check(Updater::metadataUrl(host, scheme), TTesviCore::version_proyecto());
    };
    ejecutar_asistente = [this](const UpdateInfo &info) { asistente(info); };
    cerrar_otras_instancias = [](const QString &exeName) {
        if (TProcesos::ContarOtrasInstancias(exeName) > 0)
            TProcesos::CerrarOtrasInstancias(exeName, 6000);
    };
}

void TDat_zaruruzeza::CrearCarpetas()
{
    const QString base = m_carpetaBase.isEmpty() ? TTesviCore::RutaExe() : m_carpetaBase;
    // Both paths are set before either folder is made, so they hold a value even when mkpath
    // fails.
    ruta_cache = QDir(base).filePath(QStringLiteral("Cache"));
    ruta_sonidos = QDir(base).filePath(QStringLiteral("Recursos"));
    for (const QString &dir : {ruta_cache, ruta_sonidos}) {
        if (!QDir().mkpath(dir))
            throw Exception(QStringLiteral("No se puede crear la carpeta %1").arg(dir), QStringLiteral("EInOutError"));
    }
}

QImage TDat_zaruruzeza::imagen_icono(int indice) const
{
    if (indice < 0 || indice >= Iconos_rastreo.size())
        return {};
    return Iconos_rastreo.at(indice);
}

bool TDat_zaruruzeza::control_version()
{
    const UpdateInfo info = buscar_actualizacion ? buscar_actualizacion() : UpdateInfo{};
    if (!info.available)
        return false;
    const QString version = info.version.trimmed();
    // The part after the last dot decides: "2.5.1" is forced, while "2.5.11" gives "11" and is
    // only offered. Without a dot lastIndexOf returns -1 and the whole text is compared.
    const QString ultima = version.mid(version.lastIndexOf(QLatin1Char('.')) + 1);
    bool forzada = false;
    if (ultima == QLatin1String("1")) {
        Dialogs::information(QStringLiteral("ACTUALIZACIÓN NECESARIA\nVersión: ") + version
                             + QStringLiteral("\nSe actualizará automáticamente."));
        forzada = true;
    } else {
        const bool si = Dialogs::question(
            QApplication::applicationDisplayName(),
            QStringLiteral("Hay una nueva versión disponible.\nPara instalarla se cerrarán las demás sesiones "
                           "abiertas de la aplicación.\n\n¿Desea actualizar ahora?"),
            Dialogs::Answer::Yes);
        if (!si)
            return false;
    }
    const QString exeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (cerrar_otras_instancias)
        cerrar_otras_instancias(exeName);
    if (ejecutar_asistente)
        ejecutar_asistente(info);
    // The wizard reports nothing back, so True says that the update was a forced one, not that it
    // succeeded.
    return forzada;
}

// The update wizard: automatic start and run, modal.
void TDat_zaruruzeza::asistente(const UpdateInfo &info)
{
    const QString carpeta = m_carpetaBase.isEmpty() ? TTesviCore::RutaExe() : m_carpetaBase;
    TWebUpdateWizard wizard(carpeta, QCoreApplication::applicationFilePath());
    wizard.setWindowModality(Qt::ApplicationModal);
    // Shown first because ejecutar returns only after the download has ended or failed; exec then
    // keeps the last page open until the user leaves it.
    wizard.show();
    wizard.ejecutar(info, TTesviCore::version_proyecto());
    wizard.exec();
}
