#pragma once
// The update wizard: it starts by itself, shows the versions, downloads the new executable with
// its progress, installs it only when its SHA-256 digest matches, and offers the restart. Every
// step goes to WUPDATE.LOG beside the executable.
#include "update/Updater.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// Texts of the wizard, as the update component shows them (some of them in English).
namespace WebUpdateWizardSpanish {
inline const char *const Bienvenida = "Presione iniciar para buscar actualizaciones disponibles de la aplicación ...";
inline const char *const Iniciar = "Iniciar";
inline const char *const Siguiente = "Siguiente";
inline const char *const Salir = "Salir";
inline const char *const Reiniciar = "Reiniciar";
inline const char *const Cancelar = "Cancelar";
inline const char *const FalloDescarga = "Failed to download updates";
inline const char *const ObtenerActualizacion = "Obtener actualización";
inline const char *const NuevaVersionEncontrada = "Nueva versión encontrada";
inline const char *const NuevaVersion = "Nueva versión";
inline const char *const SinNuevaVersion = "No hay una nueva versión disponible.";
inline const char *const NuevaVersionDisponible = "Nueva versión disponible.";
inline const char *const VersionActual = "Versión actual";
inline const char *const SinArchivos = "No se encontraron archivos para actualizar";
inline const char *const SinActualizacionServidor = "no se encontró una nueva actualización en el servidor ...";
inline const char *const SinConexion = "No se puedo establecer la conexión con el servidor de actualizaciones o ";
inline const char *const LoNuevo = "Lo nuevo";
inline const char *const Licencia = "Acuerdo de licenciamiento";
inline const char *const Acepto = "Acepto";
inline const char *const NoAcepto = "No acepto";
inline const char *const Componentes = "Componentes de la aplicación disponibles";
inline const char *const Descargando = "Descargando archivos";
inline const char *const Progreso = "Progreso";
inline const char *const ProgresoTotal = "Progreso total";
inline const char *const Completada = "Actualización completada ...";
inline const char *const InfoReinicio = "Presione reiniciar para ejecutar la aplicación actualizada.";
inline const char *const VerNotepad = "View in Notepad";
} // namespace WebUpdateWizardSpanish

class TWebUpdateWizard : public QDialog {
    Q_OBJECT
public:
    // `carpetaLog` holds WUPDATE.LOG; `ejecutable` is the file the update replaces.
    TWebUpdateWizard(const QString &carpetaLog, const QString &ejecutable, QWidget *parent = nullptr);

    // Shows the versions, then downloads and installs (automatic start and run).
    void ejecutar(const UpdateInfo &info, const QString &versionActual);

    // Seams: what installs the verified file and what restarts the program.
    std::function<void(const QString &descargado, const QString &ejecutable)> instalar;
    std::function<void(const QString &ejecutable)> reiniciar;

    enum class Paso { Bienvenida, Encontrada, Descarga, Completada, Fallo };
    Paso paso() const { return m_paso; }
    QString rutaLog() const;

    QLabel *lb_titulo = nullptr;
    QLabel *lb_texto = nullptr;
    QLabel *lb_version_actual = nullptr;
    QLabel *lb_version_nueva = nullptr;
    QProgressBar *pb_progreso = nullptr;
    QProgressBar *pb_total = nullptr;
    QPushButton *bt_siguiente = nullptr;
    QPushButton *bt_cancelar = nullptr;
    QPushButton *bt_reiniciar = nullptr;
    QPushButton *bt_salir = nullptr;

private:
    void mostrar(Paso paso);
    void descargar(const UpdateInfo &info);
    void registrar(const QString &linea) const;

    QString m_carpetaLog;
    QString m_ejecutable;
    Paso m_paso = Paso::Bienvenida;
    bool m_cancelado = false;
};
