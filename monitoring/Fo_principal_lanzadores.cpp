// The controls that open other windows, and what those windows may ask of the main window.
#include "Fo_principal.h"

#include "Da_base.h"
#include "dataset/DataSet.h"
#include "grid/GridView.h"
#include "map/MapView.h"
#include "ui/Launcher.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

// Connects the menu actions and buttons that open other windows to Launcher, and gives those
// windows a small set of calls back into the main one. A single list of object names drives both
// the connections and the check for names without a launcher, so a new control has to be added
// here to take part. The remaining methods move the grid, the map or the mode combo, redraw a
// layer, or set a value that other code reads.
const QStringList &TFor_principal::controles_lanzadores()
{
    static const QStringList nombres = {
        QStringLiteral("Multimapa1"), QStringLiteral("Medir1"), QStringLiteral("Dispositivoscercanos1"),
        QStringLiteral("DispositivosenArea1"), QStringLiteral("Linkgrupal1"), QStringLiteral("Ordenesdemovilizacion1"),
        QStringLiteral("DashboardKPIS1"), QStringLiteral("Bitacora1"), QStringLiteral("DENUNCIAS1"),
        QStringLiteral("CercasPoligonales1"), QStringLiteral("Geocercas1"), QStringLiteral("Puntosdeinteres1"),
        QStringLiteral("Capaspersonalizadas1"), QStringLiteral("Alertas1"), QStringLiteral("DISPOSITIVOS1"),
        QStringLiteral("PerfildeUsuario1"), QStringLiteral("Subirlogo1"), QStringLiteral("Agrupaciondedispositivos1"),
        QStringLiteral("Superusuario1"), QStringLiteral("Registrodeactividad1"), QStringLiteral("ManualdeUsuario1"),
        QStringLiteral("RegistrodePosicion1"), QStringLiteral("LinkdeSeguimiento1"), QStringLiteral("NotificacionesSMS1"),
        QStringLiteral("DatosdeConductor1"), QStringLiteral("Documentosvehiculo1"), QStringLiteral("ModificarOdometro1"),
        QStringLiteral("TiempodeEspera1"), QStringLiteral("Registrodecomandos1"), QStringLiteral("SubirFoto1"),
        QStringLiteral("Marcaciones1"), QStringLiteral("DatosOBD1"), QStringLiteral("TanquedeCombustible1"),
        QStringLiteral("B_consultar_recorridos"), QStringLiteral("B_reportes_consolidados"),
        QStringLiteral("bt_alertas_eventos"), QStringLiteral("bt_mantenimientos"), QStringLiteral("B_cercas_rutas"),
        QStringLiteral("bt_punto_interes"), QStringLiteral("bt_filtro")};
    return nombres;
}

// An empty result means each listed control has an entry in Launcher at the moment of the call.
QStringList TFor_principal::sin_ventana()
{
    QStringList faltan;
    for (const QString &n : controles_lanzadores())
        if (!Launcher::has(n))
            faltan << n;
    return faltan;
}

void TFor_principal::conectar_lanzadores()
{
    for (const QString &n : controles_lanzadores()) {
        // Actions are tried before buttons, and a name that matches neither is passed over
        // silently. The name is captured by value and looked up in Launcher at click time, not
        // here.
        if (QAction *a = accion(n))
            connect(a, &QAction::triggered, this, [n] { Launcher::run(n); });
        else if (auto *b = findChild<QPushButton *>(n))
            connect(b, &QPushButton::clicked, this, [n] { Launcher::run(n); });
    }
}

bool TFor_principal::enfocar_dispositivo(const QString &id)
{
    DataSet &d = *Dat_base->VT_dispositivos;
    if (!d.active() || !d.locate(QStringLiteral("ID"), id))
        return false;
    // recNo counts from 1 and source rows from 0, so record 5 selects row 4. The locate has
    // already moved the VT_dispositivos cursor.
    gr_dispositivos->setCurrentSourceRow(d.recNo() - 1);
    return true;
}

void TFor_principal::modo_seguir()
{
    cxCBmodo->setCurrentIndex(cxCBmodo->findText(QStringLiteral("SEGUIR")));
}

void TFor_principal::centrar_mapa(double lat, double lon, int zoom)
{
    map->setCenter(lat, lon, zoom);
}

void TFor_principal::redibujar_capa(MapaCapa capa)
{
    switch (capa) {
    case MapaCapa::Dispositivos: crear_capa_dispositivos(); break;
    case MapaCapa::PuntosInteres: crear_capa_puntos_interes(); break;
    case MapaCapa::Cercas: crear_capa_poligonos(); break;
    case MapaCapa::Geocercas: crear_capa_geocercas(); break;
    }
}

// Depends on the first entry of the combo being this mode, whereas modo_seguir finds its entry by
// text; reordering the items affects only this test.
bool TFor_principal::modo_visualizar() const { return cxCBmodo->currentIndex() == 0; }

// Only stores the id; nothing moves on the map until other code reads it.
void TFor_principal::seguir_dispositivo(const QString &id) { id_seguimiento = id; }

void TFor_principal::recargar_dispositivos() { cargar_dispositivos(); }

// Sets the flag alone. While it is on, Timer_listaTimer returns without touching rows or markers.
void TFor_principal::filtrar_dispositivos(bool on) { filtrando = on; }
