#pragma once
// The launcher table: the main window's controls (menu entries, device-menu entries, buttons,
// by object name) and the handlers that open the other windows. The program's main block fills
// it with each folder's registrations; the main window wires and enables exactly the registered
// controls.
//
// Windows are created on first use and kept until exit:
//     auto *w = Launcher::window(For_reportes);   // new TFor_reportes the first time
// Launcher::freeWindows() frees them (newest first) before the data modules and sets each
// global pointer back to null.
//
// A window asks the main window for something only through Launcher::main().
#include <QString>
#include <QStringList>
#include <functional>

enum class MapaCapa { Dispositivos, PuntosInteres, Cercas, Geocercas };

// What other windows may ask of the main window.
class MainWindowOps {
public:
    virtual ~MainWindowOps() = default;
    // Focuses the device with this ID in the device grid; false when the user has none.
    virtual bool enfocar_dispositivo(const QString &id) = 0;
    // Switches the mode selector to "SEGUIR".
    virtual void modo_seguir() = 0;
    // Centres the main map on a point at a zoom level.
    virtual void centrar_mapa(double lat, double lon, int zoom) = 0;
    // Builds a layer of the main map again from its rows.
    virtual void redibujar_capa(MapaCapa capa) = 0;
    // The mode selector shows "VISUALIZAR".
    virtual bool modo_visualizar() const { return true; }
    // Makes the device with this ID the one followed in follow mode.
    virtual void seguir_dispositivo(const QString &id) { (void)id; }
    // Loads the device rows again (the group icon files first).
    virtual void recargar_dispositivos() {}
    // While on, live frames are dropped (a window is changing which devices are shown).
    virtual void filtrar_dispositivos(bool on) { (void)on; }
    // Gives the check-in watch entry of a clock-in phone its new interval in seconds.
    virtual void asignar_intervalo_marcador(const QString &id, int segundos)
    {
        (void)id;
        (void)segundos;
    }
    // While on, the alert-sound table is being edited: the main window takes neither sounds nor
    // colours from it.
    virtual void editar_sonidos(bool on) { (void)on; }
};

namespace Launcher {

// Registers (or replaces) the handler of a control.
void add(const QString &control, std::function<void()> launch);
bool has(const QString &control);
QStringList controls();
// Runs the handler of a control inside Guard::run; false when there is none or it failed.
bool run(const QString &control);
// Forgets every handler (tests).
void clear();

// The main window's operations; null until the main window is created (tests install one).
MainWindowOps *main();
void setMain(MainWindowOps *ops);

// Remembers how to free a window created on first use.
void keep(void *slot, std::function<void()> destroy);
// Frees the windows kept so far, newest first.
void freeWindows();

template <class T> T *window(T *&instance)
{
    if (!instance) {
        instance = new T;
        T **slot = &instance;
        keep(slot, [slot] {
            T *w = *slot;
            *slot = nullptr;
            delete w;
        });
    }
    return instance;
}

} // namespace Launcher
