/*
 * Shows one position as text beside a map and lets the user turn it into a point of interest or
 * ask to go to the device. inicializar stores the coordinates as text, builds the address lines
 * and clears the map; showEvent then clicks the view button, whose handler converts the stored
 * text and places the marker. So inicializar has to run before the window is shown. The answer
 * travels back in seguimiento, which stays false unless the go-to-device button closes the dialog.
 */
#include "Fo_detalle_posicion.h"

#include "Da_reportes_recorrido.h"
#include "Fo_agregar_p_interes.h"
#include "MapasRecorrido.h"
#include "ReglasRecorrido.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/SqlQuery.h"
#include "map/MapView.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFor_detalle_posicion *For_detalle_posicion = nullptr;

TFor_detalle_posicion::TFor_detalle_posicion(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_detalle_posicion"));
    setWindowTitle(QStringLiteral("DETALLE DE POSICION"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("#For_detalle_posicion { background: white; }"));
    resize(900, 520);

    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pn_izquierdo"));
    panel->setFixedWidth(260);
    auto *izq = new QVBoxLayout(panel);
    izq->setContentsMargins(0, 0, 0, 0);
    me_posicion = new QPlainTextEdit(panel);
    me_posicion->setObjectName(QStringLiteral("me_posicion"));
    me_posicion->setReadOnly(true);
    izq->addWidget(me_posicion, 1);
    // Buttons stack under the text in the order of these calls. With autoDefault off, pressing
    // Enter in the dialog does not click one of them.
    auto boton = [&](const char *nombre, const char *texto) {
        auto *b = new QPushButton(QString::fromUtf8(texto), panel);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setAutoDefault(false);
        izq->addWidget(b);
        return b;
    };
    bt_crear_punto = boton("bt_crear_punto", "CREAR PUNTO DE INTERES");
    bt_ver_posicion = boton("bt_ver_posicion", "VER POSICION");
    bt_ir_dispositivo = boton("bt_ir_dispositivo", "IR A DISPOSITIVO");
    lay->addWidget(panel);
    map = new MapView(this);
    map->setObjectName(QStringLiteral("map"));
    MapasRecorrido::preparar(map);
    lay->addWidget(map, 1);
    // The map widget draws as soon as it exists.
    mapa_cargado = true;

    Guard::connect(bt_ver_posicion, &QPushButton::clicked, this, [this] { bt_ver_posicionClick(); });
    Guard::connect(bt_ir_dispositivo, &QPushButton::clicked, this, [this] { bt_ir_dispositivoClick(); });
    Guard::connect(bt_crear_punto, &QPushButton::clicked, this, [this] { bt_crear_puntoClick(); });
}

void TFor_detalle_posicion::inicializar(const QString &id, const QString &v_latitud, const QString &v_longitud,
                                        const QString &icono, const QString &v_alerta)
{
    Q_UNUSED(id);
    Q_UNUSED(icono);
    // A call that arrives while another is still running returns at once and leaves the stored
    // position and text as they are.
    if (m_consultando)
        return;
    m_consultando = true;
    // The destructor clears the flag on every way out, a thrown exception included; otherwise one
    // failed lookup would make all later calls return early.
    struct Fin {
        bool &f;
        ~Fin() { f = false; }
    } fin{m_consultando};

    const double v_lat = ReglasRecorrido::coordenada(v_latitud);
    const double v_lon = ReglasRecorrido::coordenada(v_longitud);
    // Starts the points of interest if their query is not active yet, ahead of the
    // referencia_punto call below.
    if (Dat_reportes_recorrido && !Dat_reportes_recorrido->Q_p_interes->active())
        Dat_reportes_recorrido->iniciar_p_interes();
    // Reset on each call that gets this far, so a true left by an earlier showing does not reach
    // the opener.
    seguimiento = false;
    latitud = v_latitud;
    longitud = v_longitud;
    alerta = v_alerta;
    QString cruce;
    QString calle;
    if (Rastreo) {
        cruce = Rastreo->buscar_cruce_osm(latitud, longitud, Settings::text(QStringLiteral("geocodificacion/cruce_usuario")));
        calle = Rastreo->buscar_direccion_osm(latitud, longitud);
    }
    direccion = ReglasRecorrido::direccion_detalle(cruce, calle);
    const QString referencia =
        Dat_reportes_recorrido ? Dat_reportes_recorrido->referencia_punto(v_lat, v_lon, false) : QString();
    me_posicion->setPlainText(ReglasRecorrido::lineas_posicion(alerta, direccion, referencia).join(QLatin1Char('\n')));
    MapasRecorrido::limpiar(map, true);
}

void TFor_detalle_posicion::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Decided again on each show; while TesviCore is null the button stays visible.
    bt_crear_punto->setVisible(!(TesviCore && TesviCore->app == QLatin1String("Brastelvin")));
    // Goes through the button, so the first marker is placed by the same path as a user's click.
    bt_ver_posicion->click();
}

void TFor_detalle_posicion::bt_ver_posicionClick()
{
    if (latitud.isEmpty() && longitud.isEmpty())
        return;
    MapasRecorrido::marcar_posicion(map, ReglasRecorrido::coordenada(latitud), ReglasRecorrido::coordenada(longitud));
}

void TFor_detalle_posicion::bt_crear_puntoClick()
{
    // The editor starts a point here and cancels it when closed unsaved.
    Launcher::window(For_agregar_p_interes)
        ->nuevo_punto(ReglasRecorrido::coordenada(latitud), ReglasRecorrido::coordenada(longitud));
}

void TFor_detalle_posicion::bt_ir_dispositivoClick()
{
    // Set before accept, so the opener finds it true once the modal call returns.
    seguimiento = true;
    accept();
}
