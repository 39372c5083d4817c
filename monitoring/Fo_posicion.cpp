/*
 * Shows one reported position with its address and nearest reference on a map. inicializar parses
 * the coordinates, runs the lookups, fills the text box and marks the map, and it has to run
 * before the buttons are used, since they work from the latitud and longitud texts it stores. The
 * answer to the opener is seguimiento, which inicializar clears and bt_ir_dispositivoClick sets.
 */
#include "Fo_posicion.h"

#include "Da_reportes_recorrido.h"
#include "Fo_agregar_p_interes.h"
#include "MapasRecorrido.h"
#include "ReglasRecorrido.h"
#include "dRastreo.h"
#include "map/MapView.h"
#include "ui/Desktop.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TFor_posicion *For_posicion = nullptr;

TFor_posicion::TFor_posicion(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_posicion"));
    setWindowTitle(QStringLiteral("REGISTRO POSICION"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(720, 560);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    me_posicion = new QPlainTextEdit(this);
    me_posicion->setObjectName(QStringLiteral("me_posicion"));
    me_posicion->setReadOnly(true);
    me_posicion->setFixedHeight(92);
    lay->addWidget(me_posicion);
    map = new MapView(this);
    map->setObjectName(QStringLiteral("map"));
    MapasRecorrido::preparar(map);
    lay->addWidget(map, 1);

    auto *botones = new QHBoxLayout;
    auto boton = [&](const char *nombre, const char *texto) {
        auto *b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        // Push buttons in a dialog are auto-default, so without this Enter could press one of them
        // unasked.
        b->setAutoDefault(false);
        botones->addWidget(b);
        return b;
    };
    bt_ver_street = boton("bt_ver_street", "VER STREET");
    bt_crear_punto = boton("bt_crear_punto", "CREAR PUNTO DE INTERES");
    bt_ver_posicion = boton("bt_ver_posicion", "VER POSICION");
    bt_ir_dispositivo = boton("bt_ir_dispositivo", "IR A DISPOSITIVO");
    lay->addLayout(botones);

    Guard::connect(bt_ver_street, &QPushButton::clicked, this, [this] { bt_ver_streetClick(); });
    Guard::connect(bt_ir_dispositivo, &QPushButton::clicked, this, [this] { bt_ir_dispositivoClick(); });
    Guard::connect(bt_crear_punto, &QPushButton::clicked, this, [this] { bt_crear_puntoClick(); });
    // "VER POSICION" of this window does nothing: the point is placed by inicializar.
}

void TFor_posicion::inicializar(const QString &id, const QString &v_latitud, const QString &v_longitud,
                                const QString &icono, const QString &v_alerta)
{
    Q_UNUSED(id);
    Q_UNUSED(icono);
    // The address lookups wait on the network; a call arriving meanwhile is dropped.
    if (m_consultando)
        return;
    m_consultando = true;
    // Holds a reference to m_consultando and clears it on every way out. Without it, a coordinate
    // that fails to parse would leave the flag set and the window would drop all later calls.
    struct Fin {
        bool &f;
        ~Fin() { f = false; }
    } fin{m_consultando};

    // Clears the answer given for the previous position.
    seguimiento = false;
    // Both texts are parsed before either is stored, so a bad longitude does not leave a new
    // latitude beside an old longitude.
    const double v_lat = ReglasRecorrido::coordenada(v_latitud);
    const double v_lon = ReglasRecorrido::coordenada(v_longitud);
    lat = v_lat;
    lon = v_lon;
    latitud = v_latitud;
    longitud = v_longitud;
    alerta = v_alerta;
    // Without Rastreo the lookup is skipped and the text is built from an empty address.
    direccion = ReglasRecorrido::direccion_posicion(Rastreo ? Rastreo->buscar_direccion_osm2(latitud, longitud)
                                                            : QString());
    // The reference is likewise empty when the report module does not exist.
    const QString referencia =
        Dat_reportes_recorrido ? Dat_reportes_recorrido->referencia_punto(lat, lon, false) : QString();
    me_posicion->setPlainText(ReglasRecorrido::lineas_posicion(alerta, direccion, referencia).join(QLatin1Char('\n')));
    MapasRecorrido::marcar_posicion(map, lat, lon);
}

void TFor_posicion::bt_ver_streetClick()
{
    const double la = ReglasRecorrido::coordenada(latitud);
    const double lo = ReglasRecorrido::coordenada(longitud);
    if (Rastreo)
        Desktop::openUrl(QUrl(Rastreo->StreetViewMap(la, lo).trimmed()));
}

// Passes the stored coordinates on to the editor; this window stays open and seguimiento keeps its
// value.
void TFor_posicion::bt_crear_puntoClick()
{
    // The editor starts a point here and cancels it when closed unsaved.
    Launcher::window(For_agregar_p_interes)
        ->nuevo_punto(ReglasRecorrido::coordenada(latitud), ReglasRecorrido::coordenada(longitud));
}

void TFor_posicion::bt_ir_dispositivoClick()
{
    // Set before accept, so the opener finds it true when the modal call returns; closing in
    // another way leaves it false.
    seguimiento = true;
    accept();
}
