/*
 * Gathers the main map's rules: tile servers and zoom limits, marker labels, point colours, layer
 * visibility and the address search. The search goes from buscar_direccion, which asks the web
 * service, through leer_respuesta_busqueda, which checks the answer, to mensaje_busqueda, which
 * words the result for the user. No state is kept here; maps, settings and the request turn belong
 * to other classes.
 */
#include "MapaPrincipal.h"

#include "LiveFrame.h"
#include "base/Numbers.h"
#include "dRastreo.h"
#include "base/Settings.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "net/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

// con_trafico takes its index as a position in this list, so reordering the list changes what a
// saved or selected index means.
QList<TileSource> MapaPrincipal::servidores() { return TileSources::mainMap(); }

bool MapaPrincipal::con_trafico(int indice)
{
    const QList<TileSource> s = servidores();
    return indice >= 0 && indice < s.size() && s.at(indice).traffic;
}

// The limit hangs on the position alone: whichever server comes first gets 19.
int MapaPrincipal::zoom_maximo(int indice) { return indice == 0 ? 19 : 18; }

// With a maximum of 18, a zoom of 20 becomes 18 and a zoom of 0 becomes 2.
int MapaPrincipal::zoom_permitido(int zoom, int maximo)
{
    if (zoom > maximo)
        return maximo;
    if (zoom < 2)
        return 2;
    return zoom;
}

QString MapaPrincipal::etiqueta(const QString &dispositivo, const QDateTime &fecha, const QString &grupo,
                                const QString &conductor, const QString &estado, double velocidad)
{
    const bool encendido = LiveFrame::engineOn(estado);
    // Built for every marker of the fleet at sign-in and for every live frame: one buffer.
    QString out;
    // The fixed words and the date take at most 97 characters, so 120 leaves 23 for the speed and
    // the text grows without a new allocation.
    out.reserve(dispositivo.size() + grupo.size() + conductor.size() + 120);
    out += dispositivo;
    out += QLatin1String("$$REPORTE: ");
    const QDate d = fecha.date();
    // The digit writer below fills exactly four places for the year; other years and invalid dates
    // go through toString, which gives an empty text for an invalid one.
    if (fecha.isValid() && d.year() >= 1000 && d.year() <= 9999) {
        const QTime t = fecha.time();
        // dd/MM/yyyy  HH:mm:ss, written digit by digit.
        char buf[20];
        auto dos = [&buf](int at, int n) {
            buf[at] = char('0' + n / 10);
            buf[at + 1] = char('0' + n % 10);
        };
        dos(0, d.day());
        buf[2] = '/';
        dos(3, d.month());
        buf[5] = '/';
        // The year is written in two halves: 2024 gives 20 and 24.
        dos(6, d.year() / 100);
        dos(8, d.year() % 100);
        buf[10] = buf[11] = ' ';
        dos(12, t.hour());
        buf[14] = ':';
        dos(15, t.minute());
        buf[17] = ':';
        dos(18, t.second());
        // The length is passed because the 20 characters fill the buffer and leave no terminating
        // zero.
        out += QLatin1String(buf, 20);
    } else {
        out += fecha.toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss"));
    }
    out += QLatin1String("$$GRUPO: ");
    out += grupo;
    out += QLatin1String("$$CONDUCTOR: ");
    out += conductor;
    out += QLatin1String("$$ESTADO MOTOR: ");
    out += encendido ? QLatin1String("ENCENDIDO") : QLatin1String("APAGADO");
    out += QLatin1String("$$VELOCIDAD: ");
    out += Numbers::general(velocidad);
    out += QLatin1String(" Kms/H");
    return out;
}

// The point's own colour wins over its owner's, and the fixed colour serves when both are blank. A
// stored 0 is not blank and is used as it is; a negative number wraps into 32 bits.
quint32 MapaPrincipal::color_punto(const QVariant &colorPunto, const QVariant &colorDueno)
{
    auto vacio = [](const QVariant &v) { return v.isNull() || v.toString().trimmed().isEmpty(); };
    if (!vacio(colorPunto))
        return quint32(colorPunto.toLongLong());
    if (!vacio(colorDueno))
        return quint32(colorDueno.toLongLong());
    return 0x835300;
}

QString MapaPrincipal::texto_area(double km2) { return Numbers::fixed(km2, 2) + QStringLiteral("  km²"); }

// The label text is read from each shape's "titulo" property, so whoever adds a shape must set it
// there.
void MapaPrincipal::mostrar_etiquetas(MapView *map, bool visibles)
{
    MarkerLabels l;
    l.property = QStringLiteral("titulo");
    l.style = MarkerLabels::Style::RoundRect;
    l.margin = 30;
    l.minZoom = 0;
    l.visible = visibles;
    map->shapes()->setLabels(l);
}

void MapaPrincipal::mostrar_cercas(MapView *map, bool visibles)
{
    map->shapes()->setPolygonsVisible(visibles);
    map->shapes()->setPolylinesVisible(visibles);
}

// Leaves posicion untouched on failure. Text that is not a JSON array gives an empty one and ends
// at the first test.
bool MapaPrincipal::leer_respuesta_busqueda(const QByteArray &json, GeoPoint &posicion)
{
    const QJsonArray a = QJsonDocument::fromJson(json).array();
    if (a.isEmpty())
        return false;
    const QJsonObject o = a.first().toObject();
    bool okLat = false, okLon = false;
    // Nominatim sends coordinates as strings. A bare JSON number would turn into an empty text
    // here and be refused.
    const double lat = o.value(QStringLiteral("lat")).toString().toDouble(&okLat);
    const double lon = o.value(QStringLiteral("lon")).toString().toDouble(&okLon);
    if (!okLat || !okLon || lat < -90 || lat > 90 || lon < -180 || lon > 180)
        return false;
    posicion = {lat, lon};
    return true;
}

// Blocks until the answer or the timeout. A refused turn returns before any request is made, and
// an answer that cannot be read counts as NoEncontrada, not as a failed service.
MapaPrincipal::Busqueda MapaPrincipal::buscar_direccion(const QString &texto, GeoPoint &posicion)
{
    // Public Nominatim's one request a second is shared with the address lookups.
    if (!TRastreo::turno_nominatim())
        return Busqueda::SinServicio;
    QUrl url(Settings::text(QStringLiteral("mapas/busqueda_url"), QStringLiteral("https://nominatim.openstreetmap.org/search")));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    q.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
    q.addQueryItem(QStringLiteral("q"), texto);
    // Replaces any query already present in the configured address.
    url.setQuery(q);
    HttpRequest r;
    r.url = url;
    r.timeoutMs = Settings::integer(QStringLiteral("mapas/busqueda_timeout_ms"), 5000);
    r.headers.append(qMakePair(QByteArray("User-Agent"), QByteArray("Quernavis/1.0 (zaruruzeza)")));
    const HttpResponse resp = Http::send(r);
    if (!resp.ok())
        return Busqueda::SinServicio;
    return leer_respuesta_busqueda(resp.body, posicion) ? Busqueda::Encontrada : Busqueda::NoEncontrada;
}

QString MapaPrincipal::mensaje_busqueda(Busqueda resultado, const QString &texto)
{
    switch (resultado) {
    case Busqueda::Encontrada: return {};
    case Busqueda::NoEncontrada: return QStringLiteral("NO SE ENCONTRÓ LA DIRECCIÓN: ") + texto;
    case Busqueda::SinServicio:
        return QStringLiteral("EL SERVICIO DE BÚSQUEDA DE DIRECCIONES NO RESPONDE. INTÉNTELO MÁS TARDE.");
    }
    return {};
}

// Empty means there is nothing to warn about: the server needs no key or has one set. A key made
// only of blanks counts as none.
QString MapaPrincipal::mensaje_sin_clave(const TileSource &servidor)
{
    if (servidor.keySetting.isEmpty() || !Settings::text(servidor.keySetting).trimmed().isEmpty())
        return {};
    return QStringLiteral("EL SERVIDOR DE MAPAS \"") + servidor.name.toUpper()
           + QStringLiteral("\" NECESITA UNA CLAVE DE ACCESO Y NO HAY NINGUNA CONFIGURADA (") + servidor.keySetting
           + QStringLiteral("): SUS MOSAICOS NO SE MOSTRARÁN.");
}
